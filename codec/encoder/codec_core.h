#pragma once
// The coding core that the encoders of stream formats 1 to 3 derive from: the prediction stages,
// quantizers and smoothers of the three signals (channels 0 and 1 of the composite, channel 2 the
// side signal), and the two controls the encoding loop drives between blocks: the quantizer
// configuration by bit rate before every reset packet, and the bit accounting after every block.
// `Codec<double, 0>` serves stream formats 1 and 2, `Codec<float, 4>` stream format 3; N only
// tells the instances apart. The adaptive values (parameter blocks, histories, reservoir) live in
// the encoder's `EncoderState`, index k for signal k.
//
// Every input of the bit accounting (block duration, payload size, energy of the reconstructed
// samples) is known to a receiver, which runs the same accounting to follow the steps.
//
// Names: ConfigureQuantizers is also called ConfigureRate, UpdateBudget ControlRate; the
// smoothers are the pre-filters, the channel predictors the long, the side predictor the short
// predictor.
#include <cstdint>
#include <memory>

#include "codec/encoder/adaptive_smoother.h"
#include "codec/encoder/encoder_state.h"
#include "codec/encoder/linear_predictor.h"
#include "codec/encoder/quantizer.h"

class QuillexCore;

// The heap blocks of the channel quantizers: size bytes aligned to 64 ("Memory allocation of size
// %d failed.\n" and null when refused), and their null-safe release.
void* allocate_quantizer_block(int32_t size);
void free_quantizer_block(void* block);

// The energy sum of a channel's reconstructed samples, one sample at a time: e + y * y in the
// sample type, rounded to single precision. Encoder and receivers add in sample order.
template <class T>
inline float accumulate_energy(float e, T y) {
    return float(T(e) + y * y);
}

template <class T, int N>
class alignas(64) Codec {
public:
    using ChannelQuantizer = Quantizer<T, true>;
    using SideQuantizer = Quantizer<T, false>;
    // The rate ceiling in kbit/s.
    static constexpr uint32_t kCeiling = sizeof(T) == sizeof(double) ? 576 : 1000;

    // Builds the stages, the side quantizer, the smoothers and then the two heap quantizers.
    // Throws std::bad_alloc (and holds no quantizer) when a quantizer block is refused.
    explicit Codec(QuillexCore* core);
    virtual ~Codec();
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    // Clamps the rates into the floor (320 kbit/s, halved by each of lowFloor and mono) and the
    // ceiling, stores the configuration in state and selects the tables of both channel
    // quantizers for the rate (doubled in mono). Returns the level table's bit width.
    int32_t ConfigureQuantizers(uint32_t rate, bool lowFloor, bool useSecondRate, int32_t scaleFactor,
                                uint32_t secondRate, bool mono, EncoderState& state);
    // The bit accounting after a block of durationUs that took packetBytes: updates the reservoir
    // and steers the scale factors of both channel quantizers. sampleCount and energyCount are
    // twice the block's samples, energy the sum of squares of the reconstructed channels 0 and 1.
    void UpdateBudget(uint64_t durationUs, int32_t packetBytes, int32_t sampleCount, uint64_t energyCount,
                      float energy, EncoderState& state);

    QuillexCore* Core() const { return core_; }
    LongPredictor<T>& ChannelPredictor(int channel) { return channelPredictors_[channel]; }
    ShortPredictor<T>& SidePredictor() { return sidePredictor_; }
    ChannelQuantizer& ChannelQuantizerOf(int channel) const { return *channelQuantizers_[channel]; }
    const std::shared_ptr<ChannelQuantizer>& ChannelQuantizerSlot(int channel) const { return channelQuantizers_[channel]; }
    SideQuantizer& SideQuantizerOf() { return sideQuantizer_; }
    AdaptiveSmoother& Smoother(int channel) { return smoothers_[channel]; }

protected:
    QuillexCore* core_;
    LongPredictor<T> channelPredictors_[2];
    ShortPredictor<T> sidePredictor_;
    std::shared_ptr<ChannelQuantizer> channelQuantizers_[2];
    SideQuantizer sideQuantizer_;
    AdaptiveSmoother smoothers_[2];
};

extern template class Codec<double, 0>;
extern template class Codec<float, 4>;
