// Compressor2 step-scale rows: how far the band loop may move its envelope per element over the
// block, from the frame's soft window. Built on the chain thread when the owning Multiband3
// rebuilds its band tables.
#include <algorithm>
#include <cmath>

#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/compressor2.h"

void Compressor2::GainTables(const ChainContext* context, float power) {
    if (!context) return;
    const int n = std::clamp(context->frameSize, 0, static_cast<int>(kRow));
    const ChainWindows* set = context->chainWindows;
    const float* w = set && set->soft && set->capacity >= n ? set->soft : nullptr;
    float* S = stepScaleFull;
    float m = 0.0f;
    for (int i = 0; i < n; ++i) {
        S[i] = w ? std::pow(std::max(w[i], 0.0f), power) : 1.0f;
        m = std::max(m, S[i]);
    }
    if (m > 0.0f) {
        float running = 0.0f;
        for (int i = n - 1; i >= 0; --i) {
            running = std::max(running, S[i]);
            S[i] = running / m;
        }
    } else {
        std::fill(S, S + n, 1.0f);
    }
    for (int j = 0; j + 16 <= n && j / 16 < 264; j += 16) {
        float sum = 0.0f;
        for (int k = 0; k < 16; ++k) sum += S[j + k];
        stepScaleDecimated[j / 16] = sum * 0.0625f;
    }
}
