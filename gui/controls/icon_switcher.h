#pragma once
// Boxes that show exactly one of several icon glyphs at a time. IconSwitcher is the general
// form: a selector whose children are icon boxes, of which the one at the shown index is shown;
// it keeps the size of its largest icon and gives every icon (shown or not) its state bits, so
// that whichever icon comes next already has the current look. Toggle has two icons (index 0
// icon B, index 1 icon A); PartialCheckbox has four, one per check state. None of them handles
// a pointer message: the owner decides what to show and reacts to presses on its own row.
#include <cstdint>
#include <vector>

#include "gui/widgets/screen_splitter.h"
#include "gui/widgets/text.h"

struct VisualSources;

class IconSwitcher : public SelectorBox {
public:
    // The first icon added is shown.
    IconSwitcher();

    // Every icon gets the bits, then the switcher itself.
    void SetStateBits(uint64_t mask, bool on) override;
    // Per axis the largest icon, hidden ones included, so the size never changes with the icon.
    void MeasureChildren() override;
    // An icon leaving leaves the icon list too.
    bool RemoveChild(Box* child) override;

    // False for the index already shown or one outside the icons; otherwise shows that icon.
    bool ShowIcon(int32_t index);
    // Adds an icon (hidden unless it is the first); returns its index.
    int AddIcon(IconBox* icon);

    std::vector<IconBox*> icons;  // not owned
    int32_t shownIndex = 0;
};

// The glyphs of a two-state icon in one font: glyph A shows true (index 1), glyph B false.
struct ToggleGlyphs {
    int32_t font = 14;
    int32_t glyphA = 0;
    int32_t glyphB = 0;
};

class Toggle : public IconSwitcher {
public:
    // Two icon codes; keepSquare goes to both icon boxes. Icon B is shown.
    Toggle(VisualSources* sources, int64_t iconA, int64_t iconB, bool keepSquare);
    Toggle(VisualSources* sources, const ToggleGlyphs& glyphs, bool keepSquare);
    // The two icons go first, then the switcher.
    ~Toggle() override;

    IconBox iconB;  // index 0
    IconBox iconA;  // index 1
};

// Check states of a PartialCheckbox (the index of the icon shown).
constexpr int32_t CHECK_UNCHECKED = 0;
constexpr int32_t CHECK_PARTIAL = 1;
constexpr int32_t CHECK_CHECKED = 2;
constexpr int32_t CHECK_CHECKED_ALTERNATIVE = 3;

class PartialCheckbox : public IconSwitcher {
public:
    // type picks the icon fonts and colours (0 for page content, others for title-bar lists).
    PartialCheckbox(VisualSources* sources, int16_t type);
    ~PartialCheckbox() override;

    IconBox unchecked;
    IconBox partial;
    IconBox checked;
    IconBox checkedAlternative;
    uint8_t alternative = 0;   // the checked state is shown as state 3
    uint8_t checkEnabled = 1;  // 0: the user may not change the box
};
