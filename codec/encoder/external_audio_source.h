#pragma once
// The audio source the host feeds: chunk by chunk four sample buffers (channel 1, channel 2, the
// RDS signal, channel 3), the phase of the host's 19 kHz pilot at the chunk's first sample and
// its pilot level. Every sample becomes one input record with its own pilot phase. Host input at
// 176400 Hz is first brought to the codec rate by four resamplers; the pilot phases cross that
// conversion through a ring of their own.
//
// One thread (the host's processing thread) calls Write; the resamplers, arrays and the phase
// ring are its own. A Write and the destruction must not overlap.
#include <cstdint>

#include "codec/encoder/audio_source.h"
#include "codec/encoder/resampler.h"
#include "codec/encoder/sample_ring_buffer.h"

class ExternalDemodulatedAudioSource : public AudioSource {
public:
    static constexpr uint64_t kMaxChunk = 8192;
    static constexpr size_t kPhaseRing = 192000;
    static constexpr uint32_t kResampledRate = 176400;
    static constexpr float kPilotHz = 19000.0f;
    static constexpr float kPilotPresent = 0.01f;  // pilot levels from here on count as a pilot

    // The resamplers are made here, with the source (their DFT plan takes the planner's lock),
    // so that the first chunk at 176400 Hz neither allocates nor plans on the host's thread.
    ExternalDemodulatedAudioSource(VXPSender* sender, QuillexCore* core);
    ~ExternalDemodulatedAudioSource() override;

    // One chunk of count samples; a null buffer reads as zeros. True when the chunk's records
    // were stored (or a resampled chunk made no output yet); false when it was refused (more
    // than 8192 samples, or the input ring full).
    bool Write(const float* buffer1, const float* buffer2, const float* buffer3, const float* buffer4,
               uint64_t count, float phase0, float pilotLevel, bool callerFlag);
    // Resets the four resamplers and empties the phase ring.
    void ResetResampling();

    // For tests and observers.
    float ChunkPhase(size_t i) const { return chunkPhases_[i]; }
    const Resampler* ResamplerAt(int i) const { return resamplers_[i]; }
    uint64_t PhasesHeld() const { return phaseRing_.Held(); }
    uint64_t ResamplingResets() const { return resamplingResets_; }

private:
    void FillRecords(const float* b1, const float* b2, const float* b3, const float* b4, const float* phases,
                     uint32_t n);

    QuillexCore* core_;
    Resampler* resamplers_[4] = {nullptr, nullptr, nullptr, nullptr};
    alignas(64) float resampled1_[kMaxChunk];
    alignas(64) float resampled2_[kMaxChunk];
    alignas(64) float resampledRds_[kMaxChunk];
    alignas(64) float resampled3_[kMaxChunk];
    alignas(64) float resampledPhases_[kMaxChunk];
    AudioFrame records_[kMaxChunk];
    float chunkPhases_[kMaxChunk];
    SampleRingBuffer<float, kPhaseRing> phaseRing_;
    uint32_t lastRate_ = 0;
    uint64_t resamplingResets_ = 0;
};
