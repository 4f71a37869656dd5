#pragma once
// The preset library as the parameters see it: the presets, the record of the current settings
// (the next preset saved) and the active preset names. Its owner (the model) keeps it; readers
// and writers take its mutex (Lock and Unlock, or the mutex itself).
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

// Whatever shows a preset entry (the window's card of it); the library only keeps the pointer.
class PresetEntryView {
public:
    virtual ~PresetEntryView() = default;
};

// One preset of the library.
struct PresetInfo {
    // The lengths of the record fields in bytes, terminator left out.
    static constexpr size_t kPathLimit = 384;
    static constexpr size_t kNameLimit = 63;
    static constexpr size_t kAuthorLimit = 63;
    static constexpr size_t kDescriptionLimit = 383;
    static constexpr size_t kInfoLimit = 383;

    // Load number: raised on every load, negative while the preset was not loaded since the
    // recent list was last cleared.
    int32_t activated = -1;
    bool builtin = false;
    // The record of the current settings (not a stored preset).
    bool currentSettings = false;
    // Built-in, or its file was found at the last rescan.
    bool present = true;
    // Section identifier to 1 when the preset holds settings of that section, 0 when not.
    std::map<int32_t, int32_t> sections;
    int32_t latency = 0;
    int64_t datetime = 0;
    std::string path;         // file path, or the name of a built-in preset (384)
    std::string author;       // 64
    std::string name;         // 64
    std::string description;  // 384
    std::string format;       // 256
    std::string softwareInfo; // the information text (384)
    std::string dateText;     // the date as the file's header gives it
    std::string displayText;
    // Place in the library's list order (user presets newest first, then the built-in ones).
    int32_t position = 0;
    // The view that shows this entry, or null.
    PresetEntryView* card = nullptr;

    // Rebuilds the text shown for the preset in lists: "name" or "name (author)".
    void BuildDisplayText();
    // A download name: the preset's name (base when it has none, "Settings" when both are
    // empty), the time stamp "_-_YYYY-MM-DD_hh-mm-ss" of `when` in local time, and ".kzs".
    std::string MakeTimestampedFileName(const std::string& base, int64_t when) const;

    bool GetTypeCode() const { return present; }
    bool HasCard() const { return card != nullptr; }
    int64_t GetDate() const { return builtin ? 0 : datetime; }
    const std::string& GetDateText() const { return dateText; }
    int32_t GetNumber() const { return activated; }
    const std::string& GetName() const { return name; }
    const std::string& GetAuthor() const { return author; }
    const std::string& GetDescription() const { return description; }
    const std::string& GetSoftwareInfo() const { return softwareInfo; }
    // The first 384 bytes of both paths are the same.
    bool PathEquals(const std::string& other) const;
    // The setters keep at most 63 bytes of a name or author and 383 of a description, cut at a
    // character boundary (a preset file never holds a cut character); the display text follows.
    void SetName(const std::string& text);
    void SetAuthor(const std::string& text);
    void SetDescription(const std::string& text);
};

class PresetLibrary;

// Reads the preset folder into the library (the model, which knows files and settings).
class PresetScanner {
public:
    virtual ~PresetScanner() = default;
    virtual void ScanPresets(PresetLibrary& library) = 0;
};

// The preset library: its presets, the record of the current settings, and the mutex under
// which both are read and changed. Entries are never removed (a deleted preset stays, not
// present), so a pointer to an entry stays valid for the library's lifetime; `presets` keeps
// the order entries were added in, `PresetInfo::position` gives the list order.
class PresetLibrary {
public:
    PresetLibrary() { newPreset.currentSettings = true; }

    std::mutex mutex;
    std::deque<PresetInfo> presets;
    // The record of the current settings: its name, author and description are those of the
    // next preset saved.
    PresetInfo newPreset;
    // The name of the preset last loaded into each preset section (configuration, repair,
    // processing, transmitter, ZIVO); the overview's active-preset items mirror them.
    char activeNames[5][385] = {};
    // The text of the active preset that the preset display shows (its pass 4 copies a new
    // display text here, its pass 5 takes this one back).
    std::string presetsDisplayText;

    // The entries with the mutex held, until Unlock.
    std::deque<PresetInfo>& Lock() {
        mutex.lock();
        return presets;
    }
    void Unlock() { mutex.unlock(); }
    // Rebuilds the entries from the preset folder through the scanner (none: only the order is
    // worked out again). Takes the mutex itself: never call it holding the lock.
    void Rescan();
    void SetScanner(PresetScanner* s) { scanner = s; }
    // Gives every entry its position in list order: user presets by date, newest first (then by
    // name), then the built-in presets in the order they were added. The mutex must be held.
    void AssignPositions();

private:
    PresetScanner* scanner = nullptr;
};
