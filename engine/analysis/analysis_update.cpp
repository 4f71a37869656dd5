// The analysis collector: once per hop of the main framework it turns the history rings and the
// figures the chain's blocks left into points of the level histories, held peaks, smoothed
// levels, timers and warning flags.
#include <algorithm>
#include <cmath>

#include "audio_io/io_settings.h"
#include "engine/analysis/analysis_internal.h"
#include "engine/analysis/old_samples.h"

namespace {

// Track numbers of the companion table, in its column order.
constexpr int kCompanionSource[AnalysisBlock::kCompanionTracks] = {78, 80, 82, 85, 86, 87, 88};

MeterHistory g_companion[AnalysisBlock::kCompanionInstances][AnalysisBlock::kCompanionTracks];

int companion_column(int track) {
    for (int i = 0; i < AnalysisBlock::kCompanionTracks; ++i)
        if (kCompanionSource[i] == track) return i;
    return -1;
}

}  // namespace

MeterHistory* AnalysisBlock::CompanionTrack(int instanceNumber, int which) {
    if (instanceNumber < 0 || instanceNumber >= kCompanionInstances || which < 0 || which >= kCompanionTracks)
        return nullptr;
    return &g_companion[instanceNumber][which];
}

void AnalysisStep::Put(int track, float a, float b, float c_, float d) {
    if (track < 0 || track >= AnalysisBlock::kTracks) return;
    block.records[track].Append(a, b, c_, d, t);
    const int column = companion_column(track);
    if (column >= 0) {
        if (MeterHistory* copy = AnalysisBlock::CompanionTrack(instance, column)) copy->Append(a, b, c_, d, t);
    }
}

void AnalysisStep::Layout(int track, bool gainInD) {
    if (track < 0 || track >= AnalysisBlock::kTracks) return;
    block.records[track].flag.store(gainInD ? 1 : 0, std::memory_order_relaxed);
}

RingScan analysis_scan_ring(OldSamples* ring, int n, float r) {
    RingScan out;
    if (!ring || n <= 0) return out;
    OldSamples::ReadGuard guard(*ring, -1);
    const int size = guard.length();
    if (!guard.samples() || size <= 0) return out;
    const int step = std::max(ring->factor, 1);
    out.step = step;
    const double rate = static_cast<double>(ring->scaledRate.load(std::memory_order_relaxed));
    const double ratio = std::isfinite(rate) ? std::nearbyint(rate / std::max(static_cast<double>(r), 1.0)) : 0.0;
    const int write = ring->WriteIndex();
    long long start = static_cast<long long>(write) - static_cast<long long>(ratio) * n - 256LL * step;
    // Aligned down to a multiple of the step, then wrapped into the ring.
    start = start >= 0 ? start - start % step : start - ((start % step) + step) % step;
    start %= size;
    if (start < 0) start += size;
    long long count = (static_cast<long long>(write) - start) % size;
    if (count < 0) count += size;
    count /= step;
    float largest = 0.0f;
    int idx = static_cast<int>(start);
    // More than one pass over the ring finds nothing new: a long gap between updates costs no
    // more than one ring's worth of reads.
    const int visits = std::min(n, size);
    for (int i = 0; i < visits; ++i) {
        const float ax = std::fabs(guard.At(idx));
        if (ax > largest) largest = ax;  // a NaN sample never wins
        idx += step;
        if (idx >= size) idx = 0;
    }
    out.largest = largest;
    float v = largest * static_cast<float>(step);
    if (!(step == 1 || count > size)) v = std::clamp(v, -32768.0f, 32767.0f);
    out.level = v * (1.0f / 32768.0f);
    return out;
}

bool AnalysisBlock::Update(int frames, int channels, ProcessingChain* chain, const float* loadFirstB,
                           const float* loadSecondB, float averageB1, float averageB2, float averageA1, float averageA2,
                           float outputGain, float integratedLoudness, float loudness400ms, float loudness3s,
                           const float* loadFirstA, const float* loadSecondA, float loudness10s, float loudness30s,
                           const float* referenceLevels, float referenceLevel, int instanceNumber) {
    // 1. Gather at least 512 base frames.
    const int factor = header.frameDivisor > 0 ? header.frameDivisor : 1;
    const long long gathered = static_cast<long long>(std::max(frames, 0)) / factor + tail.pendingFrames.load();
    const int n = static_cast<int>(std::min<long long>(gathered, 0x7FFFFFFF));
    if (n < kMinimumFrames) {
        tail.pendingFrames.store(n);
        return false;
    }
    tail.pendingFrames.store(0);

    // 2. Time step. Until the rate plan has set the base rate there is no time step: the holds
    // would grow 32-fold and the timers run backwards, so these frames are dropped.
    const float base = header.sampleRate;
    if (!(base > 0.0f) || !std::isfinite(base)) return false;
    const float r = std::max(base, 1.0f);
    const float t = static_cast<float>(n) / r;
    AnalysisStep s{*this, chain, channels, n, r, t,
                   static_cast<float>(std::exp2(-5.0 * t)),
                   static_cast<float>(1.0 - std::exp(-0.0005001484183916777 * t)),
                   static_cast<float>(std::exp(-0.10536054214877988 * t)),
                   loadFirstB, loadSecondB, {averageB1, averageB2}, {averageA1, averageA2}, outputGain,
                   loadFirstA, loadSecondA, instanceNumber};

    // 3. Input references.
    float scale[2] = {1.0f, 1.0f};
    float (&refHolds)[2] = tail.running[2];
    const IoSettings* io = header.io;
    if (io && io->referenceMode[0] != io->referenceMode[1]) {
        for (int i = 0; i < 2; ++i) {
            const float level = io->referenceMode[0] ? (referenceLevels ? referenceLevels[i] : 0.0f) : referenceLevel;
            refHolds[i] = analysis_hold(refHolds[i], level, s.p);
            // A reference of 0 would make every raw level infinite: such a scale is left at 1.
            scale[i] = refHolds[i] > 1e-9f ? refHolds[i] : 1.0f;
        }
    }

    // 4, 5. Input levels.
    const bool stereo = channels >= 2;
    const float a = analysis_scan_ring(header.rings[kRingCorrected0], n, r).level;
    const float b = stereo ? analysis_scan_ring(header.rings[kRingCorrected1], n, r).level : 0.0f;
    const float peak = a + b;
    s.peak = peak;
    const float rawL = analysis_scan_ring(header.rings[kRingRaw0], n, r).level / scale[0];
    const float rawR = stereo ? analysis_scan_ring(header.rings[kRingRaw1], n, r).level / scale[1] : 0.0f;

    // 6. Low-input detector.
    if (peak > 0.0f) {
        tail.inputPeak = analysis_hold(tail.inputPeak, peak, s.q);
        float& fast = tail.running[0][0];
        float& slow = tail.running[0][1];
        fast = analysis_smooth(fast, tail.inputPeak, s.c);
        slow = analysis_smooth(slow, tail.inputPeak, s.c);
        if (fast < 0.45f && slow < 0.45f) tail.lowInput.store(1);
        else if (fast > 0.5f || slow > 0.5f) tail.lowInput.store(0);
    }

    // 7. Silence detector.
    if (peak < 0.01f) {
        tail.silenceTimer += t;
        tail.noInput.store(tail.silenceTimer > 60.0f ? 1 : 0);
    } else {
        tail.silenceTimer = peak > 0.1f ? -240.0f : std::min(tail.silenceTimer, 0.0f);
        tail.noInput.store(0);
    }

    // 8. Input peak holds.
    const float inputs[4] = {a, b, rawL, rawR};
    for (int i = 0; i < 4; ++i) tail.peakHolds[i] = analysis_hold(tail.peakHolds[i], inputs[i], s.p);

    // 9. The track map; 10 to 14. the detectors.
    analysis_write_block_tracks(s);
    analysis_run_detectors(s);

    // 15. Loudness.
    analysis_write_loudness(s, integratedLoudness, loudness400ms, loudness3s, loudness10s, loudness30s);

    // 16.
    ++tail.updates;
    tail.updated.store(1);
    return true;
}
