#pragma once
// Where the program lives and which files belong to the running instance: the home folder,
// the executable's path and folder, the base name of the instance's files, and the instance's
// settings, log and TLS files. Instance 0 keeps its files directly in the home folder; every
// further instance keeps them in a shared ".<base>.instances" folder.
#include <cstdint>

constexpr int kProgramPathSize = 512;   // settings and log paths: 511 characters and a terminator
constexpr int kProgramFolderSize = 256; // folders, home and TLS path: 255 characters
constexpr int kExePathSize = 257;       // the executable link: 256 characters

// Base name used when the executable's own file name is not usable.
inline constexpr char kDefaultBaseName[] = "orlavex";

// One record per caller; value-initialise it (ProgramPaths p{}) before the first call.
// base_name may point into the record's own exe_path: resolve again rather than copy a record.
struct ProgramPaths {
    char settings_path[kProgramPathSize];
    char log_path[kProgramPathSize];
    char program_folder[kProgramFolderSize];
    char exe_folder[kProgramFolderSize];   // without a trailing separator
    char home[kProgramFolderSize];
    char exe_path[kExePathSize];           // as the kernel reports it
    const char* base_name;                 // into exe_path, or kDefaultBaseName
    bool own_name;                         // the base name is the executable's own file name
    char tls_path[kProgramFolderSize];
    bool resolved;
    int32_t instance;                      // 0 for the first instance
};

// Fills the record from HOME and /proc/self/exe. An instance number of -1 keeps the number
// already stored. Always returns 1.
int resolve_program_paths(ProgramPaths& paths, int32_t instance);

// The same with the inputs given: home is the value of HOME (null when unset), exe_link the
// target of the executable link and link_length what reading it returned (negative when the
// link could not be read; 256 or more when it may have been cut).
int resolve_program_paths_from(ProgramPaths& paths, int32_t instance, const char* home,
                               const char* exe_link, long link_length);

// Turns a path (512-character buffer) that ends in the base name, or in the base name and
// ".rc", into the settings file path for paths.instance; creates the ".instances" folder
// (permissions 0770) when the instance is above 0. A folder that cannot be created is not
// reported: writing the settings file fails later.
void create_instance_folder(const ProgramPaths& paths, char* path);

// True for the file names under which the other builds, editions and plug-ins of the program
// are shipped; those run under the default base name.
bool is_shipped_program_name(const char* file_name);
