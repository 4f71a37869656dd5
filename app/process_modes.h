#pragma once
// Process-wide mode flags, the marker files that set some of them, and the command line.
// The flags are written before the device manager and the instance start (and by the marker
// probe before that) and only read afterwards.
#include <atomic>
#include <cstdio>
#include <mutex>

inline constexpr char kProgramVersion[] = "10.11";

extern bool gui_enabled;            // "--no-gui" clears it
extern bool plm_mode;               // "--plm"
extern bool vlk_mode;               // ".kz.vlk2" or ".kz.vlk4" in the working folder
extern bool low_latency_allowed;    // the low-latency worker and its queue data exist
extern bool standard_mode;          // neither plm_mode nor vlk_mode
extern int web_port_override;       // "-p"/"--port" above 0; 0 = none
extern const char* whitelist_override;  // "-w"/"--whitelist"; points into the argument vector
extern bool verify_build;           // "--verify-build"

// Whether the window of each instance is meant to be visible; written by the model when it
// shows or hides the window, read by the main loop.
constexpr int kMaxInstances = 1;
extern std::atomic<bool> instance_window_visible[kMaxInstances];

// Held by the process entry while it ends an instance (before the device manager's mutex).
std::recursive_mutex& instance_end_mutex();

// Tests ".kz.vlk2", ".kz.vlk4" and ".kz.no_low_latency" in the working folder and sets
// vlk_mode, low_latency_allowed and standard_mode.
void probe_marker_files();

// Puts every flag back to its value before the marker probe (for tests).
void reset_process_modes();

// The one-line start-up banner.
inline constexpr char kStartupBanner[] = "Orlavex 10.11 (for Linux with Jack)\n";

enum class CommandLineOutcome { Continue, ExitNow };

// Reads the options after the program name, left to right, printing the messages of each to
// out (or err for the unknown-option and missing-value texts). "--version" prints the version
// and returns ExitNow; everything else returns Continue. Flushes both streams at the end.
CommandLineOutcome read_command_line(int argc, char** argv, FILE* out, FILE* err);
