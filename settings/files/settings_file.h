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
// parameter; any other scope: the saved parameters that belong to presets). Each value is
// looked up by (section title, setting name): the title is the item's section name, the
// section "Settings" for items without one. Items that share a (title, name) take its lines in
// list order, the n-th item the n-th line; a single-valued item whose name is absent reads its
// other long name; a value absent under its title is read from "Settings", then from the lines
// before any section (files of earlier versions). Lines of unknown names are skipped; a value that a parameter refuses leaves it as
// it was. Returns kLoadDone, or kLoadFailed when the file cannot be read. flag, options and
// user are taken for the loader's callers and not used by this reader.
int LoadKzs(ParSet* set, int flag, const char* path, int32_t scope, const TwoByteFlags& options, int user);

// Writes the parameters of the save scope to path: "[Preset info]" first, then each section
// title once, at its first item, with its items' lines in list order. The text is formatted
// under the parameter walk lock and written outside it with the safe-save sequence. Rewriting
// with ID_SAVE_TOTALINI keeps the old file's lines whose (section, name) no written item owns.
// kSaveFailed when any write, flush or rename fails; the old file then stays.
int save_settings_file(ParSet* set, const char* path, int32_t scope, int flag, int rescan, int user);

// Resets the parameters of the save scope to their defaults (reset kind mode).
void reset_scope(ParSet* set, int32_t scope, int mode, int flags, int user);

// Writes the settings of the sound-device items (input and normal output) into the file at
// path, which other writers own otherwise: each item's line goes into its own section (added
// at the end when the file has none), its old line is replaced, every other line is kept, and the file is replaced as a whole (written next to it, then renamed over it). An item
// without a device name (never chosen) writes no line. kSaveDone, or kSaveFailed when the file
// cannot be written.
int save_io_device_settings(ParSet* set, const char* path);
