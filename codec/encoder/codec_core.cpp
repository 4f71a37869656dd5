/*
 * Builds the two channel quantizers on the heap, picks their tables from a bit rate and steers
 * their scale factors by the bits each block spent. ConfigureQuantizers leaves its clamped choices
 * in the EncoderState, and UpdateBudget reads the rate and second-rate mode back from there, so
 * configuration comes first. The reservoir in the same state carries a surplus (positive) or a
 * debt (negative) of bits from block to block.
 */
#include "codec/encoder/codec_core.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "platform/aligned.h"

void* allocate_quantizer_block(int32_t size) { return aligned_alloc_or_report(size, 64); }

void free_quantizer_block(void* block) {
    if (block) aligned_free(block);
}

template <class T, int N>
Codec<T, N>::Codec(QuillexCore* core) : core_(core), sideQuantizer_(core) {
    smoothers_[0].Reset();
    smoothers_[1].Reset();
    for (int channel = 0; channel < 2; ++channel) {
        // On a refusal the slots already filled release their quantizers as the construction
        // unwinds (channel 1 before channel 0).
        void* block = allocate_quantizer_block(int32_t(sizeof(ChannelQuantizer)));
        if (!block) throw std::bad_alloc();
        ChannelQuantizer* q = new (block) ChannelQuantizer(core);
        // The quantizer was made by placement new in an aligned block, so a plain delete would not
        // match; the deleter runs the destructor, then releases the block.
        channelQuantizers_[channel] = std::shared_ptr<ChannelQuantizer>(q, [](ChannelQuantizer* p) {
            p->~ChannelQuantizer();
            free_quantizer_block(p);
        });
    }
}

template <class T, int N>
Codec<T, N>::~Codec() {
    channelQuantizers_[1].reset();
    channelQuantizers_[0].reset();
}

template <class T, int N>
int32_t Codec<T, N>::ConfigureQuantizers(uint32_t rate, bool lowFloor, bool useSecondRate, int32_t scaleFactor,
                                         uint32_t secondRate, bool mono, EncoderState& state) {
    const uint32_t floor = mono && lowFloor ? 80 : (mono != lowFloor ? 160 : 320);
    auto clamp = [&](uint32_t r) { return std::max(std::min(r, kCeiling), floor); };
    const uint32_t r = clamp(rate);
    const uint32_t r2 = clamp(secondRate);
    state.SetRate(int32_t(r));
    state.SetLowFloor(lowFloor);
    state.SetUseSecondRate(useSecondRate);
    state.SetScaleFactor(scaleFactor);
    state.SetSecondRate(int32_t(r2));
    state.SetMono(mono);
    // Doubling lifts the mono floors of 80 and 160 to 160 and 320, those of the stereo cases, so q
    // is never below 160.
    const uint64_t q = mono ? 2 * uint64_t(r) : uint64_t(r);
    channelQuantizers_[0]->Configure(q, useSecondRate, scaleFactor, state.Params<T>(0));
    channelQuantizers_[1]->Configure(q, useSecondRate, scaleFactor, state.Params<T>(1));
    return channelQuantizers_[0]->TableBits(state.Params<T>(0));
}

namespace {

// The bit counts are 32-bit; a sum beyond that range (a debt of hours) stays at its limit.
int32_t saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

template <class T, int N>
void Codec<T, N>::UpdateBudget(uint64_t durationUs, int32_t packetBytes, int32_t sampleCount, uint64_t energyCount,
                               float energy, EncoderState& state) {
    const int64_t rate = state.EffectiveRate();
    // With the rate in kbit/s, 5000 us at 320 give a target of 1600 bits. The surplus is then
    // capped at 3200 bits, 10 ms of the rate; a debt has no such cap.
    const int32_t target = int32_t(int64_t(durationUs) * rate / 1000);
    const int64_t used = 8 * int64_t(packetBytes);
    const int64_t ceiling = 10 * rate;
    int32_t reservoir = saturate(std::min<int64_t>(int64_t(state.GetReservoir()) + target - used, ceiling));
    int64_t control;
    if (state.GetStreamFormat() <= 1) {
        control = std::max<int64_t>(used - reservoir, 6 * int64_t(packetBytes));
    } else {
        if (state.UsesSecondRate() && reservoir > 0) reservoir = 0;
        // The reservoir in five shares of at most one target's debt each, weighted 1/32 to 1/2.
        const int64_t floor = -int64_t(target);
        // With target 1600 and reservoir -2000 the shares are -1600 and -400, so adjust is -50 -
        // 25 = -75 and the block counts as 75 bits dearer. A surplus goes whole into the first
        // share, at 1/32.
        int64_t rest = reservoir, adjust = 0;
        for (int64_t divisor : {32, 16, 8, 4, 2}) {
            const int64_t share = std::max(rest, floor);
            rest -= share;
            adjust += share / divisor;
        }
        if (reservoir > 0 && used > target)
            control = std::max<int64_t>(used - adjust, target);
        else if (reservoir < 0)
            control = used - adjust;
        else
            control = used;
    }
    state.SetReservoir(reservoir);
    const float n = energyCount ? float(energyCount) : 1.0f;
    const float rms = std::sqrt(energy / n);
    // Both channels must get the same values: Encoder::WriteResetState expects equal scale factors
    // and forces them together when they differ.
    channelQuantizers_[0]->UpdateScale(saturate(control), target, sampleCount, state.Params<T>(0), rms);
    channelQuantizers_[1]->UpdateScale(saturate(control), target, sampleCount, state.Params<T>(1), rms);
}

template class Codec<double, 0>;
template class Codec<float, 4>;
