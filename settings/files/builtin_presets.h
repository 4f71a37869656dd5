#pragma once
// The presets compiled into the program (settings/presets/*.kzs, kept as text): listed by the
// preset library as built-in and loaded by their file name, whatever the working folder holds.
#include <string>
#include <string_view>
#include <vector>

class SettingsMap;

struct BuiltinPreset {
    const char* name;  // the file name, e.g. "S01000_-_Standard_processing.kzs"
    const char* text;  // the whole ".kzs" text
};

// Every built-in preset, in the order the library lists them.
const std::vector<BuiltinPreset>& builtin_presets();
// The text of the built-in preset of that file name, or null.
const char* builtin_preset_text(std::string_view name);

// Reads a settings source into out: the built-in preset when path_or_name is the bare file name
// of one (no folder in it), else the file at that path. False when it is neither a built-in
// preset nor a readable settings file.
bool read_settings_source(const std::string& path_or_name, SettingsMap& out);
