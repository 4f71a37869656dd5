#pragma once
// The history renderers, which draw what an engine block recorded over time:
// - GUI_PBs412: the BS.412 limiter's last minutes as a chart scrolling to the left, either its
//   power, gain, threshold and stage ranges on a decibel scale (power kind) or the multiplex
//   peaks as a filled area on a percent scale (peak kind), redrawn whole at every refresh;
// - GUI_PSpectrum: a scrolling spectrogram, one column per analysis frame; only the columns of
//   new frames are computed, the rest of the picture is moved, and a history of band values lets
//   a new size or colour scale redraw the whole width at once.
// The engine writes their data while they read it; entries without a value, not-a-number and
// runaway values draw nothing or stay inside the picture. Window thread only.
#include <cstdint>
#include <vector>

#include "gui/displays/framework/display_content.h"
#include "params/p_status.h"
#include "params/spectrum_displays.h"

class Theme;

class GUI_PBs412 : public GUI_KZ_BufferedContent<PBs412> {
public:
    GUI_PBs412(Theme* theme, PBs412* param);

    void Render() override;
    void RenderPowerHistory();
    void RenderPeakHistory();

private:
    std::vector<uint32_t> gradient;  // range C colour per row, grown with the height
};

class GUI_PSpectrum : public GUI_KZ_BufferedContent<PSpectrum> {
public:
    GUI_PSpectrum(Theme* theme, PSpectrum* param);
    ~GUI_PSpectrum() override;
    GUI_PSpectrum(const GUI_PSpectrum&) = delete;
    GUI_PSpectrum& operator=(const GUI_PSpectrum&) = delete;

    void SetSize(Point s) override;
    void Render() override;
    void ScrollAndDraw(int32_t n);
    void ScrollAndDrawStretched(float columns, float step);

    float colourScale = -1.0f;
    float* history = nullptr;  // 1024 slots per pixel row, oldest first
    int64_t historyCapacity = 0;
    float scrollRemainder = 0.0f;
};

// The spectrogram's colour of a band value v under the colour scale t.
uint32_t spectrogram_colour(float v, float t);
