// Loading the instance's settings file with the interface override, and saving it.
#include "settings/settings_load.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/files/settings_file.h"
#include "settings/gui_override.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

// Fetches the parameter set from the model, reads the settings text into it, then lets an override
// file change which items may be shown or edited. Each override line is parsed into an id and two
// flags and handed to a GuiOverrideTarget, here an adapter over the set. Without a model the set
// is null: reset and override are skipped, while load and save still receive the null.
constexpr int32_t kQlxVersionParam = 6637;  // PARAM_QLX_Version
constexpr int kResetToDefault = 4;

class ParSetOverride : public GuiOverrideTarget {
public:
    explicit ParSetOverride(ParSet* set) : set_(set) {}
    bool SetOverride(int32_t id, bool mayBeShown, bool editable) override {
        Param* p = set_->GetParam(id);
        if (!p) return false;
        p->SetEditable(mayBeShown, editable);
        return true;
    }

private:
    // Borrowed, so the set must outlive this adapter.
    ParSet* set_;
};

}  // namespace

bool parse_gui_override_line(const std::string& line, int32_t* id, bool* hidden, bool* blocked) {
    errno = 0;
    // Reading stops at the first non-digit: "120 hide" gives 120, while a line with no leading
    // number gives 0 and is rejected below.
    const long n = std::strtol(line.c_str(), nullptr, 10);
    if (errno == ERANGE || n < 1 || n > INT32_MAX) return false;
    *id = static_cast<int32_t>(n);
    *hidden = line.find("hide") != std::string::npos;
    *blocked = line.find("block") != std::string::npos;
    return true;
}

int apply_gui_override_file(const char* path, GuiOverrideTarget& target) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    int applied = 0;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        int32_t id = 0;
        bool hidden = false, blocked = false;
        if (!parse_gui_override_line(line, &id, &hidden, &blocked)) continue;
        // The file names restrictions, the target takes permissions, hence the negations: "120
        // hide" arrives as (120, false, true). Ids the target doesn't know are not counted.
        if (target.SetOverride(id, !hidden, !blocked)) ++applied;
    }
    return applied;
}

int LoadSettingsWithOverride(Common& c, const char* path, bool resetFirst) {
    TwoByteFlags options{};
    set_two_bytes(options, 1);
    ParSet* set = c.model ? c.model->GetParSet() : nullptr;
    if (resetFirst && set) {
        // Must precede the load, or the defaults would overwrite values just read.
        ResetScope(set, ID_SAVE_AUDIOFM, kResetToDefault, 3, -1);
        if (Param* p = set->GetParam(kQlxVersionParam)) p->ResetValue(kResetToDefault, true);
    }
    const int result = LoadKzs(set, 0, path, ID_SAVE_TOTALINI, options, -1);
    if (set) {
        ParSetOverride target(set);
        apply_gui_override_file(kGuiOverrideFile, target);
    }
    return result;
}

int SaveSettings(Common& c, const char* path, int saveFlag) {
    ParSet* set = c.model ? c.model->GetParSet() : nullptr;
    return save_settings_file(set, path, ID_SAVE_TOTALINI, saveFlag, 1, -1);
}
