#include "settings/files/settings_file.h"

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/declarations/io_rows.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/builtin_presets.h"
#include "settings/files/settings_map.h"
#include "settings/par_set.h"

namespace {

constexpr const char* kUntitledSection = "Settings";
constexpr const char* kPresetInfoSection = "Preset info";

// A value as a message quotes it: its first 64 characters.
std::string shown_value(const std::string& value) {
    constexpr size_t kShown = 64;
    std::string shown(value, 0, std::min(value.size(), kShown));
    if (value.size() > kShown) shown += "...";
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return shown;
}

// The section a value item is written under: its section title, or "Settings" for the items
// declared without one.
const char* written_title(Param* p) {
    const char* title = p->GetAltName();
    return title && title[0] ? title : kUntitledSection;
}

}  // namespace

ScopeRange ParSet::SaveRange(int32_t scope) const {
    if (scope == ID_SAVE_TOTALINI) return {0, static_cast<int>(ordered.size())};
    return GetScopeRange(scope);
}

bool ParSet::RangeHoldsIoSettings(const ScopeRange& range) const {
    const SectionTable* const io[] = {&kIoWebTable, &kIoTable, &kIoCalibrationTable, &kIoOutputTailTable,
                                      &kIoCodecTable};
    for (const SectionSpan& span : sections) {
        if (std::find(std::begin(io), std::end(io), span.table) == std::end(io)) continue;
        const int first = static_cast<int>(span.first), end = first + static_cast<int>(span.count);
        if (first < range.end && range.first < end) return true;
    }
    return false;
}

bool ParSet::SettingsHoldIoSettings(const SettingsMap& map) const {
    const SectionTable* const io[] = {&kIoWebTable, &kIoTable, &kIoCalibrationTable, &kIoOutputTailTable,
                                      &kIoCodecTable};
    const auto has = [&](std::string_view section, const char* key) {
        return key && key[0] && map.Count(section, key) > 0;
    };
    for (const SectionSpan& span : sections) {
        if (std::find(std::begin(io), std::end(io), span.table) == std::end(io)) continue;
        for (uint32_t i = span.first; i < span.first + span.count && i < ordered.size(); ++i) {
            Param* p = ordered[i];
            if (!p || !p->IsSaved()) continue;
            const std::string title = written_title(p);
            const int n = p->SettingValueCount();
            const ParamNames* names = n == 1 ? p->GetLongNames() : nullptr;
            // Every line the reader would take into the item: its own key, its other long name,
            // the key of earlier files, and the key in the sections of earlier versions.
            for (int v = 0; v < n; ++v)
                for (const char* key : {p->GetSettingName(v), p->GetOlderSettingName(v), names ? names->names[0] : nullptr})
                    for (const char* section : {title.c_str(), kUntitledSection, ""})
                        if (has(section, key)) return true;
        }
    }
    return false;
}

std::map<int32_t, int32_t> ParSet::PresetSections(const SettingsMap& map) {
    std::map<int32_t, int32_t> held;
    // Every (section, key) of the file once, so that each item is one look-up.
    std::unordered_set<std::string> lines;
    for (const SettingsSection& section : map.Sections())
        for (const SettingsLine& line : section.lines) lines.insert(section.name + '\x1F' + line.key);
    const auto has = [&](const char* section, const char* key) {
        return lines.count(std::string(section) + '\x1F' + key) > 0;
    };
    const auto lock = LockWalks();
    // The pages open at the current item, outermost first (a page closes at the next page of
    // its level or above).
    std::vector<std::pair<int32_t, int32_t>> open;  // (identifier, level)
    for (size_t i = 0; i < ordered.size(); ++i) {
        Param* p = ordered[i];
        if (!p) continue;
        if (p->typeCode == TYPE_SUBLEVEL) {
            const int32_t level = static_cast<const PSubLevel*>(p)->GetLevel();
            while (!open.empty() && open.back().second >= level) open.pop_back();
            open.emplace_back(p->id, level);
            held.emplace(p->id, 0);
            continue;
        }
        if (open.empty() || !p->IsSaved() || IsHearItem(static_cast<int>(i))) continue;
        if (held[open.back().first] == 1 && held[open.front().first] == 1) continue;
        const std::string title = written_title(p);
        bool found = false;
        for (int v = 0; v < p->SettingValueCount() && !found; ++v) {
            const char* key = p->GetSettingName(v);
            if (!key || !key[0]) continue;
            for (const char* section : {title.c_str(), kUntitledSection, ""}) found = found || has(section, key);
        }
        if (found)
            for (const auto& page : open) held[page.first] = 1;
    }
    return held;
}

bool ParSet::IsHearItem(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= walkRecord.size()) return false;
    const WalkStep& step = walkRecord[static_cast<size_t>(index)];
    return step.item == ordered[static_cast<size_t>(index)] && (step.row->post & kPostHear) != 0;
}

bool ParSet::IsInSaveScope(Param* p, int32_t scope, const ScopeRange& range, int index, bool optionalToo,
                           SettingsRead read) const {
    if (!p || !p->IsSaved() || index < range.first || index >= range.end) return false;
    return (scope == ID_SAVE_TOTALINI && read == SettingsRead::InstanceFile) || p->IsInPresets(optionalToo);
}

void ParSet::WriteSettings(SettingsMap& map, bool partial, int32_t scope, const std::function<bool(Param*)>& keep) {
    map.Section(kPresetInfoSection);
    const auto lock = LockWalks();
    const ScopeRange range = SaveRange(scope);
    SettingsSection* section = nullptr;
    for (int i = range.first; i < range.end; ++i) {
        Param* p = ordered[static_cast<size_t>(i)];
        if (IsHearItem(i)) {
            for (int v = 0; v < p->SettingValueCount(); ++v)
                if (const char* key = p->GetSettingName(v); key && key[0]) map.Withhold(written_title(p), key);
            continue;
        }
        if (!IsInSaveScope(p, scope, range, i, true)) continue;
        // The partial-save flag (set after construction) keeps an item in partial saves.
        if (partial && !p->IsSkippedInPartialSave()) continue;
        if (keep && !keep(p)) continue;
        const char* title = written_title(p);
        if (!section || section->name != title) section = &map.Section(title);
        const int n = p->SettingValueCount();
        for (int v = 0; v < n; ++v) {
            const char* key = p->GetSettingName(v);
            if (!key || !key[0]) continue;
            section->lines.push_back({key, p->GetSettingValueText(v)});
        }
    }
}

int ParSet::ReadSettings(const SettingsMap& map, int32_t scope, SettingsRead kind) {
    const auto lock = LockWalks();
    const ScopeRange range = SaveRange(scope);
    // Items that share a (title, key) take its lines in list order: the n-th item the n-th line.
    std::map<std::pair<std::string, std::string>, size_t> taken;
    auto next_value = [&](const std::string& title, const char* key) -> const SettingsLine* {
        size_t& n = taken[{title, key}];
        const SettingsLine* v = map.FindLine(title, key, n);
        if (v) ++n;
        return v;
    };
    int read = 0;
    for (int i = 0; i < static_cast<int>(ordered.size()); ++i) {
        Param* p = ordered[static_cast<size_t>(i)];
        if (!p) continue;
        // An older file's Hear line is known and never read: the output does not start in solo.
        if (IsHearItem(i)) {
            for (int v = 0; v < p->SettingValueCount(); ++v)
                if (const char* key = p->GetSettingName(v); key && key[0]) map.MarkKnown(written_title(p), key, SIZE_MAX);
            continue;
        }
        if (!p->IsSaved()) continue;
        const std::string title = written_title(p);
        const int n = p->SettingValueCount();
        // Items outside the scope keep their values; their lines are no stray lines.
        if (!IsInSaveScope(p, scope, range, i, true, kind)) {
            for (int v = 0; v < n; ++v) {
                const ParamNames* names = n == 1 ? p->GetLongNames() : nullptr;
                for (const char* key : {p->GetSettingName(v), p->GetOlderSettingName(v), names ? names->names[0] : nullptr})
                    if (key && key[0])
                        for (const char* section : {title.c_str(), kUntitledSection, ""}) map.MarkKnown(section, key, SIZE_MAX);
            }
            continue;
        }
        for (int v = 0; v < n; ++v) {
            const char* key = p->GetSettingName(v);
            if (!key || !key[0]) continue;
            const SettingsLine* text = next_value(title, key);
            // The other long name of a single-valued item, read when the primary one is absent.
            if (!text && n == 1) {
                const ParamNames* names = p->GetLongNames();
                if (names && names->names[1][0] && std::strcmp(names->names[0], key) != 0)
                    text = next_value(title, names->names[0]);
            }
            // The name earlier files wrote this value under, shared with its neighbours.
            if (!text)
                if (const char* older = p->GetOlderSettingName(v)) text = next_value(title, older);
            // Files of earlier versions hold every value under one section, or none.
            if (!text && title != kUntitledSection) text = next_value(kUntitledSection, key);
            if (!text) text = next_value("", key);
            if (!text) continue;
            const std::string& value = text->value;
            // A value that is none of this item's (empty, no number, NaN or infinite) leaves the
            // item as it is: read over the factory state, its factory value stays.
            if (!p->TakesSettingText(v, value.c_str())) {
                text->note = "\"" + std::string(key) + "\" in [" + title + "]: \"" + shown_value(value) +
                             "\" is no value of this setting; it keeps " + p->GetSettingValueText(v);
                continue;
            }
            const int limit = p->SettingTextLimit(v);
            if (limit >= 0 && value.size() > static_cast<size_t>(limit))
                text->note = "\"" + std::string(key) + "\" in [" + title + "]: its value of " +
                             std::to_string(value.size()) + " characters is longer than the " + std::to_string(limit) +
                             " this setting keeps; the first " + std::to_string(limit) + " are used";
            p->SetFromSettingText(v, value.c_str());
            ++read;
        }
    }
    // The values reach the engine (the AGC level re-seeded), the changes they cause are worked
    // out, then the update cycle, which starts with the automatic update of the hidden items the
    // file left untouched. An election while the file is applied refreshes nothing.
    relevelRequested = true;
    autoDependenciesPending = true;
    legacyClipperRecheck = true;
    presetLoading = true;
    try {
        ApplyToEngine();
        ProcessChanges();
    } catch (...) {
        presetLoading = false;
        throw;
    }
    presetLoading = false;
    if (model)
        model->UpdateParSet();
    else
        RunUpdateCycle();
    return read;
}

void ParSet::RunUpdateCycle() {
    ProcessChanges();
    ApplyToEngine();
    UpdateVisibility();
}

bool ParSet::ResetScope(int32_t scope, int mode, bool notify) {
    const auto lock = LockWalks();
    const ScopeRange range = SaveRange(scope);
    bool reset = false;
    for (int i = range.first; i < range.end; ++i) {
        Param* p = ordered[static_cast<size_t>(i)];
        if (IsInSaveScope(p, scope, range, i, false) && p->ResetValue(mode, notify)) reset = true;
    }
    if (reset) {
        // A reset that covers the AGC re-seeds its level, as reading a settings file does.
        const int agc = GetIndex(PARAM_DualbandEnabled);
        if (agc >= range.first && agc < range.end &&
            IsInSaveScope(ordered[static_cast<size_t>(agc)], scope, range, agc, false))
            relevelRequested = true;
        UpdateVisibility();
        ApplyToEngine();
    }
    return reset;
}

bool ParSet::ExportPreset(const std::string& path, int32_t code, const std::vector<int32_t>& selectedPages,
                          const std::vector<std::pair<std::string, std::string>>& header) {
    const int32_t scope = preset_section_to_id(code);
    if (scope == -1) return false;
    SettingsMap map;
    for (const auto& [key, value] : header) map.Add(kPresetInfoSection, key, value);
    bool ioSettings = false;
    if (scope == ID_SAVE_SELECTED_SUBLEVELS) {
        // A page inside one written before is written with it.
        std::vector<ScopeRange> written;
        for (int32_t page : selectedPages) {
            if (page == ID_SAVE_SELECTED_SUBLEVELS) continue;
            const ScopeRange r = GetScopeRange(page);
            bool inside = false;
            for (const ScopeRange& w : written) inside = inside || (r.first >= w.first && r.end <= w.end);
            if (inside || r.Empty()) continue;
            written.push_back(r);
            WriteSettings(map, false, page);
            ioSettings = ioSettings || RangeHoldsIoSettings(r);
        }
    } else {
        WriteSettings(map, false, scope);
        ioSettings = RangeHoldsIoSettings(SaveRange(scope));
    }
    return SaveSettingsFile(path, map, ioSettings);
}

int LoadKzs(ParSet* set, int, const char* path, int32_t scope, const TwoByteFlags&, int) {
    if (!set || !path) return kLoadFailed;
    SettingsMap map;
    if (!read_settings_source(path, map)) return kLoadFailed;
    set->ReadSettings(map, scope);
    report_kept_out_values(path, map);
    return kLoadDone;
}

void keep_foreign_lines(SettingsMap& map, const SettingsMap& kept) {
    std::vector<SettingsLine> foreign;
    for (const SettingsSection& s : kept.Sections()) {
        if (s.name == kPresetInfoSection) continue;
        const SettingsSection* written = map.FindSection(s.name);
        std::unordered_set<std::string_view> owned;
        if (written)
            for (const SettingsLine& l : written->lines) owned.insert(l.key);
        foreign.clear();
        for (const SettingsLine& l : s.lines)
            if (!owned.count(l.key) && !map.IsWithheld(s.name, l.key)) foreign.push_back(l);
        if (foreign.empty()) continue;
        SettingsSection& target = map.Section(s.name);
        target.lines.insert(target.lines.end(), foreign.begin(), foreign.end());
    }
}

std::mutex& settings_file_mutex() {
    static std::mutex fileMutex;
    return fileMutex;
}

bool SaveSettingsFile(const std::string& path, const SettingsMap& map, bool owner_only) {
    const std::string text = map.Format();
    const std::lock_guard<std::mutex> guard(settings_file_mutex());
    SettingsMap old;
    const SettingsFileState state = SettingsMap::ReadFile(path, old, nullptr);
    if (state != SettingsFileState::Read && state != SettingsFileState::Absent) return false;
    return write_file_safely(path, text, true, owner_only);
}

void report_unplaced_lines(const std::string& path, const SettingsMap& map) {
    constexpr size_t kShown = 20;
    const std::vector<std::string> lines = map.UnplacedLines();
    for (size_t i = 0; i < lines.size() && i < kShown; ++i)
        std::fprintf(stderr, "Settings file \"%s\", %s\n", path.c_str(), lines[i].c_str());
    if (lines.size() > kShown)
        std::fprintf(stderr, "Settings file \"%s\": %zu more lines that are not used\n", path.c_str(),
                     lines.size() - kShown);
}

void report_kept_out_values(const std::string& path, const SettingsMap& map) {
    for (const SettingsSection& s : map.Sections())
        for (const SettingsLine& l : s.lines)
            if (l.taken && !l.note.empty())
                std::fprintf(stderr, "Settings file \"%s\", line %d: %s\n", path.c_str(), l.line, l.note.c_str());
}

int save_settings_file(ParSet* set, const char* path, int32_t scope, int partial, int, int) {
    if (!set || !path) return kSaveFailed;
    SettingsMap map;
    set->WriteSettings(map, partial != 0, scope);
    // Rewriting the settings file keeps what other writers put there.
    SettingsMap old;
    if (scope == ID_SAVE_TOTALINI && SettingsMap::ReadFile(path, old)) keep_foreign_lines(map, old);
    return SaveSettingsFile(path, map, set->RangeHoldsIoSettings(set->SaveRange(scope))) ? kSaveDone : kSaveFailed;
}

void ResetScope(ParSet* set, int32_t scope, int mode, int, int) {
    if (set) set->ResetScope(scope, mode, true);
}

