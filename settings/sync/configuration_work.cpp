// The work of the login section, the CPU and latency page and the scheduler page, and the
// registry operations they rely on (login update, CPU preferences, legacy presets, CPU lists,
// uptime). Every hook here runs in the walk of its row: the declaration and the five passes.
#include "settings/sync/configuration_work.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio_io/io_settings.h"
#include "engine/instance/affinity_entry.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_int.h"
#include "params/p_list_manager.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "settings/declarations/configuration_marks.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "settings/users.h"

namespace {

// Null when the item is absent or is not a text item, so callers test the result before using it.
PString* text_item(ParSet& set, int32_t id) { return dynamic_cast<PString*>(set.GetParam(id)); }
// An absent item reads as an empty text, so callers cannot tell the two apart here.
std::string text_of(ParSet& set, int32_t id) {
    PString* t = text_item(set, id);
    return t ? t->Current() : std::string();
}
bool current_switch(ParSet& set, int32_t id) { return get_current_bool_value(set.GetParam(id)); }
int64_t current_value(ParSet& set, int32_t id) { return get_current_int_value(set.GetParam(id)); }
// Does nothing when the item is absent or is not a switch; set_choice treats enum items the same
// way.
void set_switch(ParSet& set, int32_t id, bool on) {
    if (auto* b = dynamic_cast<PBool*>(set.GetParam(id))) b->SetValue(on);
}
void set_choice(ParSet& set, int32_t id, int32_t v) {
    if (auto* e = dynamic_cast<PEnum*>(set.GetParam(id))) e->SetValue(v);
}
// Clears a text field's error mark, marking it changed for every view when it was set.
void clear_error_mark(Param* item) {
    auto* field = dynamic_cast<PString*>(item);
    if (!field || !field->highlighted.exchange(false)) return;
    item->MarkAllChanged();
}

// A thread's CPU choice, stored as pass 4 stores it (threads may read it while they start),
// in a hand-over of its own: the preferences are applied outside the passes too.
void store_choice(Common& engine, int32_t& field, int32_t v) {
    const SettingsStores stores(&engine.settingsHandOver);
    PublishedAccess::StoreChanged(field, v);
}

// Main threads that have core items. Thread i owns the engine's affinityMain slots 2i (main) and
// 2i + 1 (second), so seven threads fill slots 0 to 13, below the I/O slots 20 to 23.
constexpr int kCpuThreads = 7;
constexpr int kLowLatencyThreads = 3;

}  // namespace

// ---- login section ----

bool ParSet::LoggedIn(int view) const {
    // The engine's user text doubles as the login flag: a view counts as logged in while its text
    // is not empty. The range test comes before the text is indexed.
    return engine && view >= 0 && view < Common::kUsers && engine->userTexts[view][0] != '\0';
}

// Both result flags depend on a login being needed, so they are never true together, and both are
// false for a view that needs none, even if a user text is present there.
LoginState login_state(ParSet& set, int view) {
    LoginState s;
    s.protection = is_on(set.GetParam(PARAM_PASSWORD_PROTECTIONON_ANY));
    const bool webOnly = current_switch(set, PARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE);
    // With the web-only switch on, view 0 is exempt: view 0 gives need = false, view 1 gives need
    // = true.
    const bool need = s.protection && (!webOnly || view > 0);
    const bool in = set.LoggedIn(view);
    s.mustLogIn = need && !in;
    s.loggedIn = need && in;
    return s;
}

void login_user_name_statement(ParSet&, Param& item) {
    auto& name = static_cast<PString&>(item);
    if (name.Current() != "Admin") name.SetText("Admin");
}

void login_password_store(ParSet& set, Param& item, int mode, int view) {
    Common* c = set.GetEngine();
    // The range test must precede the index into userPasswords. The item has to be a text item,
    // because the cast below is unchecked.
    if (mode != kWalkStore || !c || view < 0 || view >= Common::kUsers) return;
    static_cast<PString&>(item).TakeTextIfChanged(c->userPasswords[view].new_, sizeof c->userPasswords[view].new_);
}

// The view indexes the engine's rejection flags directly, so callers must pass one below
// Common::kUsers. Both the item marks and the engine's flags are cleared, which keeps the two in
// step.
void login_error_marks(ParSet& set, Param& password, int view) {
    Param* name = set.GetParam(kUserNameParam0 + view);
    Common* c = set.GetEngine();
    // The name goes first because its change also clears the password's mark: a new name makes the
    // earlier verdict on the pair meaningless.
    if (name && name->TakeChanged(30)) {
        clear_error_mark(name);
        clear_error_mark(&password);
        if (c) c->userNameRejected[view] = c->userPasswordRejected[view] = false;
    }
    if (password.TakeChanged(30)) {
        clear_error_mark(&password);
        if (c) c->userPasswordRejected[view] = false;
    }
}

void login_logged_in_text(ParSet& set, Param& item, int mode, int view) {
    Common* c = set.GetEngine();
    if (mode != kWalkLoad || !c || view < 0 || view >= Common::kUsers) return;
    // At most 32 characters are read, so a text that fills its field without a terminator does not
    // run on into the next data.
    static_cast<PString&>(item).SetText(std::string(c->userTexts[view], strnlen(c->userTexts[view], 32)).c_str());
}

bool login_texts_entered(ParSet& set, int view) {
    return !text_of(set, kUserNameParam0 + view).empty() && !text_of(set, kUserPasswordParam0 + view).empty();
}

// Compares each setting in force with its pending NOSAVEPARAM twin and stops at the first
// difference. Passwords are not compared: any text in either pending password field counts as a
// change.
bool pending_account_changes(ParSet& set) {
    const bool on = current_switch(set, PARAM_PASSWORD_PROTECTIONON_ANY);
    const bool pendingOn = current_switch(set, NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY);
    if (on != pendingOn) return true;
    if (current_switch(set, PARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE) !=
        current_switch(set, NOSAVEPARAM_PASSWORD_PROTECTIONON_EXCLUDE_NATIVE))
        return true;
    if (current_switch(set, PARAM_PASSWORD_PROTECTIONON_0) != current_switch(set, NOSAVEPARAM_PASSWORD_PROTECTIONON_0))
        return true;
    // Only the first 32 characters of a name count; names that differ from the 33rd on are equal
    // here.
    if (text_of(set, PARAM_PASSWORD_USERNAME_0).substr(0, 32) != text_of(set, NOSAVEPARAM_PASSWORD_USERNAME_0).substr(0, 32))
        return true;
    return !text_of(set, NOSAVEPARAM_PASSWORD_STRING_0).empty() || !text_of(set, NOSAVEPARAM_PASSWORD2_STRING_0).empty();
}

// Checks the pending account fields of slot 0, marks the wrong ones, and switches the account on
// once nothing is left to apply. Other slots return before the update is counted.
void ParSet::UpdateUserLogin(int slot) {
    if (slot != 0) return;
    ++userLoginUpdates;
    PString* name = text_item(*this, NOSAVEPARAM_PASSWORD_USERNAME_0);
    PString* password = text_item(*this, NOSAVEPARAM_PASSWORD_STRING_0);
    PString* repeated = text_item(*this, NOSAVEPARAM_PASSWORD2_STRING_0);
    if (!name || !password || !repeated) return;
    const auto mark = [](PString* field, bool wrong) {
        // The exchange returns the previous mark, so the views are told only when the mark really
        // flips, not on every update.
        if (field->highlighted.exchange(wrong) != wrong) field->MarkAllChanged();
    };
    // With protection or the account switched off there is nothing to complain about: old marks
    // are removed, and the return also skips the switching on at the end.
    if (!current_switch(*this, NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY) ||
        !current_switch(*this, NOSAVEPARAM_PASSWORD_PROTECTIONON_0)) {
        mark(name, false);
        mark(password, false);
        mark(repeated, false);
        return;
    }
    const std::string typed = password->Current(), again = repeated->Current();
    mark(name, name->Current().empty());
    // An empty repetition is not yet an error: "abc" with "" leaves both fields unmarked, "abc"
    // with "abd" marks both.
    const bool differ = !again.empty() && typed != again;
    mark(password, differ);
    mark(repeated, differ);
    const std::string stored = text_of(*this, PARAM_PASSWORD_STRING_0);
    bool pending = name->Current() != text_of(*this, PARAM_PASSWORD_USERNAME_0);
    // A typed password is pending only if it does not match the stored one; an empty field means
    // that the password stays as it is.
    pending = pending || (!typed.empty() && !password_matches(stored.c_str(), typed.c_str()));
    if (engine)
        for (const auto& rights : engine->adminRights) pending = pending || rights.Changed();
    // Requires a stored password, so the account is not switched on without one. The engine's
    // pending login check is raised before the switch changes.
    if (!pending && !stored.empty()) {
        if (engine) engine->loginCheckPending.old_ = true;
        set_switch(*this, PARAM_PASSWORD_PROTECTIONON_0, true);
    }
}

// ---- CPU lists, preferences and legacy presets ----

void ParSet::BuildCpuLists() {
    // The lists are emptied first so that building them again does not double the entries.
    cpuPresetList.clear();
    cpuThroughputList.clear();
    cpuLatencyList.clear();
    cpuCoreList.clear();
    for (int p = 0; p < kCpuPresetCount; ++p) {
        // Preset 0, the user's own layout, is listed whether or not it is available; the others
        // must be available.
        if (p > 0 && !cpu_presets[p].available) continue;
        std::string label = cpu_preset_description(p);
        if (cpu_presets[p].shared_with_io) label += " (shared with I/O)";
        const char* text = p == 0 ? "User defined" : cpu_preset_name(p);
        cpuPresetList.emplace_back(p, text, label.empty() ? text : label);
        // Presets 1 to 8 serve latency, 1 and 9 upwards serve throughput. Preset 1 is therefore in
        // both lists and preset 0 in neither; ConvertLegacyCpuPreset relies on the same split.
        if (p >= 1 && p <= 8) cpuLatencyList.emplace_back(p, text, label.empty() ? text : label);
        if (p == 1 || p >= 9) cpuThroughputList.emplace_back(p, text, label.empty() ? text : label);
    }
    cpuCoreList.emplace_back(CpuAffinitySetting::kAll, "Any", "Any");
    // Between 1 and 32 numbered cores are offered: a count of 0 still gives core 0, and a count of
    // 64 stops at core 31.
    const int cores = std::clamp(processor_count, 1, 32);
    for (int n = 0; n < cores; ++n) cpuCoreList.emplace_back(n, std::to_string(n), std::to_string(n));
    cpuCoreList.emplace_back(CpuAffinitySetting::kMask, "Use mask", "Use mask");
}

const std::vector<EnumOption>& ParSet::RuntimeOptionList(int32_t code) const {
    // Static, because the function returns a reference, which must stay valid for an unknown code
    // as well.
    static const std::vector<EnumOption> none;
    switch (code) {
        case kRuntimeLanguages: return languageList;
        case kRuntimeCpuPresets: return cpuPresetList;
        case kRuntimeCpuThroughput: return cpuThroughputList;
        case kRuntimeCpuLatency: return cpuLatencyList;
        case kRuntimeCpuCores: return cpuCoreList;
        default: return none;
    }
}

namespace {

// Whether a core choice names a preset of its list.
bool offered(const std::vector<EnumOption>& list, int64_t choice) {
    // The test for choice > 0 keeps 0, the user-defined preset, from passing as a real variant.
    return std::any_of(list.begin(), list.end(), [choice](const EnumOption& o) { return o.value == choice && choice > 0; });
}

}  // namespace

// Turns the preference into a preset and writes that preset's layout to the items and the engine.
// Preference 1 takes the throughput choice, 2 the latency choice, 3 is manual, and other values
// fall back to preset 1.
void ParSet::ApplyCpuPreferences() {
    ++cpuPreferenceApplications;
    const int64_t pref = current_value(*this, PARAM_CPU_PREFERENCES);
    int32_t preset = 1;
    if (pref == 1 || pref == 2) {
        const int32_t item = pref == 1 ? PARAM_CPU_OPT_THRGHPT : PARAM_CPU_OPT_LATENCY;
        const std::vector<EnumOption>& list = pref == 1 ? cpuThroughputList : cpuLatencyList;
        int64_t choice = current_value(*this, item);
        // A choice that the list does not offer, such as a variant unavailable on this machine, is
        // replaced by the preferred one. Its flag is taken so that the replacement does not look
        // like a user's change to the walk hooks.
        if (!offered(list, choice)) {
            choice = pref == 1 ? preferred_cpu_variant_wide() : preferred_cpu_variant();
            set_choice(*this, item, static_cast<int32_t>(choice));
            if (Param* p = GetParam(item)) p->TakeChanged(30);
        }
        preset = static_cast<int32_t>(choice);
    } else if (pref == 3) {
        // Manual: the preset shows "User defined" and the function returns before the layout is
        // written, so the user's thread count and core selections survive.
        set_choice(*this, PARAM_CPU_PRESETS, 0);
        if (Param* p = GetParam(PARAM_CPU_PRESETS)) p->TakeChanged(30);
        return;
    }
    // The range guards the index into cpu_presets and leaves out preset 0, which has no layout to
    // apply.
    if (preset >= 1 && preset < kCpuPresetCount) {
        // The items take the preset's layout without counting as the user's core selection:
        // their changed flags are taken at once.
        const auto put = [this](int32_t id, int32_t v) {
            // Handles enum items and switches; an item of another type keeps its value, but its
            // flag is still taken.
            Param* p = GetParam(id);
            if (auto* e = dynamic_cast<PEnum*>(p)) e->SetValue(v);
            else if (auto* b = dynamic_cast<PBool*>(p)) b->SetValue(v != 0);
            if (p) p->TakeChanged(30);
        };
        put(PARAM_CPU_PRESETS, preset);
        if (engine) engine->config.cpuPreset = preset;
        const CpuPreset& layout = cpu_presets[preset];
        const bool assign = current_switch(*this, PARAM_CPU_MULTIPLE);
        // With cores assigned, the I/O threads all go to core 0; otherwise they may run on any
        // core.
        const int32_t ioChoice = assign ? 0 : CpuAffinitySetting::kAll;
        // Each pair holds the item and its slot in the engine's affinityMain; both must name the
        // same thread.
        constexpr int32_t kIoItems[][2] = {{PARAM_CPU_AFFINITY_INPUT_E, 22},
                                           {PARAM_CPU_AFFINITY_COLLECT_E, 23},
                                           {PARAM_CPU_AFFINITY_GUI_E, 21},
                                           {PARAM_CPU_AFFINITY_SERVER_E, 20}};
        for (const auto& io : kIoItems) {
            put(io[0], ioChoice);
            if (engine && engine->affinityMain) store_choice(*engine, engine->affinityMain[io[1]].setting.choice, ioChoice);
        }
        // The layout's core count is held to the threads that have items: 16 cores give 7 threads,
        // 0 gives 1.
        const int32_t threads = std::clamp(layout.cores, 1, kCpuThreads);
        put(PARAM_cpu_nof_threads, threads);
        put(PARAM_ALLOW_MULTICORE_new, layout.hyperthreaded ? 1 : 0);
        if (engine) {
            engine->entry.workerCount.store(threads, std::memory_order_relaxed);
            // The release store comes after the worker count, so a thread that reads this flag
            // with acquire order and sees the new value also sees the new count.
            std::atomic_ref<uint8_t>(engine->planSettings.allowMulticore)
                .store(layout.hyperthreaded ? 1 : 0, std::memory_order_release);
        }
        // A hyperthreaded layout uses two neighbouring processors per thread. With 4 threads on 6
        // processors, threads 0, 1 and 2 get 0/1, 2/3 and 4/5; thread 3 would start at 6, which
        // does not exist, so both its choices stay at "Any".
        const int step = layout.hyperthreaded ? 2 : 1;
        for (int i = 0; i < kCpuThreads; ++i) {
            // "Any" is the starting value, so threads beyond the count lose an earlier assignment
            // instead of keeping a stale core.
            int32_t main = CpuAffinitySetting::kAll, second = CpuAffinitySetting::kAll;
            if (assign && i < threads) {
                if (step * i < processor_count) main = step * i;
                if (layout.hyperthreaded && step * i + 1 < processor_count) second = step * i + 1;
            }
            put(PARAM_CPU_AFFINITY_NORM_1_E_NEW_0 + i, main);
            put(PARAM_CPU_AFFINITY_NORM_2_E_NEW_0 + i, second);
            if (engine && engine->affinityMain) {
                store_choice(*engine, engine->affinityMain[2 * i].setting.choice, main);
                store_choice(*engine, engine->affinityMain[2 * i + 1].setting.choice, second);
            }
        }
    }
    // A change left on the preset item would make cpu_presets_hook convert it back into a
    // preference, 5 into a latency choice for example, so the flag is taken on this path too.
    if (Param* p = GetParam(PARAM_CPU_PRESETS)) p->TakeChanged(30);
}

// Translates a preset number into the preference and its choice: 5 becomes preference 2 with
// latency choice 5, 12 becomes preference 1 with throughput choice 12. Numbers outside the ranges
// change nothing. Unlike ApplyCpuPreferences it takes no changed flags, so the preference hooks
// can still act on the new values.
void ParSet::ConvertLegacyCpuPreset() {
    const int64_t p = current_value(*this, PARAM_CPU_PRESETS);
    // The engine's copy is written along with the item so that the two agree at once.
    const auto prefer = [this](int32_t v) {
        set_choice(*this, PARAM_CPU_PREFERENCES, v);
        if (engine) engine->config.cpuPreference = v;
    };
    if (p == -9999) {
        static std::atomic<bool> reported{false};
        // The exchange lets only the first caller in the process print, even if several threads
        // arrive together.
        if (!reported.exchange(true))
            std::fprintf(stderr, "Legacy CPU preset has an unknown value %d, defaulting preference to %d\n", -9999,
                         static_cast<int>(current_value(*this, PARAM_CPU_PREFERENCES)));
        return;
    }
    if (p == 0) {
        prefer(3);
    } else if (p == 1) {
        prefer(0);
    } else if (p >= 2 && p <= 8) {
        prefer(2);
        set_choice(*this, PARAM_CPU_OPT_LATENCY, static_cast<int32_t>(p));
        if (engine) engine->config.latencyChoice = static_cast<int32_t>(p);
    } else if (p >= 9 && p <= 15) {
        prefer(1);
        set_choice(*this, PARAM_CPU_OPT_THRGHPT, static_cast<int32_t>(p));
        if (engine) engine->config.throughputChoice = static_cast<int32_t>(p);
    }
}

// Reads 0 when there is no model as well as when the window is not embedded.
uint8_t ParSet::GetEngineValue() const { return model && model->IsWindowEmbedded() ? 1 : 0; }

bool ParSet::LowLatencyCondition(int enable) {
    // These two refusals outrank the switches below: with either of them neither switch is looked
    // at.
    if (enable == 0 || !startup.low_latency_available) return false;
    // The real I/O switch of a test build is not declared in this program: its absence counts
    // as on.
    if (is_on(GetParam(PARAM_LQLL_Enabled))) return true;
    // The engine's own flag is enough by itself, even while the item above is not on.
    return engine && engine->ioSettings && engine->ioSettings->lqllEnabled.load(std::memory_order_relaxed) != 0;
}

// ---- uptime ----

void ParSet::FormatDuration() {
    // The steady clock does not jump when the system time is set. createdAt must be in seconds of
    // the same clock, or the difference means nothing.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const int64_t up = std::max<int64_t>(0, now - createdAt);
    const int days = static_cast<int>(up / 86400);
    char text[65];
    // For example, 93784 seconds give "1 day, 2:03:04": 93784 / 86400 = 1, and the remaining 7384
    // seconds are 2 hours, 3 minutes and 4 seconds.
    std::snprintf(text, sizeof text, "%d day%s, %d:%02d:%02d", days, days == 1 ? "" : "s",
                  static_cast<int>(up / 3600 % 24), static_cast<int>(up / 60 % 60), static_cast<int>(up % 60));
    // The text is formatted before the lock is taken, so readers wait only for the assignment.
    std::lock_guard<std::mutex> lock(uptimeMutex);
    uptimeText = text;
}

std::string ParSet::UptimeText() const {
    // The text is copied while the lock is held; returning a reference would let it change under
    // the reader.
    std::lock_guard<std::mutex> lock(uptimeMutex);
    return uptimeText;
}

// ---- CPU and latency page: the common statements ----

namespace {

bool vlk(ParSet& set) { return set.startup.vlk; }
// Saved S / enabled S: in VLK mode the item is neither saved nor enabled.
void vlk_unsaved_disabled(ParSet& set, Param& item) {
    if (vlk(set)) apply_declare_marks(item, kMarkNotSaved | kMarkDisabled);
}
int64_t thread_count(ParSet& set) { return current_value(set, PARAM_cpu_nof_threads); }
bool subthreads(ParSet& set) { return is_on(set.GetParam(PARAM_ALLOW_MULTICORE_new)); }
int64_t low_latency_threads(ParSet& set) { return current_value(set, PARAM_cpu_nof_threads_LQLL); }
// A core selection of the page changed: the preferences turn to "Manual" after the last thread.
void note_core_change(ParSet& set, Param& item) { set.cpuWalk.cores = item.TakeChanged(30) || set.cpuWalk.cores; }

}  // namespace

void cpu_presets_hook(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) {
        apply_declare_marks(item, kMarkResetNever | kMarkNotSaved);
        if (vlk(set)) item.SetEnabled(false);
    }
    // The flag is taken before the mode is tested, so marks raised while the item is made are
    // dropped instead of being converted as a legacy preset.
    if (item.TakeChanged(30) && mode != kWalkDeclare) set.ConvertLegacyCpuPreset();
}

// Starts the CPU part of the walk: the change and the preference value kept in cpuWalk are read by
// the later throughput, latency and core assignment rows and by their visibility conditions, so
// this row must come before them.
void cpu_preference_hook(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) vlk_unsaved_disabled(set, item);
    set.cpuWalk.preference = item.TakeChanged(30);
    set.cpuWalk.pref = static_cast<int32_t>(current_value(set, PARAM_CPU_PREFERENCES));
}

void cpu_throughput_hook(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare && vlk(set)) item.SetSaved(false);
    set.cpuWalk.throughput = item.TakeChanged(30);
}

// Needs the preference and throughput results of this same walk, so it must run after those two
// hooks. It leaves in recheck whether the preference calls for a new plan, which cpu_multiple_hook
// then reads.
void cpu_latency_hook(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare && vlk(set)) item.SetSaved(false);
    ParSet::CpuWalk& w = set.cpuWalk;
    w.latency = item.TakeChanged(30);
    // A throughput or latency preference with one core is the one-thread preference "None".
    const auto to_none = [&set]() {
        set_choice(set, PARAM_CPU_PREFERENCES, 0);
        Param* p = set.GetParam(PARAM_CPU_PREFERENCES);
        // Taking the flag here does two things: it reports whether the preference really changed,
        // and it keeps the next walk from handling the same change again.
        return p && p->TakeChanged(30);
    };
    // For example, preference 2 with latency choice 1 becomes preference 0. Without such a case
    // the preference's own change decides.
    if ((w.latency || w.preference) && w.pref == 2 && current_value(set, PARAM_CPU_OPT_LATENCY) == 1)
        w.recheck = to_none();
    else if ((w.throughput || w.preference) && w.pref == 1 && current_value(set, PARAM_CPU_OPT_THRGHPT) == 1)
        w.recheck = to_none();
    else
        w.recheck = w.preference;
}

// Closes the chain of preference rows: any change gathered by the earlier hooks, or one of this
// switch, applies the preferences once for the walk.
void cpu_multiple_hook(ParSet& set, Param& item, int mode, int) {
    const ParSet::CpuWalk& w = set.cpuWalk;
    // A newly chosen variant starts without assigned cores. The switch must be off before
    // ApplyCpuPreferences runs, since that reads it to decide between fixed cores and "Any".
    if (w.latency) static_cast<PBool&>(item).SetValue(false);
    if (w.throughput) static_cast<PBool&>(item).SetValue(false);
    const bool replan = w.throughput || w.latency || w.recheck || item.TakeChanged(30);
    if (replan && mode != kWalkDeclare) set.ApplyCpuPreferences();
}

// On loading, the item is put back to off or 0 instead of taking a value from the engine. One hook
// serves both the switch and the number, and the casts pick the matching one.
void cpu_priority_hook(ParSet&, Param& item, int mode, int) {
    if (mode != kWalkLoad) return;
    if (auto* on = dynamic_cast<PBool*>(&item)) on->SetValue(false);
    if (auto* value = dynamic_cast<PInt*>(&item)) value->SetValue(0);
}

void cpu_vlk_marks(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) vlk_unsaved_disabled(set, item);
}

void cpu_target_declared(ParSet&, Param& item, int mode, int) {
    // The cast is unchecked, so this hook belongs on integer rows only.
    if (mode == kWalkDeclare) static_cast<PInt&>(item).sliderMaximum.store(24000);
}

void cpu_io_affinity_hook(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare) vlk_unsaved_disabled(set, item);
    // The input thread's row opens the gathering of core changes. It must be the first core row of
    // the walk, because anything noted before it is forgotten here.
    if (item.id == PARAM_CPU_AFFINITY_INPUT_E) set.cpuWalk.cores = false;
    note_core_change(set, item);
}

// Notes the change like the hook above, but applies no VLK marks and does not restart the
// gathering.
void cpu_io_affinity_always_hook(ParSet& set, Param& item, int, int) { note_core_change(set, item); }

void cpu_main_choice_hook(ParSet& set, Param& item, int mode, int) {
    if (mode == kWalkDeclare && vlk(set)) item.SetSaved(false);
    note_core_change(set, item);
}

void cpu_main_mask_hook(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare && vlk(set)) item.SetSaved(false);
    // The row number counts from 1, the threads from 0: row 3 is thread 2 and is enabled from 3
    // threads on. This is set in every mode, so it follows the thread count.
    item.SetEnabled(number - 1 < thread_count(set) && !vlk(set));
    note_core_change(set, item);
}

void cpu_second_choice_hook(ParSet& set, Param& item, int mode, int number) {
    if (mode == kWalkDeclare && vlk(set)) item.SetSaved(false);
    // A second processor makes sense only with the subthread switch on, hence the extra condition
    // compared with the main mask.
    item.SetEnabled(number - 1 < thread_count(set) && !vlk(set) && subthreads(set));
    note_core_change(set, item);
}

void cpu_second_mask_hook(ParSet& set, Param& item, int mode, int number) {
    // Runs first so that this row's own change is already noted when the last thread is tested
    // below.
    cpu_second_choice_hook(set, item, mode, number);
    // After the last thread: any change of a core selection, of the thread count or of the
    // subthread switch makes the preferences manual.
    if (number == kCpuThreads && set.cpuWalk.cores && mode != kWalkDeclare) set_choice(set, PARAM_CPU_PREFERENCES, 3);
    // Cleared at declaration as well, so marks from making the items do not turn the preferences
    // manual in the next walk.
    if (number == kCpuThreads) set.cpuWalk.cores = false;
}

// Reads the live preference, not the walk's copy, so it already sees a switch to manual made by
// the last thread's row. The automatic heading tests the exact opposite.
void cpu_manual_heading_hook(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_value(set, PARAM_CPU_PREFERENCES) == 3);
}

void cpu_automatic_heading_hook(ParSet& set, Param& item, int, int) {
    item.SetEnabled(current_value(set, PARAM_CPU_PREFERENCES) != 3);
}

namespace {
// The thread number of a family item from its identifier.
int thread_of(const Param& item, std::initializer_list<int32_t> bases, int count) {
    for (int32_t base : bases)
        if (item.id >= base && item.id < base + count) return item.id - base;
    return 0;
}
int low_latency_thread_of(const Param& item) {
    return thread_of(item,
                     {PARAM_CPU_AFFINITY_NORM_0_E_NEW_LQLL, PARAM_CPU_AFFINITY_NORM_0_NEW_LQLL,
                      ID_CPU_ACTUAL_INTERNAL_THREAD_0_LQLL},
                     kLowLatencyThreads);
}
}  // namespace

void cpu_low_latency_thread_hook(ParSet& set, Param& item, int, int) {
    // Uses the zero-based thread from the identifier, not the row number: with 2 threads, 0 and 1
    // are enabled and 2 is not.
    item.SetEnabled(low_latency_thread_of(item) < low_latency_threads(set));
}

bool cpu_low_latency_shown(ParSet& set, Param&) { return set.LowLatencyCondition(1); }
// This and the next two conditions use the preference kept by cpu_preference_hook, so they are
// right only after that hook has run in the walk.
bool cpu_throughput_shown(ParSet& set, Param&) { return set.cpuWalk.pref == 1 && !vlk(set); }
bool cpu_latency_shown(ParSet& set, Param&) { return set.cpuWalk.pref == 2 && !vlk(set); }
bool cpu_multiple_shown(ParSet& set, Param&) { return set.cpuWalk.pref != 3 && !vlk(set); }
bool cpu_priority_value_shown(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_PROCESS_PRIORITY_RT)); }
bool cpu_auto_target_shown(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_process_at_38K)); }
// The target is entered by hand, so it is hidden while the automatic target is on.
bool cpu_target_shown(ParSet& set, Param&) {
    return is_on(set.GetParam(PARAM_process_at_38K)) && !is_on(set.GetParam(PARAM_process_at_38K_auto_target));
}
bool cpu_drawing_speed_shown(ParSet& set, Param&) { return is_on(set.GetParam(PARAM_OVERRULE_GUI_BEHAVIOR)); }
bool cpu_main_caption_shown(ParSet& set, Param&) { return thread_count(set) > 0 && !vlk(set); }
bool cpu_second_caption_shown(ParSet& set, Param&) { return thread_count(set) > 0 && !vlk(set) && subthreads(set); }
bool cpu_main_choice_shown(ParSet& set, Param& item) {
    return thread_of(item, {PARAM_CPU_AFFINITY_NORM_1_E_NEW_0}, kCpuThreads) < thread_count(set) && !vlk(set);
}
// Unlike the main choice, the mask stays visible in VLK mode, where cpu_main_mask_hook keeps it
// disabled.
bool cpu_main_mask_shown(ParSet& set, Param& item) {
    return thread_of(item, {PARAM_CPU_AFFINITY_NORM_1_NEW_0}, kCpuThreads) < thread_count(set);
}
bool cpu_second_shown(ParSet& set, Param& item) {
    return thread_of(item, {PARAM_CPU_AFFINITY_NORM_2_E_NEW_0, PARAM_CPU_AFFINITY_NORM_2_NEW_0}, kCpuThreads) <
               thread_count(set) &&
           subthreads(set);
}
bool cpu_meter_shown(ParSet& set, Param& item) {
    return thread_of(item, {ID_CPU_ACTUAL_INTERNAL_THREAD_0}, kCpuThreads) < thread_count(set);
}
bool cpu_low_latency_thread_shown(ParSet& set, Param& item) {
    return low_latency_thread_of(item) < low_latency_threads(set) && set.LowLatencyCondition(1);
}

// ---- scheduler page ----

namespace {
// First identifiers of an entry's four items; entry a's item is the base plus a, with a from 0 to
// 11.
constexpr int32_t kEntryItems[] = {NOSAVEPARAM_PollKzsTimeScheduleTime_0, NOSAVEPARAM_PollKzsTimeScheduleFile_0,
                                   NOSAVEPARAM_PollKzsTimeSchedule_Test_0, NOSAVEPARAM_PollKzsTimeSchedule_Active_0};
constexpr int kScheduleEntries = 12;
bool valid_entry(int a) { return a >= 0 && a < kScheduleEntries; }
// Every entry's active item shows whether it is the engine's active entry.
void show_active_entry(ParSet& set) {
    // Without an engine the index is -1, which matches no entry, so all active items go off.
    const int active = set.GetEngine() ? set.GetEngine()->config.scheduleActive : -1;
    for (int i = 0; i < kScheduleEntries; ++i) set_switch(set, NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + i, i == active);
}
}  // namespace

// Only the items are emptied; the engine's active index is not touched here.
void clear_schedule_entry(ParSet& set, int a) {
    if (!valid_entry(a)) return;
    for (int32_t base : {NOSAVEPARAM_PollKzsTimeScheduleTime_0, NOSAVEPARAM_PollKzsTimeScheduleFile_0})
        if (PString* t = text_item(set, base + a)) t->SetText("");
    set_switch(set, NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + a, false);
    set_switch(set, NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + a, false);
}

void move_schedule_entry(ParSet& set, int a, int b) {
    // A move onto itself must stop here: the branch for the active entry below has no meaning for
    // a single entry.
    if (!valid_entry(a) || !valid_entry(b) || a == b) return;
    for (int32_t base : {NOSAVEPARAM_PollKzsTimeScheduleTime_0, NOSAVEPARAM_PollKzsTimeScheduleFile_0})
        if (PString* to = text_item(set, base + b)) to->SetText(text_of(set, base + a).c_str());
    set_switch(set, NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + b,
               current_switch(set, NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + a));
    if (Common* c = set.GetEngine()) {
        // Moving 3 onto 2: an active 3 becomes 2, an active 2 becomes -1 because its content is
        // overwritten, and any other index stays. The items are then redrawn from the index, so
        // the source's active item goes off too.
        if (c->config.scheduleActive == a) c->config.scheduleActive = b;
        else if (c->config.scheduleActive == b) c->config.scheduleActive = -1;
        show_active_entry(set);
    } else {
        set_switch(set, NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + b,
                   current_switch(set, NOSAVEPARAM_PollKzsTimeSchedule_Active_0 + a));
    }
}

void enable_schedule_entry(ParSet& set, int a, bool on) {
    if (!valid_entry(a)) return;
    for (int32_t base : kEntryItems)
        if (Param* p = set.GetParam(base + a)) {
            p->SetEnabled(on);
            // Without this, enabling an entry could pass for an edit and make
            // schedule_entry_statements report a changed schedule.
            p->TakeChanged(30);
        }
}

void schedule_entry_statements(ParSet& set, Param& active, int mode, int number) {
    const int i = number - 1;
    if (mode == kWalkVisibility || mode == kWalkStore) {
        const Common* c = set.GetEngine();
        // The engine's index decides what is shown, so a value set on the item itself is
        // overwritten in these passes; without an engine it is off.
        if (auto* flag = dynamic_cast<PBool*>(&active)) flag->SetValue(c && c->config.scheduleActive == i);
    }
    bool changed = false;
    for (int32_t base : {NOSAVEPARAM_PollKzsTimeScheduleTime_0, NOSAVEPARAM_PollKzsTimeScheduleFile_0})
        if (Param* p = set.GetParam(base + i)) changed = p->TakeChanged(30) || changed;
    Param* test = set.GetParam(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + i);
    const bool testChanged = test && test->TakeChanged(30);
    // Only a test switch that was just turned on clears the others; turning one off leaves them
    // alone. With entry 4 switched on, the other eleven go off.
    if (testChanged && get_current_bool_value(test))
        for (int j = 0; j < kScheduleEntries; ++j) {
            if (j == i) continue;
            // Switched off by this entry's test: not a change of that entry.
            set_switch(set, NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + j, false);
            if (Param* other = set.GetParam(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + j)) other->TakeChanged(30);
        }
    // Marks taken while the items are made are not changes of the schedule.
    if (!(changed || testChanged) || mode == kWalkDeclare) return;
    // The changed entry is made sure of in the list manager, by its zero-based index, before the
    // schedule is flagged as changed.
    if (auto* manager = dynamic_cast<PListManager*>(set.GetParam(PARAM_LISTMANAGER_TIMESCHEDULE))) manager->EnsureItem(i);
    set.schedulerChanged = true;
}

void schedule_count_hook(ParSet& set, Param& item, int mode, int) {
    Common* c = set.GetEngine();
    auto* count = dynamic_cast<PInt*>(&item);
    if (!c || !count) return;
    // The store pass copies the item to the engine and the load pass copies it back; other modes
    // leave both alone.
    if (mode == kWalkStore) c->config.scheduleShown = static_cast<int32_t>(count->GetValue(kValueCurrent));
    if (mode == kWalkLoad) count->SetValue(c->config.scheduleShown);
}
