/*
 * Derives settings_path, log_path and tls_path from HOME, the executable's path and an instance
 * number. resolve_program_paths reads the two system values, and resolve_program_paths_from does
 * the work on its arguments and fills the caller's ProgramPaths. An executable whose name is not
 * in the shipped list gives its own name to the files; otherwise the default base name is used.
 * The settings path is finished first, because the log path is made from it.
 */
#include "platform/program_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// File names of the program's other builds, editions and plug-ins. Compared exactly.
const char* const kShippedNames[] = {
    "orlavex",           "Orlavex",           "orlavex_debug",     "orlavex-beta",
    "orlavex.x86_64",    "orlavex_sa",        "orlavex_sa_debug",  "orlavex-sa-beta",
    "orlavex_kzx",       "orlavex_kzx_debug", "orlavex-kzx-beta",  "OrlavexKZX",
    "kzx",               "kzx_front",         "KZX_Front",         "callivar",
    "Callivar",          "callivar_debug",    "callivar-beta",     "orlavex_callivar",
    "divuz",             "Divuz",             "divuz_debug",       "divuz-beta",
    "orlavex_divuz",     "dornik",            "Dornik",            "dornik_debug",
    "dornik-beta",       "orlavex_dornik",    "zivirazid",         "Zivirazid",
    "zivirazid_debug",   "zivirazid-beta",    "orlavex_zivirazid", "nessaro",
    "Nessaro",           "orlavex_nessaro",   "corvanta",          "Corvanta",
    "orlavex_corvanta",  "tavrino",           "Tavrino",           "orlavex_tavrino",
    "zqv",               "ZQV",               "orlavex_zqv",       "brastel",
    "Brastel",           "orlavex_brastel",   "orlavex_fm",        "orlavex_am",
    "orlavex_stream",    "orlavex_tv",        "orlavex_lite",      "orlavex_plm",
    "orlavex_demo",      "orlavex_eval",      "orlavex_server",    "orlavex_headless",
    "orlavex_avx",       "orlavex_avx2",      "orlavex_avx512",    "orlavex_sse",
    "orlavex_generic",   "orlavex_native",    "orlavex_profile",   "orlavex_test",
    "orlavex.so",        "orlavex_vst.so",    "orlavex_vst3.so",   "orlavex_lv2.so",
    "orlavex_ladspa.so", "orlavex_clap.so",   "orlavex_plugin",    "orlavex_plugin.so",
    "quillex",           "quillex_encoder",   "quillex_decoder",   "quillex_tool",
};

// Appends text to a buffer of size bytes, stopping at size - 1 characters, always terminated.
void append_bounded(char* buffer, size_t size, const char* text) {
    // Reading at most size - 1 characters keeps used within range, so the room left cannot go
    // below zero; size must be at least 1. With size 8, "abcde" plus "wxyz" gives "abcdewx".
    size_t used = strnlen(buffer, size - 1);
    size_t n = std::strlen(text);
    if (n > size - 1 - used) n = size - 1 - used;
    std::memcpy(buffer + used, text, n);
    buffer[used + n] = '\0';
}

void copy_bounded(char* buffer, size_t size, const char* text) {
    buffer[0] = '\0';
    append_bounded(buffer, size, text);
}

}  // namespace

bool is_shipped_program_name(const char* file_name) {
    if (!file_name) return false;
    for (const char* name : kShippedNames)
        if (std::strcmp(name, file_name) == 0) return true;
    return false;
}

// Rewrites path in place; it must hold kProgramPathSize bytes. "/h/.foo" becomes "/h/.foo.rc" for
// instance 0 or below, and "/h/.foo.instances/instance_003.rc" for instance 2.
void create_instance_folder(const ProgramPaths& paths, char* path) {
    const size_t size = kProgramPathSize;
    size_t len = strnlen(path, size - 1);
    path[len] = '\0';
    // An ending already there is taken off, so a base name of "foo.rc" does not give ".foo.rc.rc".
    if (len >= 3 && std::strcmp(path + len - 3, ".rc") == 0) path[len - 3] = '\0';
    if (paths.instance > 0) {
        append_bounded(path, size, ".instances");
        mkdir(path, 0770);  // an existing folder is fine; a failure shows when the file is written
        char number[24];
        // Widened before adding 1, so the largest 32-bit instance does not overflow.
        std::snprintf(number, sizeof number, "%03lld", static_cast<long long>(paths.instance) + 1);
        append_bounded(path, size, "/instance_");
        append_bounded(path, size, number);
    }
    append_bounded(path, size, ".rc");
}

int resolve_program_paths_from(ProgramPaths& paths, int32_t instance, const char* home,
                               const char* exe_link, long link_length) {
    // With -1 the instance already in paths stays.
    if (instance != -1) paths.instance = instance;

    // An empty HOME counts as unset: it would otherwise put the files into the root folder.
    if (home && home[0]) {
        copy_bounded(paths.settings_path, sizeof paths.settings_path, home);
        append_bounded(paths.settings_path, sizeof paths.settings_path, "/");
        copy_bounded(paths.home, sizeof paths.home, home);
    } else {
        paths.settings_path[0] = '\0';
        paths.log_path[0] = '\0';
        paths.home[0] = '\0';
    }

    paths.base_name = nullptr;
    paths.own_name = false;

    bool cut = false;
    if (!exe_link || link_length < 0) {
        copy_bounded(paths.exe_path, sizeof paths.exe_path, "./");
        append_bounded(paths.exe_path, sizeof paths.exe_path, kDefaultBaseName);
    } else {
        // readlink reports no truncation: a result that fills the link buffer of kExePathSize - 1
        // bytes may have lost its end. The file name is then not used and the default base name
        // applies.
        cut = link_length >= kExePathSize - 1;
        size_t n = static_cast<size_t>(link_length);
        if (n > kExePathSize - 1) n = kExePathSize - 1;
        std::memcpy(paths.exe_path, exe_link, n);
        paths.exe_path[n] = '\0';
    }

    if (!cut && paths.exe_path[0]) {
        const char* file_name = paths.exe_path;
        const char* sep = nullptr;
        // The last separator splits the path: "/opt/app/foo" gives the folder "/opt/app" and the
        // file name "foo".
        for (const char* p = paths.exe_path; *p; ++p)
            if (*p == '/' || *p == ':' || *p == '\\') sep = p;
        if (sep) {
            size_t folder_len = static_cast<size_t>(sep - paths.exe_path);
            if (folder_len > 0) {
                if (folder_len > sizeof paths.exe_folder - 1) folder_len = sizeof paths.exe_folder - 1;
                std::memcpy(paths.exe_folder, paths.exe_path, folder_len);
                paths.exe_folder[folder_len] = '\0';
            }
            file_name = sep + 1;
        }
        if (file_name[0] && !is_shipped_program_name(file_name)) {
            // Points into exe_path, so it holds only as long as that text is unchanged.
            paths.base_name = file_name;
            paths.own_name = true;
        }
    }
    if (!paths.base_name) paths.base_name = kDefaultBaseName;
    // Without HOME the path is empty here, so the files end up relative to the working directory.
    append_bounded(paths.settings_path, sizeof paths.settings_path, ".");
    append_bounded(paths.settings_path, sizeof paths.settings_path, paths.base_name);
    create_instance_folder(paths, paths.settings_path);

    // ".rc" becomes ".log".
    paths.settings_path[kProgramPathSize - 1] = '\0';
    copy_bounded(paths.log_path, sizeof paths.log_path, paths.settings_path);
    size_t len = std::strlen(paths.log_path);
    // Drops "rc" but keeps the dot: ".foo.rc" turns into ".foo." and then ".foo.log".
    if (len >= 2) {
        paths.log_path[len - 2] = '\0';
        append_bounded(paths.log_path, sizeof paths.log_path, "log");
    }

    // Built from home and the base name, not from settings_path, so instances with the same home
    // and name share this one file.
    copy_bounded(paths.tls_path, sizeof paths.tls_path, paths.home);
    if (paths.home[0]) append_bounded(paths.tls_path, sizeof paths.tls_path, "/");
    append_bounded(paths.tls_path, sizeof paths.tls_path, ".");
    append_bounded(paths.tls_path, sizeof paths.tls_path, paths.base_name);
    append_bounded(paths.tls_path, sizeof paths.tls_path, ".tls");

    copy_bounded(paths.program_folder, sizeof paths.program_folder, paths.exe_folder);
    paths.resolved = true;
    return 1;
}

int resolve_program_paths(ProgramPaths& paths, int32_t instance) {
    char link[kExePathSize - 1];
    // readlink adds no terminator, so the count goes along; a failure arrives as -1 and selects
    // the "./" fallback.
    ssize_t n = readlink("/proc/self/exe", link, sizeof link);
    return resolve_program_paths_from(paths, instance, std::getenv("HOME"), link, static_cast<long>(n));
}
