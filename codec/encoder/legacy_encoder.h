#pragma once
// The encoder of stream format 0, the codec's first bit-stream generation: per block of three
// channels it predicts every sample from the channel's short reconstructed history (16 points
// for channels 0 and 1, 6 for the side signal), quantizes the residual on a level table built from
// the bit rate and keeps the reconstruction, so that a receiver holding the codes repeats every
// step. One thread: everything runs on the caller's (the encoding loop's) thread, no lock.
//
// Block layout: the input holds channel 0 at index 0, channel 1 at kBlockStride and the side
// signal at 2 * kBlockStride (single precision, widened); the codes have the same offsets. At
// most kMaxSamples per channel (the length of the step arrays).
//
// The encoding loop calls, for a reset packet, WriteResetState and then Configure with the rate
// setting; per block EncodeBlock; after each data packet ReportPacket.
//
// Names: channels 0, 1 and 2 are also called channels 1, 2 and 3; the side signal's quantizer
// is quantizer 3.
#include <cstdint>
#include <memory>

#include "codec/encoder/encoder_state.h"
#include "codec/encoder/legacy_predictor.h"
#include "codec/encoder/legacy_quantizer.h"
#include "platform/aligned.h"

class QuillexCore;

class alignas(64) LegacyEncoder : public AlignedNew<LegacyEncoder> {
public:
    static constexpr uint64_t kBlockStride = 8192;
    static constexpr uint64_t kMaxSamples = 4128;
    static constexpr int kResetBytes = 36;
    // The side signal's step: the larger step of channels 0 and 1 at the same sample times this,
    // and never below kSideFloor.
    static constexpr double kSideRatio = 0.7071135882831981;
    static constexpr double kSideFloor = 0.02;

    // The encoder, or null (with "Memory allocation of size %d failed.\n" on standard error)
    // when it or one of its quantizers cannot be allocated.
    static std::unique_ptr<LegacyEncoder> Create(QuillexCore* core);

    // Throws std::bad_alloc when a quantizer cannot be allocated (after the message).
    explicit LegacyEncoder(QuillexCore* core);

    // Codes count samples of each channel (at most kMaxSamples: a longer block is refused, with
    // an assertion, and codes nothing). energy = the single-precision sum of squares of the
    // reconstructed channels 0 and 1, codeCount = 2 * count. Returns 1 when every code of the
    // side signal is 0, else 0. A block of 0 samples returns 1 with energy and count 0.
    int32_t EncodeBlock(const float* input, int32_t* codes, uint64_t count, float& energy, uint64_t& codeCount);

    // The rate set-up after a reset: the rate (kbit/s) is brought into the range the legacy
    // tables and entropy coder serve (with one status message and one log line when it had to
    // be), stored in the state and the three level tables are built for it. Returns the code
    // width in bits. The stored rate (State().GetRate()) is the one the reset block and the
    // entropy coder must carry.
    int32_t Configure(uint32_t rate);
    static uint32_t ClampRate(uint32_t rate);

    // The bit accounting of one data packet: the block's duration, the payload bytes it made and
    // EncodeBlock's code count and energy.
    void ReportPacket(uint64_t durationUs, int32_t payloadBytes, uint64_t codeCount, float energy) {
        AccountPacket(state_, durationUs, payloadBytes, codeCount, energy);
    }
    // The same on any state (a receiver follows the step scales with it): the reservoir takes
    // the bits used beyond the allowance, at least -10 x R; the target is the bits used plus the
    // reservoir, never below three quarters of the bits used; the step scales of channels 0 and
    // 1 follow the target against the allowance.
    static void AccountPacket(EncoderState& state, uint64_t durationUs, int32_t payloadBytes, uint64_t codeCount,
                              float energy);

    // The 36 bytes of a reset packet: channel 0's history (16) and quantizer parameters (2),
    // then channel 1's; the encoder continues from what they decode to. The side signal's
    // history is cleared and the reservoir emptied.
    void WriteResetState(uint8_t* bytes);

    EncoderState& State() { return state_; }
    // The step and the reconstruction of every sample of channel 0 or 1 in the last block.
    const double* Steps(int channel) const { return steps_[channel]; }
    const double* Reconstruction(int channel) const { return reconstruction_[channel]; }
    const LegacyQuantizer<true>& ChannelQuantizer(int channel) const { return *channelQuantizers_[channel]; }
    const LegacyQuantizer<false>& SideQuantizer() const { return sideQuantizer_; }

private:
    QuillexCore* core_;
    EncoderState state_;
    alignas(64) double steps_[2][kMaxSamples];
    alignas(64) double reconstruction_[2][kMaxSamples];
    LegacyPredictor<16> channelPredictors_[2];
    LegacyPredictor<6> sidePredictor_;
    std::shared_ptr<LegacyQuantizer<true>> channelQuantizers_[2];
    LegacyQuantizer<false> sideQuantizer_;
};
