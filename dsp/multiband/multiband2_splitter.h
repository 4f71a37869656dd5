#pragma once
// State of the six-band splitter Multiband2<6, true, false, true, false, false> that only the
// stereo boost uses: the band layout (edges, shapes and split ranges of five bands) and the
// boost statistics. The generic Multiband2 members carry the rest of the splitter's state (see
// dsp/stereo/stereo_boost_wrapper.h for their roles).
#include <atomic>
#include <cstdint>

namespace multiband2_detail {

// Sums of the stereo boost over two measuring periods (sets 0 and 1), shared with the interface
// threads. The chain thread adds a call's sums; a reader sets restart[k] after reading set k,
// and the next call replaces set k's sums by that call's values (taken by exchange).
struct BoostStatistics {
    std::atomic<double> level[2] = {};   // sum of the band level a
    std::atomic<double> side[2] = {};    // sum of the unprocessed side |s|
    std::atomic<double> output[2] = {};  // sum of the processed side |p|
    std::atomic<int32_t> count[2] = {};  // samples in the sums
    std::atomic<uint8_t> restart[2] = {};
};

template <bool Present>
struct SplitterState {};

template <>
struct SplitterState<true> {
    static constexpr int kBands = 5;
    // Bins a shape row holds: N/2 + 1 rounded up to a multiple of 8 for N up to 4096 fits.
    static constexpr int kShapeBins = 2560;
    static constexpr int kMaxOrder = 12;
    // Per band j (1..5, row 0 unused): rise start, rise end, fall start, fall end in bins.
    int32_t layout[6][4] = {};
    // Per band j: 1 / (rise end - rise start) and 1 / (fall end - fall start) (1 when equal).
    float slopes[6][2] = {};
    // Band j's shape in row j - 1: gain per bin, zero outside its range.
    alignas(64) float shapes[kBands][kShapeBins] = {};
    // Per band j (row j - 1): the split range [start, end) in bins, both multiples of 8.
    int32_t ranges[kBands][2] = {};
    BoostStatistics statistics;
};

}  // namespace multiband2_detail

// The boost's band edges in Hz: rise start, rise end, fall start, fall end of bands 1 .. 5
// (band 5's fall edges are the Nyquist bin). They are 3, 10, 12, 40, 48, 160, 192 and 640
// times 44100 / 2048 Hz.
extern const float kBoostBandEdgesHz[8];

// Rebuilds the layout for a transform of 2^order samples (1 .. 12) at rate Hz with the band
// gains gains[0..4]: each edge e becomes bin min(int(e x N / rate), N/2 + 1); each shape is a
// raised cosine on its rise and fall, the gain between, zero outside; neighbouring edges are
// complementary, so the shapes sum to the gain. Split ranges are the shapes' non-zero bins
// widened to multiples of 8 (start down, end up). False, with nothing changed, for an order
// outside 1 .. 12 or a rate that is not positive.
bool multiband2_build_boost_layout(multiband2_detail::SplitterState<true>& state, int order, float rate,
                                   const float gains[5]);
