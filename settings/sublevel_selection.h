#pragma once
// What a preset load or save asks of the page tree that the user ticked: per section, whether
// it stays out. The window's page tree implements it (a higher layer); the preset code sees
// only this.
#include <cstdint>

class Model;

// A selection entry that stands for a page's own settings alone (the items between the page and
// its first sub-page), without its sub-pages: the page's identifier plus this offset (the tree's
// key of the row "Other '...' settings").
constexpr int32_t kOwnSettingsOffset = 14649;

class SublevelSelection {
public:
    SublevelSelection(Model* model, uint32_t scope) : scope(scope), model(model) {}
    virtual ~SublevelSelection() = default;

    // True when the section (with ownSettings: its own settings apart from its titled child
    // sections) is left out; an unknown identifier is not.
    virtual bool IsSubLevelExcluded(int32_t id, bool ownSettings) = 0;

    uint32_t scope;  // the settings scope the selection is for
    Model* model;
};
