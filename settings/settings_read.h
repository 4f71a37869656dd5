#pragma once
// What a settings text being read is: the instance's own settings file, or a preset (a stored
// or built-in preset, a watched or scheduled file). A preset, whatever its scope, never sets the
// items kept out of presets, the account among them (the password-protection switch and the
// stored password): those change only with the instance's settings file.
enum class SettingsRead { InstanceFile, Preset };
