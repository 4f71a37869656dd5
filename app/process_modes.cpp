#include "app/process_modes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/thread_failure.h"

bool gui_enabled = true;
bool plm_mode = false;
bool vlk_mode = false;
bool low_latency_allowed = true;
bool standard_mode = true;
int web_port_override = 0;
const char* whitelist_override = nullptr;
bool verify_build = false;

std::atomic<bool> instance_window_visible[kMaxInstances] = {true};

std::recursive_mutex& instance_end_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

namespace {

bool file_exists(const char* name) {
    struct stat st;
    return ::stat(name, &st) == 0;
}

constexpr char kUsage[] =
    "Valid options are:\n"
    "  -p or --port (web interface port number)\n"
    "  -w or --whitelist (web interface whitelist)\n"
    "  --version prints version number.\n"
    "  --no-gui starts without GUI\n"
    "\n"
    "Example: %s -p 8080 -w \"/0\"";

}  // namespace

void probe_marker_files() {
    const bool vlk2 = file_exists(".kz.vlk2");
    const bool vlk4 = !vlk2 && file_exists(".kz.vlk4");
    vlk_mode = vlk2 || vlk4;
    low_latency_allowed = !vlk_mode && !plm_mode && !file_exists(".kz.no_low_latency");
    standard_mode = !plm_mode && !vlk_mode;
}

void reset_process_modes() {
    gui_enabled = true;
    plm_mode = false;
    vlk_mode = false;
    low_latency_allowed = true;
    standard_mode = true;
    web_port_override = 0;
    whitelist_override = nullptr;
    verify_build = false;
    for (auto& v : instance_window_visible) v.store(true);
}

CommandLineOutcome read_command_line(int argc, char** argv, FILE* out, FILE* err) {
    if (argc <= 1) std::fputs(kStartupBanner, out);
    // The banner goes out just before the first message that the first argument causes.
    auto banner_before = [&](int index) {
        if (index == 1) std::fputs(kStartupBanner, out);
    };
    CommandLineOutcome outcome = CommandLineOutcome::Continue;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--no-gui") == 0) {
            banner_before(i);
            gui_enabled = false;
            std::fputs("Disabling GUI because of --no-gui option\n", out);
        } else if (std::strcmp(arg, "--plm") == 0) {
            banner_before(i);
            plm_mode = true;
            low_latency_allowed = false;
            standard_mode = false;
            std::fputs("Switching to PLM mode because of --plm option\n", out);
        } else if (std::strcmp(arg, "-p") == 0 || std::strcmp(arg, "--port") == 0) {
            banner_before(i);
            if (i + 1 >= argc) {
                std::fputs("Missing port number for -p / --port option\n", err);
                break;
            }
            const char* text = argv[++i];
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(text, &end, 10);
            if (end == text || *end != '\0' || errno != 0 || value < 1 || value > 65535) {
                // A port that is no port number: said once, and the web interface stays as set.
                char message[160];
                std::snprintf(message, sizeof message, "Invalid port number for -p / --port option: %.100s", text);
                std::fprintf(err, "%s\n", message);
                record_last_error(message);
                continue;
            }
            web_port_override = static_cast<int>(value);
            std::fprintf(out, "Enabling web interface on port %d because of -p/--port option\n", web_port_override);
        } else if (std::strcmp(arg, "-w") == 0 || std::strcmp(arg, "--whitelist") == 0) {
            banner_before(i);
            if (i + 1 >= argc) {
                std::fputs("Missing whitelist for -w / --whitelist option\n", err);
                break;
            }
            whitelist_override = argv[++i];
            std::fprintf(out, "Overriding configured whitelist with %s\n", whitelist_override);
        } else if (std::strcmp(arg, "--version") == 0) {
            std::fprintf(out, "%s\n", kProgramVersion);
            outcome = CommandLineOutcome::ExitNow;
            break;
        } else if (std::strcmp(arg, "--verify-build") == 0) {
            verify_build = true;
        } else {
            banner_before(i);
            std::fflush(out);  // keep the banner ahead of the message when both go to one place
            std::fprintf(err, "Unknown command line option: %s\n\n", arg);
            std::fprintf(err, kUsage, argv[0] ? argv[0] : "orlavex");
        }
    }
    std::fflush(out);
    std::fflush(err);
    return outcome;
}
