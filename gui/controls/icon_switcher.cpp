#include "gui/controls/icon_switcher.h"

#include <algorithm>

#include "gui/pages/visual_sources.h"
#include "gui/widgets/theme.h"

// ---- IconSwitcher ----

IconSwitcher::IconSwitcher() : SelectorBox(true) {}

void IconSwitcher::SetStateBits(uint64_t mask, bool on) {
    for (IconBox* icon : icons) icon->SetStateBits(mask, on);
    SelectorBox::SetStateBits(mask, on);
}

void IconSwitcher::MeasureChildren() {
    Point mn{}, pref{};
    for (IconBox* icon : icons) {
        const Point c = icon->content ? icon->content->size : Point{};
        mn = Point{std::max({mn.x, icon->minSize.x, c.x}), std::max({mn.y, icon->minSize.y, c.y})};
        pref = Point{std::max({pref.x, icon->preferredSize.x, c.x}), std::max({pref.y, icon->preferredSize.y, c.y})};
    }
    minContent = mn;
    preferredContent = pref;
}

bool IconSwitcher::RemoveChild(Box* child) {
    auto it = std::find(icons.begin(), icons.end(), child);
    if (it != icons.end()) {
        const auto index = static_cast<int32_t>(it - icons.begin());
        icons.erase(it);
        if (index < shownIndex) --shownIndex;
    }
    return SelectorBox::RemoveChild(child);
}

bool IconSwitcher::ShowIcon(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(icons.size()) || index == shownIndex) return false;
    shownIndex = index;
    Select(icons[static_cast<size_t>(index)]);
    return true;
}

int IconSwitcher::AddIcon(IconBox* icon) {
    const int index = static_cast<int>(icons.size());
    icons.push_back(icon);
    AddChild(icon);
    return index;
}

// ---- Toggle ----

Toggle::Toggle(VisualSources* sources, int64_t a, int64_t b, bool keepSquare)
    : iconB(sources->metrics, b, keepSquare), iconA(sources->metrics, a, keepSquare) {
    AddIcon(&iconB);
    AddIcon(&iconA);
}

Toggle::Toggle(VisualSources* sources, const ToggleGlyphs& g, bool keepSquare)
    : Toggle(sources, make_icon_spec(g.font, g.glyphA), make_icon_spec(g.font, g.glyphB), keepSquare) {}

Toggle::~Toggle() {
    RemoveChild(&iconA);
    RemoveChild(&iconB);
}

// ---- PartialCheckbox ----

namespace {

// The fonts of the unchecked and partial icons, and of the two checked ones.
int32_t box_font(int16_t type) {
    switch (type) {
        case 0: return 12;
        case 2: return 20;
        case 3: return 17;
        case 4: return 18;
        default: return 14;
    }
}
int32_t mark_font(int16_t type) { return type == 0 ? 13 : box_font(type); }

}  // namespace

PartialCheckbox::PartialCheckbox(VisualSources* sources, int16_t type)
    : unchecked(sources->metrics, make_icon_spec(box_font(type), 0xf0c8), false),
      partial(sources->metrics, make_icon_spec(box_font(type), 0xf146), false),
      checked(sources->metrics, make_icon_spec(mark_font(type), 0xf14a), false),
      checkedAlternative(sources->metrics, make_icon_spec(mark_font(type), 0xf0e2), false) {
    Theme* t = sources->theme;
    ColourStyle* icon = type == 0 ? &t->blockIcon : &t->titleBarItemIcon;
    ColourStyle* mark = type == 0 ? &t->checkMark : &t->checkMarkTitleBar;
    for (IconBox* b : {&unchecked, &partial, &checked}) b->SetColourStyle(icon);
    checkedAlternative.SetColourStyle(mark);
    for (IconBox* b : {&unchecked, &partial, &checked, &checkedAlternative}) AddIcon(b);
}

PartialCheckbox::~PartialCheckbox() {
    for (IconBox* b : {&checkedAlternative, &checked, &partial, &unchecked}) RemoveChild(b);
}
