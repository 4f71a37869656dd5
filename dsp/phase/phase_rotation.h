#pragma once
// Phase rotation: turns the phase of each frequency by an angle that rises from 0 at a start
// frequency towards a set number of turns at high frequencies, leaving the magnitudes alone.
// PhaseRotation rotates each channel's spectrum by a per-bin cos/sin table; its normalised angle
// table also feeds the rotator's display. PhaseRotationIIR is the low-latency form.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/phase/phase_settings.h"

struct ChainContext;
struct ScratchRecord;


class PhaseRotation;
class ImpulseIIR;

// What the rotation table is computed from: the rate (0 builds for 44,100 Hz), the FFT size and
// the settings (start frequency and speed at least 1).
struct PhaseRotationKey {
    float rate = 0.0f;
    int32_t fftSize = 4096;
    float start = 1.0f, speed = 1.0f, smooth = 0.0f, rotations = 0.0f;
    bool operator==(const PhaseRotationKey&) const = default;
};
// The rotation angle of bins k < min(N/2, 2048) in half turns: angle[k] normalised by 4,096 / N
// and folded into -1 .. 1, and (when given) its cosine and sine. Returns the number of bins.
int phase_rotation_table(const PhaseRotationKey& key, float* angle, float* cosOut, float* sinOut);
// The bins below 10 kHz of that table: min(N/2, trunc(10000 / rate x N)), rate 0 as 44,100 Hz.
int phase_rotation_display_count(const PhaseRotationKey& key);


// The low-latency rotator: the rotator's response turned into a short FIR (look-ahead taps before
// the impulse's centre, look-back taps after it), run sample by sample, with the magnitude error
// of the truncated impulse corrected per bin in the FFT domain.
class PhaseRotationIIR : public AlignedNew<PhaseRotationIIR>, public Audio {
public:
    // settings: a PhaseRotationIIRSettings (not owned) or null for its defaults. When the FIR
    // cannot be allocated the message is printed and the block passes its audio through.
    explicit PhaseRotationIIR(void* settings);
    ~PhaseRotationIIR() override;
    // Base reset; the build key set so that the next frame rebuilds.
    void Reset() override;

    // One frame over the planar channel buffers (channel c at 4,224 x c floats): rebuilds the FIR
    // and the correction when the rotator's settings, its 10 kHz bin, the FFT size or the look-
    // ahead/back changed (no allocation: two claimed scratch buffers), runs the FIR, then per
    // channel multiplies bins k < N/2 by the correction. The chain's rotator supplies the rotation
    // (its rate and FFT order as the chain set them). Orders above 12, no rotator, no FIR or no
    // scratch pool leave the frame unchanged.
    void Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                 PhaseRotation* rotator, uint8_t* toggle);
    // The form without a rotator: the frame passes unchanged (the toggle is flipped).
    void Process(ChainContext* context, float* channels, int count, uint8_t& toggle);
    // Samples of look-ahead the FIR runs with (its latency): the settings' value in 0 .. 2,047.
    int LookAhead() const;

    std::unique_ptr<ImpulseIIR> impulse;
    // Build key.
    float key_start = 0.0f, key_speed = 0.0f, key_smooth = 0.0f;
    int32_t key_limit_bin = -1;
    float key_rotations = 0.0f;
    int32_t key_n = -1;
    int32_t key_ahead = -1, key_back = -1;
    alignas(64) float correction[4096] = {};
    PhaseRotationIIRSettings* settings = nullptr;
    int32_t builds = 0;

private:
    bool Build(const ScratchRecord* scratch, const ChainContext* context, PhaseRotation* rotator, uint8_t* toggle,
               int ahead, int back);
};

class PhaseRotation : public AlignedNew<PhaseRotation>, public Audio {
public:
    static constexpr int kTable = 2048;  // bins of the largest order (12)
    static constexpr int kMaxOrder = 12;

    // settings: a PhaseRotationSettings (not owned) or null, with which the block uses the record's
    // defaults. Builds the tables once for the fallback rate.
    explicit PhaseRotation(void* settings);
    void Reset() override;

    // Rebuilds the tables when the rate, the FFT size or a setting changed since the last build. A
    // rate of 0 builds for 44,100 Hz and keeps 0 in the key. The main and the low-latency chain
    // threads may both call it: whoever comes second while a build or a rotation runs leaves it to
    // the other. The window never calls it (its display computes a table of its own, ShownKey).
    void UpdateResponse();
    // Per channel (rows 4,224 floats apart; ascending when *toggle is 0, else descending; *toggle is
    // flipped): forward FFT of the block's order in place, bins k < N/2 times cos(t_k) - j sin(t_k),
    // inverse FFT; the Nyquist bin is left alone. Orders above 12 leave the channels unchanged.
    void ProcessSpectrum(const ScratchRecord* scratch, float* channels, int count, uint8_t* toggle);

    // Rate and FFT size of a block that no chain runs (then its table is rebuilt); `amount` is
    // the number of rotations used while the block has no settings record.
    void SetInputs(float sampleRate, int fftSize, float amount);
    // The key of the table last built, as the display reads it (relaxed copies the building
    // thread stores).
    PhaseRotationKey ShownKey() const;
    bool TakeChanged() { return changed.exchange(0) != 0; }
    const float* Table() const { return angle; }
    int Count() const { return count; }

    // Per bin k < N/2: the angle in half turns / (4,096 / N), folded into -1 .. 1 (the display's).
    alignas(64) float angle[kTable] = {};
    int32_t limit_bin = 0;  // bin of 10 kHz
    uint8_t table_ready = 0;
    alignas(64) float cos_table[kTable] = {};
    alignas(64) float sin_table[kTable] = {};
    // Table key.
    float key_rate = -1.0f, key_start = 0.0f, key_speed = 0.0f, key_smooth = 0.0f, key_rotations = 0.0f;
    int32_t key_size = -1;
    PhaseRotationSettings* settings = nullptr;

private:
    void Build(float rate, int n, float a, float b, float f, float g);
    void PublishKey();
    std::atomic<float> shownRate{0.0f}, shownStart{1.0f}, shownSpeed{1.0f}, shownSmooth{0.0f}, shownRotations{0.0f};
    std::atomic<int32_t> shownFftSize{4096};
    float ownRotations = 4.0f;
    int count = 0;
    std::atomic<uint8_t> changed{0};
    std::atomic_flag busy_;
};
