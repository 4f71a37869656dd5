#pragma once
// PPresets: the parameter through which web clients browse and manage the preset library.
// It sends them the list of presets and carries their commands (load a preset or one section
// of it, save as new, edit a description, delete) to the model, reporting each outcome to the
// session that sent it. In the window it is a read-only text.
#include "params/p_string.h"

class PPresets : public PDisplayText {
public:
    PPresets(ParamOwner* model, char* textPool, int32_t id, int len, const char* initial, const ParamLabels& labels);

    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    void WriteWebSetup(uint16_t* out, int& pos) override;
    bool TakeContentChanged(int scope) override;
    bool IsContentChanged(int scope) override;
    Param* MarkContentChanged() override;
    bool IsOwnType() override;

    void MarkContentChanged(int scope);

    // Commands of the web clients.
    enum Command : int32_t { kLoad = 1, kSaveRefused = 2, kSaveAsNew = 3, kEdit = 98, kDelete = 99 };

private:
    ScopeFlags listChanged;
};

// The preset's identifier text: for a user preset the part of its path after the last '/' or
// '\', for a built-in preset its name; at most 384 characters.
std::string preset_identifier(const struct PresetInfo& preset);
// The content bits of a preset's sections (top 1, top 2, FM, global, AM, HD).
uint16_t preset_content_flags(const struct PresetInfo& preset);
