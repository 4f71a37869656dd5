// Compressor2 channel linking of the gain rows: the channel separation (a share of the larger
// reduction given to both channels) and "Channel linking" (neither gain more than that many dB
// above the other's), with the optional scaling that keeps the sum of the two gains.
#include <algorithm>
#include <cmath>

#include "dsp/multiband/compressor2.h"

namespace {

// Scale of a linked pair that keeps the sum of the channels by the share k: E is the ratio of
// the new sum to the old.
float KeepSumFactor(float E, float k) {
    const float d = (1.0f - E) * (1.0f - k) - 1.0f;
    return d != 0.0f ? 2.0f + E / d : 1.0f;
}

}  // namespace

void Compressor2::LevelStep(float* rows, int channelCount, int topBandLink, int fullResolution) {
    LogStep({Step::kLevelStep, -1, channelCount, topBandLink * 2 + fullResolution, rows});
    if (!rows || channelCount < 1) return;
    const Compressor2Settings& cs = settingsCopy;
    const bool t = topBandEnabled && !cs.variant1 && topBandLink;
    int n = fft_size, half = fft_size / 2;
    if (decimated && !fullResolution) {
        n >>= decimationShift;
        half >>= decimationShift;
    }
    n = std::min(n, static_cast<int>(kRow));
    half = std::clamp(half, 0, std::max(n - 1, 0));
    float* g0 = rows;
    float* g1 = rows + kRow;
    midGain[0] = g0[half] / topBandMidRatio[0];
    if (channelCount >= 2) midGain[1] = g1[half] / topBandMidRatio[1];

    const float c = channelSeparation;
    const float k = cs.keep_sum_of_channels_constant;
    if (c < 1.0f && channelCount == 2) {
        const float h = 1.0f - c;
        if (t) {
            const float o0 = 1.0f / midGain[0], o1 = 1.0f / midGain[1];
            const float l = h / std::min(std::min(midGain[0], midGain[1]), 1.0f);
            midGain[0] = 1.0f / std::max(c * o0 + l, o0);
            midGain[1] = 1.0f / std::max(c * o1 + l, o1);
        } else {
            for (int i = 0; i < n; ++i) {
                const float a = g0[i], b = g1[i];
                const float u = 1.0f / a, v = 1.0f / b;
                const float H = std::max(u, v) * h;
                float na = 1.0f / std::max(c * u + H, u);
                float nb = 1.0f / std::max(c * v + H, v);
                if (k != 0.0f) {
                    const float F = KeepSumFactor((na + nb) / (a + b), k);
                    na *= F;
                    nb *= F;
                }
                g0[i] = na;
                g1[i] = nb;
            }
        }
    }

    if (!(cs.channel_linking < 32.0f) || channelCount != 2) return;
    const float J = std::exp(cs.channel_linking * 0.05f * 2.3025851f);
    if (t) {
        const float m = std::min(std::min(midGain[0], midGain[1]), 1.0f) * J;
        midGain[0] = std::min(midGain[0], m);
        midGain[1] = std::min(midGain[1], m);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float a0 = g0[i], b0 = g1[i];
        float a = std::min(J * b0, a0);
        float b = std::min(J * a0, b0);
        if (k != 0.0f) {
            const float F = KeepSumFactor((a + b) / (a0 + b0), k);
            a *= F;
            b *= F;
        }
        g0[i] = a;
        g1[i] = b;
    }
}
