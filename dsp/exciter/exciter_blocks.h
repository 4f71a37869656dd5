#pragma once
// Exciter blocks: the generator HighInYourFace (driver in generator_driver.cpp, slice in
// generator_slice.cpp, band step in band_step.cpp, slice kernels in slice_kernels.cpp) and the
// highs exciter (dsp/exciter/highs_exciter.h).
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/common/spectrum_record.h"
#include "dsp/exciter/highs_exciter.h"
#include "dsp/exciter/generator_settings.h"
#include "dsp/exciter/slice_records.h"

struct ChainContext;

class DeclipJobSlot;

// Stage waits of a chain as the hole-filling path sees them; the chain implements it.
class GeneratorStageGate {
public:
    // Waits until the previous worker's block has passed the stage and publishes that this
    // worker's block has reached it; false when the chain stops.
    virtual bool WaitStage(int worker, int stage) = 0;
    // The same wait without publishing anything.
    virtual bool WaitPredecessor(int worker, int stage) = 0;

protected:
    ~GeneratorStageGate() = default;
};

// Capacities of the generator's arrays (FFT sizes up to 4,096 points).
constexpr int kGeneratorMaxOrder = 12;
constexpr int kGeneratorChannelFloats = 4224;      // one channel of the chain's buffers
constexpr int kGeneratorBandFloats = 16896;        // 4N + 2 at N = 4,096, padded
constexpr int kGeneratorWindowFloats = 2144;       // one band-window row
constexpr int kGeneratorMaxHalfBand = 357;         // largest k whose 6k + 1 values fit a row
constexpr int kGeneratorFrameRows = 13;            // 1,024-point frames of a 4,096-point block
constexpr int kGeneratorRowFloats = 544;
constexpr int kGeneratorShapePasses = 129;         // channel passes of one shape collection

// What the generator carries from block to block: the shape collection (its counter, the
// geometry it was started for, its sums and gains, the noise it draws), the reconstruction top
// and the drop statistics of each channel. A block keeps one of its own; the chain hands the
// worker block sets' instances of one feature a common one, so that the instances, which take
// the chain's blocks in turn, carry on from the block before as one instance would. The chain's
// stage order hands it on: a block touches it only before its instance lets the next block in.
struct GeneratorCarry : AlignedNew<GeneratorCarry> {
    GeneratorCarry();
    void SeedNoise(unsigned seed);
    int NoiseValue();

    int shape_counter = 0;
    // The geometry of the collection (overlap, FFT order, band width, distance, start, top and
    // bass top bins); a block whose geometry differs starts a new collection.
    int key_overlap = -1, key_order = -1, key_width = -1, key_start = -1, key_top = -1, key_bass_top = -1;
    float key_distance = -1.0f;
    alignas(64) float shape_gain_a[kGeneratorChannelFloats];
    alignas(64) float shape_gain_b[kGeneratorChannelFloats];
    alignas(64) float sum_in[kGeneratorChannelFloats];
    alignas(64) float sum_out[kGeneratorChannelFloats];
    alignas(64) float sum_aux[kGeneratorChannelFloats];
    float top_state_f[2] = {0.0f, 0.0f};  // reconstruction top per channel, bins of a 1,024-point frame
    SliceTonality tonality[2];            // drop statistics per channel
    // The shape noise: a generator of rand()'s kind on a state of its own.
    char noise_state_[128] = {};
    random_data noise_ = {};
};

class HighInYourFace : public AlignedNew<HighInYourFace>, public Audio {
public:
    // settings: the block's HighInYourFaceSettings (null: a record of its own with the defaults
    // of the job code's feature). history: where the slices record their magnitude lists (null:
    // nothing is recorded).
    HighInYourFace(void* settings, int jobCode, SpectrumHistory* history);
    void Reset() override;

    // One block: channel c of input, output and channel data at c x 4,224 floats (output may be
    // the input); aux_output null except in the shape collection. job: the job slot that runs
    // slice 1 when the threaded flag is set (null: both slices on this thread). gate, worker,
    // stage: the stage that the hole-filling frame loop waits for (gate null: none).
    void Process(void* context, float* channel_data, DeclipJobSlot* job, ChainContext* frame, const float* input,
                 float* output, float* aux_output, uint8_t difference, int channel_count, uint8_t& toggle,
                 uint8_t measuring, uint8_t regular_call, GeneratorStageGate* gate, int worker, int stage);
    // One pass of the shape collection (noise through the block); false when it could not run
    // (no scratch buffers, no transform of the frame's order).
    bool CollectShape(void* context, float* channel_data, DeclipJobSlot* job, ChainContext* frame, int channel_count,
                      uint8_t& toggle);
    // Band-pass mask on the packed bins of the block's N: zero below a, a ramp up to b, a
    // ramp down from start to end, zero from end to N/2.
    void BandMask(float* X, int a, int b, int start, int end) const;
    // The whole work on one channel.
    void ProcessSlice(int k);
    // Job entry of the chain's job thread: slice `channel` of the block.
    static void RunJob(void* block, int32_t code, int32_t channel);
    // Seeds the block's noise generator (the shape collection's source).
    void SeedNoise(unsigned seed);
    // Makes the block carry its cross-block state in `shared` (null: its own again).
    void ShareCarry(GeneratorCarry* shared);
    // The cross-block state the block works on (its own or the shared one).
    GeneratorCarry* carry = nullptr;

    const HighInYourFaceSettings& Record() const { return *record_; }
    void* settings;
    int job_code;
    // Read by the chains after the hole filler's call (its published top frequency).
    float detection = -1.0f;

    // Inputs written by the caller before each call.
    float upper_limit = 1000000.0f;
    float top_frequency = -1.0f;
    float published_top_frequency = -1.0f;
    float detected_cutoff = -1.0f;
    float speech_level = 0.0f;

    // Geometry and tables kept by the driver.
    int blocks_produced = 0;
    uint8_t regular_call = 0;
    float generation_start = 0.0f, slope_limit = 0.0f, generation_floor = 0.0f;
    int norm_order = -1, norm_tag = -1, norm_overlap = -1;
    int window_width = -1, window_order = -1;
    int geo_overlap = -1, geo_order = -1;
    float geo_distance = -1.0f;
    int start_bin = -1, top_bin = -1, bass_top_bin = -1, band_length = -1, band_length_3 = -1;
    int bass_width_extra = -1;
    int ring_slot = 0;
    int pink_key = -1;
    float level_state[2] = {1.0f, 1.0f};
    int row_count[2] = {0, 0};
    int frame_values[2][kGeneratorFrameRows] = {};

    alignas(64) float sub_window[1024];
    alignas(64) float band_windows[3][kGeneratorWindowFloats];
    alignas(64) float sub_norm[kGeneratorChannelFloats];
    alignas(64) float sub_ola[kGeneratorChannelFloats];  // 1 / overlap-add gain of the frame windows
    float sub_energy[16];
    alignas(64) float pink[4100];
    alignas(64) float frame_table[2][kGeneratorFrameRows][kGeneratorRowFloats];

    // ---- Band step (the hole-filling kernel) on the bins X (input) and G (generated, in
    // place) of bins 0 .. a: bin gains into bin_a, the frame's hole map into row, its top bin
    // into *top_slot. b: the floor level, c: a factor on the whole of G; d: the slice.
    void BandStep(const float* X, float* G, int a, float* bin_a, const float* bin_b, float b, float c, float* row,
                  int d, int* top_slot);

    // ---- Slice kernels. Each call works on channel c's state only; the two channels may run on
    // two threads at once.

    // Static frequency curve with optional peak suppression on the packed bins X of bins
    // 0 .. n (slice order b, n at most kSliceMaxBins), in place. The curve is rebuilt only when
    // the order, n, the rate or one of the channel's eight curve settings changed.
    void SliceKernel(float* X, int c, int b, int n);
    // The same on a given state and channel settings (the bass path keeps a state per slice).
    void SliceKernelOn(SliceChannelState& st, const SliceChannelSettings& cs, float* X, int b, int n);
    // Short-time loop of one channel over a slice of `length` samples (at least 1,024): windows of
    // 1,024 samples every 256, each transformed from a and b (times weights[i] and the window),
    // B processed (first pass: SliceSpectrum, or BandStep in band-step mode into the window's
    // frame-table row; second pass, band-step mode: B times that row and the gap factor),
    // transformed back and overlap-added into out. A and B are work
    // spectra of kSliceSpectrumFloats floats. levels[i] (null: 1) scales the history's values of
    // window i; the windows in the history range go to slots first_slot, first_slot + 1, ...
    void SliceStep(float* A, float* B, const float* a, const float* b, const float* window, const float* weights,
                   const float* levels, float* out, int length, int c, bool second_pass, int first_slot);
    // Reference-guided gains of one 1,024-point transform: A the reference spectrum, B the target
    // (changed in place), n = 512 bins, g1 and g2 gain rows of at least n floats.
    void SliceSpectrum(const float* A, float* B, int n, float* g1, float* g2, int c);
    // Magnitude list out[k] = v |A[k] + B[k]| for k = 0 .. 512; entry 527 = 512; the maximum.
    float WeightBins(const float* A, const float* B, float* out, bool sort, float v);

    // Slice settings and state.
    SliceSettings slice_settings;
    float rate = 48000.0f;
    float reduction = 0.0f;           // the block's reduction value
    float analysis_limit_hz = 0.0f;
    int frame_size = 4096;            // L of the history range
    int history_margin = 0;           // P of the history range
    bool history_on = false;
    SpectrumHistory* history = nullptr;  // null: no history is written
    // The record the spectrum displays read: each slot the history completes is written into it
    // (its input and output spectra of both channels). Null: none is written.
    SpectrumRecord* display = nullptr;
    // Copies count history slots from first on into the display record.
    void PublishDisplayFrames(int first, int count, int channels);
    SliceChannelState slice[2];
    // The bass path's second-component kernel state of each slice (slice[k] holds its first), so
    // the two slices, which may run on two threads, never share a kernel state.
    SliceChannelState bass_second[2];

    // Per-slice arrays of the slice and the band step.
    alignas(64) float band_signal[2][kGeneratorBandFloats];
    alignas(64) float band_bins[2][kGeneratorBandFloats];
    alignas(64) float bin_arrays_a[2][1056];
    alignas(64) float bin_arrays_b[2][1024];
    alignas(64) float input_mags[2][kGeneratorWindowFloats];
    alignas(64) float reference_mags[2][kGeneratorWindowFloats];
    alignas(64) float generated_mags[2][kGeneratorWindowFloats];
    alignas(64) float level_curve[2][kGeneratorRowFloats];
    alignas(64) float spread_curve[2][kGeneratorRowFloats];
    alignas(64) float hole_gains[2][kGeneratorRowFloats];
    float slice_top[2] = {-1.0f, -1.0f};  // each slice's lowest top frequency of this block

private:
    void Tonality(const float* A, int c);
    bool InHistoryRange(int start) const;
    // The bin stage on s1: the generated signal, or its spectrum when `spectrum`. Returns whether
    // s1 is left as the spectrum (the whole-block path) rather than the signal.
    bool BinStage(int k, float* s1, float* s2, float* s3, float* s4, float* cd, const float* in, bool spectrum);
    void CopySliceSettings();
    float WholeBlockFloor(const float* X, int k, int a);
    // The hole-filling frame loop between its two walks: the last slice of the call to arrive
    // lets the next block in (both slices are then done with the carried state).
    void PassStageGate();

    int sub_window_mode_ = -1;  // the mode sub_window was built for
    HighInYourFaceSettings own_record_;
    const HighInYourFaceSettings* record_ = nullptr;
    // Hand-off to the slices.
    uint8_t measuring_ = 0;
    uint8_t difference_ = 0;
    float* scratch_[5] = {};
    const float* input_ = nullptr;
    float* output_ = nullptr;
    float* aux_output_ = nullptr;
    float* channel_data_[2] = {};
    DeclipJobSlot* job_ = nullptr;
    const float* analysis_ = nullptr;
    const float* inverse_analysis_ = nullptr;
    GeneratorStageGate* gate_ = nullptr;
    int worker_ = -1, stage_ = -1;
    void* context_ = nullptr;
    ChainContext* frame_ = nullptr;
    std::atomic<int> gate_arrivals_{0};
    int gate_slices_ = 0;
    GeneratorCarry own_carry_;
};
