#pragma once
// Settings files (".kzs"): INI-like text. A line "[name]" starts a section, the file begins
// with the header section "[Preset info]"; every other line is a parameter's setting name, an
// equals sign and the value text. Values are the parameters' own texts, which they format and
// parse in the "C" conventions. Saving is safe: the new text goes to "<path>.NEW", the old file
// becomes "<path>.bak", then the new file takes the path.
#include <cstdint>

class ParSet;
struct TwoByteFlags;

// Load results.
constexpr int kLoadFailed = 0;
constexpr int kLoadDone = 1;
// Save results.
constexpr int kSaveFailed = 0;
constexpr int kSaveDone = 1;

// Loads the file at path into the parameters of the save scope (ID_SAVE_TOTALINI: every saved
// parameter; any other scope: the saved parameters that belong to presets). Lines of unknown
// names and section lines are skipped; a value that a parameter refuses leaves it as it was.
// Returns kLoadDone, or kLoadFailed when the file cannot be read. flag, options and user are
// taken for the loader's callers and not used by this reader.
int LoadKzs(ParSet* set, int flag, const char* path, int32_t scope, const TwoByteFlags& options, int user);

// Writes the parameters of the save scope to path with the safe-save sequence.
int save_settings_file(ParSet* set, const char* path, int32_t scope, int flag, int rescan, int user);

// Resets the parameters of the save scope to their defaults (reset kind mode).
void reset_scope(ParSet* set, int32_t scope, int mode, int flags, int user);
