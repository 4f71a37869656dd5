#pragma once
// The preset library as the parameters see it: the presets in list order and the record of
// the next preset saved. Its owner (the model) keeps it; the preset list parameter reads and
// edits it under its mutex.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One preset of the library, as the preset list sends it to web clients.
struct PresetInfo {
    int32_t activated = 0;
    bool builtin = false;
    std::map<int32_t, int32_t> sections;  // section identifier to count of settings
    int32_t latency = 0;
    int64_t datetime = 0;
    std::string path;         // file path, or the name of a built-in preset (384)
    std::string author;       // 64
    std::string name;         // 64
    std::string description;  // 384
    std::string format;       // 256
    std::string displayText;

    // Rebuilds the text shown for the preset in lists: "name" or "name (author)".
    void BuildDisplayText();
    // A download name: the preset's name (base when it has none, "Settings" when both are
    // empty), the time stamp "_-_YYYY-MM-DD_hh-mm-ss" of `when` in local time, and ".kzs".
    std::string MakeTimestampedFileName(const std::string& base, int64_t when) const;
};

// The preset library: its presets in list order, the record of the next preset saved, and
// the mutex under which both are read and changed.
struct PresetLibrary {
    std::mutex mutex;
    std::vector<PresetInfo> presets;
    PresetInfo newPreset;
    // The name of the preset last loaded into each preset section (configuration, repair,
    // processing, transmitter, ZIVO); the overview's active-preset items mirror them.
    char activeNames[5][385] = {};
    // The text of the active preset that the preset display shows (its pass 4 copies a new
    // display text here, its pass 5 takes this one back).
    std::string presetsDisplayText;
};
