#pragma once
// The reconstruction half of a receiver of stream formats 1 to 3, as the tests model it: the
// library's predictors, quantizers, smoothers and bit accounting, driven only by what a stream
// carries (codes, reset bytes, block sizes, payload sizes). Since every prediction and step
// depends on the reconstruction alone, it must follow the encoder bit for bit.
#include <cstdint>
#include <cstring>

#include "codec/encoder/codec_core.h"

template <class T, int N>
class ReconstructionDecoder : public Codec<T, N> {
public:
    static constexpr uint64_t kMaxBlock = 8192;

    explicit ReconstructionDecoder(QuillexCore* core) : Codec<T, N>(core) {}

    EncoderState& State() { return state_; }

    // The reset block: channels 0 and 1 continue from its histories and quantizer states, the
    // side signal's prediction starts over, the reservoir is empty.
    void Reset(const uint8_t* bytes) {
        this->channelPredictors_[0].LoadState(bytes, state_.template History<T>(0));
        Quantizer<T, true>::LoadState(bytes + 16, state_.template Params<T>(0));
        this->channelPredictors_[1].LoadState(bytes + 18, state_.template History<T>(1));
        Quantizer<T, true>::LoadState(bytes + 34, state_.template Params<T>(1));
        this->sidePredictor_.Clear(state_.template History<T>(2));
        state_.SetReservoir(0);
    }
    void SetStreamFormat(int32_t format) { state_.SetStreamFormat(format); }
    int32_t Configure(uint32_t rate, bool lowFloor, bool useSecondRate, int32_t scaleFactor, uint32_t secondRate,
                      bool mono) {
        return this->ConfigureQuantizers(rate, lowFloor, useSecondRate, scaleFactor, secondRate, mono, state_);
    }
    void ReportPacket(uint64_t durationUs, int32_t payloadBytes, int32_t codeCount, uint64_t levelCount, float energy) {
        this->UpdateBudget(durationUs, payloadBytes, codeCount, levelCount, energy, state_);
    }

    // Reconstructs count samples of each channel from codes (the encoder's layout, channel k at
    // k * kMaxBlock); then restores channels 0 and 1 through the smoothers' inverse into decoded
    // (same layout). Returns the energy of the reconstructed channels 0 and 1.
    float DecodeBlock(const int32_t* codes, uint64_t count, float* decoded) {
        float energy[2] = {0.0f, 0.0f};
        for (int k = 0; k < 2; ++k) {
            LongPredictor<T>& predictor = this->channelPredictors_[k];
            const Quantizer<T, true>& q = *this->channelQuantizers_[k];
            PredictionHistory<T>& history = state_.template History<T>(k);
            QuantizerParams<T>& params = state_.template Params<T>(k);
            for (uint64_t i = 0; i < count; ++i) {
                const T p = predictor.Predict(history);
                stepIn_[k][i] = q.Step(params);
                T step;
                const T r = q.Dequantize(codes[uint64_t(k) * kMaxBlock + i], step, params);
                steps_[k][i] = step;
                const T y = p + r;
                LongPredictor<T>::Push(history, y);
                energy[k] = accumulate_energy(energy[k], y);
                reconstruction_[k][i] = y;
                decoded[uint64_t(k) * kMaxBlock + i] = float(y);
            }
            this->smoothers_[k].Decode(decoded + uint64_t(k) * kMaxBlock, count);
        }
        PredictionHistory<T>& side = state_.template History<T>(2);
        QuantizerParams<T>& params = state_.template Params<T>(2);
        for (uint64_t i = 0; i < count; ++i) {
            const T p = this->sidePredictor_.Predict(side);
            T step = Quantizer<T, false>::CombineSteps(steps_[0][i], steps_[1][i]);
            stepIn_[2][i] = step;
            const T y = p + this->sideQuantizer_.DequantizeWithStep(codes[2 * kMaxBlock + i], step, params);
            ShortPredictor<T>::Push(side, y);
            reconstruction_[2][i] = y;
            decoded[2 * kMaxBlock + i] = float(y);
        }
        return energy[0] + energy[1];
    }

    // Of the last block: the step each sample was quantized with, the width of its level
    // interval (channels 0 and 1) and its reconstruction.
    const T* StepsIn(int k) const { return stepIn_[k]; }
    const T* Steps(int k) const { return steps_[k]; }
    const T* Reconstruction(int k) const { return reconstruction_[k]; }

private:
    EncoderState state_;
    T stepIn_[3][kMaxBlock];
    T steps_[2][kMaxBlock];
    T reconstruction_[3][kMaxBlock];
};
