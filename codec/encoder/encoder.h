#pragma once
// The encoders of stream formats 1 and 2 (`Encoder<double, 0>`) and 3 (`Encoder<float, 4>`): each
// block of three channels becomes one integer code per sample and channel by backward-adaptive
// prediction and adaptive quantization of the reconstructed signal, so that a receiver holding
// the codes repeats every prediction and reconstruction. Channel 0 is coded on the caller's
// thread while channel 1 is coded on the encoder's worker thread; channel 2 (the side signal)
// follows on the caller's thread with a step derived from the other two at the same sample.
//
// Block layout: the input holds channel 0 at index 0, channel 1 at kMaxBlock and channel 2 at
// 2 * kMaxBlock (single precision); the codes have the same offsets. Channels 0 and 1 of the input
// are changed in place (the mono mean, the smoothing of channel 0).
//
// The worker is handed each block by two counting semaphores: what the caller writes before
// posting "work ready" (the worker's input and count) is the worker's until it posts "work done";
// configuration, bit accounting and resets run between blocks while the worker waits. Nothing is
// allocated after construction.
//
// Names: Configure forwards to the core's ConfigureQuantizers (ConfigureRate), ReportPacket to its
// UpdateBudget (ControlRate); channels 0, 1 and 2 are also called channels 1, 2 and 3.
#include <atomic>
#include <cstdint>
#include <memory>

#include "codec/encoder/codec_core.h"
#include "codec/encoder/encoder_state.h"
#include "codec/transport/counting_semaphore.h"
#include "platform/aligned.h"
#include "platform/kz_thread.h"

template <class T, int W>
class Encoder : public AlignedNew<Encoder<T, W>>, public Codec<T, W> {
public:
    static constexpr uint64_t kMaxBlock = 8192;
    static constexpr int kResetBytes = 36;

    // The encoder, or null (with "Memory allocation of size %d failed.\n" on standard error)
    // when it or one of its quantizers cannot be allocated.
    static std::unique_ptr<Encoder> Create(QuillexCore* core);

    // Builds the core and the state, starts the worker, waits for its registration, restricts it
    // to the core's CPU mask and gives it the encoder priority. Throws std::bad_alloc when a
    // quantizer cannot be allocated.
    explicit Encoder(QuillexCore* core);
    ~Encoder() override;

    // Codes count samples (at most kMaxBlock) of each channel. energy = the single-precision sum
    // of squares of the reconstructed channels 0 and 1, codeCount = 2 * count. Returns 1 when
    // every code of channel 2 is 0, else 0; 1 with the outputs untouched once the encoder is
    // shutting down.
    int32_t EncodeBlock(float* input, int32_t* codes, uint64_t count, float& energy, uint64_t& codeCount);

    // The rate configuration before a reset packet; the code width in bits.
    int32_t Configure(uint32_t rate, bool lowFloor, bool useSecondRate, int32_t scaleFactor, uint32_t secondRate,
                      bool mono) {
        return this->ConfigureQuantizers(rate, lowFloor, useSecondRate, scaleFactor, secondRate, mono, state_);
    }
    void SetStreamFormat(int32_t format) { state_.SetStreamFormat(format); }
    // The bit accounting of a data packet: the block's duration, the payload bytes it produced and
    // the two outputs of EncodeBlock (the code count twice).
    void ReportPacket(uint64_t durationUs, int32_t payloadBytes, int32_t codeCount, uint64_t levelCount,
                      float energy) {
        this->UpdateBudget(durationUs, payloadBytes, codeCount, levelCount, energy, state_);
    }
    // Writes the 36 reset bytes (histories and quantizer states of channels 0 and 1) and reloads
    // the encoder from them as a receiver will; clears channel 2's prediction and the reservoir.
    void WriteResetState(uint8_t* bytes);

    EncoderState& State() { return state_; }
    // The quantizer step of every sample of channel 0 or 1 in the last block.
    const T* Steps(int channel) const { return steps_[channel]; }
    pthread_t WorkerHandle() const { return worker_.Handle(); }

private:
    class Worker : public KZ_Thread {
    public:
        explicit Worker(Encoder& owner) : KZ_Thread(0, "Quillex encoder worker"), owner_(owner) {}
        void LocalThreadFunction() override { owner_.WorkerLoop(); }

    private:
        Encoder& owner_;
    };

    void WorkerLoop();
    // Smooths, predicts and quantizes n samples of channel 0 or 1 in place of x; the energy of the
    // reconstruction, also stored after every sample when word is given.
    float CodeChannel(int channel, float* x, uint64_t n, std::atomic<float>* word);

    EncoderState state_;
    CountingSemaphore workReady_;
    CountingSemaphore workDone_;
    std::atomic<bool> running_{false};
    alignas(64) float workerInput_[kMaxBlock];
    alignas(64) int32_t channelCodes_[2][kMaxBlock];
    alignas(64) T steps_[2][kMaxBlock];
    std::atomic<uint64_t> workerCount_{0};
    std::atomic<float> workerEnergy_{0.0f};
    Worker worker_;
};

extern template class Encoder<double, 0>;
extern template class Encoder<float, 4>;
