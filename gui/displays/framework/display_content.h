#pragma once
// The three class templates every graphical display derives from, one instance per display
// parameter class P:
// - GUI_KZ_Content<P>: the binding to the parameter, polling hooks, the active flag and the draw
//   entry; unbuffered meters and scale labels paint straight into the window's draw buffer.
// - GUI_KZ_BufferedContent<P>: a pooled pixel buffer of exactly the content's size, rendered at
//   most once per new data and copied into the window on every draw.
// - GUI_KZ_AntiAliasedContent<P>: a second pooled buffer of float coverage per pixel, resolved
//   into premultiplied colour layers blended over the pixel buffer.
// Everything runs on the window's event-loop thread. When the pool cannot supply a buffer the
// content holds none, `bufferMissing` says so and the display draws nothing.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "gui/displays/framework/segment_drawing.h"
#include "gui/pixel_buffer_pool.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/text.h"

class Theme;
class GuiMetrics;

namespace display_detail {
// The opaque display background: the background setting's colour with alpha 255.
uint32_t display_background(const Theme* theme);
// Half the width of anti-aliased lines: half the metrics' scale factor, kept above 0.
float half_line_width(const GuiMetrics* metrics);
// Cell i = colour premultiplied by trunc(clamp(gain x coverage[i], 0, 1) x 255); the colour's
// own alpha is ignored. In place: the cells are floats before and pixels after.
void resolve_coverage(float* coverage, int64_t cells, uint32_t colour, float gain);
}  // namespace display_detail

template <class P>
class GUI_KZ_Content : public Content {
public:
    explicit GUI_KZ_Content(P* p) : param(p), model(p->GetModel()) {}
    ~GUI_KZ_Content() override = default;

    void Draw(IDrawBufferBase* buffer, Point position, uint32_t colour) override {
        drawColour = colour;
        drawBuffer = buffer;
        if (IsReady()) Paint(position);
    }
    // New data to show.
    virtual bool PollData() { return true; }
    // The box's effective visibility.
    virtual void SetActive(bool) {}
    virtual void Paint(Point position) = 0;

    bool IsActive() const { return active; }
    bool SetParamActive(bool a) {
        const bool changed = a != active;
        active = a;
        return changed;
    }
    Point GetSize() const { return size; }
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
        drawBuffer->FillRect(x, y, w, h, colour);
    }

    P* param;
    decltype(std::declval<P*>()->GetModel()) model;
    IDrawBufferBase* drawBuffer = nullptr;
    uint32_t drawColour = 0;
    bool active = true;
};

template <class P>
class GUI_KZ_BufferedContent : public GUI_KZ_Content<P> {
public:
    GUI_KZ_BufferedContent(Theme* t, P* p) : GUI_KZ_Content<P>(p), theme(t) {}
    ~GUI_KZ_BufferedContent() override { ReleaseOwnBuffer(); }

    void SetSize(Point s) override {
        if (s.x < 0 || s.y < 0) return;
        if (s.x == this->size.x && s.y == this->size.y) return;
        rendered = false;
        resized = true;
        const uint64_t n = static_cast<uint64_t>(s.x) * static_cast<uint64_t>(s.y);
        pixels = pool->Acquire(poolIndex, n);
        bufferMissing = pixels == nullptr && n > 0;
        this->size = s;
        FillBackground();
    }
    bool IsReady() override { return this->active && !bufferMissing; }
    bool PollData() override {
        rendered = false;
        return this->size.x > 0 && this->size.y > 0;
    }
    void SetActive(bool shown) override {
        if (shown && poolIndex == -1) {
            const Point remembered = this->size;
            this->size = Point{0, 0};
            SetSize(remembered);
        } else if (!shown && poolIndex != -1) {
            ReleaseBuffer();
        }
    }
    void Paint(Point position) override {
        if (bufferMissing) return;
        if (!rendered) {
            rendered = true;
            Render();
        }
        this->drawBuffer->BlitImage(pixels, this->size, position);
    }
    // Draws the whole display into pixels.
    virtual void Render() = 0;
    virtual void ReleaseBuffer() { ReleaseOwnBuffer(); }

    void FillBackground() {
        if (!pixels) return;
        const uint32_t colour = display_detail::display_background(theme);
        const int64_t n = this->size.x * this->size.y;
        for (int64_t i = 0; i < n; ++i) pixels[i] = colour;
    }
    uint32_t* PixelAddress(int32_t x, int32_t y) { return pixels + int64_t{y} * this->size.x + x; }
    uint32_t GetPixel(int32_t x, int32_t y) { return *PixelAddress(x, y); }
    void SetPixel(int32_t x, int32_t y, uint32_t value) { *PixelAddress(x, y) = value; }
    static uint8_t pick_channel(bool smaller, uint8_t a, uint8_t b) {
        return smaller ? (a < b ? a : b) : (a > b ? a : b);
    }

    Theme* theme;
    uint32_t* pixels = nullptr;
    int32_t poolIndex = -1;
    bool rendered = false;
    bool resized = true;
    bool bufferMissing = false;
    // Where the buffers come from: the process's pool (a test may give a pool of its own
    // before the first SetSize).
    PixelBufferPool* pool = &PixelBufferPool::Instance();

private:
    void ReleaseOwnBuffer() {
        pixels = nullptr;
        pool->Release(poolIndex);
    }
};

template <class P>
class GUI_KZ_AntiAliasedContent : public GUI_KZ_BufferedContent<P> {
public:
    GUI_KZ_AntiAliasedContent(Theme* t, GuiMetrics* m, P* p) : GUI_KZ_BufferedContent<P>(t, p), metrics(m) {}
    ~GUI_KZ_AntiAliasedContent() override { ReleaseCoverageBuffer(); }

    void SetSize(Point s) override {
        if (s.x < 0 || s.y < 0) return;
        if (s.x == this->size.x && s.y == this->size.y) return;
        const uint64_t n = static_cast<uint64_t>(s.x) * static_cast<uint64_t>(s.y);
        coverageBuffer = this->pool->Acquire(coveragePoolIndex, n);
        const bool coverageMissing = coverageBuffer == nullptr && n > 0;
        // Chunk masks of tracked layers (taken with the size, never per frame).
        chunkMask.assign(size_t(s.y * segment_drawing::mask_words(s.x)), 0);
        resolvedSpans = false;
        GUI_KZ_BufferedContent<P>::SetSize(s);
        if (coverageMissing) this->bufferMissing = true;
    }
    void ReleaseBuffer() override {
        ReleaseCoverageBuffer();
        GUI_KZ_BufferedContent<P>::ReleaseBuffer();
    }

    void BeginCoverage() {
        coverage = reinterpret_cast<float*>(coverageBuffer);
        coverageSize = this->size;
        halfLineWidth = display_detail::half_line_width(metrics);
        ClearCoverage();
        tracking = false;
        resolvedSpans = false;
    }
    // BeginCoverage for a layer drawn only through the segment operations: they record the
    // chunks of 16 columns they touch per row, and the clear of the next tracked layer, the
    // resolve and the blit visit only those (the other cells are 0, and a 0 cell resolves to a
    // clear pixel, so the picture is the one BeginCoverage would give).
    void BeginTrackedCoverage() {
        const int64_t h = this->size.y;
        const int64_t words = segment_drawing::mask_words(this->size.x);
        if (!coverageBuffer || int64_t(chunkMask.size()) != h * words) {
            BeginCoverage();
            return;
        }
        coverage = reinterpret_cast<float*>(coverageBuffer);
        coverageSize = this->size;
        halfLineWidth = display_detail::half_line_width(metrics);
        if (resolvedSpans) {
            ForEachRun([&](int64_t y, int64_t from, int64_t to) {
                std::fill(coverage + y * this->size.x + from, coverage + y * this->size.x + to, 0.0f);
            });
        } else {
            ClearCoverage();
        }
        std::fill(chunkMask.begin(), chunkMask.end(), uint64_t{0});
        tracking = true;
        resolvedSpans = false;
    }
    void BeginCoverageIn(float* buffer, Point s) {
        coverage = buffer;
        coverageSize = s;
        ClearCoverage();
        tracking = false;
    }
    void ResolveCoverage(uint32_t colour, float gain) {
        const bool spans = tracking && coverage == reinterpret_cast<float*>(coverageBuffer);
        if (coverage && spans) {
            ForEachRun([&](int64_t y, int64_t from, int64_t to) {
                display_detail::resolve_coverage(coverage + y * coverageSize.x + from, to - from, colour, gain);
            });
        } else if (coverage) {
            display_detail::resolve_coverage(coverage, coverageSize.x * coverageSize.y, colour, gain);
        }
        // A resolve of the own buffer by chunks leaves it 0 outside them.
        resolvedSpans = spans;
        coverage = nullptr;
        coverageSize = Point{0, 0};
        tracking = false;
    }
    void BlitCoverage() {
        if (!coverageBuffer || !this->pixels) return;
        const PixelView view{this->pixels, this->size.x, this->size.y};
        if (resolvedSpans) {
            ForEachRun([&](int64_t y, int64_t from, int64_t to) {
                blit_premultiplied(view, Rect{from, to, y, y + 1}, coverageBuffer, this->size, Point{0, 0});
            });
            return;
        }
        blit_premultiplied(view, Rect{0, this->size.x, 0, this->size.y}, coverageBuffer, this->size, Point{0, 0});
    }
    void DrawCoverage(uint32_t colour, float gain) {
        ResolveCoverage(colour, gain);
        BlitCoverage();
    }

    // Thick anti-aliased segments added into the current coverage target (segment_drawing.h).
    CoverageTarget CurrentTarget() {
        CoverageTarget t{coverage, coverageSize.x, coverageSize.y, halfLineWidth};
        if (tracking) {
            t.chunkMask = chunkMask.data();
            t.maskWords = segment_drawing::mask_words(coverageSize.x);
        }
        return t;
    }
    void DrawSegment(float x0, float y0, float x1, float y1) {
        segment_drawing::draw_segment(CurrentTarget(), x0, y0, x1, y1);
    }
    void DrawSegmentByRows(float x0, float y0, float x1, float y1) {
        segment_drawing::draw_segment_by_rows(CurrentTarget(), x0, y0, x1, y1);
    }
    void DrawSegmentByColumns(float x0, float y0, float x1, float y1) {
        segment_drawing::draw_segment_by_columns(CurrentTarget(), x0, y0, x1, y1);
    }
    void AddRowSpan(int64_t row, float xa, float xb, float weight, float h) {
        segment_drawing::add_row_span(CurrentTarget(), row, xa, xb, weight, h);
    }
    void AddColumnSpan(int64_t column, float ya, float yb, float weight, float v) {
        segment_drawing::add_column_span(CurrentTarget(), column, ya, yb, weight, v);
    }

    float halfLineWidth = 0.5f;
    GuiMetrics* metrics;
    float* coverage = nullptr;
    Point coverageSize;
    uint32_t* coverageBuffer = nullptr;
    int32_t coveragePoolIndex = -1;

private:
    template <class F>
    void ForEachRun(F run) {
        const int64_t words = segment_drawing::mask_words(this->size.x);
        for (int64_t y = 0; y < this->size.y; ++y)
            segment_drawing::for_each_run(chunkMask.data() + y * words, words, this->size.x,
                                          [&](int64_t from, int64_t to) { run(y, from, to); });
    }
    std::vector<uint64_t> chunkMask;  // per row, the chunks a tracked layer touched
    bool tracking = false;            // the current pass records its chunks
    bool resolvedSpans = false;       // the own buffer was resolved by chunks: 0 outside them
    void ClearCoverage() {
        const int64_t n = coverageSize.x * coverageSize.y;
        for (int64_t i = 0; i < n; ++i) coverage[i] = 0.0f;
    }
    void ReleaseCoverageBuffer() {
        coverageBuffer = nullptr;
        resolvedSpans = false;
        this->pool->Release(coveragePoolIndex);
    }
};
