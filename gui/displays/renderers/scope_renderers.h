#pragma once
// The scope renderers that draw sample intensities into byte images and colour them through the
// draw buffer's ramps:
// - GUI_PWave: the waveform scope, scrolling as samples arrive or, for short windows, redrawn
//   over a fading image (persistence), with flagged samples in a highlight colour;
// - GUI_PDcWave: the declipper's captured trace, redrawn whole at every capture, with two extra
//   traces in green;
// - GUI_PMpx: the multiplex spectrum as a density picture with a trail that decays and flows
//   downwards.
// The images live in the parameter's per-view buffers (one byte per pixel, row stride width + 5,
// height + 1 rows); the samples go through the draw buffer's shared scratch. Every value the
// engine writes is drawn somewhere inside the picture (not-a-number and runaway values at
// mid-height or on the bottom row). Window thread only.
#include <cstdint>
#include <vector>

#include "gui/displays/framework/display_content.h"
#include "gui/widgets/scope_tables.h"
#include "params/p_dc_wave.h"
#include "params/p_graph.h"

class Theme;

namespace scope_detail {
// The intensity one render later in persistence mode (and the MPX trail's decay).
extern const uint8_t kDecay[256];
// rnd(x): x + 0.5 truncated toward zero.
inline int32_t rnd(double x) { return static_cast<int32_t>(x + 0.5); }
// One scope image: bytes of (width + 5) x (height + 1), stride width + 5.
struct Image {
    uint8_t* bytes = nullptr;
    int64_t stride = 0;
    int64_t rows = 0;
    uint8_t* Row(int64_t y) const { return bytes + y * stride; }
};
// Bytes of a scope image of a content size, and the floats of a wave buffer that hold them.
int64_t image_bytes(Point size);
int32_t image_floats(Point size);
// Raises the four pixels of a dot at (x, y) to at least the stamp of its sub-pixel eighths.
void put_dot(const Image& image, const uint8_t (*stamps)[4], float x, float y, int64_t width, int64_t height);
// Clears the first count bytes of every row.
void clear_columns(const Image& image, int64_t count);
// The MPX hit densities of one column: each row r inside the row range (integer parts of y,
// limited to 0 .. height - 1) of n of the four windows gets 52 n; rows outside all stay.
void mpx_hit_column(uint8_t* column, int64_t stride, const MinMax windows[4], int64_t height);
// Every colour channel of pixels [x0, x1) of a row raised to at least level, alpha 255.
void raise_row(uint32_t* row, int64_t x0, int64_t x1, uint32_t level);
// The poll of a wave's view 0 (waveform and goniometer): overlap = the samples of the previous
// window that stay in view; a resize (or a negative overlap) asks the view for a reset and clears
// resized; rendered = no window. True when there is a window to draw.
bool poll_wave_view(WaveScopeState& state, int64_t width, int32_t& overlap, bool& resized, bool& rendered);
}  // namespace scope_detail

class GUI_PWave : public GUI_KZ_BufferedContent<PWave> {
public:
    GUI_PWave(Theme* theme, PWave* wave);

    void SetSize(Point s) override;
    bool PollData() override;
    void Render() override;
    // The drawing steps of one render: geometry, images, trace, colouring (margin = H / d).
    void DrawTrace(float margin);
    // The two full-scale lines and the zero line, from column first to W - 2.
    void DrawGridLines(int32_t first, float margin);

    WaveScopeState& displayState;
    int32_t overlap = -1;

private:
    void RecomputeRamps();
    void DrawSparse(const scope_detail::Image& a, const scope_detail::Image& b, bool highlight, int32_t s);
    void DrawDense(const scope_detail::Image& a, const scope_detail::Image& b, bool highlight, int32_t s);
    // The sample's row, mid-height for invalid samples.
    float RowOf(float v) const;

    int32_t n = 0;        // the window of this render
    int32_t shift = 0;    // flag index shift
    int32_t centre = 0;
    float scale = 0.0f;
    float perSample = 0.0f;
    const float* samples = nullptr;
    const float* flags = nullptr;
};

class GUI_PDcWave : public GUI_KZ_BufferedContent<PDcWave> {
public:
    GUI_PDcWave(Theme* theme, PDcWave* wave);

    void SetSize(Point s) override;
    bool PollData() override;
    void Render() override;
    void DrawTrace(int32_t n, const int32_t* values, const int32_t* flags);

    DcWaveScopeState& displayState;
    int32_t overlap = -1;
    // The two extra traces, sized from the window (they grow, never shrink).
    std::vector<int32_t> extraTraces[2];
};

class GUI_PMpx : public GUI_KZ_BufferedContent<PMpx> {
public:
    GUI_PMpx(Theme* theme, PMpx* mpx);

    void SetSize(Point s) override;
    bool PollData() override;
    void Render() override;
    // Draws N bins of the magnitudes (entry j + 1 = bin j; entries past valid count as 0).
    void DrawSpectrum(const float* magnitudes, int32_t valid, int32_t bins);

    WaveScopeState& viewRecord;
};
