/*
 * Turns the interface settings and the screen DPI into whole-pixel sizes for the named styles, and
 * owns the font faces those sizes are measured from. Recompute is the centre: it reads the
 * settings when given a model, resizes the faces, then lets SetStyles derive the styles from the
 * new text heights, so the three steps must keep that order. The constructor, SetDpi and
 * ApplyMarks all lead into it; the first two pass no model and so reuse the stored values. Scale
 * labels are cached apart, on the face of variant 0.
 */
#include "gui/widgets/gui_metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gui/widgets/font_face.h"
#include "gui/widgets/icon_codes.h"
#include "gui/widgets/painting_thread.h"
#include "gui/widgets/text.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/param_ids.h"
#include "settings/model.h"

namespace {

// Rounding of the metrics: the smallest integer not below x (truncation plus one above it).
int64_t ceil_px(float x) {
    // The cast drops the fraction, so 2.1 gives t = 2 and a result of 3, while an exact 2.0 stays
    // 2.
    const auto t = static_cast<int64_t>(x);
    return x > static_cast<float>(t) ? t + 1 : t;
}
// The even integer in [x - 1, x + 1).
int64_t even(float x) { return (static_cast<int64_t>(std::floor(x)) + 1) & ~int64_t{1}; }
int64_t even_up(int64_t n) { return (n + 1) & ~int64_t{1}; }
// Adds one when n and m differ in parity, so that n - m is even and a glyph of height m can be
// centred with equal margins: (29, 22) gives 30.
int64_t parity_up(int64_t n, int64_t m) { return ((n ^ m) & 1) ? n + 1 : n; }
// One-sided form of parity_up: only an odd n with an even m grows. (27, 18) gives 28, but (28, 17)
// stays 28.
int64_t odd_up(int64_t n, int64_t m) { return ((n & 1) && !(m & 1)) ? n + 1 : n; }

// Variant table: kind, and the size as (index into fontPt, added points).
struct VariantRow {
    int kind;
    int size;
    float add;
};
// The row number is the variant number. With the default sizes, variant 14 is kind 2 at fontPt[2]
// + 4 = 16 points, and variant 16 is kind 2 at fontPt[3] - 2 = 12 points.
constexpr VariantRow kVariants[FONT_VARIANT_COUNT] = {
    {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {1, 3, 0},  {1, 4, 0},  {0, 5, 0},
    {0, 6, 0}, {5, 2, 0}, {6, 2, 2}, {6, 6, 0}, {2, 1, 2},  {3, 2, 0},  {2, 2, 0},
    {2, 2, 4}, {4, 2, 4}, {2, 3, -2}, {2, 3, 2}, {2, 4, 0}, {2, 5, 0}, {2, 6, 0},
};

// Entry i fills fontPt[i], and the size column of kVariants uses the same index, so reordering one
// means reordering all three.
constexpr int32_t kFontParams[7] = {PARAM_FONT_PT_TINY,   PARAM_FONT_PT_MEDIUM,     PARAM_FONT_PT_NORMAL,
                                    PARAM_FONT_PT_HEADER, PARAM_FONT_PT_PAGEHEADER, PARAM_FONT_PT_HUGE,
                                    PARAM_FONT_PT_TOPBAR};

}  // namespace

// ---- ScaleLabelCache ----

ScaleLabelCache::ScaleLabelCache(GuiMetrics* owner) : metrics(owner) {}
// Defined here because Text is only forward-declared in the header, and destroying the labels
// needs the complete type.
ScaleLabelCache::~ScaleLabelCache() = default;

// Looks the value up first and builds a Text only on a miss. Every kind other than 2 shares the
// plain map. Labels are not evicted, so the cache grows with the number of different values asked
// for.
Text* ScaleLabelCache::GetLabel(int32_t value, int kind) {
    std::map<int32_t, Text*>& map = kind == 2 ? percent : plain;
    auto it = map.find(value);
    if (it != map.end()) return it->second;
    char text[20];
    std::snprintf(text, 17, "%d", value);
    CodePoints cps;
    for (const char* c = text; *c; ++c) cps.push_back(static_cast<unsigned char>(*c));
    if (kind == 2) cps.push_back('%');
    // The vector owns the label and the maps hold raw pointers. Those survive growth of the
    // vector, because only the unique_ptr moves, not the Text.
    labels.push_back(std::make_unique<Text>(metrics->Font(0), cps, static_cast<int32_t>(cps.size())));
    Text* label = labels.back().get();
    map.emplace(value, label);
    return label;
}

// Labels are laid out with the face of variant 0, so a box that shows them listens to that face.
void ScaleLabelCache::AddFontListener(Box* box) { metrics->Font(0)->AddListener(box); }
void ScaleLabelCache::RemoveFontListener(Box* box) { metrics->Font(0)->RemoveListener(box); }

// ---- GuiMetrics ----

GuiMetrics::GuiMetrics(bool firstUse) : paintingThread(std::this_thread::get_id()) {
    // Everything below needs a valid library, hence the exit on failure instead of a half-built
    // object.
    const FT_Error error = FT_Init_FreeType(&library);
    if (error != 0) {
        std::fprintf(stderr, "%d (%X)\n", error, static_cast<unsigned>(error));
        std::fflush(stderr);
        std::exit(1);
    }
    // The faces must exist before Recompute, which calls SetSize on each of them.
    for (FontFace*& f : fonts) f = new FontFace(library);
    scaleLabels = std::make_unique<ScaleLabelCache>(this);
    Recompute(nullptr, firstUse);
}

// Tears down in reverse order of dependence: the labels were built on a face, and the faces were
// built from the library.
GuiMetrics::~GuiMetrics() {
    scaleLabels.reset();
    for (FontFace*& f : fonts) {
        delete f;
        f = nullptr;
    }
    FT_Done_FreeType(library);
}

// Static and fed with its own size array, so point sizes can be worked out for settings that are
// not in force. A variant out of range counts as variant 0.
float GuiMetrics::VariantPointSizeOf(const float pt[7], int v) {
    if (v < 0 || v >= FONT_VARIANT_COUNT) v = 0;
    return pt[kVariants[v].size] + kVariants[v].add;
}

int GuiMetrics::FaceKindOfVariant(int v) {
    if (v < 0 || v >= FONT_VARIANT_COUNT) v = 0;
    return kVariants[v].kind;
}

FontFace* GuiMetrics::Font(int v) const {
    if (v < 0 || v >= FONT_VARIANT_COUNT) v = 0;
    return fonts[v];
}

int64_t GuiMetrics::TextHeight(int v) const { return Font(v)->textHeight; }
int64_t GuiMetrics::EllipsisWidth(int v) const { return Font(v)->ellipsisWidth; }

float GuiMetrics::ReadSizeParam(Model* m, int32_t id, float fallback) {
    PFloat* p = m ? m->GetFloatParam(id) : nullptr;
    if (!p) return fallback;
    const float v = p->GetValue(kValueCurrent);
    // Written as a negated range test so that NaN fails it too and yields the factory value. With
    // limits 6 and 72, anything from 3 to 144 is returned unchanged, not clamped; 150 gives the
    // factory value.
    if (!(v >= 0.5f * p->minimum.load() && v <= 2.0f * p->maximum.load())) return p->GetValue(kValueFactory);
    return v;
}

// Passes no model, so only the DPI changes. A pending dirty mark is left set for the next
// ApplyMarks.
void GuiMetrics::SetDpi(int32_t newDpi) {
    if (newDpi == dpi) return;
    dpi = newDpi;
    Recompute(nullptr, false);
}

void GuiMetrics::RegisterWithModel(Model* m) {
    model = m;
    if (m) m->RegisterMetricsMarks(this);
}

bool GuiMetrics::ApplyMarks() {
    // The flag is cleared before the work, so a mark set during Recompute survives to the next
    // call. The acquire pairs with the release in MarkMetricsDirty, making settings written before
    // the mark visible here. Several marks collapse into one pass.
    if (!dirty.exchange(false, std::memory_order_acq_rel)) return false;
    Recompute(model, false);
    return true;
}

void GuiMetrics::Recompute(Model* m, bool) {
    check_painting_thread(paintingThread, "GuiMetrics::Recompute");
    if (m) {
        // The stored value serves as the fallback, so a setting the model lacks keeps its last
        // size.
        for (int i = 0; i < 7; ++i) fontPt[i] = ReadSizeParam(m, kFontParams[i], fontPt[i]);
        zoom = ReadSizeParam(m, PARAM_Zoom, zoom);
        compactness = ReadSizeParam(m, PARAM_Compact, compactness);
        if (PFloat* p = m->GetFloatParam(PARAM_BlockSpacing)) {
            // Kept inside its declared range: 0 or less would give negative paddings.
            blockSpacingPt = std::clamp(p->GetValue(kValueCurrent), p->minimum.load(), p->maximum.load());
        }
        if (PDec* p = m->GetDecParam(PARAM_BlocksPerLine)) blocksPerLine = static_cast<int32_t>(p->GetValue(kValueCurrent));
    }
    // The font-source table is immutable once built, so no lock is needed for it here.
    for (int v = 0; v < FONT_VARIANT_COUNT; ++v)
        fonts[v]->SetSize(font_source_of_kind(FaceKindOfVariant(v)), VariantPointSize(v), zoom, static_cast<float>(dpi),
                          verticalResolutionFactor);
    // Must follow the SetSize loop, since the styles are computed from the text heights and
    // ellipsis widths of the resized faces.
    SetStyles();
}

void GuiMetrics::SetStyles() {
    // The factor is 1/96, so 96 DPI at zoom 1 gives 1 and 144 DPI gives 1.5. Lengths built on S
    // ignore compactness; those built on C shrink or grow with it.
    pixelScale = static_cast<float>(dpi) * (0.010416667f * zoom);
    const float S = pixelScale;
    const float c = compactness;
    const float C = c * S;
    // The basic gap between blocks: 7 at the default settings, and 7 * 1.5 = 10.5, rounded up to
    // 11, at 144 DPI.
    const int64_t U = ceil_px(blockSpacingPt * C);
    const int64_t C1 = ceil_px(C);
    const int64_t C2 = ceil_px(C + C);
    const int64_t C5 = ceil_px(5 * C);
    const int64_t C7 = ceil_px(7 * C);
    const int64_t S2 = ceil_px(S + S);
    const int64_t S5 = ceil_px(5 * S);
    const int64_t S10 = ceil_px(10 * S);
    const int64_t W = ceil_px(standardWidth * S);
    const int64_t H = ceil_px(standardHeight * S);
    const int64_t X = ceil_px(extraInset * C);
    // Counts below 6 pass through; 6 and above become 0, which then is the extent of blockGrid.
    const int64_t B = blocksPerLine < 6 ? blocksPerLine : 0;
    auto T = [&](int v) { return fonts[v]->textHeight; };
    auto E = [&](int v) { return fonts[v]->ellipsisWidth; };
    auto G = [&](int v) { return fonts[v]->GetGlyph(ICON_POWER_OFF)->bitmap.rows; };
    // Growth factor over the text height: at compactness 1, f(0.2) is 1.2.
    auto f = [&](float k) { return k * c + 1; };
    // If the tallest text is 22 and T(14) is also 22, this gives 24 * 1.2 = 28.8, rounded up to
    // 29, then 30 to match the parity of 22.
    const int64_t ROW =
        parity_up(ceil_px(static_cast<float>(std::max({T(2), T(14), T(8)}) + 2) * f(0.2f)), T(14));
    // One row if the stacked text and its margins fit, otherwise two rows and a block gap. With
    // heights 16 + 10, C2 = 2 and ROW = 30, 32 exceeds 30 and Q is 7 + 60 = 67.
    const int64_t Q = std::max(T(1) + T(0), T(9)) + 2 * C2 + 2 > ROW ? U + 2 * ROW : ROW;
    const int64_t P = parity_up(
        ceil_px(f(0.2f) * static_cast<float>(std::max({2 * X + T(7), 2 * X + T(20), T(10)}))) + 2 * C2, 2 * X + T(20));

    // Setters with the kept components read from the style itself.
    auto minSize = [](SizeStyle& s, int64_t w, int64_t h) { s.SetMinSize(w, h); };
    // Callers pass the style's own fields for the sides they want left as they are.
    auto padding = [](SizeStyle& s, int64_t l, int64_t r, int64_t t, int64_t b) { s.SetPadding(l, r, t, b); };

    // Every style handed to Apply below has already been set higher up in this pass; keep that
    // order when adding one.
    blockExtent.SetExtent(U);
    blockPadding.SetPadding(U, U, U, U);
    blockSpacing.SetSpacing(U, U);
    blockGrid.Apply(blockSpacing).SetExtent(B);
    itemSpacing.SetSpacing(C7, C7);
    padding(sidePadding, C5, C5, sidePadding.paddingTop, sidePadding.paddingBottom);
    sliderRow.Apply(itemSpacing).Apply(sidePadding);
    popupPadding.SetPadding(C2, C2, C2, C2);
    displayFrame.SetBorder(1, 1, 1, 1);
    rowSquare.SetMinSize(ROW, ROW);
    framedRow.Apply(displayFrame).Apply(rowSquare);
    minSize(rowMinWidth, ROW, rowMinWidth.minHeight);
    minSize(rowMinHeight, rowMinHeight.minWidth, ROW);
    blockPanel.Apply(blockPadding).Apply(blockSpacing);
    minSize(menuHeaderRow, menuHeaderRow.minWidth, even(f(0.5f) * static_cast<float>(T(4))));
    padding(blockSidePadding, U, U, blockSidePadding.paddingTop, blockSidePadding.paddingBottom);
    padding(indentedSidePadding, U + C5 + 1, U + C5 + 1, indentedSidePadding.paddingTop,
            indentedSidePadding.paddingBottom);
    minSize(iconRow, iconRow.minWidth, even(f(0.2f) * static_cast<float>(T(13))));
    compactPanel.SetPadding(C5, C5, C5, C5);
    compactPanel.SetSpacing(C5, C5);
    listGroup.Apply(blockExtent);
    padding(listGroup, U, U, listGroup.paddingTop, listGroup.paddingBottom);
    listGroup.SetOffsets(W, listGroup.offsetY);
    frameColumn.Apply(displayFrame).Apply(blockExtent);
    frameColumn.SetOffsets(W / 2, 0);
    scrollFade.SetSpacing(3 * C7, 3 * C7);
    popupPanel.Apply(blockPanel).Apply(displayFrame);
    minSize(popupPanel, W, popupPanel.minHeight);
    scrollArea.Apply(blockExtent).SetOffsets(0, 0);
    pageSelector.Apply(blockPadding).SetPadding(U, 2 * U, U, U);
    popupScroll.Apply(blockExtent).SetOffsets(0, W);
    popupScroll.SetSpacing(C2, C2);
    const int64_t loose = ceil_px(f(1) * static_cast<float>(U));
    looseSpacing.SetSpacing(loose, loose);
    loosePanel.Apply(blockPadding).Apply(looseSpacing);
    pageScroll.Apply(blockExtent).SetOffsets(W, W);
    // With a glyph of 18 rows and text of 22, 22 * 1.2 = 26.4 rounds up to 27, and odd_up makes it
    // 28.
    const int64_t title = odd_up(ceil_px(f(0.2f) * static_cast<float>(std::max(G(18), T(18)))), G(18));
    titleBar.SetMinSize(title, title);
    padding(titleBar, U, U, titleBar.paddingTop, titleBar.paddingBottom);
    titleBar.SetSpacing(U, U);
    const int64_t pageTitle = parity_up(ceil_px(f(0.3f) * static_cast<float>(std::max(G(17), T(4)))), G(17));
    pageTitleBar.SetMinSize(pageTitle, pageTitle);
    padding(pageTitleBar, U, U, pageTitleBar.paddingTop, pageTitleBar.paddingBottom);
    pageTitleBar.SetSpacing(U, U);
    controlSpacing.SetSpacing(C5, C5);
    itemRow.Apply(controlSpacing);
    padding(itemRow, C5, C5, itemRow.paddingTop, itemRow.paddingBottom);
    itemRowInset.Apply(controlSpacing).SetPadding(C5, C5, X, X);
    switchSpacing.SetSpacing(C5 + 1, C5 + 1);
    statusRow.Apply(framedRow).SetSpacing(C5 + 2, C5 + 2);
    iconButton.SetMinSize(ROW - 2, ROW - 2);
    // Right and bottom get C2 as padding, left and top get C2 as border, which is why
    // thickButtonInner gives up 2 * C2 in each direction.
    padding(thickButton, thickButton.paddingLeft, C2, thickButton.paddingTop, C2);
    thickButton.SetBorder(C2, thickButton.borderRight, C2, thickButton.borderBottom);
    thickButtonRow.Apply(framedRow).Apply(thickButton);
    thickButtonInner.SetMinSize(ROW - 2 * C2, ROW - 2 * C2);
    controlGroup.Apply(blockSpacing).SetExtent(2 * W);
    groupPanel.SetPadding(C5, C5, C2, C2);
    groupPanel.SetSpacing(C5, C5);
    controlGroupScroll.Apply(blockExtent).SetOffsets(W, controlGroupScroll.offsetY);
    // Same formula as the height of menuHeaderRow, so the gap matches that row; change both
    // together.
    const int64_t headerGap = even(f(0.5f) * static_cast<float>(T(4)));
    padding(menuHeaderGap, menuHeaderGap.paddingLeft, menuHeaderGap.paddingRight, headerGap,
            menuHeaderGap.paddingBottom);
    menuColumn.Apply(menuHeaderGap);
    minSize(menuColumn, W, menuColumn.minHeight);
    const int64_t key = even(1.5f * static_cast<float>(ROW));
    keypadKey.Apply(thickButtonRow).SetMinSize(key, key);
    floaterLabel.Apply(displayFrame).SetPadding(1, 1, 1, 1);
    // The border set next takes one pixel, so border and side padding add up to C5.
    padding(entryField, C5 - 1, C5 - 1, entryField.paddingTop, entryField.paddingBottom);
    entryField.SetBorder(1, 1, 1, 1);
    entryField.SetExtent(S2);
    textFieldRow.Apply(framedRow).SetSpacing(C5, C5);
    padding(textInset, C5 - C2, C5 - C2, textInset.paddingTop, textInset.paddingBottom);
    paramLabel.Apply(framedRow);
    padding(paramLabel, C5, C5, paramLabel.paddingTop, paramLabel.paddingBottom);
    const int64_t iconSide = parity_up(ceil_px(f(0.5f) * static_cast<float>(std::max(T(13), T(2)))), T(13));
    iconSquare.SetMinSize(iconSide, iconSide);
    listRows.SetSpacing(1, 1);
    meterBox.Apply(displayFrame).SetMinSize(W, ROW);
    narrowDisplay.Apply(displayFrame).SetMinSize(C7, even(static_cast<float>(H)));
    wideDisplay.Apply(displayFrame);
    minSize(wideDisplay, W, wideDisplay.minHeight);
    // Two rows plus the block gap between them, the same width as scopeDisplay.
    azimuthDisplay.Apply(narrowDisplay).SetMinSize(U + 2 * ROW, even(static_cast<float>(H)));
    smallDisplay.Apply(narrowDisplay).SetMinSize(C7, C7);
    scopeDisplay.SetMinSize(U + 2 * ROW, U + 2 * ROW);
    scopeDisplay.SetExtent(W);
    scopeInset.SetPadding(2, 2, 1, 1);
    graphDisplay.Apply(displayFrame).SetMinSize(2 * W, W);
    infoDisplay.Apply(displayFrame).Apply(blockSpacing).SetMinSize(Q, Q);
    infoDisplay.SetExtent(2 * W);
    rdsPadding.SetPadding(C2, C2, C2, C2);
    rdsLeft.Apply(rdsPadding).SetPadding(C2, 0, C2, C2);
    rdsRight.SetPadding(rdsRight.paddingLeft, C2, C2, C2);
    lcdField.SetMinSize(even_up(3 * E(9)), 0);
    lcdFieldLarge.SetMinSize(even_up(3 * E(10)), 0);
    sliderBar.Apply(rowSquare).SetMinSize(W, ROW);
    sliderBar.SetExtent(W);
    floaterList.Apply(blockExtent).SetPadding(C2, C2, C2, C2);
    floaterList.SetOffsets(0, 0);
    dropDownCompact.SetExtent(W);
    dropDown.Apply(dropDownCompact).Apply(framedRow);
    dropDownButton.Apply(controlSpacing).SetPadding(X, X, X, X);
    scrollbar.SetMinSize(U, U);
    // Integer division: a U of 7 gives 1, and a U below 4 gives no padding.
    scrollbar.SetPadding(U / 4, U / 4, U / 4, U / 4);
    openPanel.SetPadding(C5, C5, C2, C2);
    openPanel.SetBorder(1, 1, 1, 0);
    openPanel.SetSpacing(C5, C5);
    tightSpacing.SetSpacing(C1, C1);
    presetScroll.Apply(blockPanel).Apply(pageScroll);
    wideItemRow.Apply(itemRow).SetExtent(2 * W);
    presetField.Apply(entryField).SetPadding(C2, C2, C2, C2);
    presetRow.Apply(framedRow).Apply(blockPadding).SetSpacing(C2, C2);
    presetBlock.Apply(framedRow).Apply(blockPadding).Apply(blockSpacing);
    aboutScroll.Apply(blockExtent).SetOffsets(aboutScroll.offsetX, W);
    contextMenu.SetPadding(C2, C2, C2, C2);
    contextMenu.SetBorder(1, 1, 1, 1);
    contextMenu.SetSpacing(C2, C2);
    hairline.SetMinSize(1, 1);
    meterBarScroll.Apply(blockPanel).Apply(blockExtent).SetMinSize(ROW, ROW);
    meterBarScroll.SetOffsets(W, meterBarScroll.offsetY);
    menuTight.SetPadding(C1, C1, C1, C1);
    menuTight.SetSpacing(C1, C1);
    padding(miniMeter, C5, C5, miniMeter.paddingTop, C2);
    miniMeter.SetSpacing(1, 1);
    marker.Apply(displayFrame).SetMinSize(S10, S10);
    miniInfo.SetSpacing(C1, C1);
    handleExtent.SetExtent(S5);
    frameSplit.Apply(handleExtent).SetSpacing(C2, C2);
    sliderHandle.Apply(displayFrame).Apply(handleExtent);
    thinExtent.SetExtent(C1);
    topBar.SetSpacing(C2, C2);
    topBarButton.Apply(topBar).SetMinSize(P, P);
    topBarButton.SetPadding(C2, C2, C2, C2);
}

// Expands the same list that declares the members, so a style added there appears here by itself,
// but still needs its sizes set in SetStyles. The table is built on the first call and the
// reference stays valid afterwards.
const std::vector<NamedSizeStyle>& named_size_styles() {
#define ORLAVEX_NAME_SIZE_STYLE(name) NamedSizeStyle{#name, &GuiMetrics::name},
    static const std::vector<NamedSizeStyle> table{ORLAVEX_SIZE_STYLES(ORLAVEX_NAME_SIZE_STYLE)};
#undef ORLAVEX_NAME_SIZE_STYLE
    return table;
}
