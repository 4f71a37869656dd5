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
// names are skipped; where parameters of different sections share a setting name, the line goes
// to the one of the file's current section (the first of them when none matches); a value that
// a parameter refuses leaves it as it was.
// Returns kLoadDone, or kLoadFailed when the file cannot be read. flag, options and user are
// taken for the loader's callers and not used by this reader.
int LoadKzs(ParSet* set, int flag, const char* path, int32_t scope, const TwoByteFlags& options, int user);

// Writes the parameters of the save scope to path with the safe-save sequence.
int save_settings_file(ParSet* set, const char* path, int32_t scope, int flag, int rescan, int user);

// Resets the parameters of the save scope to their defaults (reset kind mode).
void reset_scope(ParSet* set, int32_t scope, int mode, int flags, int user);

// Writes the settings of the sound-device items (input and normal output) into the file at
// path, which other writers own otherwise: each item's line goes into its own section (added
// at the end when the file has none), its old line is replaced, every other line is kept, and the file is replaced as a whole (written next to it, then renamed over it). An item
// without a device name (never chosen) writes no line. kSaveDone, or kSaveFailed when the file
// cannot be written.
int save_io_device_settings(ParSet* set, const char* path);
