/*
 * Turns two channels and a side signal into prediction residual codes and steers the step sizes
 * from packet to packet. EncodeBlock codes channels 0 and 1 first, because the side signal's step
 * at each sample comes from the steps those two used. Everything that lasts between blocks (rate,
 * histories, quantizer parameters, reservoir) sits in state_; the step and reconstruction arrays
 * hold just the last block. Configure must have stored a rate and built the level tables before a
 * block is coded. AccountPacket closes the loop: a packet's size changes the step scales in the
 * parameters that the next block's quantizers receive.
 */
#include "codec/encoder/legacy_encoder.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "codec/control/quillex_core.h"
#include "platform/assert_log.h"

// Failure arrives in two ways, a null object from the allocation itself or std::bad_alloc from the
// constructor, and the caller sees null for both.
std::unique_ptr<LegacyEncoder> LegacyEncoder::Create(QuillexCore* core) {
    try {
        return std::unique_ptr<LegacyEncoder>(new LegacyEncoder(core));  // null when refused
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

LegacyEncoder::LegacyEncoder(QuillexCore* core) : core_(core), steps_{}, reconstruction_{}, sideQuantizer_(core) {
    for (auto& q : channelQuantizers_) {
        void* block = allocate_legacy_quantizer_block(int32_t(sizeof(LegacyQuantizer<true>)));
        if (!block) throw std::bad_alloc();  // the quantizer made before is released as this unwinds
        q = std::shared_ptr<LegacyQuantizer<true>>(new (block) LegacyQuantizer<true>(core),
                                                   [](LegacyQuantizer<true>* p) {
                                                       // The object was placed in a separately allocated
                                                       // block, so the default delete would not match:
                                                       // destroy first, then hand the block back.
                                                       p->~LegacyQuantizer();
                                                       free_legacy_quantizer_block(p);
                                                   });
    }
}

uint32_t LegacyEncoder::ClampRate(uint32_t rate) {
    if (rate < LegacyQuantizer<true>::kMinRate) return LegacyQuantizer<true>::kMinRate;
    if (rate > LegacyQuantizer<true>::kMaxRate) return LegacyQuantizer<true>::kMaxRate;
    return rate;
}

int32_t LegacyEncoder::Configure(uint32_t rate) {
    const uint32_t R = ClampRate(rate);
    if (R != rate && core_) {
        core_->MessageRing().PostDated(1, 0, "Bit rate {} kbit/s is outside the range of stream format 0; using {} kbit/s",
                                       rate, R);
        core_->Log().Log(3, "Bit rate {} kbit/s is outside the range of stream format 0 ({}..{}); using {} kbit/s",
                         rate, LegacyQuantizer<true>::kMinRate, LegacyQuantizer<true>::kMaxRate, R);
    }
    // EncodeBlock and AccountPacket read the rate back from the state, so it must be the same
    // clamped R the level tables are built for.
    state_.SetRate(int32_t(R));
    uint32_t bits = channelQuantizers_[0]->BuildLevels(R, state_.DoubleParams(0));
    const uint32_t bits1 = channelQuantizers_[1]->BuildLevels(R, state_.DoubleParams(1));
    const uint32_t bits2 = sideQuantizer_.BuildLevels(R, state_.DoubleParams(2));
    // The widest of the three tables decides, so one field width holds the codes of every channel.
    if (bits1 > bits) bits = bits1;
    if (bits2 > bits) bits = bits2;
    return int32_t(bits);
}

int32_t LegacyEncoder::EncodeBlock(const float* input, int32_t* codes, uint64_t count, float& energyOut,
                                   uint64_t& codeCount) {
    // The step arrays set this limit, not the input layout: they hold 4128 samples per channel
    // while the stride is 8192. A refused block continues as an empty one, so the outputs are
    // still set.
    if (count > kMaxSamples) {
        assert_log(false, "legacy encoder: block longer than its step arrays");
        count = 0;
    }
    if (count == 0) {
        energyOut = 0.0f;
        codeCount = 0;
        return 1;
    }
    const uint32_t R = uint32_t(state_.GetRate());
    // Channels 0 and 1 are independent: they are predicted side by side, each exactly as on its
    // own; the energy then sums channel 0's reconstruction, then channel 1's.
    PredictionHistory<double>* histories[2] = {&state_.DoubleHistory(0), &state_.DoubleHistory(1)};
    const LegacyQuantizer<true>* quantizers[2] = {channelQuantizers_[0].get(), channelQuantizers_[1].get()};
    DoubleQuantizerParams* params2[2] = {&state_.DoubleParams(0), &state_.DoubleParams(1)};
    for (uint64_t i = 0; i < count; ++i) {
        double p[2];
        channelPredictors_[0].PredictPair(*histories[0], *histories[1], p);
        for (int c = 0; c < 2; ++c) {
            double r = double(input[uint64_t(c) * kBlockStride + i]) - p[c];
            double step;
            codes[uint64_t(c) * kBlockStride + i] = quantizers[c]->Quantize(&r, &step, R, *params2[c]);
            // Quantize has replaced r by the residual its code stands for, so y is the value a
            // receiver reaches, not the input sample. The history must take y, or the two sides
            // would predict differently from the next sample on.
            const double y = p[c] + r;
            LegacyPredictor<16>::Push(*histories[c], y);
            reconstruction_[c][i] = y;
            steps_[c][i] = step;
        }
    }
    float energy = 0.0f;
    // The sum is rounded to single precision after every addition, so changing the order or
    // keeping a double total can change the result, and with it the step scales.
    for (int c = 0; c < 2; ++c)
        for (uint64_t i = 0; i < count; ++i) energy = float(double(energy) + reconstruction_[c][i] * reconstruction_[c][i]);

    PredictionHistory<double>& history = state_.DoubleHistory(2);
    DoubleQuantizerParams& params = state_.DoubleParams(2);
    const float* x = input + 2 * kBlockStride;
    int32_t* out = codes + 2 * kBlockStride;
    int32_t silent = 1;
    for (uint64_t i = 0; i < count; ++i) {
        const double p = sidePredictor_.Predict(history);
        double r = double(x[i]) - p;
        // For example, steps 0.05 and 0.01 give 0.05 * 0.7071 = 0.0354; steps 0.02 and 0.01 give
        // 0.0141, which is raised to 0.02.
        const double wider = steps_[1][i] > steps_[0][i] ? steps_[1][i] : steps_[0][i];
        double step = wider * kSideRatio;
        if (step < kSideFloor) step = kSideFloor;
        const int32_t code = sideQuantizer_.Quantize(&r, &step, R, params);
        LegacyPredictor<6>::Push(history, p + r);
        out[i] = code;
        if (code != 0) silent = 0;
    }
    energyOut = energy;
    codeCount = 2 * count;
    return silent;
}

void LegacyEncoder::AccountPacket(EncoderState& state, uint64_t durationUs, int32_t payloadBytes, uint64_t codeCount,
                                  float energy) {
    const int64_t R = state.GetRate();
    // One kbit/s is one bit per millisecond: 10000 us at R = 128 allow 1280 bits. A payload of 200
    // bytes uses 1600, so an empty reservoir goes to +320 and the target becomes 1920.
    const int64_t allowed = int64_t(durationUs * uint64_t(R) / 1000);
    const int64_t used = 8 * int64_t(payloadBytes);
    int64_t v = int64_t(state.GetReservoir()) + used - allowed;
    // The credit for unused bits stops at ten milliseconds' worth of the rate; debt is limited
    // just by the 32-bit field that stores it.
    if (v < -10 * R) v = -10 * R;
    if (v > INT32_MAX) v = INT32_MAX;
    state.SetReservoir(int32_t(v));
    // Credit can lower the target to 0 at most before the floor applies: 800 bits used with v =
    // -1280 give 0, then 400 + 200 = 600.
    int64_t target = used + (v > -used ? v : -used);
    const int64_t floor = used / 2 + used / 4;
    if (target < floor) target = floor;
    // The root mean square of the reconstructed channels 0 and 1; a packet without codes counts as
    // level 0 instead of dividing by zero.
    const float level = codeCount ? std::sqrt(energy / float(codeCount)) : 0.0f;
    for (int c = 0; c < 2; ++c)
        LegacyQuantizer<true>::AdaptStepScale(uint64_t(target), uint64_t(allowed), state.DoubleParams(c), level);
}

void LegacyEncoder::WriteResetState(uint8_t* bytes) {
    if (core_) core_->Log().Log(1, "Encoder state reset");
    LegacyPredictor<16>::StoreHistory(bytes, state_.DoubleHistory(0));
    channelQuantizers_[0]->WriteParams(bytes + 16, state_.DoubleParams(0));
    LegacyPredictor<16>::StoreHistory(bytes + 18, state_.DoubleHistory(1));
    channelQuantizers_[1]->WriteParams(bytes + 34, state_.DoubleParams(1));
    // The 36 bytes have no place for the side signal's history, so both ends have to restart it
    // from the cleared state.
    LegacyPredictor<6>::ClearHistory(state_.DoubleHistory(2));
    state_.SetReservoir(0);
}
