#pragma once
// The common statements of the login section and of the CPU and latency page, the scheduler
// page's entry operations, and the pass-3 conditions of those pages: the pieces that the
// configuration rows name as hooks and conditions.
#include <cstdint>

class Param;
class ParSet;

// ---- login section ----
struct LoginState {
    bool protection = false;  // protection in force (shown and on)
    bool mustLogIn = false;   // the view needs a login and has none
    bool loggedIn = false;    // the view needs a login and has one
};
LoginState login_state(ParSet& set, int view);
// The login name is always "Admin".
void login_user_name_statement(ParSet& set, Param& item);
// Pass 4 hands the view's entered password (a digest) to the engine; nothing brings it back.
void login_password_store(ParSet& set, Param& item, int mode, int view);
// A changed user name clears the error marks of both login fields, a changed password its own.
void login_error_marks(ParSet& set, Param& password, int view);
// Pass 5 shows the engine's logged-in-as text.
void login_logged_in_text(ParSet& set, Param& item, int mode, int view);
bool login_texts_entered(ParSet& set, int view);
// The pending account settings differ from those in force.
bool pending_account_changes(ParSet& set);

// ---- CPU and latency page ----
void cpu_presets_hook(ParSet& set, Param& item, int mode, int number);
void cpu_preference_hook(ParSet& set, Param& item, int mode, int number);
void cpu_throughput_hook(ParSet& set, Param& item, int mode, int number);
void cpu_latency_hook(ParSet& set, Param& item, int mode, int number);
void cpu_multiple_hook(ParSet& set, Param& item, int mode, int number);
void cpu_priority_hook(ParSet& set, Param& item, int mode, int number);
void cpu_vlk_marks(ParSet& set, Param& item, int mode, int number);
void cpu_target_declared(ParSet& set, Param& item, int mode, int number);
void cpu_io_affinity_hook(ParSet& set, Param& item, int mode, int number);
void cpu_io_affinity_always_hook(ParSet& set, Param& item, int mode, int number);
void cpu_main_choice_hook(ParSet& set, Param& item, int mode, int number);
void cpu_main_mask_hook(ParSet& set, Param& item, int mode, int number);
void cpu_second_choice_hook(ParSet& set, Param& item, int mode, int number);
void cpu_second_mask_hook(ParSet& set, Param& item, int mode, int number);
void cpu_manual_heading_hook(ParSet& set, Param& item, int mode, int number);
void cpu_automatic_heading_hook(ParSet& set, Param& item, int mode, int number);
void cpu_low_latency_thread_hook(ParSet& set, Param& item, int mode, int number);
bool cpu_low_latency_shown(ParSet& set, Param& item);
bool cpu_throughput_shown(ParSet& set, Param& item);
bool cpu_latency_shown(ParSet& set, Param& item);
bool cpu_multiple_shown(ParSet& set, Param& item);
bool cpu_priority_value_shown(ParSet& set, Param& item);
bool cpu_auto_target_shown(ParSet& set, Param& item);
bool cpu_target_shown(ParSet& set, Param& item);
bool cpu_drawing_speed_shown(ParSet& set, Param& item);
bool cpu_main_caption_shown(ParSet& set, Param& item);
bool cpu_second_caption_shown(ParSet& set, Param& item);
bool cpu_main_choice_shown(ParSet& set, Param& item);
bool cpu_main_mask_shown(ParSet& set, Param& item);
bool cpu_second_shown(ParSet& set, Param& item);
bool cpu_meter_shown(ParSet& set, Param& item);
bool cpu_low_latency_thread_shown(ParSet& set, Param& item);

// ---- scheduler page ----
// Empties entry a's time and file and switches its test and active items off.
void clear_schedule_entry(ParSet& set, int a);
// Copies entry a onto entry b; the active entry follows a move of itself and is lost when
// another entry is moved onto it.
void move_schedule_entry(ParSet& set, int a, int b);
// Enables or disables entry a's four items and takes their changed flags.
void enable_schedule_entry(ParSet& set, int a, bool on);
// After an entry's items, in passes 3 and 4: the active item shows whether the entry is the one
// in force; a changed entry is in use and the schedule is parsed again; a test switch turned on
// leaves the other entries' test switches off. At declaration the marks are only taken.
void schedule_entry_statements(ParSet& set, Param& item, int mode, int number);
// The number of entries shown, to and from the engine.
void schedule_count_hook(ParSet& set, Param& item, int mode, int number);
