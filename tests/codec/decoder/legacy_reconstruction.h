#pragma once
// The reconstruction half of a receiver of stream format 0, as the tests model it: the library's
// legacy predictors and quantizers driven only by what a stream carries (codes, the 36 reset
// bytes, the rate of the reset block, block and payload sizes). Every prediction and step
// depends on reconstructed values alone, so it must follow the encoder bit for bit.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "codec/encoder/encoder_state.h"
#include "codec/encoder/legacy_encoder.h"
#include "codec/encoder/legacy_predictor.h"
#include "codec/encoder/legacy_quantizer.h"

class LegacyReconstruction {
public:
    static constexpr uint64_t kStride = LegacyEncoder::kBlockStride;

    LegacyReconstruction()
        : channelQuantizers_{std::make_unique<LegacyQuantizer<true>>(nullptr),
                             std::make_unique<LegacyQuantizer<true>>(nullptr)},
          sideQuantizer_(std::make_unique<LegacyQuantizer<false>>(nullptr)) {}

    EncoderState& State() { return state_; }
    const double* Steps(int channel) const { return steps_[channel]; }
    // The reconstruction of the last block, channel k at k * kStride.
    const double* Output() const { return output_.get(); }
    const double* Levels(int channel) const {
        return channel < 2 ? channelQuantizers_[channel]->Levels() : sideQuantizer_->Levels();
    }

    // The reset block: channels 0 and 1 continue from its histories and quantizer parameters,
    // the side signal's history starts over, the reservoir is empty.
    void Reset(const uint8_t* bytes) {
        LegacyPredictor<16>::LoadHistory(bytes, state_.DoubleHistory(0));
        LegacyQuantizer<true>::DecodeParams(bytes + 16, state_.DoubleParams(0));
        LegacyPredictor<16>::LoadHistory(bytes + 18, state_.DoubleHistory(1));
        LegacyQuantizer<true>::DecodeParams(bytes + 34, state_.DoubleParams(1));
        LegacyPredictor<6>::ClearHistory(state_.DoubleHistory(2));
        state_.SetReservoir(0);
    }
    // The rate of the reset block: the level tables; the code width in bits.
    int32_t Configure(uint32_t rate) {
        state_.SetRate(int32_t(rate));
        uint32_t bits = channelQuantizers_[0]->BuildLevels(rate, state_.DoubleParams(0));
        channelQuantizers_[1]->BuildLevels(rate, state_.DoubleParams(1));
        sideQuantizer_->BuildLevels(rate, state_.DoubleParams(2));
        return int32_t(bits);
    }

    // Reconstructs count samples of each channel from the codes; the energy of channels 0 and 1.
    float DecodeBlock(const int32_t* codes, uint64_t count) {
        const uint32_t R = uint32_t(state_.GetRate());
        float energy = 0.0f;
        for (int c = 0; c < 2; ++c) {
            PredictionHistory<double>& history = state_.DoubleHistory(c);
            for (uint64_t i = 0; i < count; ++i) {
                const double p = channelPredictors_[c]->Predict(history);
                const double r =
                    channelQuantizers_[c]->Dequantize(codes[c * kStride + i], &steps_[c][i], R, state_.DoubleParams(c));
                const double y = p + r;
                LegacyPredictor<16>::Push(history, y);
                output_[c * kStride + i] = y;
                energy = float(double(energy) + y * y);
            }
        }
        PredictionHistory<double>& history = state_.DoubleHistory(2);
        for (uint64_t i = 0; i < count; ++i) {
            const double p = sidePredictor_->Predict(history);
            double step = std::max(steps_[1][i], steps_[0][i]) * LegacyEncoder::kSideRatio;
            if (step < LegacyEncoder::kSideFloor) step = LegacyEncoder::kSideFloor;
            sideSteps_[i] = step;
            const double y = p + sideQuantizer_->Dequantize(codes[2 * kStride + i], &step, R, state_.DoubleParams(2));
            LegacyPredictor<6>::Push(history, y);
            output_[2 * kStride + i] = y;
        }
        return energy;
    }
    const double* SideSteps() const { return sideSteps_; }

    void ReportPacket(uint64_t durationUs, int32_t payloadBytes, uint64_t codeCount, float energy) {
        LegacyEncoder::AccountPacket(state_, durationUs, payloadBytes, codeCount, energy);
    }

private:
    EncoderState state_;
    std::unique_ptr<LegacyPredictor<16>> channelPredictors_[2] = {std::make_unique<LegacyPredictor<16>>(),
                                                                  std::make_unique<LegacyPredictor<16>>()};
    std::unique_ptr<LegacyPredictor<6>> sidePredictor_ = std::make_unique<LegacyPredictor<6>>();
    std::unique_ptr<LegacyQuantizer<true>> channelQuantizers_[2];
    std::unique_ptr<LegacyQuantizer<false>> sideQuantizer_;
    double steps_[2][LegacyEncoder::kMaxSamples] = {};
    double sideSteps_[LegacyEncoder::kMaxSamples] = {};
    std::unique_ptr<double[]> output_ = std::make_unique<double[]>(3 * kStride);
};
