/*
 * Connects the browser's controls to the browser through the PresetBrowserHost interface. A tab
 * press, a new list selection and a change of the search text each end in one call on the host,
 * which does the actual filtering. The tabs also listen to parameters: a controller bound to the
 * tab's active-preset parameter drives its look and supplies the path that the cards are compared
 * with.
 */
#include "gui/pages/presets/preset_browser_widgets.h"

#include "gui/pages/widget_options.h"
#include "gui/widgets/gui_message.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "platform/unicode_text.h"
#include "settings/model.h"

// The position in this table is the tab index, so the order of the rows matters.
const PresetCategory kPresetCategories[kPresetTabCount] = {
    {"All", 0xF0AC, -1, ID_PRESETBRASTEL_ACTIVE_CONFIG},
    {"ZIVO", 0xF130, ID_SUBLEVEL_ZIVO, ID_PRESETBRASTEL_ACTIVE_ZIVO},
    {"Repair", 0xF462, ID_SUBLEVEL_TOP1, ID_PRESETBRASTEL_ACTIVE_REPAIR},
    {"Processing", 0xF001, ID_SUBLEVEL_TOP2, ID_PRESETBRASTEL_ACTIVE_PROCESSING},
    {"Broadcasting", 0xF519, ID_SUBLEVEL_SIGNAL, ID_PRESETBRASTEL_ACTIVE_TRANSMITTER},
};

namespace {

// The glyph fills the upper 32 bits and the font the lower: glyph 0xF130 in font 13 gives
// 0xF1300000000D. The cast to unsigned keeps a negative font from spreading its sign bits over the
// glyph.
int64_t icon_spec(uint32_t glyph, int font) { return (static_cast<int64_t>(glyph) << 32) | static_cast<uint32_t>(font); }

}  // namespace

CategoryTab::CategoryTab(VisualSources* sources, int16_t index_, PresetBrowserHost* browser_, Model* model, bool iconOnly)
    : FlatButton(sources, icon_spec(kPresetCategories[index_].glyph, iconOnly ? 20 : 13),
                 make_codepoints(kPresetCategories[index_].text), nullptr, 0, !iconOnly),
      browser(browser_),
      index(index_) {
    // The base is built before the member pressTab exists, so it gets a null callback and the real
    // one is set here.
    callback = &pressTab;
    const PresetCategory& c = kPresetCategories[index];
    available = index == 0 || (model && model->GetParam(c.section) != nullptr);
    if (!available) return;
    Param* active = model ? model->GetParam(c.activePreset) : nullptr;
    if (active) {
        controller = std::make_unique<ParamController<PString>>(active, this);
        controller->Refresh();
    }
}

// The controller points at this tab. Left to member order it would go last, after pressTab and
// activePath.
CategoryTab::~CategoryTab() { controller.reset(); }

void CategoryTab::UpdateActiveState() {
    // Without a parameter the tab keeps its normal look, yet tab 1 then still reports ZIVO as
    // unavailable.
    Param* p = controller ? controller->GetParam() : nullptr;
    const bool isActive = p && p->active.load();
    SetInactive(p && !isActive, p && !isActive);
    if (index == 1) browser->SetZivoAvailable(isActive);
}

void CategoryTab::UpdateValue() {
    FlatButton::UpdateValue();
    browser->OnActivePresetChanged();
}

// The result points to a member that the next call rewrites. Null means no bound parameter; a
// parameter without text gives an empty string. Longer paths are cut to kPathLimit bytes.
const std::string* CategoryTab::ActivePresetPath() {
    PString* p = controller ? controller->GetTyped() : nullptr;
    if (!p) return nullptr;
    const char* text = p->GetText(0);
    activePath = text ? text : "";
    if (activePath.size() > PresetInfo::kPathLimit) activePath.resize(PresetInfo::kPathLimit);
    return &activePath;
}

bool CategoryTab::OnPress(WidgetWindow*) {
    browser->SelectTab(index);
    return true;
}

PresetFilterList::PresetFilterList(VisualSources* sources, PresetBrowserHost* browser_, const WidgetPlacement& options,
                                   uint32_t glyph)
    : OptionList(sources, true, 0), browser(browser_), button(sources, options, icon_spec(glyph, 13)) {
    button.AttachList(this);
}

PresetFilterList::~PresetFilterList() = default;

void PresetFilterList::Select(int key) {
    if (SetSelectedKey(key)) OnSelectionChanged(nullptr);
}

PresetSearchField::PresetSearchField(VisualSources* sources, PresetBrowserHost* browser_)
    : TextEntryField(sources, false, false), browser(browser_) {
    SetMaxChars(64, 256);
    SetMessageHandler(MSG_ESCAPE, &escapeSearch);
}

void PresetSearchField::ShapeText() {
    TextEntryField::ShapeText();
    if (!browser) return;
    // Lowers a copy, because codepoints holds the text as typed.
    CodePoints lowered = codepoints;
    for (uint32_t& cp : lowered) cp = static_cast<uint32_t>(unicode_to_lower(static_cast<char32_t>(cp)));
    std::lock_guard<std::recursive_mutex> lock(browser->BrowserMutex());
    browser->OnSearchTextChanged(lowered);
}

// One press can do both steps: the edit ends first, then the text is emptied. With no caret and no
// text it returns false.
bool PresetSearchField::OnSearchEscape(WidgetWindow* window) {
    bool handled = false;
    if (HasCaret()) {
        EndEdit();
        OnEditEnded(window);
        handled = true;
    }
    if (!codepoints.empty()) {
        SetCodepoints({});
        AfterSetText();
        handled = true;
    }
    return handled;
}
