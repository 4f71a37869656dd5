#pragma once
// Theme: every colour style of the interface as a named set, derived from six colour settings
// (title bar, light accent, main accent, background, block colour and block intensity). Text
// and icon colours are chosen for contrast: each derived surface gets black or white ink. The
// window owns one; Recompute rewrites the sets in place through the style setters, on the
// painting thread only; the settings passes mark the theme dirty (GuiStyleMarks) instead.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "gui/widgets/colour_style.h"
#include "settings/gui_style_marks.h"

class Model;

#define ORLAVEX_COLOUR_SETS(X)                                                                              \
    X(transparent) X(redContent) X(greenContent) X(alertContent) X(pressHidesContent) X(greyBackground)     \
    X(titleBarBackground) X(lightAccentBackground) X(accentBackground) X(windowBackground)                  \
    X(blockBackground) X(backgroundBorder) X(blockFrame) X(inactiveShade) X(inactiveShade2)                 \
    X(inactiveContentShade) X(inactiveContentShade2) X(hoverLighten) X(hoverDarken) X(blockHover)           \
    X(backgroundHover) X(titleBarHover) X(fieldFrame) X(blockText) X(backgroundText) X(blockIcon)            \
    X(backgroundIcon) X(blockTextSoft) X(titleBarText) X(titleBarTextSoft) X(titleBarItemText)               \
    X(titleBarItemIcon) X(titleBarItemTextSoft) X(paramLabelText) X(sliderText) X(accentText)                \
    X(blockItemText) X(blockTile) X(rdsText) X(titleBarTile) X(blockSelectable) X(titleBarSelectable)         \
    X(textEntry) X(textEntryAlert) X(invertedFrame) X(statusLamp) X(statusLampText) X(statusFaint)            \
    X(statusText) X(statusGreen) X(statusRed) X(blockToggle) X(blockToggle2) X(menuItemText)                  \
    X(menuItemTextSelectable) X(warningSwitchText) X(warningSwitchLabel) X(titleBarMenuText)                  \
    X(switchLampRed) X(switchText) X(switchMark) X(sunkenToggle) X(faintPanel) X(selectableRow) X(alertRow)   \
    X(alertField) X(whiteIcon) X(popupIcon) X(pressClear) X(titleBarInk) X(blockFaintText)                    \
    X(blockFaintIcon) X(pageBackground) X(framedBackground) X(dimOverlay) X(frame) X(titleBarPanel)           \
    X(fixedAccentButton) X(blackText) X(warningBar) X(warningText) X(blockTint) X(blockTint2) X(menuText)     \
    X(menuBar) X(dropDownBase) X(dropDownBox) X(blockInset) X(titleBarInset) X(dropDownHeaderText)            \
    X(titleBarHeaderText) X(dropDownValue) X(dropDownHeaderValue) X(treeRow) X(treeRowMarked) X(optionRow)    \
    X(titleBarValue) X(titleBarHeaderValue) X(treeRowTitleBar) X(optionRowTitleBar) X(scrollTrack)            \
    X(scrollThumb) X(accentField) X(lightAccentText) X(lightField) X(blockHint) X(titleBarHint) X(checkMark)  \
    X(checkMarkTitleBar) X(groupHeaderFill) X(groupHeaderFillTitle) X(groupHeaderText) X(groupHeader)         \
    X(groupHeaderTitle) X(listGroupMark) X(alertBadge) X(blackFrameYellow) X(whiteText) X(yellowText)         \
    X(greyLink) X(contextMenuPanel) X(contextMenuSeparator) X(contextMenuItem) X(contextMenuText)             \
    X(blockCard) X(shade) X(backgroundCard) X(questionPanel) X(warningPanel) X(accentFill)                    \
    X(backgroundItem) X(clearBackground) X(blockWatermark) X(pressFrame) X(blockItemAccent)                   \
    X(blockTintText) X(frequencyEditor) X(inkBackground) X(blockOutline) X(greyIcon) X(scaleText)             \
    X(rootBackground)

// Relative luminance (sRGB decoding, Rec. 709 weights) above 0.179; the alpha byte is ignored.
bool is_light_colour(uint32_t argb);

constexpr int DISPLAY_COLOUR_COUNT = 29;

class Theme : public GuiStyleMarks {
public:
    // The default colours, then Recompute without a model. The building thread is the painting
    // thread until SetPaintingThread says otherwise.
    Theme();
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

    // Reads the six colour settings from the model (null: the stored values) and sets every
    // colour set and the display colours. Painting thread only.
    void Recompute(Model* model);

    void MarkThemeDirty() override { dirty.store(true, std::memory_order_release); }
    bool ApplyMarks();
    void RegisterWithModel(Model* m);
    void SetPaintingThread(std::thread::id id) { paintingThread = id; }

    uint32_t titleBarColour = 0x821E82;
    uint32_t lightAccentColour = 0x00D2FF;
    uint32_t mainAccentColour = 0xFF6400;
    uint32_t backgroundColour = 0x000000;
    uint32_t blockColour = 0xFFFFFF;
    float blockFade = 0.15f;
    uint32_t displayColours[DISPLAY_COLOUR_COUNT] = {};
    // Every display box: the display background with a faint frame, tinted while inactive.
    ColourStyle displayBox;
    // The caption and value texts that lie over a compound meter's bar: the display's ink, black
    // over a bright bar (the pressed bit), no background of their own. (The meter itself takes
    // blockFrame, its caption row pressHidesContent and the scales scaleText.)
    ColourStyle meterLabelText;

#define ORLAVEX_DECLARE_COLOUR_SET(name) ColourStyle name;
    ORLAVEX_COLOUR_SETS(ORLAVEX_DECLARE_COLOUR_SET)
#undef ORLAVEX_DECLARE_COLOUR_SET

private:
    void SetSets();

    std::atomic<bool> dirty{false};
    Model* model = nullptr;
    std::thread::id paintingThread;
};

struct NamedColourSet {
    const char* name;
    ColourStyle Theme::*member;
};
const std::vector<NamedColourSet>& named_colour_sets();
