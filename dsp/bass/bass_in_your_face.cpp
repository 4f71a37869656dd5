#include "dsp/bass/bass_in_your_face.h"

#include <algorithm>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"

BassInYourFace_Wideband::BassInYourFace_Wideband(BassInYourFaceBandSettings* band)
    : band_settings(band ? band : &own_band_) {
    Audio::Reset();
    BassInYourFace_Wideband::Reset();
    sample_rate = 0.0f;
    SetFftOrder(12);
}

void BassInYourFace_Wideband::Reset() {
    Audio::Reset();
    std::memset(tail_wide, 0, sizeof tail_wide);
    std::memset(tail_low, 0, sizeof tail_low);
    for (int c = 0; c < 2; ++c) {
        peak_wide[c] = 1.0f;
        peak_low[c] = 1.0f;
        meters_restart[c].store(0, std::memory_order_relaxed);
        level[c].store(0.0f, std::memory_order_relaxed);
    }
    voice_effect = 0.0f;
    speech_level = 0.0f;
}

float BassInYourFace_Wideband::Gain() const {
    const BassInYourFaceBandSettings& b = *band_settings;
    return (1.0f - voice_effect * speech_level) * b.volume * b.quick_amount;
}

void BassInYourFace_Wideband::StoreLevel(int c, float L) {
    if (c < 0 || c > 1) return;
    const float kept = meters_restart[c].exchange(0, std::memory_order_acq_rel) ? 0.0f
                                                                               : level[c].load(std::memory_order_relaxed);
    level[c].store(std::max(L, kept), std::memory_order_relaxed);
}

void BassInYourFace_Wideband::Process(const ScratchRecord* scratch, const ChainContext* context,
                                      const float* channels, float* output, int count, uint8_t* toggle) {
    if (!context || !channels || !output || count < 1) return;
    count = std::min(count, 2);
    const int F = std::clamp(context->frameSize, 0, kChannelFloats);
    auto clear_output = [&] {
        for (int c = 0; c < count; ++c) std::memset(output + size_t(c) * kChannelFloats, 0, sizeof(float) * size_t(F));
    };
    AttachScratch(scratch);
    sample_rate = context->sampleRate;
    if (context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float *a = nullptr, *b = nullptr;
    if (!claim.Take(a, b)) {
        clear_output();  // the band adds nothing this frame
        return;
    }
    const bool descending = toggle && *toggle;
    if (toggle) *toggle = descending ? 0 : 1;
    for (int j = 0; j < count; ++j) {
        const int c = descending ? count - 1 - j : j;
        std::memset(output + size_t(c) * kChannelFloats, 0, sizeof(float) * size_t(F));
        StoreLevel(c, 0.0f);
    }
}

BassInYourFace::BassInYourFace(BassInYourFaceSettings* s) : settings(s ? s : &own_settings_) {
    Audio::Reset();
    band1 = new BassInYourFace_Wideband(&settings->band1_settings);
    band2 = new BassInYourFace_Wideband(&settings->band2_settings);
    BassInYourFace::Reset();
}

BassInYourFace::~BassInYourFace() {
    delete band1;
    band1 = nullptr;
    delete band2;
    band2 = nullptr;
}

void BassInYourFace::Reset() {
    Audio::Reset();
    if (band1) band1->Reset();
    if (band2) band2->Reset();
}

bool BassInYourFace::ProcessBand(int b, const ScratchRecord* scratch, const ChainContext* context,
                                 const float* channels, float* output, int count, uint8_t* toggle) {
    BassInYourFace_Wideband* stage = b == 0 ? band1 : b == 1 ? band2 : nullptr;
    if (!stage) {
        if (output && context && count > 0) {
            const int F = std::clamp(context->frameSize, 0, BassInYourFace_Wideband::kChannelFloats);
            for (int c = 0; c < std::min(count, 2); ++c)
                std::memset(output + size_t(c) * BassInYourFace_Wideband::kChannelFloats, 0, sizeof(float) * size_t(F));
        }
        return false;
    }
    stage->Process(scratch, context, channels, output, count, toggle);
    return true;
}
