// The main path's block entries, the multichannel sample entry and the FM SCA subcarriers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/filters/output_filter.h"
#include "dsp/resampler/rate_follower.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/multiplex/lowpass_stream.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/analysis/old_samples.h"
#include "engine/instance/tilt.h"
#include "platform/audio_thread.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr int kScaBufferFloats = 25088;

// One sample through a streaming filter block; a block whose streaming has not been set up
// passes the sample unchanged rather than silencing it.
float stream_through(Audio* a, float x, float companion) {
    if (!a) return x;
    float y = x;
    a->StreamSample(&y);
    a->StreamSample(&companion);
    return y;
}
}  // namespace

void Common::ProcessInputBlock(float* samples, bool restart, int frames, const float* second, float rate) {
    // The device callback's thread is an audio thread from here on.
    audio_thread::Mark();
    if (!samples || frames <= 0) return;
    const int channels = channelCount;
    if (channels == 2) {
        for (int k = 0; k < frames; ++k) {
            const float s0 = second ? second[2 * k] : 0.0f;
            const float s1 = second ? second[2 * k + 1] : 0.0f;
            StepSampleLeft(samples + 2 * k, restart && k == 0, rate, s0);
            StepSampleRight(samples + 2 * k + 1, false, rate, s1);
        }
    } else if (channels == 1) {
        for (int k = 0; k < frames; ++k) StepSampleLeft(samples + k, restart && k == 0, rate, second ? second[k] : 0.0f);
    } else {
        const int total = frames * std::max(channels, 1);
        for (int k = 0; k < total; ++k) {
            // The channel count is read again after every sample: a restart may change it.
            const int n = std::max(channelCount, 1);
            ProcessSampleMulti(samples + k, restart && k == 0, k % n, rate, second ? second[k] : 0.0f);
        }
    }
}

void Common::ProcessInputBlockResampled(float* samples, bool restart, int frames, float rate) {
    RateFollower* r = outputFollower;
    const int channels = channelCount;
    // The follower's ring holds two channels per frame: wider blocks are not resampled.
    if (!resamplerActive || !r || channels > 2 || channels < 1) {
        ProcessInputBlock(samples, restart, frames, nullptr, rate);
        return;
    }
    if (!samples || frames <= 0) return;
    // The block's frames go into the follower's resampler (a mono block fills channel 0 only),
    // and every frame it can give now comes out into the resampled-input buffer.
    Resample<2>& rs = r->resampler;
    for (int k = 0; k < frames; ++k) {
        const float frame[2] = {samples[k * channels], channels == 2 ? samples[k * channels + 1] : 0.0f};
        rs.Push(frame);
    }
    int n = 0;
    const int room = resampleBuffer ? std::max(resampleCapacity, 0) : 0;
    while (n < room && rs.CanProduce()) {
        rs.ProduceOutput(resampleBuffer + 2 * n);
        ++n;
    }
    for (int j = 0; j < n; ++j) {
        StepSampleLeft(resampleBuffer + 2 * j, restart && j == 0, rate, 0.0f);
        if (channels == 2) StepSampleRight(resampleBuffer + 2 * j + 1, false, rate, 0.0f);
    }
    resampleFill = n;
}

void Common::RestartMainPath(float rate) {
    // The plan sees a pending request (the composite-clipper hold starts over) before it is cleared.
    PlanSampleRates(rate);
    restartRequest.store(0, std::memory_order_release);
    WriteFrameworkPlan(rate);
    MainRunConfig& m = mainRun;
    m.outputKind = MainOutputKind(planSettings.dsoHostOutput, chainARun.outputRouting);
    if (frameworkB) WriteSignalSelection(*frameworkB);
    m.threads = std::clamp(entry.workerCount.load(std::memory_order_relaxed), 0, 7);
    m.outputGain = engineSettings.bypass ? 1.0f : entry.outputGain.load(std::memory_order_relaxed);
    m.amPositiveGain = chainARun.amPositiveGain;
    m.amNegativeGain = chainARun.amNegativeGain;
    m.amHeadroom = chainARun.amHeadroom;
    if (!plan.flags.amAsymmetry) m.amPositiveGain = m.amNegativeGain = m.amHeadroom = 1.0f;
    const float rds = settings ? settings->fm.rdsVolume : 0.0f;
    const float pilot = (settings && !planSettings.noPilot) ? settings->fm.pilotVolume : 0.0f;
    m.injection = (rds + pilot) * 0.01f;
    m.injectionHeadroom = plan.compositeClipperHold ? 1.0f : plan.injectionHeadroom;
    sca.samplesPerFrame = plan.decimation == 1 ? 4 : plan.decimation == 2 ? 2 : 1;
    // The per-run values framework B holds fields for.
    if (Framework* fw = frameworkB) {
        fw->output_gain.store(m.outputGain, std::memory_order_relaxed);
        fw->outputMix = m.injectionHeadroom;
        fw->Composite().injection_headroom.store(m.injectionHeadroom, std::memory_order_relaxed);
        fw->stage.subcarrierInjection = m.injection;
        fw->auxCarrier = plan.flags.scaOn ? 1 : 0;
    }
    outputGainTracking = false;
    // Chain B's run configuration, as at a block start of the one- and two-channel entries.
    if (chainB) ApplyBlockSettings(chainB, &chainContexts[0]);
}

void Common::ProcessSampleMulti(float* sample, bool restart, int i, float rate, float second) {
    SampleExchange* ex = exchange;
    if (!ex || !sample) return;
    const int N = std::clamp(channelCount, 1, 16);
    if (i < 0 || i >= N) return;
    float* v = ex->v;
    if (i == 0) {
        mainFrameOffset = noiseTable[1][noiseIndex[1]];
        noiseIndex[1] = (noiseIndex[1] + 1) & (kNoiseTable - 1);
        if (restart || restartRequest.load(std::memory_order_acquire)) RestartMainPath(rate);
    }
    const float raw = *sample + mainFrameOffset;
    float s = raw;
    outputSampleCounter += double(plan.perOutputDivision);
    History* h = history;
    if (entry.inputTiltOn.load(std::memory_order_relaxed) && tiltInput1) {
        s = tiltInput1->ProcessSample(i == 0 ? 0 : 1, raw);
        // Channel 0's two tilt histories: before and after the correction.
        if (h && i == 0) {
            if (h->input1Wave) h->input1Wave->Push(raw);
            if (h->input1Detilted) h->input1Detilted->Push(s);
        }
    }
    // The input histories of the first two channels (the history keeps rings for two): the raw
    // input and the two corrected copies.
    if (h && i < 2) {
        if (OldSamples* r = h->inputRings[i]) r->Push(raw);
        if (OldSamples* r = h->inputRings[2 + i]) r->Push(s);
        if (OldSamples* r = h->inputRings[4 + i]) r->Push(s);
    }
    *sample = v[SampleExchange::kMainOutput + i];
    v[SampleExchange::kMainInput + i] = s;
    v[SampleExchange::kMainSecond + i] = second;
    v[SampleExchange::kMainSecondCopy + i] = second;
    PointFrameworkAtChain();
    if (i + 1 == N) CompleteFrame(N, rate);
}

void Common::GenerateSca(const float* second) {
    if (!sca.buffer) return;
    const float composite = plan.compositeRate > 0.0f ? plan.compositeRate : 192000.0f;
    const PlanSettings& p = planSettings;
    for (int k = 0; k < sca.samplesPerFrame; ++k) {
        float sum = 0.0f;
        if (plan.flags.sca1) {
            const float a = stream_through(ratePlannedStreams[0], second[0], 0.0f);
            const float value = 327.68f * p.sca1Volume * float(std::sin(sca.phase[0]));
            sca.phase[0] += kTwoPi * (double(p.sca1Frequency) + double(p.scaLowpass) * a / 32768.0) / composite;
            sca.phase[0] = std::fmod(sca.phase[0], kTwoPi);
            if (sca.phase[0] < 0.0) sca.phase[0] += kTwoPi;
            sum += stream_through(outputFilters[0], value, 1.0f);
        }
        if (plan.flags.sca2) {
            const float a = stream_through(ratePlannedStreams[1], second[1], 0.0f);
            const float value = 327.68f * p.sca2Volume * float(std::sin(sca.phase[1]));
            sca.phase[1] += kTwoPi * (double(p.sca2Frequency) + double(p.scaLowpass) * a / 32768.0) / composite;
            sca.phase[1] = std::fmod(sca.phase[1], kTwoPi);
            if (sca.phase[1] < 0.0) sca.phase[1] += kTwoPi;
            sum += stream_through(outputFilters[1], value, 1.0f);
        }
        sca.buffer[sca.position] = sum;
        if (++sca.position >= kScaBufferFloats) sca.position = 0;
    }
}
