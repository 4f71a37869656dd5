// The model's settings sections, preset library operations and password salt.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <unistd.h>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "params/p_enum.h"
#include "params/p_presets.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/value_param.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/builtin_presets.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sublevel_selection.h"

namespace {

// The named preset sections of a declared list, in list order.
std::vector<EnumOption> make_section_catalogue(ParSet& set) {
    // One walk over the flat list: a TYPE_SUBLEVEL item opens a page, and the items after it
    // belong to that page until the next such item. The first item that is in presets and has a
    // non-empty alternative name supplies the page's title, so a page gives at most one option.
    std::vector<EnumOption> options;
    const std::vector<Param*>& list = set.Params();
    PSubLevel* page = nullptr;
    bool taken = false;
    for (Param* p : list) {
        if (p->typeCode == TYPE_SUBLEVEL) {
            // A page counts only if looking up its id leads back to this very item. A negative id,
            // or an id that resolves to another item, leaves page null, and the items below it are
            // skipped.
            page = p->id >= 0 && set.GetParam(p->id) == p ? static_cast<PSubLevel*>(p) : nullptr;
            taken = false;
            continue;
        }
        if (!page || taken || !p->IsInPresets(false)) continue;
        const char* title = p->GetAltName();
        // An item without such a name does not use up the page's turn; a later item can still
        // supply the title.
        if (!title || !*title) continue;
        const char* caption = page->GetCaption(0, 0);
        options.emplace_back(page->id, title, caption && *caption ? caption : page->Title());
        taken = true;
    }
    return options;
}

}  // namespace

void Model::BuildSectionCatalogueForPresets(PEnum* action) {
    // Counts calls, including those that find the catalogue already built.
    sectionCatalogueBuilds.fetch_add(1);
    std::shared_ptr<const std::vector<EnumOption>> catalogue;
    {
        std::lock_guard<std::mutex> lock(catalogueMutex);
        // A non-empty catalogue is built once and then reused, so its data pointer stays the same
        // between calls. An empty one is not taken as final: the next call walks the list again.
        if (!sectionCatalogue || sectionCatalogue->empty())
            sectionCatalogue = std::make_shared<const std::vector<EnumOption>>(make_section_catalogue(*parSet));
        // This copy shares ownership, so the list can be read after the mutex is released.
        catalogue = sectionCatalogue;
    }
    if (!action || catalogue->empty()) return;
    // The same pointer and count mean the action already shows this catalogue, and setting it
    // again is spared.
    if (action->Options() == catalogue->data() && action->OptionCount() == static_cast<int>(catalogue->size())) return;
    action->SetOptionList(catalogue->data(), static_cast<int>(catalogue->size()));
}


void Model::ResetSection(int32_t section, int scope) {
    // The walk relies on list order: level stays -1 until the section's page is met and then holds
    // that page's level. For a section at level 2, a following page at level 3 lies inside it and
    // is reset too, while the next page at level 2 or 1 ends the walk. An id that is not in the
    // list resets nothing.
    const std::vector<Param*>& list = parSet->Params();
    int level = -1;
    for (Param* p : list) {
        if (p->typeCode == TYPE_SUBLEVEL) {
            const auto* page = static_cast<const PSubLevel*>(p);
            if (level >= 0 && page->GetLevel() <= level) break;
            if (level < 0 && p->id == section) level = page->GetLevel();
            continue;
        }
        if (level < 0 || !p->IsSectionResettable() || !p->IsIncluded(scope)) continue;
        p->ResetValue(0, false);
    }
}

namespace {

// The path alone does not identify a preset, because a built-in one and a file may carry the same
// path.
bool same_preset(const PresetInfo& a, const PresetInfo& b) { return a.path == b.path && a.builtin == b.builtin; }

}  // namespace

// presetLogMutex guards more than the log: the folder, the selected presets, the selected sections
// and the current entry are also read and written under it.
void Model::SetPresetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(presetLogMutex);
    presetFolder = folder;
}

std::string Model::PresetFolder() {
    std::lock_guard<std::mutex> lock(presetLogMutex);
    return presetFolder;
}

namespace {

// A relative preset path is taken from the preset folder.
std::string preset_file(const std::string& folder, const std::string& path) {
    // An absolute path, or any path while no folder is set, is returned unchanged. Otherwise one
    // slash joins the two: "/a" and "/a/" both turn "x.kzs" into "/a/x.kzs".
    if (folder.empty() || path.empty() || path[0] == '/') return path;
    return folder.back() == '/' ? folder + path : folder + "/" + path;
}

// A name that can be a file name of the preset folder: not empty, no separator, not "." or "..".
bool plain_file_name(const std::string& name) {
    // An embedded zero character is refused because c_str() would end the file name there, giving
    // another file than the one named.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

namespace {

constexpr const char* kPresetInfoSection = "Preset info";

// Whether a range lies inside one already taken (a page inside a page selected before it).
bool inside_any(const ScopeRange& r, const std::vector<ScopeRange>& taken) {
    // Equal bounds count as inside. With 10 to 40 taken, 20 to 30 is inside, but 30 to 50 merely
    // overlaps and is not.
    for (const ScopeRange& t : taken)
        if (r.first >= t.first && r.end <= t.end) return true;
    return false;
}

std::string local_date_text(std::time_t when) {
    std::tm local{};
    // localtime_r fills the caller's own struct, so threads that format dates at the same time do
    // not share a buffer.
    localtime_r(&when, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    return date;
}

// A header date "YYYY-MM-DD hh:mm:ss" in local time; -1 when the text is no such date.
int64_t parse_local_date(const std::string& text) {
    std::tm t{};
    int consumed = 0;
    // The %n conversion stores how many characters were read and does not add to sscanf's result,
    // so 6 means that all the fields were found. Comparing the count with the text's length
    // refuses trailing text: "2024-05-01 10:20:30" has 19 characters and passes, while the same
    // text with an "x" after it reads 19 of 20 and gives -1.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &consumed) != 6 ||
        consumed != static_cast<int>(text.size()))
        return -1;
    // The tm struct counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    return when == static_cast<std::time_t>(-1) ? -1 : static_cast<int64_t>(when);
}

// The active-preset slot (configuration, repair, processing, transmitter, ZIVO) of each category
// section a saved preset can hold.
constexpr std::pair<int32_t, int> kActiveSlots[] = {
    {ID_SUBLEVEL_TOP1, 1}, {ID_SUBLEVEL_TOP2, 2}, {ID_SUBLEVEL_SIGNAL, 3}, {ID_SUBLEVEL_ZIVO, 4}};

}  // namespace

// The methods here call this after they have released presetLibrary.mutex. If the id does not lead
// to a PPresets item, nothing happens.
void Model::MarkPresetsChanged() {
    if (auto* display = dynamic_cast<PPresets*>(parSet->GetParam(ID_ENUMACTION_PRESETBRASTEL)))
        display->MarkContentChanged();
}

// The preset is matched with the library, its text is parsed in full, and only then are settings
// changed. Each false return comes before the first reset, so a refused load leaves the settings
// as they were.
bool Model::LoadPresetSection(const PresetInfo& preset, int32_t section, int scope) {
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        for (const PresetInfo& p : presetLibrary.presets) found = found || (p.present && same_preset(p, preset));
    }
    {
        // Logged before the checks, so a load that is then refused appears in the log as well.
        std::lock_guard<std::mutex> lock(presetLogMutex);
        presetLog.push_back("load " + preset.path + " " + std::to_string(section) + " " + std::to_string(scope));
    }
    const int32_t target = preset_section_to_id(section);
    if (!found || target == -1) return false;
    const std::vector<int32_t> pages = target == ID_SAVE_SELECTED_SUBLEVELS ? SelectedSections() : std::vector<int32_t>{};
    // Loading the selected sections with none selected is refused, so the preset does not count as
    // loaded when nothing would be read.
    if (target == ID_SAVE_SELECTED_SUBLEVELS && pages.empty()) return false;
    SettingsMap map;
    if (preset.builtin) {
        const char* text = builtin_preset_text(preset.path);
        if (!text) return false;
        map = SettingsMap::Parse(text);
    } else if (!SettingsMap::ReadFile(preset_file(PresetFolder(), preset.path), map)) {
        return false;
    }
    {
        // Taken after the file has been read, so slow file access does not hold up other walks. It
        // covers the reset and the read together, and no other holder of this lock sees the
        // factory values in between.
        const auto lock = parSet->LockWalks();
        if (target == ID_SAVE_SELECTED_SUBLEVELS) {
            std::vector<ScopeRange> taken;
            for (int32_t page : pages) {
                const ScopeRange r = parSet->SaveRange(page);
                // A page inside one already handled has been reset and read with it. If a page
                // spanning 10 to 40 was selected first, its inner page spanning 20 to 30 is
                // skipped.
                if (r.Empty() || inside_any(r, taken)) continue;
                taken.push_back(r);
                parSet->ResetScope(page, kValueFactory, false);
                parSet->ReadSettings(map, page, SettingsRead::Preset);
            }
        } else {
            // The reset comes first so that an item the preset does not mention ends at its
            // factory value instead of keeping its earlier one.
            parSet->ResetScope(target, kValueFactory, false);
            parSet->ReadSettings(map, target, SettingsRead::Preset);
        }
    }
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        // The highest number marks the latest load: with -1, 0 and 4 in the list, this preset gets
        // 5. If nothing has been loaded yet, it gets 0.
        int32_t highest = -1;
        for (const PresetInfo& p : presetLibrary.presets) highest = std::max(highest, p.activated);
        for (PresetInfo& p : presetLibrary.presets)
            if (same_preset(p, preset)) p.activated = highest + 1;
    }
    MarkPresetsChanged();
    return true;
}

// Writes the entry held in newPreset as a file of the preset folder, then finds that file's entry
// in the library to make it active. The scope only goes into the log; what is saved depends on the
// selected sections.
bool Model::SavePreset(int scope) {
    PresetInfo info;
    {
        // Working on a copy keeps the library unlocked during the file access below.
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        info = presetLibrary.newPreset;
    }
    if (!plain_file_name(info.name)) return false;
    const std::string folder = PresetFolder();
    // The result is not looked at: mkdir also fails when the folder already exists, and a folder
    // that cannot be used shows up as a failed export.
    if (!folder.empty()) ::mkdir(folder.c_str(), 0770);
    info.path = info.name + ".kzs";
    std::vector<std::pair<std::string, std::string>> header = {
        {"Name", info.name}, {"Author", info.author}, {"Date", local_date_text(std::time(nullptr))}};
    if (!info.description.empty()) header.emplace_back("Description", info.description);
    const std::vector<int32_t> pages = SelectedSections();
    {
        const auto walk = parSet->LockWalks();
        // No selected section means that all settings are saved.
        const int32_t code = pages.empty() ? ID_SAVE_ALLSETTINGS : ID_SAVE_SELECTED_SUBLEVELS;
        if (!parSet->ExportPreset(preset_file(folder, info.path), code, pages, header)) return false;
    }
    // The loop below looks for the new file in the library's list by its path, so the list has to
    // be brought up to date first.
    presetLibrary.Rescan();
    {
        // The new preset is the active one of every category it holds.
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        for (const PresetInfo& p : presetLibrary.presets) {
            if (p.builtin || p.currentSettings || p.path != info.path) continue;
            for (const auto& [page, slot] : kActiveSlots) {
                auto it = p.sections.find(page);
                // A category the preset does not hold keeps the active name it had.
                if (it == p.sections.end() || it->second <= 0) continue;
                char* name = presetLibrary.activeNames[slot];
                // One byte is reserved for the terminator, so a path longer than the slot is cut
                // to fit and does not run into the next one.
                const size_t n = std::min(p.path.size(), sizeof presetLibrary.activeNames[slot] - 1);
                std::memcpy(name, p.path.data(), n);
                name[n] = '\0';
            }
        }
    }
    std::lock_guard<std::mutex> lock(presetLogMutex);
    presetLog.push_back("save " + std::to_string(scope));
    return true;
}

// The caller must hold presetLibrary.mutex, both for the walk over the list and for as long as it
// uses the returned pointer. presetLogMutex is taken inside it, so code that needs both must lock
// in this order; the reverse could deadlock. The scope is used as an index unchecked, so the
// caller checks its range, as LoadPresetHeader does.
PresetInfo* Model::SelectedEntryLocked(int scope) {
    std::string id;
    PresetInfo* current = nullptr;
    {
        std::lock_guard<std::mutex> lock(presetLogMutex);
        id = selectedPresets[scope];
        current = currentEntry;
    }
    // In scope 0 the current entry wins if no identifier is set or if its own identifier is the
    // one selected. An entry for the current settings can win only in the first case, which fits
    // SetCurrentPresetEntry, as that stores an empty identifier for it.
    if (scope == 0 && current && (id.empty() || (!current->currentSettings && preset_identifier(*current) == id)))
        return current;
    if (id.empty()) return nullptr;
    for (PresetInfo& p : presetLibrary.presets)
        if (p.present && preset_identifier(p) == id) return &p;
    return nullptr;
}

// Despite its name, this writes: the selected entry's name, author and description go into the
// header of its preset file, and no setting is loaded. The entry for the current settings has no
// file to update and succeeds at once, while a built-in preset is refused.
bool Model::LoadPresetHeader(int scope) {
    if (scope < 0 || scope >= kScopeCount) return false;
    {
        std::lock_guard<std::mutex> lock(presetLogMutex);
        presetLog.push_back("header " + selectedPresets[scope] + " " + std::to_string(scope));
    }
    PresetInfo entry;
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        PresetInfo* selected = SelectedEntryLocked(scope);
        if (!selected) return false;
        // The copy lets the file be read and written without holding the library's mutex.
        entry = *selected;
    }
    if (entry.currentSettings) return true;
    if (entry.builtin) return false;
    const std::string file = preset_file(PresetFolder(), entry.path);
    SettingsMap read;
    if (!SettingsMap::ReadFile(file, read)) {
        presetLibrary.Rescan();
        return false;
    }
    // A key the file lacks equals an empty text, so a file without a "Description" line matches an
    // entry whose description is empty.
    const auto same = [&](const char* key, const std::string& value) {
        const std::string* held = read.Find(kPresetInfoSection, key);
        return held ? *held == value : value.empty();
    };
    // When all three texts agree, the file is not rewritten.
    if (same("Name", entry.name) && same("Author", entry.author) && same("Description", entry.description)) {
        MarkPresetsChanged();
        return true;
    }
    // The header with the entry's texts (its other lines kept in their order), then the rest.
    SettingsMap written;
    bool wroteName = false, wroteAuthor = false, wroteDescription = false;
    if (const SettingsSection* h = read.FindSection(kPresetInfoSection)) {
        for (const SettingsLine& line : h->lines) {
            // The pointer serves two ends: it tells which of the three texts the line holds, and
            // it marks that text as written. It is null for other header lines, such as "Date",
            // which are copied as they are.
            bool* done = line.key == "Name" ? &wroteName : line.key == "Author" ? &wroteAuthor
                       : line.key == "Description" ? &wroteDescription : nullptr;
            if (!done) {
                written.Add(kPresetInfoSection, line.key, line.value);
                continue;
            }
            // A repeated line for one of the three keys is dropped, so the rewritten header holds
            // each of them once at most.
            if (*done) continue;
            *done = true;
            const std::string& value = done == &wroteName ? entry.name : done == &wroteAuthor ? entry.author : entry.description;
            // An empty description removes its line, whereas an empty name or author is still
            // written.
            if (done != &wroteDescription || !value.empty()) written.Add(kPresetInfoSection, line.key, value);
        }
    }
    // Texts the old header had no line for are added at its end. If the file had no header at all,
    // these lines create it, ahead of the other sections.
    if (!wroteName) written.Add(kPresetInfoSection, "Name", entry.name);
    if (!wroteAuthor) written.Add(kPresetInfoSection, "Author", entry.author);
    if (!wroteDescription && !entry.description.empty()) written.Add(kPresetInfoSection, "Description", entry.description);
    for (const SettingsSection& section : read.Sections()) {
        if (section.name == kPresetInfoSection) continue;
        for (const SettingsLine& line : section.lines) written.Add(section.name, line.key, line.value);
    }
    bool ioSettings = false;
    {
        const auto walk = parSet->LockWalks();
        // Asking about the map as read is enough, since the rewritten one differs from it only in
        // the header's three texts.
        ioSettings = parSet->SettingsHoldIoSettings(read);
    }
    if (!SaveSettingsFile(file, written, ioSettings)) {
        presetLibrary.Rescan();
        return false;
    }
    MarkPresetsChanged();
    return true;
}

// Returns true only if the file was really removed. The request is logged in either case.
bool Model::DeletePreset(const PresetInfo& preset) {
    {
        std::lock_guard<std::mutex> lock(presetLogMutex);
        presetLog.push_back("delete " + preset.path);
    }
    std::string file;
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        // The path is taken from the matching library entry, which must be present, be no built-in
        // preset and not stand for the current settings. Without such an entry file stays empty
        // and nothing is unlinked.
        for (const PresetInfo& p : presetLibrary.presets)
            if (!p.builtin && !p.currentSettings && p.present && same_preset(p, preset)) file = p.path;
    }
    if (file.empty()) return false;
    const bool removed = ::unlink(preset_file(PresetFolder(), file).c_str()) == 0;
    // Runs after a failed unlink too, because the file may already have been gone.
    presetLibrary.Rescan();
    return removed;
}

// Works in three steps so that the library is locked only briefly: note the files of the held
// entries, look at the disk without the lock, then merge under the lock. An entry whose file is
// gone stays in the list with present set to false.
void Model::ScanPresets(PresetLibrary& library) {
    const std::string folder = PresetFolder();
    // The files of the entries held now (the list only grows, so these indexes stay).
    std::vector<std::string> known;
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        // Entries without a file get an empty string, which keeps the indexes of known equal to
        // those of the list.
        for (const PresetInfo& p : library.presets)
            known.push_back(p.builtin || p.currentSettings ? std::string() : preset_file(folder, p.path));
    }
    std::vector<char> exists(known.size(), 0);
    for (size_t i = 0; i < known.size(); ++i) {
        struct stat st {};
        // Only a regular file counts; a folder of the same name leaves the entry marked as not
        // present.
        exists[i] = !known[i].empty() && ::stat(known[i].c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    // Every preset file of the folder, read without the library's lock.
    std::vector<PresetInfo> found;
    std::vector<std::string> foundFiles;
    if (DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = ::readdir(dir)) {
            const std::string n = e->d_name;
            // The length test leaves out a file called just ".kzs", which would have no name left
            // once its extension is cut off.
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".kzs") == 0) names.push_back(n);
        }
        ::closedir(dir);
        // readdir promises no order; sorting makes new entries join the list by file name, the
        // same way on each scan.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            const std::string file = preset_file(folder, n);
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            SettingsMap map;
            // A file that cannot be read adds no entry, and an entry already held for it keeps its
            // former texts.
            if (!SettingsMap::ReadFile(file, map)) continue;
            PresetInfo info;
            info.path = n;
            const std::string* name = map.Find(kPresetInfoSection, "Name");
            // The texts as the file holds them (a rewrite of the header then keeps them whole).
            info.name = name && !name->empty() ? *name : n.substr(0, n.size() - 4);
            if (const std::string* author = map.Find(kPresetInfoSection, "Author")) info.author = *author;
            if (const std::string* d = map.Find(kPresetInfoSection, "Description")) info.description = *d;
            info.BuildDisplayText();
            const std::string* date = map.Find(kPresetInfoSection, "Date");
            const int64_t when = date ? parse_local_date(*date) : -1;
            // A missing date, or one that parse_local_date refuses, is replaced by the file's
            // modification time. The number and the shown text follow the same choice, so they
            // agree.
            info.datetime = when >= 0 ? when : static_cast<int64_t>(st.st_mtime);
            info.dateText = when >= 0 ? *date : local_date_text(st.st_mtime);
            info.sections = parSet->PresetSections(map);
            found.push_back(std::move(info));
            foundFiles.push_back(file);
        }
    }
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        // The bound by known.size() leaves entries alone that were added after the first step, as
        // their files were not looked up.
        for (size_t i = 0; i < known.size() && i < library.presets.size(); ++i)
            if (!known[i].empty()) library.presets[i].present = exists[i] != 0;
        for (size_t f = 0; f < found.size(); ++f) {
            PresetInfo* held = nullptr;
            for (size_t i = 0; i < library.presets.size() && !held; ++i) {
                PresetInfo& p = library.presets[i];
                // Both sides are full paths from preset_file, so an entry held with an absolute
                // path still matches its file in the folder.
                if (!p.builtin && !p.currentSettings && preset_file(folder, p.path) == foundFiles[f]) held = &p;
            }
            PresetInfo& r = found[f];
            if (!held) {
                library.presets.push_back(std::move(r));
                continue;
            }
            // The file's texts replace the entry's; its load number and view stay.
            held->present = true;
            held->name = std::move(r.name);
            held->author = std::move(r.author);
            held->description = std::move(r.description);
            held->datetime = r.datetime;
            held->dateText = std::move(r.dateText);
            held->sections = std::move(r.sections);
            // The display text is built from the fields, so it has to be renewed after they were
            // replaced.
            held->BuildDisplayText();
        }
        library.AssignPositions();
    }
    MarkPresetsChanged();
}

void Model::AddBuiltinPresets() {
    // The presets compiled into the program, listed once (after the user presets).
    PresetLibrary& library = presetLibrary;
    std::vector<PresetInfo> builtins;
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        for (const BuiltinPreset& b : builtin_presets()) {
            bool listed = false;
            // Makes repeated calls harmless: a built-in preset already in the list is not added
            // again.
            for (const PresetInfo& p : library.presets) listed = listed || (p.builtin && p.path == b.name);
            if (!listed) builtins.emplace_back().path = b.name;
        }
    }
    for (PresetInfo& info : builtins) {
        // Parsing happens between the two locked blocks, on entries that are still local to this
        // call.
        const SettingsMap map = SettingsMap::Parse(builtin_preset_text(info.path));
        info.builtin = true;
        const std::string* name = map.Find(kPresetInfoSection, "Name");
        info.name = name && !name->empty() ? *name : info.path.substr(0, info.path.size() - 4);
        if (const std::string* author = map.Find(kPresetInfoSection, "Author")) info.author = *author;
        if (const std::string* d = map.Find(kPresetInfoSection, "Description")) info.description = *d;
        info.BuildDisplayText();
        info.sections = parSet->PresetSections(map);
    }
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        for (PresetInfo& info : builtins) library.presets.push_back(std::move(info));
        library.AssignPositions();
    }
    MarkPresetsChanged();
}

// Sets the current entry and the selection of scope 0 together. Null and the entry for the current
// settings both leave the identifier empty.
void Model::SetCurrentPresetEntry(PresetInfo* entry) {
    std::string id;
    if (entry && !entry->currentSettings) {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        id = preset_identifier(*entry);
    }
    // The library's mutex is already released here, so the two are not nested. Changing both
    // members under one lock keeps SelectedEntryLocked from pairing the new entry with the old
    // identifier.
    std::lock_guard<std::mutex> lock(presetLogMutex);
    currentEntry = entry;
    selectedPresets[0] = id;
}

PresetInfo* Model::CurrentPresetEntry() {
    std::lock_guard<std::mutex> lock(presetLogMutex);
    return currentEntry;
}

void Model::SetSelectedSections(std::vector<int32_t> pages) {
    std::lock_guard<std::mutex> lock(presetLogMutex);
    selectedSections = std::move(pages);
}

void Model::SetSelectedSections(SublevelSelection& selection) {
    std::vector<int32_t> pages;
    {
        const auto walk = parSet->LockWalks();
        for (Param* p : parSet->Params()) {
            if (!p || p->typeCode != TYPE_SUBLEVEL) continue;
            // A page that is not excluded goes in by its own id. One that is excluded by the first
            // test but not by the second goes in as its id plus kOwnSettingsOffset, and a page
            // excluded by both is left out.
            if (!selection.IsSubLevelExcluded(p->id, false)) pages.push_back(p->id);
            // A page chosen in part: its own settings go with the row that stands for them.
            else if (!selection.IsSubLevelExcluded(p->id, true)) pages.push_back(p->id + kOwnSettingsOffset);
        }
    }
    SetSelectedSections(std::move(pages));
}

// Returns a copy, so a save or load keeps working on one selection even if another thread changes
// it meanwhile.
std::vector<int32_t> Model::SelectedSections() {
    std::lock_guard<std::mutex> lock(presetLogMutex);
    return selectedSections;
}

void Model::SetSelectedPreset(int scope, const std::string& identifier) {
    if (scope < 0 || scope >= kScopeCount) return;
    std::lock_guard<std::mutex> lock(presetLogMutex);
    selectedPresets[scope] = identifier;
}

// A scope out of range gives an empty string, the same answer as for a scope with nothing
// selected.
std::string Model::SelectedPreset(int scope) {
    if (scope < 0 || scope >= kScopeCount) return std::string();
    std::lock_guard<std::mutex> lock(presetLogMutex);
    return selectedPresets[scope];
}

std::vector<std::string> Model::PresetLog() {
    std::lock_guard<std::mutex> lock(presetLogMutex);
    return presetLog;
}

// The salt is copied as a whole under the mutex, so a reader never gets parts of two different
// salts.
PasswordSalt Model::GetPasswordSalt() {
    std::lock_guard<std::mutex> lock(saltMutex);
    return passwordSalt;
}

void Model::SetPasswordSalt(const PasswordSalt& salt) {
    std::lock_guard<std::mutex> lock(saltMutex);
    passwordSalt = salt;
}

// ---- the window's requests ----

void Model::ToggleFullscreen() {
    // The cast gives null if the item is missing or holds no bool, and then nothing is toggled.
    if (auto* p = dynamic_cast<ValueParam<bool>*>(GetParam(PARAM_fullscreen))) p->SetAndNotify(!p->GetValue(kValueCurrent));
}

void Model::SetWindowShownHandler(std::function<void(bool)> handler) {
    std::lock_guard<std::mutex> lock(windowRequestMutex);
    windowShownHandler = std::move(handler);
}

// What this does is record that the window is shown and pass true to the handler. The handler runs
// after the mutex is released, so it may replace itself through SetWindowShownHandler.
void Model::MarkEngineSettingsDirty() {
    guiVisible.store(true, std::memory_order_release);
    std::function<void(bool)> handler;
    {
        std::lock_guard<std::mutex> lock(windowRequestMutex);
        handler = windowShownHandler;
    }
    if (handler) handler(true);
}

// The counterpart of MarkEngineSettingsDirty: the window is recorded as hidden, the handler is
// told, and UpdateParSet comes last.
void Model::ApplyPendingSettings() {
    guiVisible.store(false, std::memory_order_release);
    std::function<void(bool)> handler;
    {
        std::lock_guard<std::mutex> lock(windowRequestMutex);
        handler = windowShownHandler;
    }
    if (handler) handler(false);
    UpdateParSet();
}

// Slots run from 0 to 3, and another slot is ignored. The pages wait here until
// SaveSelectedSublevels takes them.
void Model::SetSelectedSublevels(int slot, std::vector<int32_t> pages) {
    if (slot < 0 || slot >= 4) return;
    std::lock_guard<std::mutex> lock(windowRequestMutex);
    selectedSublevels[slot] = std::move(pages);
}

bool Model::SaveSelectedSublevels(const std::string& path, int slot) {
    if (slot < 0 || slot >= 4) return false;
    std::vector<int32_t> pages;
    {
        std::lock_guard<std::mutex> lock(windowRequestMutex);
        // The swap empties the slot, so a selection serves one save and is used up even if the
        // export then fails.
        pages.swap(selectedSublevels[slot]);
    }
    const auto walk = parSet->LockWalks();
    return parSet->ExportPreset(path, ID_SAVE_SELECTED_SUBLEVELS, pages);
}

bool Model::ExportPreset(const std::string& path, int slot) {
    // The slot is only checked for its range; the export covers all settings whichever slot is
    // given.
    if (slot < 0 || slot >= 4) return false;
    const auto walk = parSet->LockWalks();
    return parSet->ExportPreset(path, ID_SAVE_ALLSETTINGS, {});
}

// Copies a preset file into the preset folder with a new header, enters it in the library and
// selects it in scope 0. The settings in use are not changed.
bool Model::ImportPresetFile(const std::string& path, const std::string& fileName) {
    SettingsMap read;
    if (!SettingsMap::ReadFile(path, read)) {
        std::fputs("Could not parse preset file\n", stderr);
        return false;
    }
    PresetInfo info;
    const std::string* name = read.Find("Preset info", "Name");
    if (name && !name->empty()) {
        info.name = *name;
    } else {
        // The file's own name without its folder and extension.
        const std::string& named = fileName.empty() ? path : fileName;
        // For "/tmp/My.Set.kzs" this leaves "My.Set.kzs", and cutting at the last dot gives
        // "My.Set". A name whose only dot comes first is kept whole.
        const size_t slash = named.find_last_of('/');
        info.name = slash == std::string::npos ? named : named.substr(slash + 1);
        const size_t dot = info.name.find_last_of('.');
        if (dot != std::string::npos && dot > 0) info.name.resize(dot);
    }
    if (const std::string* author = read.Find("Preset info", "Author")) info.author = *author;
    if (const std::string* description = read.Find("Preset info", "Description")) info.description = *description;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    SettingsMap written;
    written.Add("Preset info", "Name", info.name);
    written.Add("Preset info", "Author", info.author);
    // The date is that of the import, not the one in the source file. Other lines of the old
    // header are not carried over, because the loop below skips that section.
    written.Add("Preset info", "Date", date);
    if (!info.description.empty()) written.Add("Preset info", "Description", info.description);
    for (const SettingsSection& section : read.Sections()) {
        if (section.name == "Preset info") continue;
        for (const SettingsLine& line : section.lines) written.Add(section.name, line.key, line.value);
    }
    const std::string folder = PresetFolder();
    if (!folder.empty()) ::mkdir(folder.c_str(), 0770);
    info.path = info.name + ".kzs";
    // A file that carries I/O settings (web access, network, devices, the stream key) gives its
    // copy to its owner alone, as every other writer of such settings does.
    bool ioSettings = false;
    {
        const auto walk = parSet->LockWalks();
        ioSettings = parSet->SettingsHoldIoSettings(read);
    }
    // The name may come from inside the imported file, so it is checked before it becomes part of
    // a path. If the check fails, SaveSettingsFile is not reached.
    if (!plain_file_name(info.name) || !SaveSettingsFile(preset_file(folder, info.path), written, ioSettings)) {
        std::fputs("Could not export new preset\n", stderr);
        return false;
    }
    info.builtin = false;
    info.datetime = static_cast<int64_t>(now);
    info.dateText = date;
    // The sections it holds, as a rescan would find them (the preset lists show it by them).
    info.sections = parSet->PresetSections(written);
    info.BuildDisplayText();
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        auto& list = presetLibrary.presets;
        bool replaced = false;
        // Entries are matched by name here, not by path. A match is replaced as a whole, including
        // its load number, which ScanPresets would keep.
        for (PresetInfo& p : list)
            if (!p.builtin && p.name == info.name) {
                p = info;
                replaced = true;
            }
        if (!replaced) list.push_back(info);
    }
    SetSelectedPreset(0, info.path);
    return true;
}

