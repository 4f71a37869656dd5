// The I/O section's button actions: the sound cards' restart and the codec stream's key and
// statistics buttons.
#include <cstdio>
#include <string>

#include "audio_io/io_settings.h"
#include "codec/control/quillex_bridge.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

Common* engine_of(Model* model) {
    ParSet* set = model ? model->GetParSet() : nullptr;
    return set ? set->GetEngine() : nullptr;
}

// The codec's settings area with what the views entered stored into it; null without a codec.
QuillexSettingsArea* stored_codec_area(Model* model) {
    Common* c = engine_of(model);
    if (!c || !c->codecLink || !c->settings) return nullptr;
    model->GetParSet()->StoreToEngine();
    return &c->settings->codec;
}

void set_text(Model* model, int32_t id, const char* text) {
    if (auto* item = dynamic_cast<PString*>(model->GetParSet()->GetParam(id))) item->SetText(text);
}

// The new key becomes the stream key the key item shows; the entry it came from is emptied.
void take_key(Model* model, QuillexSettingsArea& area, const char* key, char* entry, int32_t entryId) {
    std::snprintf(area.key, sizeof area.key, "%s", key);
    set_text(model, PARAM_QLX_Key, area.key);
    entry[0] = '\0';
    set_text(model, entryId, "");
}

}  // namespace

void Model::RestartSoundCards(int) {
    Common* c = engine_of(this);
    if (c && c->ioSettings) c->ioSettings->status.restartRequest.store(true);
}

void Model::CodecPasswordToKey(int) {
    QuillexSettingsArea* area = stored_codec_area(this);
    if (!area) return;
    const std::string key = engine_of(this)->codecLink->DeriveKeyFromPassword(area->password);
    if (!key.empty()) take_key(this, *area, key.c_str(), area->password, NOSAVEPARAM_QLX_Password);
}

void Model::CodecActivateKey(int) {
    QuillexSettingsArea* area = stored_codec_area(this);
    if (!area) return;
    if (engine_of(this)->codecLink->SetKeyIfValid(area->hash))
        take_key(this, *area, area->hash, area->hash, NOSAVEPARAM_QLX_Hash);
}

void Model::ResetCodecMeasurements(int) {
    Common* c = engine_of(this);
    if (c && c->codecLink) c->codecLink->ResetSentBitrate();
}
