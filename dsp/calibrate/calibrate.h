#pragma once
// FM output calibration block: the test tones of the FM output stage (Process) and the
// correction of the output's frequency and phase response at nineteen calibration points
// (ApplyCorrection), piecewise linear in frequency between the points.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "platform/published_record.h"
#include "dsp/common/audio.h"
#include "dsp/calibrate/fm_calibration_settings.h"

struct ChainContext;
struct WorkContext;

class Calibrate : public AlignedNew<Calibrate>, public Audio {
public:
    static constexpr int kChannelStride = 25088;  // floats between the output block's channels
    // Frequencies of the calibration points 0 .. 20 (point 20 stands for everything above 57 kHz).
    static const float kPointHz[21];

    // workContext: the engine's scratch (its FFT work buffer serves ApplyCorrection); record: the
    // engine's own record, kept for the engine. `settings`, the FM calibration record, is set by
    // the engine before use; without it no tone is generated and the correction is flat.
    Calibrate(WorkContext* workContext, void* record);
    // Base reset; test angle 0, pilot/RDS share 0, sweep at 400 Hz going up. The tone phase runs on.
    void Reset() override;

    // Replaces n samples of each of `channels` channels of `block` (channels kChannelStride floats
    // apart) with the test tone while the tone switch is on; nothing otherwise. n and a are the
    // frame size and overlap: the generator continues at the next frame from its state at sample
    // n - a. x is the output level.
    void Process(const ChainContext* context, float* block, int channels, int n, int a, float x);
    // Corrects one channel block of 2^order samples (the forward transform of `input`, each bin
    // times its gain and phase, the Nyquist bin removed) into `output` (2^order + 2 floats). Orders
    // outside 1 .. 16 or a missing transform leave the output as a copy of the input.
    void ApplyCorrection(int order, const float* input, float* output, float rate);

    WorkContext* workContext = nullptr;
    void* record = nullptr;

    float tone_phase = 0.0f;  // cycles, [0, 1)
    // Written by the engine's settings step while the chain reads them.
    std::atomic<float> peak_positive{1.0f};
    std::atomic<float> peak_negative{1.0f};
    std::atomic<float> am_level{1.0f};
    std::atomic<float> pilot_rds_share{0.0f};
    std::atomic<uint8_t> am_mode{0};
    double test_angle = 0.0;  // radians, the output stage's per-frequency test signal
    float sweep_frequency = 400.0f;
    float sweep_factor = 1.0f;
    FmCalibrationSettings* settings = nullptr;
    // The sequence count behind which the settings passes publish `settings` (null: a private
    // copy that nobody writes while the block runs).
    const PublishedSequence* settingsSequence = nullptr;

private:
    float ToneLevel(int waveform, float phase, float step, float rate, float toneHz) const;
};
