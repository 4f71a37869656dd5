/*
 * Turns each host chunk into input records that pair four signals with a pilot phase per sample.
 * Chunks at 176400 Hz pass through four resamplers while their phases wait in a ring, and the
 * phases of the output samples are rebuilt from the ring; at other rates the samples and phases go
 * straight into the records. The resamplers and the ring have to advance together, so a rate
 * change, a ring shortfall or a refused store resets them as one.
 */
#include "codec/encoder/external_audio_source.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "codec/control/quillex_core.h"
#include "platform/aligned.h"

namespace {

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What a missing host buffer reads as.
alignas(64) const float kSilence[ExternalDemodulatedAudioSource::kMaxChunk] = {};

const float* or_silence(const float* buffer) { return buffer ? buffer : kSilence; }

// Null when the memory cannot be had; Write copes with null entries.
Resampler* make_resampler(QuillexCore* core) {
    void* memory = aligned_alloc_or_report(sizeof(Resampler), 64);
    return memory ? ::new (memory) Resampler(core) : nullptr;
}

// Placement new on aligned memory needs the explicit destructor call and the matching free. The
// pointer is taken by reference and nulled, so a second call does nothing.
void destroy_resampler(Resampler*& r) {
    if (!r) return;
    r->~Resampler();
    aligned_free(r);
    r = nullptr;
}

}  // namespace

ExternalDemodulatedAudioSource::ExternalDemodulatedAudioSource(VXPSender* sender, QuillexCore* core)
    : AudioSource(sender, core), core_(core), phaseRing_(core, "ExternalAudioSource.pilotPhaseBuffer") {
    for (AudioFrame& f : records_) f.level = 1.0f;
    for (Resampler*& r : resamplers_) r = make_resampler(core);
}

ExternalDemodulatedAudioSource::~ExternalDemodulatedAudioSource() {
    // The encoding thread calls the source's virtual members: it ends before this object does.
    StopEncoding();
    for (int i = 3; i >= 0; --i) destroy_resampler(resamplers_[i]);
}

// The ring holds phases for host samples that have not yet come out as output, so clearing only
// one side would pair samples with the wrong phases.
void ExternalDemodulatedAudioSource::ResetResampling() {
    for (Resampler* r : resamplers_)
        if (r) r->Reset();
    phaseRing_.Empty();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    ++resamplingResets_;
}

void ExternalDemodulatedAudioSource::FillRecords(const float* b1, const float* b2, const float* b3, const float* b4,
                                                 const float* phases, uint32_t n) {
    // The level field is not written here and keeps the 1.0 set in the constructor.
    for (uint32_t i = 0; i < n; ++i) {
        AudioFrame& f = records_[i];
        f.channel1 = b1[i];
        f.channel2 = b2[i];
        f.rds = b3[i];
        f.channel3 = b4[i];
        f.pilotPhase = phases[i];
    }
}

bool ExternalDemodulatedAudioSource::Write(const float* buffer1, const float* buffer2, const float* buffer3,
                                           const float* buffer4, uint64_t count, float phase0, float pilotLevel,
                                           bool callerFlag) {
    const int64_t now = steady_ns();
    const uint32_t g = uint32_t(core_->InternalSettings().GetInt(QuillexInternalIntKey::HostSampleRate));
    const uint32_t S = uint32_t(core_->InternalSettings().GetInt(QuillexInternalIntKey::CodecRate));
    SetPilotFlag(pilotLevel >= kPilotPresent);
    double amount = double(count);
    if (g == kResampledRate) {
        SetSampleRate(S);
        // The rate is measured in codec-rate samples: 1470 host samples count as 320.
        amount = double(count) * 0.21768707482993196;  // 32 / 147
    } else {
        SetSampleRate(g);
    }
    MeasureRate(now, amount);
    if (count > kMaxChunk) {
        core_->Log().Log(QuillLogger::kError, "Block size too large: {}. Ignoring block", count);
        return false;
    }
    const uint32_t n = uint32_t(count);
    // The pilot phase of every host sample; only sums above one cycle wrap.
    const float step = g ? kPilotHz / float(g) : 0.0f;
    float phi = phase0;
    for (uint32_t i = 0; i < n; ++i) {
        chunkPhases_[i] = phi;
        phi += step;
        if (phi > 1.0f) phi -= 1.0f;
    }
    // Must come before the new samples are written, so that nothing held from the old rate mixes
    // with them. The stored rate starts at 0, so the first chunk with a nonzero rate resets too.
    if (g != lastRate_) {
        lastRate_ = g;
        ResetResampling();
    }
    const float* b1 = or_silence(buffer1);
    const float* b2 = or_silence(buffer2);
    const float* b3 = or_silence(buffer3);
    const float* b4 = or_silence(buffer4);
    uint32_t records = n;
    if (g == kResampledRate) {
        if (!resamplers_[0]) {
            // A resampler that could not be made at construction is tried again here.
            for (Resampler*& r : resamplers_) {
                destroy_resampler(r);
                r = make_resampler(core_);
            }
        }
        if (!resamplers_[0] || !resamplers_[1] || !resamplers_[2] || !resamplers_[3]) return false;
        resamplers_[0]->Write(b1, n);
        resamplers_[1]->Write(b2, n);
        resamplers_[2]->Write(b3, n);
        resamplers_[3]->Write(b4, n);
        if (phaseRing_.Write(chunkPhases_, n) < n) {
            core_->Log().Log(QuillLogger::kError, "Failed to write to pPhaseBuffer");
            ResetResampling();
        }
        const size_t C = resamplers_[0]->Read(resampled1_, kMaxChunk);
        // No output yet still counts as success; the phases stay in the ring for a later chunk.
        if (C == 0) return true;
        // C is at most the resampler's output ring (1024), so N stays below 8192.
        const size_t N = std::min(size_t(Resampler::InputSamplesFor(C)), size_t(kMaxChunk));
        const size_t got = phaseRing_.SlidingRead(resampledPhases_, N, N);
        // The other three are read before any reset, so that their outputs belong to this chunk.
        resamplers_[1]->Read(resampled2_, kMaxChunk);
        resamplers_[2]->Read(resampledRds_, kMaxChunk);
        resamplers_[3]->Read(resampled3_, kMaxChunk);
        if (got < N) {
            core_->Log().Log(QuillLogger::kError, "Too little samples read from pPhaseBuffer");
            ResetResampling();
        }
        // The last output sample takes the phase of the last host sample it spans; the earlier
        // ones step back by one codec-rate pilot increment each.
        const float back = S ? kPilotHz / float(S) : 0.0f;
        // The start phase is read before the loop because the loop overwrites the same array from
        // its end. With S = 38400 the step back is about 0.4948: a last phase of 0.30 is preceded
        // by 0.8052 (after the wrap) and then 0.3104.
        float psi = N ? resampledPhases_[N - 1] : 0.0f;
        for (size_t j = C; j-- > 0;) {
            resampledPhases_[j] = psi;
            psi -= back;
            if (psi < 0.0f) psi += 1.0f;
        }
        FillRecords(resampled1_, resampled2_, resampledRds_, resampled3_, resampledPhases_, uint32_t(C));
        records = uint32_t(C);
    } else {
        FillRecords(b1, b2, b3, b4, chunkPhases_, n);
    }
    const bool ok = WriteSamples(records_, records);
    if (ok) {
        // A chunk without a pilot leaves the last level in place; only the pilot flag, set at the
        // top, shows its absence.
        if (pilotLevel >= kPilotPresent) SetPilotLevel(pilotLevel);
        SetCallerFlag(callerFlag);
    } else {
        ResetResampling();
    }
    return ok;
}
