#pragma once
// Exciter blocks: the spectral generator (its frame processing not yet in place: frames pass
// unchanged; its slice kernels are in dsp/exciter/slice_kernels.cpp) and the highs exciter
// (dsp/exciter/highs_exciter.h).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/exciter/highs_exciter.h"
#include "dsp/exciter/slice_records.h"

struct ChainContext;

class HighInYourFace : public AlignedNew<HighInYourFace>, public Audio {
public:
    HighInYourFace(void* settings, int jobBase, void* workRecord) : settings(settings), jobBase(jobBase), workRecord(workRecord) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;  // byte 0: the block's own switch
    int jobBase;
    void* workRecord;
    // The detection figure of the last block processed (the spectral hole filler's level).
    float detection = -1.0f;

    // ---- Slice kernels. Each call works on channel c's state only; the two channels may run on
    // two threads at once.

    // Static frequency curve with optional peak suppression on the packed spectrum X of bins
    // 0 .. n (slice order b, n at most kSliceMaxBins), in place. The curve is rebuilt only when
    // the order, n, the rate or one of the channel's eight curve settings changed.
    void SliceKernel(float* X, int c, int b, int n);
    // Short-time loop of one channel over a slice of `length` samples (at least 1,024): windows of
    // 1,024 samples every 256, each transformed from a and b (times weights[i] and the window),
    // B processed (first pass: SliceSpectrum, or BandStep in band-step mode; second pass: the band
    // weights in band-step mode), transformed back and overlap-added into out. A and B are work
    // spectra of kSliceSpectrumFloats floats. levels[i] (null: 1) scales the history's values of
    // window i; the windows in the history range go to slots first_slot, first_slot + 1, ...
    void SliceStep(float* A, float* B, const float* a, const float* b, const float* window, const float* weights,
                   const float* levels, float* out, int length, int c, bool second_pass, int first_slot);
    // Reference-guided gains of one 1,024-point transform: A the reference spectrum, B the target
    // (changed in place), n = 512 bins, g1 and g2 gain rows of at least n floats.
    void SliceSpectrum(const float* A, float* B, int n, float* g1, float* g2, int c);
    // Magnitude list out[k] = v |A[k] + B[k]| for k = 0 .. 512; entry 527 = 512; the maximum.
    float WeightBins(const float* A, const float* B, float* out, bool sort, float v);
    // Stand-in of the band step of band-step mode: B passes unchanged.
    void BandStep(const float* A, float* B, int c);

    // Slice settings and state.
    SliceSettings slice_settings;
    float rate = 48000.0f;
    float reduction = 0.0f;           // the block's reduction value
    float analysis_limit_hz = 0.0f;
    int frame_size = 4096;            // L of the history range
    int history_margin = 0;           // P of the history range
    bool history_on = false;
    SpectrumHistory* history = nullptr;  // null: no history is written
    SliceChannelState slice[2];

private:
    void Tonality(const float* A, int c);
    bool InHistoryRange(int start) const;
};
