/*
 * Cuts a preset's text fields to their byte limits, rebuilding the display text when name or
 * author is set, and works out the list positions of the library's entries.
 */
#include "params/preset_library.h"

#include <algorithm>
#include <vector>

#include "platform/unicode_text.h"

bool PresetInfo::PathEquals(const std::string& other) const {
    return path.compare(0, kPathLimit, other, 0, kPathLimit) == 0;
}

void PresetInfo::SetName(const std::string& text) {
    name = text;
    utf8_cut(name, kNameLimit);
    BuildDisplayText();
}

void PresetInfo::SetAuthor(const std::string& text) {
    author = text;
    utf8_cut(author, kAuthorLimit);
    BuildDisplayText();
}

void PresetInfo::SetDescription(const std::string& text) {
    description = text;
    utf8_cut(description, kDescriptionLimit);
}

void PresetLibrary::Rescan() {
    if (scanner) {
        // The scanner is called with the mutex free; std::mutex is not recursive, so holding it
        // here would block a scanner that locks the library.
        scanner->ScanPresets(*this);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    AssignPositions();
}

void PresetLibrary::AssignPositions() {
    std::vector<PresetInfo*> order;
    order.reserve(presets.size());
    // Sorting pointers leaves the entries in place, so pointers held elsewhere still lead to the
    // same preset.
    for (PresetInfo& p : presets) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](const PresetInfo* a, const PresetInfo* b) {
        if (a->builtin != b->builtin) return !a->builtin;
        if (a->builtin) return false;  // built-in presets keep the order they were added in
        if (a->datetime != b->datetime) return a->datetime > b->datetime;
        return a->name < b->name;
    });
    for (size_t i = 0; i < order.size(); ++i) order[i]->position = static_cast<int32_t>(i);
}
