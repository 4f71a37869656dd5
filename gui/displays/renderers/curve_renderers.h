#pragma once
// The curve displays, each the content of its display box, rendered into its pooled pixel
// buffer once per new data (window thread only):
// - GUI_PMbBands: a multiband block's band curves over the logarithmic frequency axis and 48 dB.
// - GUI_PPeq: an equaliser's set curve and effective response over the same axis.
// - GUI_PPhaseRotator: the phase rotator's bin-to-bin phase step up to 10 kHz.
// - GUI_PAzimuth: the stereo block's last 512 azimuth measurements and applied corrections.
// - GUI_PRf: the RF spectrum around the carrier against its emission mask.
// Every value read from the engine is clamped in float before it becomes a pixel position, so a
// value that is not a number or is huge lands on an edge and never outside the buffer.
#include <cstdint>

#include "gui/displays/framework/display_content.h"
#include "params/p_eq_curve.h"
#include "params/p_status.h"
#include "params/spectrum_displays.h"

class GUI_PMbBands : public GUI_KZ_AntiAliasedContent<PMbBands> {
public:
    GUI_PMbBands(Theme* theme, GuiMetrics* metrics, PMbBands* param);
    void Render() override;
    // Band colour (plain RGB) of band j.
    static uint32_t BandColour(int band, bool monitored, bool anyMonitored, bool light);

private:
    // The band's curves as copied for this render (N/2 + 1 values).
    float curveA[PMbBands::kCurveRow] = {};
    float curveB[PMbBands::kCurveRow] = {};
    float binX[PMbBands::kCurveRow] = {};  // column of each bin, the same for every band
};

class GUI_PPeq : public GUI_KZ_AntiAliasedContent<PPeq> {
public:
    static constexpr uint32_t kSetCurveColour = 0x408030;
    static constexpr uint32_t kEffectiveColour = 0x00FFFF;
    GUI_PPeq(Theme* theme, GuiMetrics* metrics, PPeq* param);
    void Render() override;
    // The value axis: +R at the top, 0 in the middle (bipolar) or at the bottom (unipolar).
    float ValueToY(float v, int range, bool unipolar) const { return ValueToYOn(v, range, unipolar, float(size.y)); }
    // The same on a display of height H.
    static float ValueToYOn(float v, int range, bool unipolar, float H);
    // Frequency of effective point k of count, never below 10 Hz.
    static float BinFrequency(int k, float half, int count);
    // Column of effective point k of count at the rate, on a display W pixels wide: the first
    // point at 0, the last at W - 1, points of 24 kHz and above on the last column.
    static float EffectivePointX(int k, int count, float rate, float W);
    // The rate the effective curve is computed at.
    float SampleRate() const { return param->EngineSampleRate(); }
};

class GUI_PPhaseRotator : public GUI_KZ_AntiAliasedContent<PPhaseRotator> {
public:
    GUI_PPhaseRotator(Theme* theme, GuiMetrics* metrics, PPhaseRotator* param);
    void Render() override;
    // The drawing of Render from a table of n entries (Render fetches it from the parameter).
    void RenderTable(const float* v, int n);
};

class GUI_PAzimuth : public GUI_KZ_AntiAliasedContent<PAzimuth> {
public:
    GUI_PAzimuth(Theme* theme, GuiMetrics* metrics, PAzimuth* param);
    void Render() override;
};

class GUI_PRf : public GUI_KZ_BufferedContent<PRf> {
public:
    static constexpr uint32_t kMaskColour = 0xFF802020;
    static constexpr uint32_t kGridColour = 0xFF404040;
    static constexpr uint32_t kHeldColour = 0xFF008000;
    static constexpr uint32_t kCurrentColour = 0xFF00FF00;
    GUI_PRf(Theme* theme, PRf* param);
    bool PollData() override;
    void Render() override;
    // Mask depth in dB at f kHz from the carrier.
    static float MaskDepth(float f);
};
