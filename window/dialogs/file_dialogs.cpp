#include "window/dialogs/file_dialogs.h"

#include <vector>

#include "platform/spawn.h"

namespace {

constexpr const char* kFilter = "Varnok Orlavex Settings files (*.kzs)|*.kzs";

std::optional<std::string> run_file_selection(const char* title, bool save) {
    // zenity's filter is "description | pattern": the description as the program names it,
    // then the one pattern.
    std::vector<std::string> argv{"zenity", "--file-selection", std::string("--title=") + title,
                                  std::string("--file-filter=") + kFilter + " | *.kzs"};
    if (save) {
        argv.emplace_back("--save");
        argv.emplace_back("--confirm-overwrite");
    }
    std::string out;
    if (spawn_and_read(argv, out) != 0) return std::nullopt;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> save_file_dialog() {
    return run_file_selection("Choose a Varnok Orlavex settings file name to save to", true);
}

std::optional<std::string> open_file_dialog() {
    return run_file_selection("Choose a Varnok Orlavex settings file to open", false);
}
