// The per-sample entry of the main path: every frame of the instance's input passes through
// Common::StepSampleLeft (channel 0) and Common::StepSampleRight (channel 1) on the feeding
// thread. They add the anti-denormal value, feed the input history rings, correct the tilt,
// swap the sample for the processed sample of the previous frame, hand complete frames to
// framework B and, once per hop of a finished block, run the analysis collector.
#include <atomic>
#include <algorithm>
#include <cstring>

#include "audio_io/io_settings.h"
#include "dsp/common/ring_share_estimate.h"
#include "dsp/loudness/metering.h"
#include "dsp/loudness/r128.h"
#include "engine/analysis/analysis_block.h"
#include "engine/instance/common.h"
#include "engine/instance/engine_markers.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/analysis/old_samples.h"
#include "engine/instance/tilt.h"

namespace {

inline void push(OldSamples* ring, float x) {
    if (ring) ring->Push(x);
}

// Channel c's input rings: raw input, corrected input and the second corrected copy.
inline void push_input_rings(History* h, int c, float raw, float corrected) {
    if (!h) return;
    push(h->inputRings[c], raw);
    push(h->inputRings[2 + c], corrected);
    push(h->inputRings[4 + c], corrected);
}

}  // namespace

void Common::StepSampleLeft(float* sample, bool blockStart, float rate, float side) {
    float n = noiseTable[1][noiseIndex[1]];
    noiseIndex[1] = (noiseIndex[1] + 1) % kNoiseTable;
    frameNoise = n;
    if (blockStart || restartRequest.load(std::memory_order_acquire)) {
        BlockStart(rate);
        n = frameNoise;
    }
    const float x = *sample + n;
    float y = x;
    if (entry.inputTiltOn.load(std::memory_order_relaxed) && !bulkFeed.load(std::memory_order_relaxed)) {
        if (history) push(history->input1Wave, x);
        y = tiltInput1 ? tiltInput1->ProcessSample(0, x) : x;
        if (history) push(history->input1Detilted, y);
    }
    push_input_rings(history, 0, x, y);
    float* v = exchange->v;
    v[SampleExchange::kMainInput] = y;
    v[SampleExchange::kMainSecond] = side;
    v[SampleExchange::kMainSecondCopy] = side;
    PointFrameworkAtChain();
    *sample = v[SampleExchange::kMainOutput];
    if (channelCount == 1) CompleteFrame(1, rate);
}

void Common::StepSampleRight(float* sample, bool, float rate, float side) {
    const float x = *sample + frameNoise;
    float y = x;
    if (entry.inputTiltOn.load(std::memory_order_relaxed) && !bulkFeed.load(std::memory_order_relaxed))
        y = tiltInput1 ? tiltInput1->ProcessSample(1, x) : x;
    push_input_rings(history, 1, x, y);
    float* v = exchange->v;
    v[SampleExchange::kMainInput + 1] = y;
    v[SampleExchange::kMainSecond + 1] = side;
    v[SampleExchange::kMainSecondCopy + 1] = side;
    PointFrameworkAtChain();
    *sample = v[SampleExchange::kMainOutput + 1];
    if (channelCount == 2) CompleteFrame(2, rate);
}

void Common::PointFrameworkAtChain() {
    // The framework's threads read the pointer: it is written only when it changes.
    if (frameworkB && frameworkB->chain.load(std::memory_order_relaxed) != chainB)
        frameworkB->chain.store(chainB, std::memory_order_release);
}

void Common::CompleteFrame(int n, float rate) {
    float* v = exchange->v;
    if (plan.flags.scaOn) GenerateSca(v + SampleExchange::kMainSecond);
    // Framework B leaves the processed frame in the input slots.
    if (frameworkB) frameworkB->FeedSample(v + SampleExchange::kMainInput, v + SampleExchange::kMainSecond);
    if (queueDepth < queueCeiling) ++queueDepth;
    // The processed frame is handed back on the next frame: the entry adds one frame of delay.
    std::memcpy(v + SampleExchange::kMainOutput, v + SampleExchange::kMainInput, sizeof(float) * size_t(n));
    // The low-latency thread reads the start-up count for its switches: one writer, relaxed.
    std::atomic_ref<int32_t> startup(engineSettings.startupCounter);
    const int32_t limit = std::atomic_ref<int32_t>(engineSettings.startupLimit).load(std::memory_order_relaxed);
    if (const int32_t k = startup.load(std::memory_order_relaxed); k < limit)
        startup.store(k + 1, std::memory_order_relaxed);
    ++frameCounter;
    if (!frameworkB) return;
    int last = frameworkB->last_finished.load(std::memory_order_acquire);
    if (last < 0 || last >= kMainWorkers) last = 0;
    if (!frameworkB->block_finished[last].load(std::memory_order_acquire)) return;
    frameworkB->block_finished[last].store(0, std::memory_order_release);
    RunAnalysisPasses(rate);
}

int32_t Common::AnalysisHop() const {
    const BlockParams& p = frameworkB->current_params;
    const int32_t hopBase = p.block - p.block_overlap;
    return hopBase * plan.decimation;
}

void Common::RunAnalysisPasses(float rate) {
    int32_t k = AnalysisHop();
    if (frameCounter < k) return;
    const int32_t m = std::max(k, 1);
    const int loudnessStep = rate > 0.0f ? static_cast<int>(static_cast<float>(m) * 8192.0f / rate + 0.5f) : 1;
    while (frameCounter >= k) {
        RunAnalysisOnce(m, loudnessStep);
        frameCounter -= m;
        k = AnalysisHop();
        if (k < 1) break;  // a hop of 0 would never end the passes
    }
}

void Common::RunAnalysisOnce(int32_t m, int loudnessStep) {
    ++analysisRuns;
    if (analysis) {
        AnalysisBlock::Header& h = analysis->header;
        analysis->PublishSources(ioSettings, this, history);
        h.frameDivisor = plan.decimation;
        const bool fm = entry.usesTransmitterSettings.load(std::memory_order_relaxed) &&
                        entry.fmEnabled.load(std::memory_order_relaxed);
        h.flags[0] = fm ? 1 : 0;
        h.flags[1] = entry.fmPreemphasisEnabled.load(std::memory_order_relaxed) &&
                             entry.fmPreemphasisTime.load(std::memory_order_relaxed) >= 0.0f
                         ? 1
                         : 0;
        h.flags[2] = entry.secondaryOutput.load(std::memory_order_relaxed);
        h.flags[3] = entry.amPreemphasis.load(std::memory_order_relaxed);
        h.flags[4] = static_cast<uint8_t>(entry.singlebandAgcStyle.load(std::memory_order_relaxed));
        float fill = -1.0f;
        h.levels[0] = metering ? metering->ReadLevel(&fill) : 0.0f;
        h.levels[1] = fill;
    }
    // Load figures of the worker threads.
    float firstB[kMainWorkers] = {}, secondB[kMainWorkers] = {};
    float sumFirst = 0.0f, sumSecond = 0.0f;
    const int workers = entry.workerCount.load(std::memory_order_relaxed);
    const int present = std::clamp(workers, 0, kMainWorkers);
    for (int i = 0; i < present; ++i) {
        ring_share_estimate(frameworkB->worker_timing[i], &firstB[i], &secondB[i]);
        sumFirst += firstB[i];
        sumSecond += secondB[i];
    }
    const float divisorB = static_cast<float>(std::max(workers, 1));
    const float avgB1 = sumFirst / divisorB, avgB2 = sumSecond / divisorB;
    loadAverageB = avgB1;
    float firstA[3] = {}, secondA[3] = {};
    float avgA1 = 0.0f, avgA2 = 0.0f;
    if (engine_low_latency_enabled.load(std::memory_order_relaxed) && frameworkA) {
        const int countA = frameworkA->ThreadsLowLatency();
        float s1 = 0.0f, s2 = 0.0f;
        for (int i = 0; i < std::clamp(countA, 0, 3); ++i) {
            ring_share_estimate(frameworkA->worker_timing[i], &firstA[i], &secondA[i]);
            s1 += firstA[i];
            s2 += secondA[i];
        }
        avgA1 = s1 / static_cast<float>(std::max(countA, 1));
        avgA2 = s2 / static_cast<float>(std::max(countA, 1));
    }
    float integrated = -99.0f;
    float shortTerm[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    if (engineSettings.itu1770Display && frameworkB->loudness) {
        R128* r = frameworkB->loudness;
        integrated = r->UpdateIntegrated(loudnessStep);
        // The sliding values over 1, 15, 50 and 150 blocks (0.4, 1.8, 5.3 and 15.3 s), as linear
        // factors whose 20 log10 is the loudness.
        for (int w = 0; w < 4; ++w) shortTerm[w] = r->sliding_values[w].load(std::memory_order_relaxed);
    }
    // While the base rate is not known the collector's hold times come out negative and its holds
    // jump: the update waits for the rate plan.
    if (!analysis || !(analysis->header.sampleRate > 0.0f)) return;
    analysis->Update(m, channelCount, chainB, firstB, secondB, avgB1, avgB2, avgA1, avgA2, frameworkB->output_gain.load(std::memory_order_relaxed),
                     integrated, shortTerm[0], shortTerm[1], firstA, secondA, shortTerm[2], shortTerm[3],
                     entry.inputReferenceLevels, entry.inputReferenceLevel.load(std::memory_order_relaxed),
                     instanceNumber);
}
