#pragma once
// Settings files (".kzs"): INI-like text. A line "[name]" starts a section, the file begins
// with the header section "[Preset info]"; every other line is a parameter's setting name, an
// equals sign and the value text. Values are the parameters' own texts, which they format and
// parse in the "C" conventions. Saving is safe: the new text goes to "<path>.NEW", the old file
// becomes "<path>.bak", then the new file takes the path.
#include <cstdint>
#include <string>

class ParSet;
class SettingsMap;
struct TwoByteFlags;

// Load results.
constexpr int kLoadFailed = 0;
constexpr int kLoadDone = 1;
// Save results.
constexpr int kSaveFailed = 0;
constexpr int kSaveDone = 1;

// Loads the file at path into the items of the save scope (ParSet::ReadSettings: ID_SAVE_TOTALINI
// every saved item, any other scope the saved items of its range that are in presets) and runs
// the update cycle. Returns kLoadDone, or kLoadFailed when the file cannot be read. flag,
// options and user are taken for the loader's callers and not used by this reader.
int LoadKzs(ParSet* set, int flag, const char* path, int32_t scope, const TwoByteFlags& options, int user);

// Writes the items of the save scope to path (ParSet::WriteSettings; partial != 0: a partial
// save). The text is formatted under the walk lock and written outside it with the safe-save
// sequence under the settings-file mutex. Rewriting with ID_SAVE_TOTALINI keeps the old file's
// lines whose (section, key) no written item owns. kSaveFailed when any write, flush or rename
// fails; the old file then stays.
int save_settings_file(ParSet* set, const char* path, int32_t scope, int partial, int rescan, int user);

// Appends to map the lines of kept whose (section, key) map does not hold ("[Preset info]"
// excepted), each in its own section.
void keep_foreign_lines(SettingsMap& map, const SettingsMap& kept);
// Writes the map to path with the safe-save sequence (".NEW", ".bak", ".bak2") under the one
// mutex of every settings-file writer; false when any step fails (the old file stays) and when
// the path holds something that is no readable settings file (which stays as it is). With
// owner_only the files are its owner's alone (mode 0600).
bool SaveSettingsFile(const std::string& path, const SettingsMap& map, bool owner_only = false);

// Says on standard error which lines of the file read into map no reader took (each with its
// line number; after the first 20 only how many more there are). Nothing when all were taken.
void report_unplaced_lines(const std::string& path, const SettingsMap& map);
// Says on standard error, one line each with its line number, the values that the readers kept
// out of their items or cut (SettingsLine::note), and nothing else.
void report_kept_out_values(const std::string& path, const SettingsMap& map);

// Resets the items of the save scope to their defaults (reset kind mode, with notification).
void ResetScope(ParSet* set, int32_t scope, int mode, int flags, int user);

