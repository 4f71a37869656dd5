#include "engine/block_settings/audio_subchain_settings.h"

#include <atomic>
#include <cmath>

#include "engine/frameworks/processing_chain.h"

namespace {
// Links a compressor stage to its band record with the given preset variant (0 none, 1, 2 or
// 4) and applies the preset.
void setup_stage(Compressor2Settings& cs, BandRecord* band, int variant) {
    cs.band = band;
    cs.firstFlag = 1;
    cs.variant1 = variant == 1;
    cs.variant2 = variant == 2;
    cs.variant4 = variant == 4;
    cs.ApplyPreset();
}
}  // namespace

AudioSubchainSettings::AudioSubchainSettings() {
    // the AGC's equalizer record is allocated.
    agc.peq = new peq_data();
    agcMultiband.core = &agcCore;
    // The curve records' editor ranges, combine modes and point counts by their use.
    equalizer.peq.SetUse(PeqUse::kEqualizer);
    vozaZiri.equalizer.peq.SetUse(PeqUse::kEqualizer);  // the sub-bass boost equalizer
    stereoReverb.peq.SetUse(PeqUse::kEqualizer);
    emphasisPeq.SetUse(PeqUse::kEmphasis);
    amPeq.SetUse(PeqUse::kEmphasis);
    clipperPeq.SetUse(PeqUse::kDistortionCurve);
    SetClipperDefaults();
    phaseEqualizer.peq.SetUse(PeqUse::kPhaseEqualizer);
    // The Hot Sound compressor: a compressor stage with its own band record, first flag set, no
    // mode byte, then the page's factory values.
    bs412.compressor = new Compressor2Settings();
    if (bs412.compressor) setup_stage(*bs412.compressor, new BandRecord(), 0);
    SetHotSoundDefaults();
    // Every interval counts at its measured level.
    for (float& w : bs412.window_weights) w = 1.0f;

    azimuth.ApplyPreset(0);
    azimuth.ResolveStrength();  // a setting of 0 .. 1
    stereoImage.ApplyPreset(0);
    multipathStereo.ApplyPreset(2);
    streamingStereo.ApplyPreset(3);

    // Single-band compressors 1 and 1A share a band record; so do 2 and 3.
    singleband1.band = &singleband1Band;
    singleband1.kind = 1;
    PresetWidebandCompressor(singleband1);
    setup_stage(singleband1A, &singleband1Band, 0);
    singleband2.band = &singleband2Band;
    singleband2.kind = 0;
    PresetWidebandCompressor(singleband2);
    // The wideband compressor's type is an option of its item, "New" ("Analog"): the type 0 of
    // its preset, which no option names, ran the same engine (every type but 1 does) and was
    // written as a bare 0, which the item's own list then refused as a value.
    singleband2.kind = kAnalogCompressorType;
    TakeWidebandCompressorType(singleband2);
    setup_stage(singleband3, &singleband2Band, 0);
    setup_stage(llb, &llbBand, 4);

    dualbandAgc.Init(2, 2, false, false, false, true);
    // The pre-AGC works on the dual-band AGC's first band.
    setup_stage(agc.preAgc, dualbandAgc.bands[0], 2);
    agc.preAgc.variant3 = 1;
    agc.preAgc.ApplyPreset();
    multiband1.Init(1, 3, false, false, false, false);
    multiband2.Init(2, 2, true, false, false, false);
    autoEq.Init(2, 2, false, true, false, false);
    bassEq.Init(2, 2, false, true, true, false);

    vizuror.InitVizuror();

    spectralHoleFiller.on = 1;
    spectralHoleFiller.volume = 1.41f;
    spectralHoleFiller.start_at_freq_2 = 600.0f;
    spectralHoleFiller.threshold = 5.0f;
    spectralHoleFiller.slow_up = 1;
    spectralHoleFiller.flutter = 1;
    spectralHoleFiller.stronger_flutter = 0;
    spectralHoleFiller.detect_mpeg = 1;
    spectralHoleFiller.max_gap_size = 0.3f;
    spectralHoleFiller.show_histograms = 0;

    bassExciter.on = 0;
    bassExciter.volume = 1.0f;
    bassExciter.start_at_freq_1 = 0.0f;
    bassExciter.start_at_freq_2 = 0.0f;
    bassExciter.voice_effect = 1.0f;

    setup_stage(micAgc, &micAgcBand, 2);
    micMultiband.Init(2, 2, false, false, false, false);
    const float crossovers[8] = {355.0f, 1160.0f, 8800.0f, 15000.0f, 16000.0f, 17000.0f, 18000.0f, 19000.0f};
    for (int i = 0; i < 8; ++i) micMultiband.Freq_band[i] = crossovers[i];
    for (float& l : micMultiband.bandLimits) l = 1.0f;
    setup_stage(micSingleband3, &micSingleband3Band, 0);
    micSingleband3.limit_speed = 10.0f;

    setup_stage(vozaZiri.compressor, &vozaZiri.compressorBand, 0);
    vozaZiri.compressor.flagAfter = 1;
    vozaZiri.compressor.ratio_max = 1.0f;
    vozaZiri.compressor.jumpValue = 30.0f;
    vozaZiri.compressor.rms_size = 20;
    vozaZiri.compressor.release_hold = 50.0f;
    vozaZiri.compressor.jump_protection_threshold = 2.0f;
}

AudioSubchainSettings::~AudioSubchainSettings() {
    delete agc.peq;
    if (bs412.compressor) delete bs412.compressor->band;
    delete bs412.compressor;
    // The section records free their bands themselves.
}

void AudioSubchainSettings::SetHotSoundDefaults() {
    if (!bs412.compressor || !bs412.compressor->band) return;  // an allocation failed
    Compressor2Settings& c = *bs412.compressor;
    BandRecord& b = *c.band;
    reinterpret_cast<uint8_t*>(&b.ints[0])[0] = 0;  // the on byte
    b.gains[0] = 1.0f;                              // density
    b.gains[4] = 1.0f;                              // drive
    b.threshold = 7770.516f;
    b.knee = 6.0f;
    b.clip = 32768.0f;
    b.downspeed = 50.0f;
    b.upspeed = 500.0f;
    b.ratio = 4.0f;
    c.limit_speed = 4.0f;
    c.limit_speed_right = 1.0f;
    c.nonlinearRelease = 0.0f;
    c.ratio_progressive = 0;
}

void AudioSubchainSettings::PresetWidebandCompressor(BandDynamicsSettings& record) {
    record.alternative = 1;
    record.ApplyPreset();
    record.alternative = 0;
}

void AudioSubchainSettings::TakeWidebandCompressorType(BandDynamicsSettings& record) {
    const int32_t type = std::atomic_ref<int32_t>(record.kind).load(std::memory_order_relaxed);
    std::atomic_ref<uint8_t>(record.alternative)
        .store(type == kAdaptiveCompressorType ? 1 : 0, std::memory_order_release);
    std::atomic_ref<float>(record.thresholdScale).store(1.0f, std::memory_order_release);
}
