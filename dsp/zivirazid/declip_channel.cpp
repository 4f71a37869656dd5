#include "dsp/zivirazid/declip_channel.h"

#include <cmath>
#include <cstring>

#include "platform/fft_table.h"
#include "platform/fft.h"

Declip1Ch::Declip1Ch() {
    std::memset(phases, 0, sizeof phases);
    std::memset(histPositive, 0, sizeof histPositive);
    std::memset(histNegative, 0, sizeof histNegative);
    std::memset(longSum, 0, sizeof longSum);
    std::memset(longRing, 0, sizeof longRing);
    std::memset(tags, 0, sizeof tags);
    std::memset(rotated, 0, sizeof rotated);
    std::memset(envelopeUpper, 0, sizeof envelopeUpper);
    std::memset(envelopeLower, 0, sizeof envelopeLower);
    std::memset(reliable, 1, sizeof reliable);
    std::memset(runLength, 0, sizeof runLength);
    for (int k = 0; k < kDeclipMaxLength; ++k) {
        weightWindow[k] = 1.0f;
        levelEnvelope[k] = 1.0f;
        changeWeights[k] = 1.0f;
    }
    for (int k = 0; k < kDeclipFrame; ++k)
        shortWindow[k] = float(std::sin(3.14159265358979323846 * (k + 0.5) / kDeclipFrame));
    std::memset(spectrum, 0, sizeof spectrum);
    std::memset(estimate, 0, sizeof estimate);
    std::memset(restoredWork, 0, sizeof restoredWork);
    std::memset(referenceSpectrum, 0, sizeof referenceSpectrum);
    std::memset(limited, 0, sizeof limited);
    std::memset(work, 0, sizeof work);
    std::memset(level640, 0, sizeof level640);
    SetBlock(kDeclipMaxOrder, 48000.0f);
}

bool Declip1Ch::SetBlock(int o, float fs) {
    if (o < 8 || o > kDeclipMaxOrder || !(fs > 0.0f)) return false;
    order = o;
    n = 1 << o;
    sampleRate = fs;
    binLimit = n / 2;
    rotatedBins = n / 2;
    smoothLength = n / 2;
    return true;
}

void phase_score(Declip1Ch* ch, const float* spectrum, float* work, float* plus, float* minus, float phase) {
    const int n = ch->n;
    const double a = double(phase) * 3.14159265358979323846;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    work[0] = spectrum[0];
    work[1] = spectrum[1];
    const int B = ch->rotatedBins < n / 2 ? ch->rotatedBins : n / 2;
    for (int k = 1; k <= n / 2; ++k) {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        if (k <= B) {
            // (re + i im)(cos - i sin)
            work[2 * k] = re * c + im * s;
            work[2 * k + 1] = im * c - re * s;
        } else {
            work[2 * k] = re;
            work[2 * k + 1] = im;
        }
    }
    fft_inverse_inplace(fft_specs[ch->order - 1], work, nullptr);
    float hi = -3.4e38f, lo = 3.4e38f;
    for (int k = 32; k < n - 32; ++k) {
        hi = work[k] > hi ? work[k] : hi;
        lo = work[k] < lo ? work[k] : lo;
    }
    *plus = hi;
    *minus = lo;
}

void declip_neighbour_count(Declip1Ch* ch, const int32_t* h, int resolution, float* level, int32_t* count) {
    (void)ch;
    *level = 0.0f;
    *count = 0;
    for (int b = kDeclipHistogramBins - 1; b >= 1; --b) {
        if (h[b] < 4) continue;
        int32_t most = 0;
        for (int j = b - 16; j <= b + 16; ++j) {
            if (j == b || j < 0 || j >= kDeclipHistogramBins) continue;
            most = h[j] > most ? h[j] : most;
        }
        if (h[b] > 2 * most) {
            *level = float(b) * float(resolution);
            *count = h[b];
            return;
        }
    }
}
