#pragma once
// GuiMetrics: every named size style of the interface, in whole pixels, derived from the
// GUI-size settings (font sizes, zoom, compactness, block spacing, blocks per line) and the
// screen DPI; and the FreeType library, the 21 font variants and the cache of meter-scale
// labels. The window owns one. Recompute rewrites the styles in place through their setters, so
// each style tells its boxes what to redo; it runs on the painting thread only. The settings
// passes mark the metrics dirty instead (GuiStyleMarks), and the paint step applies the mark.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "gui/widgets/size_style.h"
#include "settings/gui_style_marks.h"

class FontFace;
class Model;
class Text;
struct FT_LibraryRec_;

constexpr int FONT_VARIANT_COUNT = 21;

// The size sets in the order the recomputation sets them.
#define ORLAVEX_SIZE_STYLES(X)                                                                            \
    X(blockExtent) X(blockPadding) X(blockSpacing) X(blockGrid) X(itemSpacing) X(sidePadding) X(sliderRow) \
    X(popupPadding) X(displayFrame) X(rowSquare) X(framedRow) X(rowMinWidth) X(rowMinHeight) X(blockPanel) \
    X(menuHeaderRow) X(blockSidePadding) X(indentedSidePadding) X(iconRow) X(compactPanel) X(listGroup)    \
    X(frameColumn) X(scrollFade) X(popupPanel) X(scrollArea) X(pageSelector) X(popupScroll)              \
    X(looseSpacing) X(loosePanel) X(pageScroll) X(titleBar) X(pageTitleBar) X(controlSpacing) X(itemRow)  \
    X(itemRowInset) X(switchSpacing) X(statusRow) X(iconButton) X(thickButton) X(thickButtonRow)          \
    X(thickButtonInner) X(controlGroup) X(groupPanel) X(controlGroupScroll) X(menuHeaderGap)              \
    X(menuColumn) X(keypadKey) X(floaterLabel) X(entryField) X(textFieldRow) X(textInset) X(paramLabel)   \
    X(iconSquare) X(listRows) X(meterBox) X(narrowDisplay) X(wideDisplay) X(azimuthDisplay)               \
    X(smallDisplay) X(scopeDisplay) X(scopeInset) X(graphDisplay) X(infoDisplay) X(rdsPadding) X(rdsLeft) \
    X(rdsRight) X(lcdField) X(lcdFieldLarge) X(sliderBar) X(floaterList) X(dropDownCompact) X(dropDown)    \
    X(dropDownButton) X(scrollbar) X(openPanel) X(tightSpacing) X(presetScroll) X(wideItemRow)            \
    X(presetField) X(presetRow) X(presetBlock) X(aboutScroll) X(contextMenu) X(hairline)                  \
    X(meterBarScroll) X(menuTight) X(miniMeter) X(marker) X(miniInfo) X(handleExtent) X(frameSplit)       \
    X(sliderHandle) X(thinExtent) X(topBar) X(topBarButton)

class GuiMetrics;

// Ready-made number labels of meter scales, in font variant 0; they live as long as the metrics.
class ScaleLabelCache {
public:
    explicit ScaleLabelCache(GuiMetrics* owner);
    ~ScaleLabelCache();
    // "%d" of the value, with "%" appended for kind 2; the same object for the same arguments.
    Text* GetLabel(int32_t value, int kind);
    void AddFontListener(Box* box);
    void RemoveFontListener(Box* box);

private:
    GuiMetrics* metrics;
    std::vector<std::unique_ptr<Text>> labels;
    std::map<int32_t, Text*> percent;
    std::map<int32_t, Text*> plain;
};

class GuiMetrics : public GuiStyleMarks {
public:
    // Creates the FreeType library (a failure prints the code and ends the process), the 21
    // faces and the label cache, then recomputes without a model. The thread that builds the
    // metrics is their painting thread until SetPaintingThread says otherwise.
    explicit GuiMetrics(bool firstUse);
    ~GuiMetrics() override;
    GuiMetrics(const GuiMetrics&) = delete;
    GuiMetrics& operator=(const GuiMetrics&) = delete;

    // Reads the settings from the model (null: the stored values), sizes the faces and sets
    // every style. Painting thread only: called anywhere else it reports and aborts.
    void Recompute(Model* model, bool firstUse);
    // A new DPI recomputes (without a model); the same DPI does nothing.
    void SetDpi(int32_t newDpi);
    // The current value of a float setting, or its factory default when the value lies below
    // half its lower limit or above twice its upper limit; fallback when the model has none.
    static float ReadSizeParam(Model* model, int32_t id, float fallback);

    // Marks from any thread; the painting thread's ApplyMarks recomputes with the registered
    // model. ApplyMarks returns whether it did.
    void MarkMetricsDirty() override { dirty.store(true, std::memory_order_release); }
    bool ApplyMarks();
    // Registers the metrics' mark with the model and keeps the model for later recomputations.
    void RegisterWithModel(Model* m);
    void SetPaintingThread(std::thread::id id) { paintingThread = id; }

    static float VariantPointSizeOf(const float fontPt[7], int variant);
    float VariantPointSize(int variant) const { return VariantPointSizeOf(fontPt, variant); }
    static int FaceKindOfVariant(int variant);
    int64_t TextHeight(int variant) const;
    int64_t EllipsisWidth(int variant) const;
    // The variant's face (variants outside 0..20 give variant 0).
    FontFace* Font(int variant) const;
    ScaleLabelCache* ScaleLabels() const { return scaleLabels.get(); }

    float fontPt[7] = {6, 10, 12, 14, 18, 24, 12};
    float blockSpacingPt = 7.0f;
    float standardWidth = 200.0f;
    float standardHeight = 100.0f;
    float extraInset = 0.0f;
    int32_t blocksPerLine = 3;
    int32_t dpi = 96;
    float pixelScale = 1.0f;
    float zoom = 1.0f;
    float compactness = 1.0f;
    float verticalResolutionFactor = 1.0f;
    FT_LibraryRec_* library = nullptr;
    FontFace* fonts[FONT_VARIANT_COUNT] = {};
    std::unique_ptr<ScaleLabelCache> scaleLabels;

#define ORLAVEX_DECLARE_SIZE_STYLE(name) SizeStyle name;
    ORLAVEX_SIZE_STYLES(ORLAVEX_DECLARE_SIZE_STYLE)
#undef ORLAVEX_DECLARE_SIZE_STYLE

private:
    void SetStyles();

    std::atomic<bool> dirty{false};
    Model* model = nullptr;
    std::thread::id paintingThread;
};

// The named sets of a metrics object, in table order, for walks over all of them.
struct NamedSizeStyle {
    const char* name;
    SizeStyle GuiMetrics::*member;
};
const std::vector<NamedSizeStyle>& named_size_styles();
