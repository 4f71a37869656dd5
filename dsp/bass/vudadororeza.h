#pragma once
// Vudadororeza: the block of the two bass effects that share one process routine. Built with
// spectral = false it renders "Veze Vode" (time-domain path: the bass is isolated, driven
// through a look-ahead follower and a sine saturation and added back); with spectral = true
// "Vidodevez Eded" (spectral path: the rectified low bass adds its even harmonics). The block
// holds the per-channel meters, follower states and overlap tails, and the embedded
// SharedFilters that the harmonic-removal kernel uses as its framing.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dsp/bass/bass_settings.h"
#include "dsp/bass/shared_filters.h"
#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;

class Vudadororeza : public AlignedNew<Vudadororeza>, public Audio {
public:
    static constexpr int kChannelFloats = 4224;

    // spectral: 0 for the Veze Vode path, anything else for Vidodevez Eded. A null record gives
    // the block a record of its own with the defaults.
    Vudadororeza(BassEffectSettings* settings, int spectral);
    Vudadororeza(void* settings, int spectral) : Vudadororeza(static_cast<BassEffectSettings*>(settings), spectral) {}
    Vudadororeza(std::nullptr_t, int spectral) : Vudadororeza(static_cast<BassEffectSettings*>(nullptr), spectral) {}
    ~Vudadororeza() override = default;

    // The block's base reset (not the embedded filters'), then chain_gain 1, meters 0 with a
    // restart pending, followers 1, tails 0.
    void Reset() override;

    // One frame of `count` (1 or 2) planar channels, channel 1 kChannelFloats after channel 0,
    // in place. The channels run in ascending order when *toggle is 0, descending otherwise;
    // *toggle is flipped. mode: 3 a single instance, 2 the first and 1 the second of a pair
    // (harmonic removal only in modes 2 and 3). Attaches the scratch record, takes the order and
    // rate from the context, restores out-of-range follower states, claims its scratch buffers
    // (all or none: without them the frame passes and nothing changes) and updates the meters.
    // Veze Vode: the bass below the input low-pass is saturated by a sine curve around a level
    // that follows its envelope with a look-ahead; the residue, low-passed again and scaled by
    // the strength, is added to the frame. It needs the context's window set; without one the
    // frame passes and the meters measure it. Vidodevez Eded: the low-passed bass is rectified,
    // band-limited and added to the frame's bins turned by -90 degrees, between the minimum and
    // maximum amplification, so that magnitudes add.
    void Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                 uint8_t* toggle, int mode);

    // Meter steps of one channel c, after a frame. Veze Vode: the RMS of the frame's input and
    // output over F samples (each / 65,536). Vidodevez Eded: the frame's added amount A, times
    // 24 at F = 4,096 (18 otherwise) over the chain gain (at least 0.01); no output meter (-1).
    // The first step after a restart stores; later ones keep maxima.
    void StoreTimeMeters(int c, double input_squares, double output_squares, int F);
    void StoreSpectralMeter(int c, float amount, int F);

    // A follower state that is not a number or of magnitude 4e27 or more becomes 1; below
    // -3.9e27 it is held at -3.9e27.
    static float SanitizeState(float v);

    // The reference level: the chain's input gain, written by the chain runs before every call
    // (the Vidodevez Eded meter is divided by it).
    float chain_gain = 1.0f;
    // Meters read by the engine's meter step on another thread: meters[c][0] the input level
    // (level_in), meters[c][1] the output level (level_out; -1 on the spectral path).
    std::atomic<float> meters[2][2] = {};
    // Set by the meter step after it has read the meters: the next call stores instead of
    // taking the maximum, and clears it.
    std::atomic<uint8_t> meters_restart[2] = {};
    // Copies of the record for the meter step: its `on` byte (Veze Vode shown by BassBoost)
    // and its `place`; refreshed at construction, reset and every call.
    std::atomic<uint8_t> showBoost = 0;
    std::atomic<int32_t> effectMode = 0;

    float peak_state[2] = {1.0f, 1.0f};   // look-ahead peak follower, at the hop boundary
    float level_state[2] = {1.0f, 1.0f};  // level follower moving towards the peak
    alignas(64) float tails[2][kChannelFloats] = {};  // windowed bass of the previous frame
    SharedFilters filters;
    uint8_t time_domain;
    BassEffectSettings* settings;

private:
    void RefreshRecordCopies();
    BassEffectSettings own_settings_;
};

// The linear low-pass ramp in packed bins 0 .. half (re, im pairs): bins above the corner f
// (from int(f) + 1 to half) are scaled by max(0, 1 + (k - f) slope).
void vudadororeza_lowpass_ramp(float* X, int half, float f, float slope);

// The rectified bass B added to the frame's packed bins F (0 .. half) turned by -90 degrees: per
// bin w = max(min((|F| + 1) M / (|B| + 1), 1), m_lo) g2, F += w (B.im, -B.re), then F scaled by
// min((|F| + 1 + |B| w) / (|F'| + 1), 4) so that the magnitudes add. P0, P1: the sums of |F|^2
// before and after, in bin order.
void vudadororeza_add_turned(float* F, const float* B, int half, float M, float m_lo, float g2, double* P0,
                             double* P1);
