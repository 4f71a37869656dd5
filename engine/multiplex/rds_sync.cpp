#include "engine/multiplex/rds_sync.h"

#include <cxxabi.h>

#include <cmath>
#include <cstring>

#include "engine/frameworks/chain_stages.h"
#include "engine/frameworks/framework_threads.h"
#include "engine/instance/common.h"
#include "engine/multiplex/fft_bandpass_stream.h"
#include "engine/multiplex/lowpass_stream.h"
#include "platform/audio_thread.h"
#include "platform/thread_failure.h"

namespace {
constexpr double kTwoPi = 6.283185307179586476925;
constexpr float kOutputFactor = 0.64516133f;

double wrap01(double p) {
    p -= std::floor(p);
    return p >= 1.0 ? 0.0 : p;
}

float sign_of(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
}  // namespace

RdsSyncState::RdsSyncState() {
    for (int i = 0; i < kWindow; ++i) {
        sineTable[i] = 1024.0f;
        cosineTable[i] = 0.0f;
    }
    std::memset(delayRing, 0, sizeof delayRing);
    std::memset(chunk, 0, sizeof chunk);
    std::memset(rings, 0, sizeof rings);
}

int RdsSyncState::WindowLength(float rate) {
    if (!(rate > 0.0f)) return 1;
    const double n = std::trunc(static_cast<double>(rate) / 2375.0 + 0.5);
    if (n < 1.0) return 1;
    // Rates of 193,562.5 Hz and above would need a longer window than the tables hold.
    return n > kWindow ? kWindow : static_cast<int>(n);
}

void RdsSyncState::WriteEntry(double p19, float baseband, bool radians) {
    const int32_t w = writeIndex.Peek();
    const double a19 = kTwoPi * p19;
    rings[kSin19][w] = static_cast<float>(std::sin(a19));
    rings[kSin38][w] = static_cast<float>(std::sin(2.0 * a19));
    rings[kCos38][w] = static_cast<float>(std::cos(2.0 * a19));
    rings[kSin57][w] = static_cast<float>(std::sin(3.0 * a19 + quadratureOffset));
    rings[kBaseband][w] = baseband;
    rings[kPhase19][w] = static_cast<float>(radians ? a19 : p19);
    writeIndex.Publish((w + 1) & (kRing - 1));
    ++written;
}

void Common::RunRdsSync(const float* input, int count, int stride, float rate) {
    RdsSyncState* st = rdsSyncState;
    if (!st || !(rate > 0.0f)) return;
    for (LowpassStream* s : rdsReceiverStreams)
        if (s) s->sampleRate = rate;
    for (LowpassStream* s : rdsReceiverStreams)
        if (!s) return;
    if (count < 0) count = 0;
    if (stride < 1) stride = 1;

    const int n = RdsSyncState::WindowLength(rate);
    if (static_cast<int64_t>(st->counter) + count > 16777215 || st->counter == 0 || n != st->windowLength) {
        st->windowLength = n;
        st->counter = 1;
        st->sineSum = st->cosineSum = 0.0;
        for (int i = 0; i < n; ++i) {
            st->sineSum += st->sineTable[i];
            st->cosineSum += st->cosineTable[i];
        }
        if (st->tableIndex >= n) st->tableIndex = 0;
    } else {
        st->counter += count;
    }
    if (!input || count == 0) return;

    LowpassStream* subcarrierBand = rdsReceiverStreams[0];
    LowpassStream* clockBand = rdsReceiverStreams[1];
    LowpassStream* clockBand2 = rdsReceiverStreams[2];
    LowpassStream* inPhaseLow = rdsReceiverStreams[3];
    LowpassStream* quadratureLow = rdsReceiverStreams[4];
    const double inc = 2375.0 / rate;
    const bool direct = st->internalBlock == st->mainBlock || st->mainBlock <= 0 || st->internalBlock <= 0;

    // One input sample; returns the baseband value and the correction applied to the carrier.
    auto step = [&](float x, float& applied) -> float {
        const float y = fft_bandpass_stream(subcarrierBand, x);
        const float z = st->delayRing[st->delayIndex];
        st->delayRing[st->delayIndex] = y;
        st->delayIndex = (st->delayIndex + 1) & (RdsSyncState::kDelay - 1);
        const float c = fft_bandpass_stream(clockBand2, sign_of(fft_bandpass_stream(clockBand, y * y)));
        st->clockPhase = wrap01(st->clockPhase + inc);
        st->carrierPhase = wrap01(st->carrierPhase + inc);
        // Correlation of the clock wave with the clock phase over one clock cycle.
        const double a = kTwoPi * st->clockPhase;
        const float sineTerm = c * static_cast<float>(std::sin(a));
        const float cosineTerm = c * static_cast<float>(std::cos(a));
        const int t = st->tableIndex;
        st->sineSum += static_cast<double>(sineTerm) - st->sineTable[t];
        st->cosineSum += static_cast<double>(cosineTerm) - st->cosineTable[t];
        st->sineTable[t] = sineTerm;
        st->cosineTable[t] = cosineTerm;
        st->tableIndex = t + 1 >= st->windowLength ? 0 : t + 1;
        const double i0 = st->sineSum, q0 = st->cosineSum;
        const float err = static_cast<float>(2.1e-5 * q0 / std::sqrt(i0 * i0 + q0 * q0 + 1.0));
        st->frequencyCorrection = 0.9999f * st->frequencyCorrection + 1e-4f * err;
        float factor = kOutputFactor;
        applied = st->frequencyCorrection;
        if (st->lock >= 0.5f) {
            const float k = std::fmax(6.0f - 10.0f * st->lock, 0.0f);
            applied = st->frequencyCorrection * k;
            factor = k * kOutputFactor;
        }
        st->clockPhase = wrap01(st->clockPhase + err);
        st->carrierPhase = wrap01(st->carrierPhase + applied);
        // Carrier tracking: early, centre and late levels around the carrier offset.
        const double theta = 24.0 * st->clockPhase;
        float* levels[3] = {&st->early, &st->centre, &st->late};
        const float offsets[3] = {-0.001f, 0.0f, 0.001f};
        for (int k = 0; k < 3; ++k) {
            const float s = static_cast<float>(std::sin(kTwoPi * (theta + st->carrierOffset + offsets[k])));
            *levels[k] = 0.999f * *levels[k] + 0.001f * std::fabs(s * z);
        }
        if (st->early > st->centre && st->centre > st->late) st->carrierOffset -= 4.1666667e-6f;
        else if (st->early < st->centre && st->centre < st->late) st->carrierOffset += 4.1666667e-6f;
        // Demodulation.
        const double ph = theta + st->carrierOffset;
        const float inPhase = fft_bandpass_stream(inPhaseLow, z * static_cast<float>(std::sin(kTwoPi * ph)));
        const float quadrature = fft_bandpass_stream(quadratureLow, z * static_cast<float>(std::sin(kTwoPi * (ph + 0.25))));
        st->inPhaseLevel = 0.9999f * st->inPhaseLevel + 1e-4f * std::fabs(inPhase);
        st->quadratureLevel = 0.9999f * st->quadratureLevel + 1e-4f * std::fabs(quadrature);
        st->lock = 0.99999f * st->lock +
                   1e-5f * std::fmax(st->quadratureLevel, 1e-5f) / std::fmax(st->inPhaseLevel, 1e-5f);
        st->envelope = std::fmax(0.9999f * st->envelope + 1e-4f * std::fabs(inPhase), 0.6f * std::fabs(inPhase));
        return factor / std::fmax(st->envelope, 1.0f) * inPhase;
    };

    if (direct) {
        for (int i = 0; i < count; ++i) {
            float applied = 0.0f;
            const float bb = step(input[static_cast<int64_t>(i) * stride], applied);
            st->WriteEntry(8.0 * st->carrierPhase, bb, true);
        }
        return;
    }
    // Resampling variant: chunks of at most 256 input samples, resampled by D / B.
    const int64_t b = st->mainBlock, d = st->internalBlock;
    for (int first = 0; first < count; first += RdsSyncState::kChunk) {
        const int m = count - first < RdsSyncState::kChunk ? count - first : RdsSyncState::kChunk;
        double correction = 0.0;
        for (int i = 0; i < m; ++i) {
            float applied = 0.0f;
            st->chunk[i + 1] = step(input[static_cast<int64_t>(first + i) * stride], applied);
            correction += applied;
        }
        correction /= m;
        const double advance = 2375.0 * static_cast<double>(d) / (static_cast<double>(rate) * b) + correction;
        const int64_t end = static_cast<int64_t>(m) * b;
        int64_t l = st->carry;
        for (; l < end; l += d) {
            const int64_t at = l / b;
            const float frac = static_cast<float>(l % b) / static_cast<float>(b);
            const float v = st->chunk[at] + frac * (st->chunk[at + 1] - st->chunk[at]);
            st->outputClockPhase = wrap01(st->outputClockPhase + advance);
            st->WriteEntry(8.0 * st->outputClockPhase, v, false);
        }
        st->carry = l - end;
        st->chunk[0] = st->chunk[m];
    }
}

RdsSync::RdsSync(Common* e, CpuAffinitySetting* setting) : KZ_Thread(0, "RdsSync"), engine(e) {
    affinity = setting;
    start_.Reset(0);
    done_.Reset(0);
    std::memset(buffer_, 0, sizeof buffer_);
}

RdsSync::~RdsSync() {
    Stop();
}

void RdsSync::Stop() {
    if (Handle() != 0) {
        RequestStop();
        start_.Post();
    }
    KZ_Thread::Stop();
    started = false;
}

void RdsSync::Submit(const float* input, int count, int stride, float rate) {
    if (count < 0 || !input) count = 0;
    if (count > kBuffer) count = kBuffer;
    if (stride < 1) stride = 1;
    for (int i = 0; i < count; ++i) buffer_[i] = input[static_cast<int64_t>(i) * stride];
    count_ = count;
    rate_ = rate;
    start_.Post();
}

void RdsSync::WaitDone() { framework_wait_retrying(&done_); }

void RdsSync::LocalThreadFunction() {
    LinuxThreadAllowNice();
    audio_thread::Mark();
    while (!StopRequested()) {
        framework_wait_retrying(&start_);
        ApplyAffinity();
        if (!StopRequested()) {
            try {
                if (engine) engine->RunRdsSync(buffer_, count_, 1, rate_);
                steps.fetch_add(1, std::memory_order_release);
            } catch (abi::__forced_unwind&) {
                throw;
            } catch (...) {
                record_last_error("RdsSyncThread");
                on_thread_exception();
            }
        }
        done_.Post();
    }
}
