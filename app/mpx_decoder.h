#pragma once
// Stereo decoder of an FM multiplex signal arriving at a high sample rate: a pilot band-pass
// (18-20 kHz) drives a phase-locked oscillator at 19 kHz; the 38 kHz subcarrier is demodulated
// at twice its phase and low-passed (16.6 kHz) like the mono sum.
class LowpassStream;

struct MpxDecoder {
    static constexpr int kHistory = 512;

    LowpassStream* pilot_filter = nullptr;
    LowpassStream* mono_filter = nullptr;
    LowpassStream* stereo_filter = nullptr;
    double i_history[kHistory];
    double q_history[kHistory];
    double i_sum = 0.0;
    double q_sum = 0.0;
    double phase = 0.0;            // cycles of the pilot
    double frequency_error = 0.0;
    int history_index = 0;

    MpxDecoder();
    // Sets the rate of the three filters (before every chunk).
    void SetRate(float rate);
    // One MPX sample: left and right (mode 0), or the difference signal twice (mode 1; mode 2 or
    // above demodulates a quarter turn later). phase_offset is in samples.
    void Decode(float x, float inc, int mode, float phase_offset, float* left, float* right);
};

// The filters of two decoders share one FFT work buffer; it is returned by the allocation so
// that the owner can free it. Decoders whose filters cannot be allocated keep null filters and
// decode nothing.
void* create_mpx_decoders(MpxDecoder decoders[2]);
void free_mpx_decoders(MpxDecoder decoders[2], void* work_buffer);
