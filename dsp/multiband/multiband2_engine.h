#pragma once
// The band engine that the seven-band limiter and the ten-band compressor of Multiband2 share:
// the band windows of a layout, the lowpass before the split, the split into band frames with
// their overlap-added signals, and the synthesis of the limited bands. Each block keeps its own
// rows; a BandRows names them for one call.
#include <cstdint>

struct ChainContext;
struct FftSpec;

namespace multiband2_detail {

constexpr int kEngineBins = 2560;   // bins of a band window or bin row (N/2 + 9 for N = 4096, rounded up)
constexpr int kEnginePairs = 4096;  // stereo pairs of a band signal (frames of up to 2^12 samples)
// Floats of one band signal row: the pairs and a pad of one cache line, so that the rows of the
// bands, which the per-sample loops read side by side, do not fall into the same cache sets.
constexpr int kEngineRow = 2 * kEnginePairs + 16;

// The rows of one block's band engine.
struct BandRows {
    int bands = 0;
    int32_t (*edges)[4] = nullptr;    // per band: rise start a, rise end b, fall start c, fall end d
    int32_t (*aligned)[4] = nullptr;  // the same with a, c down and b, d up to multiples of 8
    float* riseStep = nullptr;
    float* fallStep = nullptr;
    float (*windows)[kEngineBins] = nullptr;
    float (*rebandWeights)[kEngineBins] = nullptr;  // flat response: the other three quarters of the cosine
    float (*fresh)[kEngineRow] = nullptr;      // fresh band frame F (interleaved pairs)
    float (*continuous)[kEngineRow] = nullptr; // overlap-added band signal C
    float (*output)[kEngineRow] = nullptr;     // limited band output O
    int32_t* clips = nullptr;                        // hard clips of each band in the call
    float* channelBins[2] = {};
    float* bandBins[2] = {};
    float* accumulators[2] = {};
    float* sums[2] = {};
};

// The rows of a block state that holds the engine's rows under their usual names.
template <class State>
BandRows band_rows_of(State& st) {
    BandRows r;
    r.bands = State::kBands;
    r.edges = st.edges;
    r.aligned = st.aligned;
    r.riseStep = st.riseStep;
    r.fallStep = st.fallStep;
    r.windows = st.windows;
    r.rebandWeights = st.rebandWeights;
    r.fresh = st.fresh;
    r.continuous = st.continuous;
    r.output = st.output;
    r.clips = st.clips;
    for (int c = 0; c < 2; ++c) {
        r.channelBins[c] = st.channelBins[c];
        r.bandBins[c] = st.bandBins[c];
        r.accumulators[c] = st.accumulators[c];
        r.sums[c] = st.sums[c];
    }
    return r;
}

// The frame of a call: N = 2^order samples with overlap O, the transform of the order and the
// chain's window and analysis curves.
struct FrameSetup {
    int order = 0, N = 0, O = 0;
    const FftSpec* plan = nullptr;
    const float* window = nullptr;
    const float* analysis = nullptr;
};
// False when the call leaves the frame as it is: no context, frame or work buffer, an order
// outside 2 .. maxOrder, a context without its window set (or one too short), an overlap outside
// 0 .. N - 1, or no transform for the order.
bool frame_setup(const ChainContext* context, const float* frame, const void* fftWork, int maxOrder, FrameSetup& f);

// A new FFT order of the call: stored, and the layout marked stale. True when it changed.
template <class State>
bool take_order(State& st, int order) {
    if (order == st.order) return false;
    st.order = order;
    st.layoutRate = -1.0f;
    return true;
}

// One consistent copy of a published settings record (null: none) into copy, through incoming; a
// copy torn by a writer keeps the last one.
template <class Settings>
void take_settings(const void* live, Settings& incoming, Settings& copy) {
    const auto* r = static_cast<const Settings*>(live);
    if (!r) return;
    for (int attempt = 0; attempt < 4; ++attempt)
        if (r->ReadConsistent(&incoming)) {
            copy = incoming;
            return;
        }
}

// Band l's edges (given in rows.edges[l]) completed: aligned edges, steps, the analysis window
// (gain x on its flat part; fourth root of the raised cosine on the edges with flat, else the
// raised cosine) and, with flat, the re-band weights. Only bins 0 .. N/2 are set.
void build_band_window(const BandRows& rows, int l, int N, double x, bool flat);

// Bins s .. e - 1 of both channel rows scaled down a linear ramp from 1.0 at bin s, bins from e
// up to N/2 - 1 cleared (the Nyquist bin is kept). Returns the end bin e.
int lowpass_bins(float* const (&chBins)[2], int N, float rate, float hz);

// Step of the split: for every band the band bins of both channels (the four-wide products on
// the aligned edges when wide), their inverse transforms interleaved into F, and C from F, the
// analysis window and the overlap O. Clears the clip counters.
void split_bands(const BandRows& rows, const FftSpec* plan, void* fftWork, int N, int O, const float* analysis,
                 bool wide);

// The synthesis inputs of a call.
struct SynthesisInputs {
    bool clipEnabled = false, flatResponse = false, alwaysReband = false, lowpassEnabled = false;
    int lowEnd = 0;                    // the lowpass end bin
    const float* downspeed = nullptr;  // per band (index l for band l + 1 is entry l + 1)
    const float* upspeed = nullptr;
};

// The synthesis inputs from a block's settings copy.
template <class Settings>
SynthesisInputs synthesis_inputs_of(const Settings& s, int lowEnd) {
    SynthesisInputs in;
    in.clipEnabled = s.clip_enabled != 0;
    in.flatResponse = s.flat_response != 0;
    in.alwaysReband = s.always_reband != 0;
    in.lowpassEnabled = s.lowpass_enabled != 0;
    in.lowEnd = lowEnd;
    in.downspeed = s.downspeed;
    in.upspeed = s.upspeed;
    return in;
}

// The limited bands added up in time, or band-limited again in the bins first (flat response,
// always re-band, or a band that clipped), then frame = frame - sum (subtract) or frame = sum.
// pair: two runs of 4,096 floats for the time output of the re-band-limited bands (null: the
// accumulators are transformed in place).
void synthesize_bands(const BandRows& rows, const SynthesisInputs& in, const FftSpec* plan, void* fftWork, int N,
                      float* pair, float* frame, bool subtract);

}  // namespace multiband2_detail
