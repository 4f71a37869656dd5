// The two-channel clipper engine object: construction, reset and destruction.
#include "dsp/clipper/stereo_clipper.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "dsp/clipper/rf_mask.h"
#include "platform/fft_table.h"

namespace {

// Atomic so that a maker may be set on one thread while another constructs an engine. The
// constructor loads it once into a local, so the pointer it tests is the pointer it calls.
std::atomic<Clip2ChRfMaker> rf_maker{nullptr};

// Returns count zeroed floats requested at 64-byte alignment, or null, which callers must expect.
// The byte size passes through int32_t, so count has to stay below 2^29. The owner releases the
// block with std::free.
float* alloc_floats(int count) {
    auto* p = static_cast<float*>(aligned_alloc_or_report(int32_t(count * sizeof(float)), 64));
    if (p) std::memset(p, 0, size_t(count) * sizeof(float));
    return p;
}

}  // namespace

// Affects only engines constructed afterwards, because the maker is read in the constructor alone.
// Passing null makes later engines start without an analyser.
void set_clip2ch_rf_maker(Clip2ChRfMaker maker) { rf_maker.store(maker); }

Clip2Ch::Clip2Ch(void* settingsRecord, int jobCode) {
    engine_word = 0;
    engine_byte = 0;
    params.p43 = 0;
    spare_word = 0;
    spare_word2 = 0;
    settings = nullptr;
    fft_work_frame = nullptr;
    // The whole record is cleared first, since the code and both arguments then receive the
    // nonzero kUnset.
    std::memset(&task, 0, sizeof(task));
    task.code = kUnset;
    task.arguments[0] = task.arguments[1] = kUnset;
    // The RF analyser's two work buffers, then the analyser (when the program gave a maker).
    for (int i = 0; i < 2; ++i) {
        // Both contexts must be complete before the maker is handed their addresses below.
        rf_work[i] = alloc_fft_work_buffer();
        rf_contexts[i].arena = nullptr;
        rf_contexts[i].fft_work = rf_work[i];
    }
    if (Clip2ChRfMaker maker = rf_maker.load()) rf.reset(maker(&rf_contexts[0], &rf_contexts[1]));
    // A non-owning view of rf: null when there is no analyser or when it does not implement
    // Clip2ChMask.
    mask = dynamic_cast<Clip2ChMask*>(rf.get());
    for (int i = 0; i < 6; ++i) markers[i] = -1;
    params.p2 = nullptr;
    channel_blocks[0] = channel_blocks[1] = nullptr;
    work_a = alloc_floats(kWorkFloats);
    work_b = alloc_floats(kWorkFloats);
    params.p39 = 0;
    spectra[0] = spectrum0;
    spectra[1] = spectrum1;
    ResetParameters();
    chain_flag = 0;
    frame_index = -1;
    for (int i = 0; i < kLimitPairs; ++i) {
        limit_pairs[2 * i] = -2.0f;
        limit_pairs[2 * i + 1] = 2.0f;
    }
    params.p28[0] = params.p28[1] = 0;
    std::fill(std::begin(third_marker_quad), std::end(third_marker_quad), -1.0f);
    std::fill(std::begin(marker_quad), std::end(marker_quad), -1.0f);
    std::memset(spectrum0, 0, sizeof(spectrum0));
    std::memset(spectrum1, 0, sizeof(spectrum1));
    std::memset(long_buffer, 0, sizeof(long_buffer));
    std::memset(short_buffer, 0, sizeof(short_buffer));
    std::memset(rings, 0, sizeof(rings));
    // Must follow the memset, which would otherwise erase the sentinel in the last float of each
    // ring.
    rings[0][kRingFloats - 1] = rings[1][kRingFloats - 1] = kRingSentinel;
    std::memset(engine_counters, 0, sizeof(engine_counters));
    engine_counter_short = 0;
    int_pair[0] = 2;
    int_pair[1] = 1;
    std::memset(&engine_state, 0, sizeof(engine_state));
    params.p40 = 0;
    position_marker = -1;
    count = 100;
    value = -1.0f;
    spare_byte = 0;
    selector_flag = 0;
    ring_position = 0;
    fill_flag = 1;
    selector = -1;
    std::fill(std::begin(second_marker_quad), std::end(second_marker_quad), -1.0f);
    frame_factor = 1.0f;
    // The owner's settings record and job code.
    settings = settingsRecord;
    job_code = jobCode;
    // The resampling buffers in one block: every band starts unknown, so the first use clears.
    constexpr size_t kSpreadFloats = kMaxFrame + 32;
    // The terms have to match the pointer walk below: eight resample and post buffers, two
    // interpolate, two transform, then one each for analysis_copy and modulated, two spreads and
    // 264 floats for window_frame. That makes 385,464 floats, or 1,541,856 bytes.
    constexpr size_t kStoreFloats = 8 * size_t(kResampleFloats) + 2 * size_t(kInterpolateFloats) +
                                    2 * size_t(kResampleFloats) + kResampleFloats + kInterpolateFloats +
                                    2 * kSpreadFloats + 264;
    store_ = static_cast<float*>(aligned_alloc_or_report(int32_t(kStoreFloats * sizeof(float)), 64));
    // On failure the buffer pointers keep their null initialisers. Each slice length before
    // window_frame is a multiple of 8 floats but not always of 16, so slices are sure of 32-byte
    // offsets only, not 64.
    if (store_) {
        float* p = store_;
        for (auto& group : resample_bins)
            for (float*& b : group) b = p, p += kResampleFloats;
        for (auto& group : post_bins)
            for (float*& b : group) b = p, p += kResampleFloats;
        for (float*& b : interpolate_bins) b = p, p += kInterpolateFloats;
        for (float*& b : transform_buffers) b = p, p += kResampleFloats;
        analysis_copy = p, p += kResampleFloats;
        modulated = p, p += kInterpolateFloats;
        spread = p, p += kSpreadFloats;
        gain_curve = p, p += kSpreadFloats;
        window_frame = p;
    }
    for (auto& band : zero_band) band[0] = band[1] = -1;
    AllocateFrameStep();
    AllocateComposite();
}

// Freeing null does nothing, so an engine whose allocations partly failed is destroyed the same
// way.
Clip2Ch::~Clip2Ch() {
    std::free(store_);
    store_ = nullptr;
    std::free(frame_store_);
    frame_store_ = nullptr;
    std::free(gap_curve_table);
    gap_curve_table = nullptr;
    FreeComposite();
    std::free(work_a);
    std::free(work_b);
    work_a = work_b = nullptr;
    // The analyser goes before the FFT buffers its contexts point to; left to member destruction,
    // it would outlive them. From here mask dangles.
    rf.reset();
    for (void*& w : rf_work) {
        free_fft_work_buffer(w);
        w = nullptr;
    }
}

// Leaves p2, p28, p39, p40, stage1_shape and mids_width untouched, so a Reset keeps their current
// values.
void Clip2Ch::ResetParameters() {
    Clip2ChParameters& p = params;
    p.p0 = 1;
    p.p1 = 1.0f;
    p.p3 = 0;
    p.p4 = 0.1f;
    p.p5 = 1;
    p.p6 = 0;
    p.p7 = 0.0f;
    p.p8 = 59.0f;
    p.p9 = 0.1f;
    p.p10 = 1;
    p.p11 = 0;
    p.p12 = 100.0f;
    p.p13 = 300.0f;
    p.p14 = 0.89f;
    p.p15 = 1;
    p.p16 = 150.0f;
    p.p17 = 250.0f;
    p.p18 = 2;
    p.p19 = 0;
    p.p20 = 2.0f;
    p.p21 = 0;
    p.p22 = 0;
    p.p23 = 1;
    p.p24 = 1;
    p.p25 = 4;
    p.p26 = 3;
    p.p27 = 3;
    p.p29 = 0;
    p.p30 = 3;
    p.p31 = 2;
    p.p32 = 2;
    p.p33 = 80.0f;
    p.p34 = 4.0f;
    p.p35 = 0;
    p.p36 = 1.0f;
    p.p37 = 0.0f;
    p.p38 = 0;
    p.p41 = 1;
    p.p42 = 4;
    p.p43 = 0;
    p.p44 = 0;
}

// Restores settings and frame counters only: spectra, rings, ring_position and the analyser are
// not cleared here. The weights key returns to its initial -1.
void Clip2Ch::Reset() {
    Audio::Reset();
    ResetParameters();
    shaped_mode = 1;
    iteration_weights_key = -1;
    frame_factor = 1.0f;
    frame_index = -1;
    chain_flag = 0;
}
