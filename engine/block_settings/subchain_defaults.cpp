// Factory state of the audio settings object.
#include "engine/block_settings/subchain_defaults.h"

#include <atomic>
#include <cstring>

#include "dsp/multiband/compressor2_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"

namespace {

enum DefaultKind { SET, FULL, PRESET };

void assign(float& f, double v) { f = static_cast<float>(v); }
void assign(int32_t& f, double v) { f = static_cast<int32_t>(v); }
void assign(uint8_t& f, double v) { f = static_cast<uint8_t>(v); }
void assign(std::atomic<int32_t>& f, double v) { f.store(static_cast<int32_t>(v), std::memory_order_relaxed); }

SubchainFieldRef ref_of(float& f) { return {SubchainFieldRef::kFloat, &f}; }
SubchainFieldRef ref_of(int32_t& f) { return {SubchainFieldRef::kInt, &f}; }
SubchainFieldRef ref_of(uint8_t& f) { return {SubchainFieldRef::kByte, &f}; }
SubchainFieldRef ref_of(std::atomic<int32_t>& f) { return {SubchainFieldRef::kAtomicInt, &f}; }

const char* const kIds[] = {
#define SUBCHAIN_DEFAULT(kind, id, field, value) #id,
#include "engine/block_settings/subchain_defaults.def"
#undef SUBCHAIN_DEFAULT
};

}  // namespace

double SubchainFieldRef::Get() const {
    switch (kind) {
        case kFloat: return *static_cast<float*>(field);
        case kInt: return *static_cast<int32_t*>(field);
        case kByte: return *static_cast<uint8_t*>(field);
        case kAtomicInt: return static_cast<std::atomic<int32_t>*>(field)->load(std::memory_order_relaxed);
        default: return 0.0;
    }
}

const char* const* subchain_default_ids(int* n) {
    if (n) *n = static_cast<int>(sizeof(kIds) / sizeof(kIds[0]));
    return kIds;
}

SubchainFieldRef subchain_field(AudioSubchainSettings& s, const char* id) {
#define SUBCHAIN_DEFAULT(kind, ident, fieldExpr, value) \
    if (std::strcmp(id, #ident) == 0) {                 \
        SubchainFieldRef r = ref_of(s.fieldExpr);       \
        r.factory = value;                              \
        r.fullOnly = kind == FULL;                      \
        r.preset = kind == PRESET;                      \
        return r;                                       \
    }
#include "engine/block_settings/subchain_defaults.def"
#undef SUBCHAIN_DEFAULT
    return SubchainFieldRef{};
}

void AudioSubchainSettings::SetDefaults(bool full) {
    // The stereo records from their presets, each by its record type.
    for (StereoSettings* r : {&azimuth, &stereoImage, &multipathStereo, &streamingStereo}) r->ApplyPreset(r->presetMode);
    // The input correction's "Remove phase difference above angle" is a setting of 0 .. 1.
    azimuth.ResolveStrength();
    // The multiband sections.
    multiband1.SetDefaults();
    multiband2.SetDefaults();
    autoEq.SetDefaults();
    bassEq.SetDefaults();
    vizuror.SetDefaults();
    dualbandAgc.SetDefaults();
    micMultiband.SetDefaults();
    // The eight-band records.
    for (Multiband2Settings* r : {&noiseGate, &outputBands, &micNoiseGate}) r->SetDefaults();
    // The stand-alone detector and compressor records, by their own selectors.
    PresetWidebandCompressor(singleband1);
    PresetWidebandCompressor(singleband2);
    TakeWidebandCompressorType(singleband2);
    singleband1A.ApplyPreset();
    singleband3.ApplyPreset();
    llb.ApplyPreset();
    agc.preAgc.ApplyPreset();
    micAgc.ApplyPreset();
    micSingleband3.ApplyPreset();
    micSingleband3.limit_speed = 10.0f;
    vozaZiri.compressor.ApplyPreset();
    vozaZiri.compressor.rms_size = 20;
    if (bs412.compressor) bs412.compressor->ApplyPreset();
    SetHotSoundDefaults();
    for (float& w : bs412.window_weights) w = 1.0f;
    // Every listed setting; the FM and AM transmitter only with full.
#define SUBCHAIN_DEFAULT(kind, id, field, value) \
    if (kind == SET || (kind == FULL && full)) assign(field, value);
#include "engine/block_settings/subchain_defaults.def"
#undef SUBCHAIN_DEFAULT
    // The records' own places (what their rows bind and load from) follow the chain's factory
    // placements.
    vozaZiri.location = singleChoice.Placement(SingleChoiceFlags::kBiyfBeforeMb);
    highsExciter.place = singleChoice.Placement(SingleChoiceFlags::kHePlace);
    bassBoost.location = singleChoice.Placement(SingleChoiceFlags::kBassBoostBeforeMb);
    bassEq.after_mb1 = static_cast<uint8_t>(singleChoice.Placement(SingleChoiceFlags::kBassEqAfterMb1));
    SetClipperDefaults();
    if (!full) {
        fm.enabled = 0;
        am.enabled = 0;
    }
}

void AudioSubchainSettings::SetClipperDefaults() {
    const char* first = reinterpret_cast<const char*>(&clipper);
    const char* end = first + sizeof(clipper);
    const auto inRecord = [&](const void* f) {
        const char* at = static_cast<const char*>(f);
        return at >= first && at < end;
    };
#define SUBCHAIN_DEFAULT(kind, id, field, value) \
    if (inRecord(&(field))) assign(field, value);
#include "engine/block_settings/subchain_defaults.def"
#undef SUBCHAIN_DEFAULT
    // The composite clipping values of the record: strictness 15, low frequencies by the
    // traditional method off, high frequencies on, no x16 oversampled pre-clipping.
    clipper.clipper_quality_composite = 15;
    clipper.composite_low_frequencies_traditional_method = 0;
    clipper.composite_high_frequencies_traditional_method = 1;
    clipper.preclip_oversample_x16 = 0;
    clipper.peq = &clipperPeq;
}
