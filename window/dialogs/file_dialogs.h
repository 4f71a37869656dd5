#pragma once
// The settings-file dialogs: the desktop's file chooser (zenity's file selection, started
// without a shell and waited for) with the program's title, "*.kzs" filter and description.
// They block until the user answers, so only the modal thread calls them.
#include <optional>
#include <string>

// Where to save an exported settings or preset file; none when cancelled or when no dialog
// could be shown. No extension is added.
std::optional<std::string> save_file_dialog();
// Which settings file to read as a new preset; none when cancelled or when no dialog could be
// shown.
std::optional<std::string> open_file_dialog();
