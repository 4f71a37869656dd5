#pragma once
// What widgets draw through: IDrawBufferBase, and its memory form DrawBufferBase, the window's
// off-screen pixel buffer with per-row dirty spans (what the window copies to the screen) and a
// clip that limits every drawing operation. Creating it, choosing its colour depth and presenting
// it are the window's; window/ derives its X11 buffer from DrawBufferBase.
//
// Operations that narrow the clip return the previous clip, and every caller that narrows it for
// part of its drawing writes that value back; the operations below that narrow it internally
// restore it themselves.
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/widgets/geometry.h"
#include "gui/widgets/pixels.h"

struct ScopeScratch;
struct ColourTables;
struct DisplayColourTables;

class IDrawBufferBase {
public:
    virtual ~IDrawBufferBase() = default;

    // Makes the buffer size.x x size.y (see DrawBufferBase::Resize).
    virtual void Resize(Point size) = 0;
    virtual void SetColorDepth(int32_t depth) = 0;
    // Records rect (one column and one row further) in the dirty spans; true when anything was
    // recorded.
    virtual bool MarkDirty(const Rect& rect) = 0;
    virtual Rect GetClip() const = 0;
    // The clip becomes its overlap with rect (nothing happens when rect equals it); returns the
    // previous clip.
    virtual Rect IntersectClip(const Rect& rect) = 0;
    // The clip becomes rect, cut to the buffer; returns the previous clip.
    virtual Rect SetClip(const Rect& rect) = 0;
    // The whole clip, opaque / blended.
    virtual void Fill(uint32_t colour) = 0;
    virtual void FillBlended(uint32_t colour) = 0;
    // {x, x + width, y, y + height} inside the clip: opaque for alpha 255, blended otherwise
    // (alpha 0 changes nothing).
    virtual void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) = 0;
    // Frames inside the clip: opaque, blended, fading.
    virtual void DrawFrame(const Rect& rect, const Insets& widths, uint32_t colour) = 0;
    virtual void DrawFrameTranslucent(const Rect& rect, const Insets& widths, uint32_t colour) = 0;
    virtual void DrawFrameBlended(const Rect& rect, const Insets& widths, uint32_t colour) = 0;
    // An opaque image (stride = its width) with its top-left corner at position.
    virtual void BlitImage(const uint32_t* image, Point size, Point position) = 0;
    // colour blended through a coverage mask (0..1 per pixel) at position: every glyph.
    virtual void DrawCoverage(const float* coverage, Point size, Point position, uint32_t colour) = 0;
    // The scope renderers' sample scratch and table record (gui/widgets/scope_tables.h).
    virtual ScopeScratch& GetScopeScratch() = 0;
    virtual ColourTables& GetColourTables() = 0;
    // The display renderers' colour tables (gui/widgets/display_colour_tables.h); null for a
    // buffer without them.
    virtual const DisplayColourTables* GetDisplayColourTables() const { return nullptr; }
};

class DrawBufferBase : public IDrawBufferBase {
public:
    DrawBufferBase();
    ~DrawBufferBase() override;
    DrawBufferBase(const DrawBufferBase&) = delete;
    DrawBufferBase& operator=(const DrawBufferBase&) = delete;

    // Grows the storage (never shrinks it); when the size changed, clears the pixels and marks
    // every row dirty over the full width. In every case the clip becomes the whole buffer.
    void Resize(Point size) override;
    void SetColorDepth(int32_t depth) override;
    bool MarkDirty(const Rect& rect) override;
    Rect GetClip() const override { return clip; }
    Rect IntersectClip(const Rect& rect) override;
    Rect SetClip(const Rect& rect) override;
    void Fill(uint32_t colour) override;
    void FillBlended(uint32_t colour) override;
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) override;
    void DrawFrame(const Rect& rect, const Insets& widths, uint32_t colour) override;
    void DrawFrameTranslucent(const Rect& rect, const Insets& widths, uint32_t colour) override;
    void DrawFrameBlended(const Rect& rect, const Insets& widths, uint32_t colour) override;
    void BlitImage(const uint32_t* image, Point size, Point position) override;
    void DrawCoverage(const float* coverage, Point size, Point position, uint32_t colour) override;
    ScopeScratch& GetScopeScratch() override { return *scopeScratch; }
    ColourTables& GetColourTables() override { return *colourTables; }
    const DisplayColourTables* GetDisplayColourTables() const override { return displayTables.get(); }

    // After the dirty parts went to the screen: no row is dirty any more.
    void ClearDirty();
    PixelView View() { return PixelView{pixels.data(), width, height}; }
    uint32_t* Row(int64_t y) { return pixels.data() + y * width; }

    int64_t dirtyRowEnd = 0;    // one past the last row with a dirty span
    int64_t dirtyRowBegin = 0;  // the first row with a dirty span
    std::vector<uint8_t> rowDirty;
    std::vector<int64_t> spanLeft;
    std::vector<int64_t> spanRight;  // exclusive
    std::vector<uint32_t> pixels;    // width x height, stride = width
    std::vector<uint16_t> shadow16;  // the window's copy for 15- and 16-bit displays
    int64_t width = 0;
    int64_t height = 0;
    Rect clip;
    int32_t colourDepth = 24;
    std::unique_ptr<ScopeScratch> scopeScratch;
    std::unique_ptr<ColourTables> colourTables;
    struct DisplayTablesDeleter {
        void operator()(DisplayColourTables* t) const;
    };
    std::unique_ptr<DisplayColourTables, DisplayTablesDeleter> displayTables;
};
