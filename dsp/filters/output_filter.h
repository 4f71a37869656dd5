#pragma once
// FFT-domain band-limiting filter: a low-pass with a linear ramp between a start and an end
// frequency (or a hard cut) and an optional high-pass whose bins fall off geometrically towards
// DC. Four uses: Process (channel buffers in place, one transform each), ApplyToSpectrum (a
// stereo spectrum made elsewhere), streaming through Audio::StreamSample with ProcessFrame
// (overlapped frames into the output ring), and FFT workspace for rate changes (UpsampleByFft and
// the cut buffer of the DFT block routine).
#include <cstdint>
#include <memory>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ScratchRecord;

// The record a filter reads on every call; owners change its fields between calls.
struct OutputFilterSettings {
    uint8_t highpass_gate = 0;     // read by the chain runs before they set highpass_on
    uint8_t lowpass_gate = 0;      // read by the chain runs with the low-pass frequency
    float lowpass_end = 20000.0f;  // Hz: end of the low-pass ramp; bins from here up are zeroed
    float fm_lowpass = 16400.0f;   // Hz; not read by the filter
    uint8_t fm_lowpass_on = 1;     // not read by the filter
    float am_lowpass = 4500.0f;    // Hz; not read by the filter
    uint8_t am_lowpass_on = 1;     // not read by the filter
    float lowpass_start = -1.0f;   // Hz: start of the ramp; negative: derived from the end
    uint8_t lowpass_hard = 0;      // hard cut at lowpass_end, no ramp
    float highpass_freq = 30.0f;   // Hz
    uint8_t highpass_on = 0;
    uint8_t highpass_sharp = 0;    // classic shape without the smoothing of the first bin
    uint8_t highpass_lower = 1;    // with highpass_sharp: start one bin lower
    uint8_t highpass_precise = 1;  // centred frequency calculation of the high-pass (Process only)
};

class OutputFilter : public AlignedNew<OutputFilter>, public Audio {
public:
    // Buffers for N = 2^order: order > 0 every streaming buffer (and the rows and cut buffer
    // asked for); order < 0 only the rows and the cut buffer, for N = 2^-order; order 0 none.
    // A null settings pointer gives the filter a record of its own with the defaults above.
    OutputFilter(int order, int cut_buffer_count, int row_count, OutputFilterSettings* settings,
                 bool with_save_buffer);
    // The short form: no rows, no cut buffer, the filter's own settings record; for order > 0
    // nine work buffers allocated one by one (a failed one stays null, reported), and the
    // 65,568-byte save buffer when asked; configured at order 11 (or the smaller built order).
    OutputFilter(int order, bool with_save_buffer);
    ~OutputFilter() override;

    // Sets the FFT size set, the overlap (N/2), the streaming frame geometry and positions, and
    // rebuilds the crossfade window. An order above the one the streaming buffers were built for
    // is refused (the old order stays; reported once). decimation and guard: callers pass 0 and 8.
    void Configure(int order, int decimation, int guard);
    void Reset() override;
    // Filters count channel buffers (4,224 floats apart, N samples each) in place; ascending
    // when *toggle is 0, descending otherwise; *toggle is flipped. Set sample_rate and Configure
    // first.
    void Process(const ScratchRecord* scratch, float* channels, int count, uint8_t* toggle);
    // The same response on a stereo spectrum of N/2 + 1 bins (the high-pass in its classic shape,
    // the Nyquist bin left as it is).
    void ApplyToSpectrum(float* stereo_spectrum);
    // Both channels of F = 2^fft_order interleaved stereo frames through the same response, with
    // one real transform of the 2F samples: bins above the low-pass end and the Nyquist bin are
    // cleared. The output (and the in-place data) must hold 2F + 2 floats (the packed spectrum);
    // the filtered frame is its first 2F. Set sample_rate and the order first.
    void ApplyInterleaved(const float* input, float* output);
    void ApplyInterleavedInPlace(float* data);
    // Crossover path of the AGC blocks on F interleaved frames; low_band is stored first and the
    // work record attached. Type 2: the low band (interleaved form) into band_output. Type 3
    // without high-pass: the high band, the complement of the low-pass (Nyquist cleared), into
    // band_output. Type 3 with high-pass: stereo spectrum of the input in spectrum_scratch
    // (2F + 4 floats), the response, the low band into low_band, then band_output = input - low
    // band over frame_count frames. Other types: that low band only. The interleaved types
    // write 2F + 2 floats into band_output (the packed spectrum of the transform).
    void CrossoverPath(const ScratchRecord* work, float* low_band, float* spectrum_scratch, const float* input,
                       float* band_output, int frame_count, int path_type);
    // Distortion-protection curve of the loudness block on per-bin records (four floats per bin:
    // signal real, imaginary, reference real, imaginary) from curve_setting. Stand-in until the
    // curve is built: the records stay as they are.
    void UpdateCurve(float* bin_records);
    // One streaming frame: N - overlap new pairs in frame_in.
    void ProcessFrame() override;

    // Power-of-two rate change by zero-padding the spectrum. Attaches the arena; then, when
    // row < rowCount and both spectra fit the row: forward real FFT of 2^sourceOrder samples into
    // the row, clears bins 2^sourceOrder / 2 - 1 up to 2^destinationOrder / 2, inverse real FFT
    // of 2^destinationOrder samples into destination (scaled by 1 / 2^destinationOrder, so the
    // level drops by the size ratio).
    void UpsampleByFft(void* arena, const float* source, int sourceOrder, float* destination, int destinationOrder,
                       int row);

    float* spectrum = nullptr;          // stereo spectrum of the streaming step (4N + 8 floats)
    float* previous_overlap = nullptr;  // last overlap input pairs of the previous frame (N + 8)
    float* previous_tail = nullptr;     // last overlap output pairs of the previous frame (2N + 8)
    float* save_buffer = nullptr;       // 16,392 floats kept for the owner, or null
    float* second_spectrum = nullptr;   // short form: a second stereo spectrum (4N + 8 floats)
    float* second_half = nullptr;       // short form: a second half buffer (N + 8 floats)
    OutputFilterSettings* settings = nullptr;
    uint8_t owns_settings = 0;
    std::unique_ptr<OutputFilterSettings> own_settings_;  // the settings when none were given
    float* low_band_output = nullptr;  // low-band output of the last crossover path
    float curve_setting = 0.0f;        // the setting UpdateCurve works from
    float curve_settings[2] = {};      // per channel: first and second

    // Band-limit step (dft_block_process): runs while the count is at least 1; the spectrum
    // buffer holds the packed spectrum of the largest input order.
    int32_t cutBufferCount = 0;
    float* cutBuffer = nullptr;
    int32_t cut_start = 0;
    int32_t cut_end = 0;
    // Row r's spectrum buffer starts r x rowFloats floats into rowSpectrum.
    int32_t rowCount = 0;
    int32_t rowFloats = 0;
    float* rowSpectrum = nullptr;
    int32_t row_cut_start[3] = {};
    int32_t row_cut_end[3] = {};

    // Order the streaming buffers were built for (0: none).
    int32_t BuiltOrder() const { return built_order_; }

private:
    // Applies the low-pass (and, first, the high-pass) to bins of `stride` floats each, both
    // parts of each complex value at offsets 0 .. parts - 1.
    void Respond(float* bins, int stride, bool process, bool precise, bool interleaved = false,
                 bool high_band = false);
    // Complement of the low-pass in the interleaved form (the high-pass settings unused).
    void InterleavedHighBand(const float* input, float* output);

    int32_t built_order_ = 0;
    float* owned_ = nullptr;  // every buffer the long constructor allocated, in one block
    static constexpr int kTableBuffers = 10;
    float* table_[kTableBuffers] = {};  // the short constructor's buffers, each allocated alone
};
