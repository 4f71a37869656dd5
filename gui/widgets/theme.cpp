/*
 * Turns a handful of colour settings into the interface's colour styles and a positional table of
 * display colours. A mark only raises an atomic flag; ApplyMarks later consumes it on the painting
 * thread and calls Recompute, which refreshes the stored settings from the model and hands over to
 * SetSets. SetSets first derives a small palette of opaque surfaces and contrasting inks, then
 * writes the styles from it, so a change to one palette entry reaches many sets. The styles are
 * rewritten in place, and a pointer to one stays valid for as long as its Theme lives.
 */
#include "gui/widgets/theme.h"

#include <algorithm>
#include <cmath>

#include "gui/widgets/painting_thread.h"
#include "gui/widgets/pixels.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/param_ids.h"
#include "settings/model.h"

namespace {

// Short names for the state bits, so that the chains in SetSets stay readable; they are combined
// with |, as in PR | IN.
constexpr uint64_t HV = STATE_HOVER;
constexpr uint64_t IN = STATE_INACTIVE;
constexpr uint64_t CA = STATE_CARET;
constexpr uint64_t PR = STATE_PRESSED;
constexpr uint64_t DI = STATE_DISABLED;
constexpr uint32_t NONE = 0x00000000;
constexpr uint32_t DIM60 = 0x99000000;  // black at 60 %, blended over the colour below

// Decodes one sRGB byte to linear light in 0..1. The two factors are 1/12.92 and 1/1.055. The
// straight segment ends near 0.04045, which lies between 10/255 = 0.0392 and 11/255 = 0.0431, so
// the test can be made on the byte itself.
double channel_linear(uint32_t v) {
    const double x = v * (1.0 / 255.0);
    return v <= 10 ? x * 0.07739938 : std::pow((x + 0.055) * 0.94786733, 2.4);
}

// Writes one colour set through the style setters, so its boxes are told.
struct SetWriter {
    // A reference, so the writer changes the theme's own style. Each call returns the writer, and
    // a chain runs from left to right.
    ColourStyle& s;
    SetWriter& bg(uint32_t c) { s.SetBackgroundColour(c); return *this; }
    // The mask comes first here but second in the setter. Both are plain integers, so swapped
    // arguments would still compile.
    SetWriter& bg(uint64_t m, uint32_t c, bool blend = false) { s.SetBackgroundColour(c, m, blend); return *this; }
    SetWriter& bd(uint32_t c) { s.SetBorderColour(c); return *this; }
    SetWriter& bd(uint64_t m, uint32_t c, bool blend = false) { s.SetBorderColour(c, m, blend); return *this; }
    SetWriter& ct(uint32_t c) { s.SetContentColour(c); return *this; }
    SetWriter& ct(uint64_t m, uint32_t c, bool blend = false) { s.SetContentColour(c, m, blend); return *this; }
    // An alpha byte exactly (the setter truncates fraction x 255).
    SetWriter& bgAlpha(int a) { s.SetBackgroundAlpha((static_cast<float>(a) + 0.5f) / 255.0f); return *this; }
};

}  // namespace

bool is_light_colour(uint32_t c) {
    const double r = channel_linear((c >> 16) & 0xFF);
    const double g = channel_linear((c >> 8) & 0xFF);
    const double b = channel_linear(c & 0xFF);
    // At a luminance of about 0.179 black and white text have equal contrast: 1.05 / 0.229 and
    // 0.229 / 0.05 are both close to 4.58. Above it black reads better, below it white. The
    // default title bar 0x821E82 comes to about 0.07 and so gets white ink.
    return 0.2126 * r + 0.7152 * g + 0.0722 * b > 0.179;
}

// The thread id is set in the initialiser list because Recompute checks it in the body. Without a
// model the member defaults are used, so the sets are filled before anyone can read them.
Theme::Theme() : paintingThread(std::this_thread::get_id()) { Recompute(nullptr); }

// Keeps a plain pointer that ApplyMarks uses later, so the model has to outlive the theme or be
// replaced by another call here. No colours are recomputed at this point.
void Theme::RegisterWithModel(Model* m) {
    model = m;
    if (m) m->RegisterThemeMarks(this);
}

bool Theme::ApplyMarks() {
    // The flag is cleared before the settings are read, not after: a mark that arrives during
    // Recompute stays set and causes another pass on the next call. Several marks between two
    // calls collapse into one pass. The acquire side pairs with the release store in
    // MarkThemeDirty.
    if (!dirty.exchange(false, std::memory_order_acq_rel)) return false;
    Recompute(model);
    return true;
}

void Theme::Recompute(Model* m) {
    check_painting_thread(paintingThread, "Theme::Recompute");
    if (m) {
        auto hex = [&](int32_t id, uint32_t& into) {
            // A setting the model has no parameter for keeps its last stored colour, which is the
            // default at first. The mask drops the top byte, since SetSets supplies the alpha
            // itself.
            if (PHex* p = m->GetHexParam(id)) into = static_cast<uint32_t>(p->GetValue(kValueCurrent)) & 0xFFFFFF;
        };
        hex(PARAM_SKIN_MAIN_DARK, titleBarColour);
        hex(PARAM_SKIN_MAIN_LIGHT, lightAccentColour);
        hex(PARAM_SKIN_MAIN_ACCENT, mainAccentColour);
        hex(PARAM_SKIN_BACKGROUND, backgroundColour);
        hex(PARAM_SKIN_BLOCK, blockColour);
        if (PFloat* p = m->GetFloatParam(PARAM_SKIN_BLOCKFADE)) blockFade = p->GetValue(kValueCurrent);
    }
    // Runs with or without a model, so the sets always match the stored colours afterwards.
    SetSets();
}

// Derives the palette, then writes the sets, then the display colours. The local names stand for
// surfaces (TB, BG, BK), accents (LA, MA) and inks computed against a given surface; pick the ink
// of the surface that the text really lies on.
void Theme::SetSets() {
    const uint32_t TB = 0xFF000000 | (titleBarColour & 0xFFFFFF);
    const uint32_t LA = 0xFF000000 | (lightAccentColour & 0xFFFFFF);
    const uint32_t MA = 0xFF000000 | (mainAccentColour & 0xFFFFFF);
    const uint32_t BG = 0xFF000000 | (backgroundColour & 0xFFFFFF);
    // The clamp keeps the product within a byte; a larger value would spill out of the alpha
    // position. The default 0.15 gives 38.25, truncated to 38 (0x26).
    const auto fadeAlpha = static_cast<uint32_t>(std::clamp(blockFade, 0.0f, 1.0f) * 255.0f);
    const uint32_t BKT = (fadeAlpha << 24) | (blockColour & 0xFFFFFF);
    // BKT is the translucent block colour and BK the colour seen once it lies on the background.
    // Ink has to be chosen from BK: with the defaults the block colour is white, but at alpha 38
    // over black it shows as a dark grey near 0x262626, which needs white ink.
    const uint32_t BK = blend_over(BG, BKT);
    // Black or white, whichever contrasts with x, at alpha a in 0..255. The alpha of x is ignored,
    // so a translucent colour must be blended first. The alphas used below are fractions of 255:
    // 25 is about 10 %, 51 is 20 %, 84 about 33 % and 216 about 85 %.
    auto INK = [](uint32_t x, uint32_t a) { return (is_light_colour(x) ? 0x000000u : 0xFFFFFFu) | (a << 24); };
    auto INKO = [&](uint32_t x) { return INK(x, 255); };
    auto over = [](uint32_t lower, uint32_t upper) { return blend_over(lower, upper); };
    // The title bar with 20 % of its own ink on top. It needs its own contrast test because the
    // ink can flip: a title bar of 0x707070 counts as dark and takes white ink, yet the lightened
    // surface, near 0x8C8C8C, counts as light and takes black.
    const uint32_t TB2 = blend_over(TB, INK(TB, 51));
    const uint32_t HOVER_BK = is_light_colour(BK) ? 0x33000000 : 0x33FFFFFF;
    // Subtracting from 0xFFFFFF inverts each channel without a borrow between bytes: 0x123456
    // becomes 0xEDCBA9.
    const uint32_t INV_BG = 0xFF000000 | (0xFFFFFF - (BG & 0xFFFFFF));
    auto W = [](ColourStyle& s) { return SetWriter{s}; };

    W(transparent).bgAlpha(0);
    W(redContent).ct(0xFFFF0000);
    W(greenContent).ct(0xFF00FF00);
    W(alertContent).ct(0xFFFF0000);
    W(pressHidesContent).bgAlpha(0).ct(NONE).ct(PR, NONE);
    W(greyBackground).bg(0xFF808080);
    W(titleBarBackground).bg(TB);
    W(lightAccentBackground).bg(LA);
    W(accentBackground).bg(MA);
    W(windowBackground).bg(BG);
    W(blockBackground).bg(BK);
    W(backgroundBorder).bgAlpha(0).bd(BG);
    W(blockFrame).bd(INK(BK, 51)).bd(IN, INK(BK, 25));
    // Clear in the normal state; the inactive entry passes the 60 % black with the blend flag, so
    // it darkens instead of replacing.
    W(inactiveShade).bg(NONE).bg(IN, DIM60, true);
    W(inactiveShade2).bg(NONE).bg(IN, DIM60, true);
    W(inactiveContentShade).ct(NONE).ct(IN, DIM60, true);
    W(inactiveContentShade2).ct(NONE).ct(IN, DIM60, true);
    W(hoverLighten).bg(NONE).bg(HV, 0x33FFFFFF, true);
    W(hoverDarken).bg(NONE).bg(HV, 0x33000000, true);
    // The hover sets passed here must already be written, hence their place just above. A light
    // surface is darkened and a dark one lightened, since the opposite would hardly show.
    blockHover.Apply(is_light_colour(BK) ? hoverDarken : hoverLighten);
    backgroundHover.Apply(is_light_colour(BG) ? hoverDarken : hoverLighten);
    titleBarHover.Apply(is_light_colour(TB2) ? hoverDarken : hoverLighten);
    W(fieldFrame).bd(INK(BK, 51)).bd(IN, INK(BK, 25));
    W(blockText).ct(INKO(BK)).ct(IN, INK(BK, 51));
    // The active ink is judged against the background, but the inactive colour is 20 % block ink
    // over the block tint, so it follows the block colour and intensity too.
    W(backgroundText).ct(INKO(BG)).ct(IN, over(BKT, INK(BK, 51)));
    W(blockIcon).ct(INKO(BK)).ct(DI, INK(BK, 51)).ct(IN, INK(BK, 51));
    W(backgroundIcon).ct(INKO(BG)).ct(DI, INK(BG, 51)).ct(IN, over(BKT, INK(BK, 51)));
    W(blockTextSoft).ct(INK(BK, 216)).ct(IN, INK(BK, 51));
    W(titleBarText).ct(INKO(TB)).ct(IN, INK(TB, 51));
    W(titleBarTextSoft).ct(INK(TB, 216)).ct(IN, INK(TB, 51));
    W(titleBarItemText).ct(INKO(TB2)).ct(IN, INK(TB, 51));
    W(titleBarItemIcon).ct(INKO(TB2)).ct(DI, INK(TB, 51)).ct(IN, INK(TB, 51));
    W(titleBarItemTextSoft).ct(INK(TB2, 216)).ct(IN, INK(TB, 51));
    W(paramLabelText).bd(INK(BK, 51)).bd(IN, INK(BK, 25)).ct(INK(BK, 216)).ct(IN, INK(BK, 51));
    W(sliderText).bgAlpha(0).ct(INKO(BK)).ct(IN, INK(BK, 51));
    W(accentText).ct(LA).ct(DI, INK(BK, 51)).ct(IN, INK(BK, 51));
    W(blockItemText).ct(INKO(BK)).ct(DI, INK(BK, 51)).ct(IN, INK(BK, 51));
    W(blockTile).bg(INK(BK, 25)).ct(INKO(BK)).ct(IN, NONE);
    W(rdsText).ct(INKO(BK)).ct(IN, DIM60, true);
    W(titleBarTile).bg(INK(TB, 25)).bg(IN, NONE).ct(INKO(TB2)).ct(IN, NONE);
    W(blockSelectable).ct(INKO(BK)).ct(PR, MA).ct(CA, MA).ct(IN, 0x33000000);
    W(titleBarSelectable).ct(INKO(TB)).ct(PR, MA).ct(CA, MA).ct(IN, 0x33000000);
    // While pressed, the entry is black on white whatever the settings are; the two PR entries
    // belong together. PR | IN gets the ordinary fill and ink instead. In these chains a combined
    // mask is passed before the single masks of its bits for the same property; keep that order
    // when adding states.
    W(textEntry)
        .bg(INK(BK, 51)).bg(DI, NONE).bg(PR | IN, INK(BK, 51)).bg(PR, 0xFFFFFFFF).bg(IN, NONE)
        .bd(NONE).bd(DI, NONE)
        .ct(INKO(BK)).ct(PR | IN, INKO(BK)).ct(PR, 0xFF000000).ct(IN, INK(BK, 51));
    // Differs from textEntry only in its red border and red text in the normal state; the masked
    // entries are the same and should change together.
    W(textEntryAlert)
        .bg(INK(BK, 51)).bg(DI, NONE).bg(PR | IN, INK(BK, 51)).bg(PR, 0xFFFFFFFF).bg(IN, NONE)
        .bd(0xFFFF0000).bd(DI, NONE)
        .ct(0xFFFF0000).ct(PR | IN, INKO(BK)).ct(PR, 0xFF000000).ct(IN, INK(BK, 51));
    W(invertedFrame).bg(BG).bd(INV_BG).ct(INV_BG);
    W(statusLamp).bg(0xFFFF0000).bg(PR | IN, NONE).bg(PR, 0xFF00FF00).bg(IN, NONE).bd(INK(BK, 51));
    // Follows the fills of statusLamp: white on the red, black on the pressed green, and the
    // block's ink while inactive, when the lamp has no fill.
    W(statusLampText).ct(0xFFFFFFFF).ct(PR | IN, INKO(BK)).ct(PR, 0xFF000000).ct(IN, INKO(BK));
    W(statusFaint).ct(INK(BK, 25));
    W(statusText).ct(0xFFFFFFFF).ct(PR, 0xFF000000);
    W(statusGreen).ct(0xFF00FF00);
    W(statusRed).ct(0xFFFF0000);
    // Both sets get identical values. The accent marks a pressed toggle only while it is usable;
    // pressed with disabled or inactive gets a 20 % ink fill.
    for (ColourStyle* s : {&blockToggle, &blockToggle2})
        W(*s).bg(NONE).bg(DI | PR, INK(BK, 51)).bg(PR | IN, INK(BK, 51)).bg(PR, MA).bd(INK(BK, 51)).bd(IN, INK(BK, 25));
    W(menuItemText).ct(INK(BK, 216)).ct(DI, INK(BK, 51)).ct(IN, DIM60, true);
    W(menuItemTextSelectable).ct(INK(BK, 216)).ct(DI, INK(BK, 51)).ct(PR, MA).ct(IN, DIM60, true);
    W(warningSwitchText).ct(MA).ct(DI, INK(TB, 51)).ct(IN, DIM60, true);
    W(warningSwitchLabel).ct(INK(BK, 216)).ct(DI, INK(BK, 51)).ct(IN, DIM60, true);
    W(titleBarMenuText).ct(INK(TB, 216)).ct(DI, INK(TB, 25)).ct(IN, DIM60, true);
    // The dimmed red is 80 % black over full red, which leaves about 0x330000 (255 x 0.2 = 51).
    W(switchLampRed)
        .bg(NONE).bg(DI | PR, over(0xFFFF0000, 0xCC000000)).bg(DI, 0x33000000)
        .bg(PR | IN, over(0xFFFF0000, 0xCC000000)).bg(PR, 0xFFFF0000);
    W(switchText).ct(INKO(TB)).ct(PR, 0xFFFFFFFF).ct(IN, DIM60, true);
    W(switchMark).ct(0xFFFFFFFF).ct(IN, 0x33FFFFFF);
    // Pressing swaps the fill and border colours of the normal state.
    W(sunkenToggle)
        .bg(0x33000000).bg(PR, INK(BK, 51)).bg(IN, INK(BK, 25))
        .bd(INK(BK, 51)).bd(PR, 0x33000000).bd(IN, INK(BK, 25));
    W(faintPanel).bg(INK(BK, 51)).bg(IN | HV, NONE).bg(IN, NONE);
    // In this set and alertRow the inactive bit brings the stronger fill, the accent or full red,
    // where sets such as blockText use it to fade.
    W(selectableRow).bg(INK(BK, 25)).bg(IN, MA);
    W(alertRow).bg(over(0xFFFF0000, INK(BK, 25))).bg(IN, 0xFFFF0000);
    W(alertField).bg(0xFFFF0000).bg(IN, BKT).bd(0xFFFF0000).bd(IN, INK(BK, 25)).ct(INKO(BK));
    W(whiteIcon).bgAlpha(0).ct(0xFFFFFFFF).ct(HV, MA, true);
    W(popupIcon).bgAlpha(0).ct(INKO(TB)).ct(IN, INK(TB, 51)).ct(HV, MA, true);
    W(pressClear).bg(NONE).bg(PR, NONE);
    W(titleBarInk).ct(INKO(TB));
    W(blockFaintText).ct(INK(BK, 51)).ct(IN, INK(BK, 51));
    W(blockFaintIcon).ct(INK(BK, 51)).ct(DI, INK(BK, 51)).ct(IN, INK(BK, 51));
    W(pageBackground).bg(BG);
    W(framedBackground).bg(BG).bd(INK(BK, 51));
    // The strength goes through the alpha setter while the colour passed is opaque black: 204 /
    // 255 is 80 %.
    W(dimOverlay).bgAlpha(204).bg(0xFF000000);
    // Shown warnings dim the frame below them less than a popup page does.
    W(warningPanel).bgAlpha(128).bg(0xFF000000);
    W(frame).bg(BG).bd(BG);
    W(titleBarPanel).bg(TB).bg(IN, DIM60, true);
    // A fixed colour: it equals the default light accent but does not follow that setting.
    W(fixedAccentButton).bg(0xFF00D2FF).bg(HV, 0x33FFFFFF, true);
    W(blackText).ct(0xFF000000);
    W(warningBar).bg(0xFFFF0000).bg(HV, 0x33FFFFFF, true);
    W(warningText).ct(0xFFFFFFFF);
    // Uses the translucent BKT, so whatever lies beneath shows through, whereas blockBackground
    // uses the already blended BK.
    W(blockTint).bg(BKT).bg(IN, DIM60, true);
    W(blockTint2).bg(BKT).bg(IN, DIM60, true);
    W(menuText).ct(INK(BK, 216)).ct(IN, DIM60, true);
    W(menuBar).bg(TB).bg(PR, NONE);
    W(dropDownBase).bg(NONE).bg(PR | HV, INK(BK, 51)).bg(PR, INK(BK, 51)).bg(IN, NONE);
    W(dropDownBox).bg(NONE).bg(PR | HV, INK(BK, 51)).bg(PR, INK(BK, 51)).bg(IN, NONE).bd(INK(BK, 51)).bd(IN, INK(BK, 25));
    W(blockInset).bg(INK(BK, 51)).bg(IN, INK(BK, 25)).bd(INK(BK, 84));
    W(titleBarInset).bg(INK(TB, 51)).bg(IN, INK(TB, 25)).bd(INK(TB, 84));
    W(dropDownHeaderText).ct(INKO(BK)).ct(IN, INK(BK, 84));
    W(titleBarHeaderText).ct(INKO(TB2)).ct(IN, INK(TB, 84));
    W(dropDownValue).bg(INK(BK, 51)).bg(DI, NONE).bg(IN, NONE).ct(INKO(BK)).ct(IN, INK(BK, 51));
    W(dropDownHeaderValue).bg(INK(BK, 84)).bg(DI, NONE).bg(IN, NONE).ct(INKO(BK)).ct(IN, INK(BK, 51));
    W(treeRow).bg(NONE).bg(PR, INK(BK, 51), true).bg(CA | IN, over(BKT, INK(BK, 51))).bg(CA, MA);
    W(treeRowMarked).bg(INK(BK, 51)).bg(PR, INK(BK, 84), true).bg(CA | IN, INK(BK, 51)).bg(CA, MA).bg(IN, DIM60, true);
    // The same fills as treeRowMarked, with content colours added.
    W(optionRow)
        .bg(INK(BK, 51)).bg(PR, INK(BK, 84), true).bg(CA | IN, INK(BK, 51)).bg(CA, MA).bg(IN, DIM60, true)
        .ct(INKO(BK)).ct(DI, INK(BK, 51)).ct(IN, INK(BK, 51));
    // The 20 % ink fill on the title bar gives TB2, so the normal text is inked against TB2.
    // Disabled or inactive, the fill is gone and the bare title bar remains, hence the inactive
    // ink from TB.
    W(titleBarValue).bg(INK(TB, 51)).bg(DI, NONE).bg(IN, NONE).ct(INKO(TB2)).ct(IN, INK(TB, 51));
    W(titleBarHeaderValue).bg(INK(TB, 84)).bg(DI, NONE).bg(IN, NONE).ct(INKO(TB2)).ct(IN, INK(TB, 51));
    // The title bar counterpart of treeRowMarked, inked from TB and with an extra entry that dims
    // disabled rows. optionRowTitleBar repeats these fills, so change both together.
    W(treeRowTitleBar)
        .bg(INK(TB, 51)).bg(DI, DIM60, true).bg(PR, INK(TB, 84), true).bg(CA | IN, INK(TB, 51)).bg(CA, MA)
        .bg(IN, DIM60, true);
    W(optionRowTitleBar)
        .bg(INK(TB, 51)).bg(DI, DIM60, true).bg(PR, INK(TB, 84), true).bg(CA | IN, INK(TB, 51)).bg(CA, MA)
        .bg(IN, DIM60, true)
        .ct(INKO(TB2)).ct(DI, INK(TB, 51)).ct(IN, INK(TB, 51));
    W(scrollTrack).bgAlpha(51).bg(INK(BG, 153)).bg(HV, INKO(BG));
    W(scrollThumb).bgAlpha(51).bg(INK(BG, 51)).bg(HV, INKO(BG));
    W(accentField)
        .bg(INK(BK, 51)).bg(DI, NONE).bg(IN, NONE)
        .bd(INK(BK, 51)).bd(IN, INK(BK, 25))
        .ct(MA).ct(DI, INK(BK, 51)).ct(PR, TB).ct(IN, INK(BK, 51)).ct(HV, HOVER_BK, true);
    W(lightAccentText).bgAlpha(0).ct(LA);
    W(lightField).bg(0xFFFFFFFF).bd(LA).ct(0xFF000000);
    W(blockHint).ct(INK(BK, 51)).ct(DI, INK(BK, 25)).ct(IN, INK(BK, 25));
    W(titleBarHint).ct(INK(TB, 51)).ct(DI, INK(TB, 25)).ct(IN, INK(TB, 25));
    W(checkMark).ct(MA).ct(DI | CA, INK(BK, 51)).ct(DI, DIM60, true).ct(CA, INKO(BK));
    W(checkMarkTitleBar).ct(MA).ct(DI | CA, INK(TB, 51)).ct(DI, DIM60, true).ct(CA, INKO(TB2));
    W(groupHeaderFill).bg(over(BKT, INK(BK, 51))).bg(PR, MA).bg(IN, DIM60, true);
    W(groupHeaderFillTitle).bg(BKT).bg(PR, TB).bg(IN, DIM60, true);
    W(groupHeaderText).ct(INKO(BK)).ct(PR, INKO(TB)).ct(IN, INK(BK, 51));
    // Hovered text takes the accent, but that is also the pressed fill of groupHeaderFill, where
    // it would vanish; PR | HV therefore keeps the plain ink. groupHeaderTitle does the same with
    // TB and groupHeaderFillTitle.
    W(groupHeader).ct(INKO(BK)).ct(PR | HV, INKO(BK)).ct(IN, INK(BK, 51)).ct(HV, MA);
    W(groupHeaderTitle).ct(INKO(BK)).ct(PR | HV, INKO(BK)).ct(IN, INK(BK, 51)).ct(HV, TB);
    W(listGroupMark).ct(0xFF00FF00).ct(DI | IN, INK(BK, 25)).ct(DI, INK(BK, 25)).ct(IN, INK(BK, 51));
    // Inactive, the badge loses its red fill and its content turns from white to red, so it still
    // stands out.
    W(alertBadge)
        .bg(0xFFFF0000).bg(DI, NONE).bg(IN, NONE)
        .ct(0xFFFFFFFF).ct(DI | IN, INK(BK, 25)).ct(DI, INK(BK, 25)).ct(IN, 0xFFFF0000);
    W(blackFrameYellow).bg(0xFF000000).bd(0xFFFFFF00);
    W(whiteText).ct(0xFFFFFFFF);
    W(yellowText).ct(0xFFFFFF00);
    W(greyLink).bgAlpha(0).ct(0xFF666666).ct(HV, 0xFFFFFF00);
    // The panel is white and the menu text black in any theme; the outline and the separator take
    // the light accent.
    W(contextMenuPanel).bg(0xFFFFFFFF).bd(LA);
    W(contextMenuSeparator).bg(LA);
    W(contextMenuItem).bg(NONE).bg(HV, 0xCC666666, true).bd(INK(BK, 51)).bd(IN, INK(BK, 25));
    W(contextMenuText).ct(0xFF000000).ct(HV, 0xFFFFFFFF);
    W(blockCard).bg(BKT).bg(IN, DIM60, true).bd(INK(BK, 51)).bd(IN, INK(BK, 25)).ct(INKO(BK)).ct(IN, INK(BK, 51));
    W(shade).bg(0x33000000);
    W(backgroundCard).bg(BG).bd(INK(BK, 51));
    W(questionPanel).bg(INK(BK, 51)).bd(INK(BK, 51)).bd(IN, INK(BK, 25));
    W(accentFill).bg(MA).bg(DI, INK(BK, 51));
    W(backgroundItem).ct(INKO(BG)).ct(PR, MA).ct(IN, over(BKT, INK(BK, 51)));
    W(blockWatermark).ct(INK(BK, 84));
    W(pressFrame).bg(NONE).bg(PR, BK).bd(over(BKT, INK(BK, 51))).bd(PR, 0x7FFFFFFF);
    W(blockItemAccent).ct(INKO(BK)).ct(PR | IN, INK(BK, 51)).ct(PR, LA).ct(IN, over(BKT, INK(BK, 51)));
    W(blockTintText).bg(BKT).ct(INKO(BK)).ct(IN, INK(BK, 51));
    W(frequencyEditor).bg(INK(BK, 51)).bd(INKO(BK)).ct(INKO(BK)).ct(IN, INK(BK, 51));
    W(inkBackground).bg(INKO(BG));
    W(blockOutline).bd(INK(BK, 51)).bd(IN, INK(BK, 25));
    W(greyIcon).bgAlpha(0).ct(0xCC666666).ct(HV, 0xFFFFFFFF);
    W(scaleText).bgAlpha(0).ct(INKO(BK)).ct(IN, INK(BK, 51));
    W(rootBackground).bg(BK);
    // This style and meterLabelText are declared outside ORLAVEX_COLOUR_SETS, so named_colour_sets
    // does not list them.
    W(displayBox).bg(BG).bd(INK(BK, 51)).bg(IN, over(BG, INK(BG, 25))).ct(INKO(BG));
    W(meterLabelText).bgAlpha(0).ct(INKO(BG)).ct(PR, 0xFF000000);

    // Entries are found by position, so inserting one shifts the rest. Extra values fail to
    // compile, but missing ones would silently become 0, fully transparent. The literal colours
    // stay fixed when the settings change.
    const uint32_t display[DISPLAY_COLOUR_COUNT] = {
        0x4C808080, 0xCC666666, 0x7FFFFFFF, BG,         BK,         INK(BG, 84), INK(BG, 51), INK(BG, 25),
        INKO(BG),   INK(BG, 84), INK(BG, 169), 0xFF00D2FF, 0xFFFF6400, 0xCC821E82, 0xFFFF0000, INK(BK, 84),
        INK(BK, 25), 0xFF00D2FF, 0xFFFF6400, 0xFFFF0000, 0xFF333333, 0xFF00D2FF, 0xFF00FF00, 0xFFFF0000,
        0xFFFFFF00, 0xFFFF6400, 0xFFFFFFFF, 0xFFFF6060, 0xCC999999};
    std::copy(std::begin(display), std::end(display), displayColours);
}

// Built once, on the first call, in the order of the macro list. The entries are member pointers,
// not addresses, so one table serves any Theme through theme.*entry.member. The names are the
// stringised identifiers: renaming a set also changes the name reported here.
const std::vector<NamedColourSet>& named_colour_sets() {
#define ORLAVEX_NAME_COLOUR_SET(name) NamedColourSet{#name, &Theme::name},
    static const std::vector<NamedColourSet> table{ORLAVEX_COLOUR_SETS(ORLAVEX_NAME_COLOUR_SET)};
#undef ORLAVEX_NAME_COLOUR_SET
    return table;
}
