/*
 * Codes a block of three signals on two threads: a worker takes channel 1 while the calling thread
 * takes channel 0, and the side signal follows on the calling thread because its steps are
 * combined from those of both channels. Two semaphores pass the block over and back, and between
 * them the worker owns its input copy, codes and steps. WriteResetState reads and changes the same
 * adaptive state, so it belongs between blocks.
 */
#include "codec/encoder/encoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codec/control/quillex_core.h"
#include "platform/thread_registry.h"

template <class T, int W>
std::unique_ptr<Encoder<T, W>> Encoder<T, W>::Create(QuillexCore* core) {
    try {
        return std::unique_ptr<Encoder>(new Encoder(core));  // null when the allocation is refused
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <class T, int W>
Encoder<T, W>::Encoder(QuillexCore* core) : Codec<T, W>(core), worker_(*this) {
    // The semaphores and running_ have to be ready before Start, as the worker loop uses them at
    // once.
    workReady_.Init();
    workDone_.Init();
    running_.store(true, std::memory_order_relaxed);
    std::memset(workerInput_, 0, sizeof workerInput_);
    std::memset(channelCodes_, 0, sizeof channelCodes_);
    std::memset(steps_, 0, sizeof steps_);
    // Start waits for the worker's registration; the CPU mask and the priority follow it.
    worker_.Start(kPriorityUnchanged);
    const pthread_t handle = worker_.Handle();
    if (handle != 0 && core) {
        const uint64_t mask = core->CpuPlacementSetting();
        if (mask != 0) {
            bool restricted = false;
            set_thread_affinity(handle, mask, restricted);
        }
        worker_.SetPriority(core->Settings().GetInt(QuillexIntKey::EncoderPriority), false);
    }
}

template <class T, int W>
Encoder<T, W>::~Encoder() {
    // Cleared before the aborts, so that a thread leaving either Wait sees the end whatever Wait
    // returned. This body also runs before the Codec base, whose stages the worker uses, is
    // destroyed.
    running_.store(false, std::memory_order_release);
    workReady_.Abort();
    workDone_.Abort();
    worker_.Stop();
}

template <class T, int W>
void Encoder<T, W>::WorkerLoop() {
    LinuxThreadAllowNice();
    QuillLogger::Logger* log = this->core_ ? &this->core_->Log() : nullptr;
    if (log) log->Log(QuillLogger::kTrace, "Starting encoder worker thread");
    while (running_.load(std::memory_order_acquire)) {
        if (!workReady_.Wait(1) || !running_.load(std::memory_order_acquire)) return;
        const uint64_t n = workerCount_.load(std::memory_order_relaxed);
        // An empty block stores no energy in CodeChannel; without this EncodeBlock would add the
        // previous block's value.
        workerEnergy_.store(0.0f, std::memory_order_relaxed);
        CodeChannel(1, workerInput_, n, &workerEnergy_);
        workDone_.Post(1);
    }
    if (log) log->Log(QuillLogger::kTrace, "Encoder worker thread stopped");
}

// Quantize replaces the residual r by its quantized value, so y is the sample a receiver can
// rebuild. Prediction runs on these values, not on the input, which keeps both histories in step.
// Each channel has its own smoother, history, parameters and buffers, so two calls for different
// channels can run at once.
template <class T, int W>
float Encoder<T, W>::CodeChannel(int channel, float* x, uint64_t n, std::atomic<float>* word) {
    this->smoothers_[channel].Encode(x, n);
    LongPredictor<T>& predictor = this->channelPredictors_[channel];
    const Quantizer<T, true>& quantizer = *this->channelQuantizers_[channel];
    PredictionHistory<T>& history = state_.template History<T>(channel);
    QuantizerParams<T>& params = state_.template Params<T>(channel);
    int32_t* codes = channelCodes_[channel];
    T* steps = steps_[channel];
    float energy = 0.0f;
    for (uint64_t i = 0; i < n; ++i) {
        const T p = predictor.Predict(history);
        T r = T(x[i]) - p;
        codes[i] = quantizer.Quantize(r, steps[i], params);
        const T y = p + r;
        LongPredictor<T>::Push(history, y);
        energy = accumulate_energy(energy, y);
        if (word) word->store(energy, std::memory_order_relaxed);
    }
    return energy;
}

template <class T, int W>
int32_t Encoder<T, W>::EncodeBlock(float* input, int32_t* codes, uint64_t count, float& energyOut,
                                   uint64_t& codeCountOut) {
    count = std::min(count, kMaxBlock);
    if (count == 0) {
        // An empty block still makes the full round trip, which keeps the posts and waits of both
        // semaphores paired.
        workerCount_.store(0, std::memory_order_relaxed);
        workReady_.Post(1);
        this->smoothers_[0].Encode(input, 0);
        if (!workDone_.Wait(1) || !running_.load(std::memory_order_acquire)) return 1;
        energyOut = 0.0f + workerEnergy_.load(std::memory_order_relaxed);
        codeCountOut = 0;
        return 1;
    }
    float* c0 = input;
    float* c1 = input + kMaxBlock;
    const float* side = input + 2 * kMaxBlock;
    if (state_.IsMono())
        for (uint64_t i = 0; i < count; ++i) c0[i] = c1[i] = (c0[i] + c1[i]) * 0.5f;
    // The worker smooths and codes this copy, so channel 1 of the caller's buffer stays
    // unsmoothed. The copy and the count must be complete before the post.
    std::memcpy(workerInput_, c1, sizeof(float) * count);
    workerCount_.store(count, std::memory_order_relaxed);
    workReady_.Post(1);

    const float energy = CodeChannel(0, c0, count, nullptr);

    // The side pass below needs the worker's steps. When stopped, the block ends here with codes,
    // energyOut and codeCountOut unwritten.
    if (!workDone_.Wait(1) || !running_.load(std::memory_order_acquire)) return 1;
    std::memcpy(codes, channelCodes_[0], sizeof(int32_t) * count);
    std::memcpy(codes + kMaxBlock, channelCodes_[1], sizeof(int32_t) * count);

    ShortPredictor<T>& predictor = this->sidePredictor_;
    PredictionHistory<T>& history = state_.template History<T>(2);
    QuantizerParams<T>& params = state_.template Params<T>(2);
    int32_t* sideCodes = codes + 2 * kMaxBlock;
    int32_t flag = 1;
    for (uint64_t i = 0; i < count; ++i) {
        const T p = predictor.Predict(history);
        T r = T(side[i]) - p;
        const T step = Quantizer<T, false>::CombineSteps(steps_[0][i], steps_[1][i]);
        const int32_t code = this->sideQuantizer_.QuantizeWithStep(r, step, params);
        ShortPredictor<T>::Push(history, p + r);
        sideCodes[i] = code;
        if (code != 0) flag = 0;
    }
    // Only channels 0 and 1 enter the energy, which matches the code count of 2 * count that
    // leaves out the side codes.
    energyOut = energy + workerEnergy_.load(std::memory_order_relaxed);
    codeCountOut = 2 * count;
    return flag;
}

template <class T, int W>
void Encoder<T, W>::WriteResetState(uint8_t* bytes) {
    QuillLogger::Logger* log = this->core_ ? &this->core_->Log() : nullptr;
    if (log) log->Log(QuillLogger::kTrace, "Encoder state reset");
    QuantizerParams<T>& p0 = state_.template Params<T>(0);
    QuantizerParams<T>& p1 = state_.template Params<T>(1);
    const T a = p0.stepScale, b = p1.stepScale;
    if (a < b || b < a) {
        // The larger scale wins, but at most twice the smaller: 1 and 1.5 give 1.5, 1 and 3 give
        // 2. The side signal takes the same value.
        const T c = std::min(std::max(a, b), T(2) * std::min(a, b));
        if (log) log->Log(QuillLogger::kCritical, "Incorrect quality scale factors: {} {}, setting to {}", a, b, c);
        p0.stepScale = p1.stepScale = state_.template Params<T>(2).stepScale = c;
    }
    constexpr int S = LongPredictor<T>::kStateBytes;
    std::memset(bytes, 0, kResetBytes);
    this->channelPredictors_[0].SaveState(state_.template History<T>(0), bytes);
    Quantizer<T, true>::SaveState(p0, bytes + 16);
    this->channelPredictors_[1].SaveState(state_.template History<T>(1), bytes + 18);
    Quantizer<T, true>::SaveState(p1, bytes + 34);
    static_assert(S == 16 || S == 12);  // the float form's bytes S..15 and 18 + S..33 stay 0
    // The side history and the reservoir have no place in the bytes, so they restart from a
    // cleared state that a receiver can assume too.
    this->sidePredictor_.Clear(state_.template History<T>(2));
    state_.SetReservoir(0);
}

template class Encoder<double, 0>;
template class Encoder<float, 4>;
