/*
 * Serves the preset library to web clients and carries out their commands on it. WriteWebUpdate
 * sends a short header with the preset count, the results of the last commands and the text,
 * followed by the list when it is due. HandleWebInput takes commands that name a preset by its
 * position in that list and its identifier, and acts only when both still agree. Results go into
 * flags of the web session, which the next update reports. The library's mutex guards the presets
 * and is released before the model is asked to load, save or delete.
 */
#include "params/p_presets.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "params/p_enum.h"
#include "params/param_ids.h"
#include "params/param_owner.h"
#include "params/param_web.h"
#include "params/preset_library.h"
#include "params/web_client.h"

namespace {

constexpr int kIdentifierLimit = 384;
constexpr int kNameLimit = 64;
constexpr int kDescriptionLimit = 384;
constexpr int kFormatLimit = 256;

// Counts bytes, not characters; a text of exactly limit bytes is returned whole.
std::string cut(const std::string& text, int limit) {
    return text.size() > static_cast<size_t>(limit) ? text.substr(0, static_cast<size_t>(limit)) : text;
}

// Web clients see the present presets only (a deleted preset's entry stays in the library, not
// present); their indexes count those. The library's mutex must be held.
PresetInfo* present_entry(PresetLibrary& library, int32_t index) {
    if (index < 0) return nullptr;
    // The index is counted down only on present entries, as && stops before it for the others.
    // With entries present, deleted, present, index 1 gives the third; an index past the last
    // present one gives null.
    for (PresetInfo& p : library.presets)
        if (p.present && index-- == 0) return &p;
    return nullptr;
}

size_t present_count(const PresetLibrary& library) {
    size_t n = 0;
    for (const PresetInfo& p : library.presets) n += p.present ? 1 : 0;
    return n;
}

}  // namespace

// The stem is the preset's name, else base, else "Settings". The time is local, and its fields are
// padded with zeros, so files with the same stem sort by time. A preset "Rock" gives "Rock_-_",
// then date and time joined by "_", then ".kzs".
std::string PresetInfo::MakeTimestampedFileName(const std::string& base, int64_t when) const {
    std::string stem = !name.empty() ? name : !base.empty() ? base : "Settings";
    const time_t t = static_cast<time_t>(when);
    tm local{};
    localtime_r(&t, &local);
    char stamp[48];
    // tm counts years from 1900 and months from 0, hence the two additions: a tm_mon of 2 is
    // written as 03.
    std::snprintf(stamp, sizeof stamp, "_-_%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stem + stamp + ".kzs";
}

// The display text is a stored copy, so this must run again after the name or the author changes.
// Name "Rock" and author "X" give "Rock (X)"; without an author the name stands alone.
void PresetInfo::BuildDisplayText() { displayText = author.empty() ? name : name + " (" + author + ")"; }

// A built-in preset is known by its whole path, any other by the file name after the last slash or
// backslash: "a/b/c.kzs" becomes "c.kzs". Names and authors play no part, so editing them keeps
// the identifier.
std::string preset_identifier(const PresetInfo& preset) {
    if (preset.builtin) return cut(preset.path, kIdentifierLimit);
    const size_t slash = preset.path.find_last_of("/\\");
    return cut(slash == std::string::npos ? preset.path : preset.path.substr(slash + 1), kIdentifierLimit);
}

// One bit for each group of sections that holds something; a section listed with a count of 0 does
// not set its bit. The three FM sections share bit 4, so a preset with the first top section and
// any FM section gives 1 + 4 = 5.
uint16_t preset_content_flags(const PresetInfo& preset) {
    uint16_t flags = 0;
    auto holds = [&](int32_t id) {
        auto it = preset.sections.find(id);
        return it != preset.sections.end() && it->second > 0;
    };
    if (holds(ID_SUBLEVEL_TOP1)) flags |= 1;
    if (holds(ID_SUBLEVEL_TOP2)) flags |= 2;
    if (holds(ID_SUBLEVEL_FM) || holds(ID_SUBLEVEL_FM_SIGNAL) || holds(ID_SUBLEVEL_FM_RDS)) flags |= 4;
    if (holds(ID_SUBLEVEL_GLOBAL)) flags |= 8;
    if (holds(ID_SUBLEVEL_AM)) flags |= 16;
    if (holds(ID_SUBLEVEL_HD)) flags |= 32;
    return flags;
}

PPresets::PPresets(ParamOwner* model, char* textPool, int32_t id, int len, const char* initial,
                   const ParamLabels& labels)
    : PDisplayText(model, textPool, id, TYPE_PRESETS, len, initial, labels) {}

bool PPresets::IsOwnType() { return typeCode == TYPE_PRESETS; }
bool PPresets::TakeContentChanged(int scope) { return listChanged.Take(scope); }
bool PPresets::IsContentChanged(int scope) { return listChanged.Get(scope); }

Param* PPresets::MarkContentChanged() {
    MarkContentChanged(-1);
    return this;
}

// Sets both marks, since WriteWebUpdate keeps them apart: changed alone sends only the header,
// while listChanged adds the presets.
void PPresets::MarkContentChanged(int scope) {
    mark_content_scopes(listChanged, scope);
    mark_content_scopes(changed, scope);
    QueueAtModel();
    changeKind.store(5);
}

// Setup has no words of its own; a client that asks for it gets the full list through sendSetup in
// WriteWebUpdate.
void PPresets::WriteWebSetup(uint16_t*, int&) {}

void PPresets::WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) {
    const int scope = state.viewScope;
    const bool full = client.session && (client.session->newClient.load() || client.session->resync.load());
    const bool forced = full || state.forced || state.sendSetup;
    if (!changed.Get(scope) && !listChanged.Get(scope) && !forced) return;
    changed.Take(scope);
    // Take stands before the || so that the mark is cleared even when the update is forced;
    // otherwise the same list would go out a second time.
    const bool listDue = listChanged.Take(scope) || forced;
    WebSession* s = client.session;
    PresetLibrary* library = model ? &model->Presets() : nullptr;
    std::unique_lock<std::mutex> lock;
    // Held until the method returns, so the count in the header matches the entries that follow
    // it.
    if (library) lock = std::unique_lock<std::mutex>(library->mutex);
    out[pos++] = static_cast<uint16_t>(library ? present_count(*library) : 0);
    // The first word holds what succeeded and the next what failed, with the same bits: 1 load, 2
    // save, 4 delete. A load and a delete that both succeeded give 5.
    out[pos++] = static_cast<uint16_t>((s && s->loaded.load() ? 1 : 0) | (s && s->saved.load() ? 2 : 0) |
                                       (s && s->deleted.load() ? 4 : 0));
    out[pos++] = static_cast<uint16_t>((s && s->load_error.load() ? 1 : 0) | (s && s->save_error.load() ? 2 : 0) |
                                       (s && s->delete_error.load() ? 4 : 0));
    const std::string field = GetFieldText(scope);
    const std::string text = Current();
    write_text_pair(out, pos, field.c_str(), text.c_str());
    // The header still gives the preset count when the list is left out.
    if (!listDue || !library) return;
    for (const PresetInfo& p : library->presets) {
        // The entries sent here are the ones present_entry counts, so a client's position in this
        // list is the index its commands must use.
        if (!p.present) continue;
        append_web_word32(out, pos, static_cast<uint32_t>(p.activated));
        out[pos++] = p.builtin ? 1 : 0;
        out[pos++] = preset_content_flags(p);
        out[pos++] = static_cast<uint16_t>(p.latency);
        // The time goes out as four 16-bit words, lowest first; a built-in preset sends 0.
        const auto when = p.builtin ? uint64_t{0} : static_cast<uint64_t>(p.datetime);
        for (int i = 0; i < 4; ++i) out[pos++] = static_cast<uint16_t>(when >> (16 * i));
        append_web_text(out, pos, preset_identifier(p).c_str());
        append_web_text(out, pos, cut(p.author, kNameLimit).c_str());
        append_web_text(out, pos, cut(p.name, kNameLimit).c_str());
        append_web_text(out, pos, cut(p.description, kDescriptionLimit).c_str());
        append_web_text(out, pos, cut(p.format, kFormatLimit).c_str());
    }
}

bool PPresets::HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState&) {
    if (!request || inputCount < 1 || !model) return false;
    WebSession* s = client.session;
    // Set before the command is looked at, so WriteWebUpdate treats the session as new and sends
    // the full list even after a refused command.
    if (s) s->newClient.store(true);
    const int scope = client.scope;
    const bool included = IsIncluded(scope);
    PresetLibrary& library = model->Presets();
    int pos = 1;
    int32_t command = 0;
    read_web_word_at(request, inputCount, pos, command);

    // The preset at an index when it still has the identifier the client saw; every word is
    // read against the count first.
    auto find = [&](int32_t index, const std::string& identifier, PresetInfo& found) {
        // Copies the preset out under the lock, so the caller can hand it to the model without
        // holding the mutex.
        std::lock_guard<std::mutex> lock(library.mutex);
        const PresetInfo* entry = present_entry(library, index);
        if (!entry) return false;
        const PresetInfo& p = *entry;
        // The client's text is cut one byte beyond the limit on purpose: an identifier longer than
        // 384 bytes then stays longer than any real one and cannot match by its beginning.
        if (preset_identifier(p) != cut(identifier, kIdentifierLimit + 1)) return false;
        found = p;
        return true;
    };

    switch (command) {
        case kLoad: {
            int32_t index = -1, section = 0;
            std::string identifier;
            PresetInfo preset;
            bool ok = read_web_word_at(request, inputCount, pos, index) &&
                      read_web_word_at(request, inputCount, pos, section) &&
                      read_web_text_at(request, inputCount, pos, kIdentifierLimit, identifier);
            // IsIncluded and the match are checked before the model is called. A short request, a
            // scope that is not included or an outdated index all end as load_error.
            ok = ok && included && find(index, identifier, preset);
            const bool loaded = ok && model->LoadPresetSection(preset, section, scope);
            if (s) {
                s->loaded.store(loaded);
                s->load_error.store(!loaded);
            }
            return loaded;
        }
        case kSaveRefused:
            if (s) s->save_error.store(true);
            return false;
        // The texts are placed in the library's newPreset under the lock, which ends before
        // SavePreset is called. Nothing is written there unless all three texts were read and the
        // parameter is included for this scope.
        case kSaveAsNew: {
            std::string name, author, description;
            bool ok = read_web_text_at(request, inputCount, pos, kNameLimit, name) &&
                      read_web_text_at(request, inputCount, pos, kNameLimit, author) &&
                      read_web_text_at(request, inputCount, pos, kDescriptionLimit, description);
            bool saved = false;
            if (ok && included) {
                {
                    std::lock_guard<std::mutex> lock(library.mutex);
                    library.newPreset.name = name;
                    library.newPreset.BuildDisplayText();
                    library.newPreset.author = author;
                    library.newPreset.BuildDisplayText();
                    library.newPreset.description = description;
                }
                saved = model->SavePreset(scope);
            }
            if (s) {
                s->saved.store(saved);
                s->save_error.store(!saved);
            }
            return saved;
        }
        case kEdit: {
            int32_t index = -1;
            std::string identifier, name, author, description;
            PresetInfo preset;
            bool ok = read_web_word_at(request, inputCount, pos, index) &&
                      read_web_text_at(request, inputCount, pos, kIdentifierLimit, identifier) &&
                      read_web_text_at(request, inputCount, pos, kNameLimit, name) &&
                      read_web_text_at(request, inputCount, pos, kNameLimit, author) &&
                      read_web_text_at(request, inputCount, pos, kDescriptionLimit, description);
            bool saved = false;
            if (ok && included && find(index, identifier, preset)) {
                {
                    std::lock_guard<std::mutex> lock(library.mutex);
                    // The preset found above is a copy, so the entry itself has to be looked up
                    // again to be changed.
                    if (PresetInfo* entry = present_entry(library, index)) {
                        PresetInfo& p = *entry;
                        p.name = name;
                        p.BuildDisplayText();
                        p.author = author;
                        p.BuildDisplayText();
                        p.description = description;
                    }
                }
                // The identifier may come from the copy taken before the edit, because it depends
                // on the path and not on the edited texts.
                model->SetSelectedPreset(scope, preset_identifier(preset));
                saved = model->LoadPresetHeader(scope);
            }
            if (s) {
                s->saved.store(saved);
                s->save_error.store(!saved);
            }
            return saved;
        }
        case kDelete: {
            int32_t index = -1;
            std::string identifier;
            PresetInfo preset;
            bool ok = read_web_word_at(request, inputCount, pos, index) &&
                      read_web_text_at(request, inputCount, pos, kIdentifierLimit, identifier);
            // The && chain calls DeletePreset only after the request was read in full, the scope
            // accepted and the identifier matched; any failure before it is reported as
            // delete_error.
            const bool deleted = ok && included && find(index, identifier, preset) && model->DeletePreset(preset);
            if (s) {
                s->deleted.store(deleted);
                s->delete_error.store(!deleted);
            }
            return deleted;
        }
        // An unknown command leaves the session's result flags as they were.
        default:
            return false;
    }
}
