/*
 * Turns a transform size, a sample rate and five gains into the boost's band tables. Fixed edges
 * in Hz become bins, the bins become four corners per band, and the corners set the slopes, gain
 * shapes and split ranges. The tables are written in place without a lock, so a concurrent reader
 * could see a half-built layout.
 */
#include "dsp/multiband/multiband2_splitter.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kEdgeUnit = 44100.0f / 2048.0f;

}  // namespace

const float kBoostBandEdgesHz[8] = {3 * kEdgeUnit,  10 * kEdgeUnit,  12 * kEdgeUnit,  40 * kEdgeUnit,
                                    48 * kEdgeUnit, 160 * kEdgeUnit, 192 * kEdgeUnit, 640 * kEdgeUnit};

bool multiband2_build_boost_layout(multiband2_detail::SplitterState<true>& st, int order, float rate,
                                   const float gains[5]) {
    using State = multiband2_detail::SplitterState<true>;
    // The negated comparison rejects a NaN rate too.
    if (order < 1 || order > State::kMaxOrder || !(rate > 0.0f)) return false;
    const int n = 1 << order;
    const int v = n / 2 + 1;
    int32_t edge[8];
    for (int i = 0; i < 8; ++i) {
        // Order 12 at 44100 Hz gives bins 6, 20, 24, 80, 96, 320, 384 and 1280.
        const double b = double(kBoostBandEdgesHz[i]) * double(n) / double(rate);
        edge[i] = b >= double(v) ? v : int32_t(b);
    }
    // Band j rises where band j - 1 falls; band 1 has no rise, band 5 falls at the Nyquist bin.
    for (int j = 1; j <= 5; ++j) {
        int32_t* e = st.layout[j];
        e[0] = j == 1 ? 0 : edge[2 * j - 4];
        e[1] = j == 1 ? 0 : edge[2 * j - 3];
        e[2] = j == 5 ? v : edge[2 * j - 2];
        e[3] = j == 5 ? v : edge[2 * j - 1];
        st.slopes[j][0] = e[1] > e[0] ? 1.0f / float(e[1] - e[0]) : 1.0f;
        st.slopes[j][1] = e[3] > e[2] ? 1.0f / float(e[3] - e[2]) : 1.0f;
    }
    constexpr double kPi = 3.14159265358979323846;
    for (int j = 1; j <= 5; ++j) {
        const int32_t* e = st.layout[j];
        const double g = gains[j - 1];
        float* row = st.shapes[j - 1];
        std::memset(row, 0, sizeof(st.shapes[0]));
        for (int k = e[0]; k < e[3] && k < State::kShapeBins; ++k) {
            double s;
            // An empty rise never reaches the division below, since no k passes this test when
            // e[0] equals e[1].
            if (k < e[1]) {
                const double x = double(k - e[0]) / double(e[1] - e[0]);
                s = 0.5 * (1.0 - std::cos(kPi * x));
            } else if (k < e[2]) {
                s = 1.0;
            } else {
                // Mirrors the next band's rise: at bin 13, between corners 6 and 20, both bands
                // get half their gain.
                const double x = 1.0 - double(k - e[2]) / double(e[3] - e[2]);
                s = 0.5 * (1.0 - std::cos(kPi * x));
            }
            row[k] = float(g * s);
        }
        // Bins where the shape can be non-zero, widened to whole groups of eight.
        int32_t start = e[0] & ~7;
        // Corners 6 and 80 give the range 0 to 80; an end of 2049 becomes 2056.
        int32_t end = (e[3] + 7) & ~7;
        if (end > State::kShapeBins) end = State::kShapeBins;
        st.ranges[j - 1][0] = start;
        st.ranges[j - 1][1] = end;
    }
    return true;
}
