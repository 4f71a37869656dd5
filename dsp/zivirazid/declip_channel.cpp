/*
 * Prepares one channel's clip repair state, turns a block's spectrum by a phase to measure the
 * resulting waveform, and derives the keep mask from the clip tags. The last two work on the block
 * length stored by SetBlock, so that call comes first when the size changes. RestartHistory resets
 * the level history separately.
 */
#include "dsp/zivirazid/declip_channel.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "platform/fft_table.h"
#include "platform/cpu.h"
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
    // The half-sample offset keeps the window symmetric and above zero at both ends.
    for (int k = 0; k < kDeclipFrame; ++k)
        shortWindow[k] = float(std::sin(3.14159265358979323846 * (k + 0.5) / kDeclipFrame));
    std::memset(spectrum, 0, sizeof spectrum);
    std::memset(estimate, 0, sizeof estimate);
    std::memset(restoredWork, 0, sizeof restoredWork);
    std::memset(referenceSpectrum, 0, sizeof referenceSpectrum);
    std::memset(limited, 0, sizeof limited);
    std::memset(work, 0, sizeof work);
    std::memset(level640, 0, sizeof level640);
    std::memset(residue, 0, sizeof residue);
    std::memset(&frames, 0, sizeof frames);
    SetBlock(kDeclipMaxOrder, 48000.0f);
}

bool Declip1Ch::SetBlock(int o, float fs) {
    // The negated test also refuses a NaN rate; a refusal leaves the old geometry intact.
    if (o < 8 || o > kDeclipMaxOrder || !(fs > 0.0f)) return false;
    order = o;
    n = 1 << o;
    sampleRate = fs;
    binLimit = n / 2;
    rotatedBins = n / 2;
    smoothLength = n / 2;
    return true;
}

void Declip1Ch::RestartHistory(int fftSize) {
    std::memset(longSum, 0, sizeof longSum);
    std::memset(longRing, 0, sizeof longRing);
    // The ring has only 128 rows, so short blocks are capped: 256 samples would otherwise ask for
    // 256 rows, while 4096 gives 16.
    historyBlocks = fftSize <= 512 ? kDeclipMaxHistoryBlocks : std::max(1, 65536 / fftSize);
    ringIndex = 0;
    // Detection subtracts an old row from longSum only once this is set, so it falls together with
    // the cleared counts.
    ringFull = false;
    firstBlock = true;
}

void Declip1Ch::RotatedExtremes(const float* S, float* y, float* maximum, float* minimum, float x) {
    const int N = n;
    float sn = 0.0f, cs = 1.0f;
    sincosf(3.1415927f * x, &sn, &cs);
    // In a real signal's spectrum bins 0 and n/2 are purely real, which a turn would break.
    y[0] = S[0];
    y[1] = S[1];
    for (int k = 1; k < N / 2; ++k) {
        const float re = S[2 * k], im = S[2 * k + 1];
        // (re + i im)(cos - i sin)
        y[2 * k] = re * cs + im * sn;
        y[2 * k + 1] = im * cs - re * sn;
    }
    y[N] = S[N];
    y[N + 1] = S[N + 1];
    const FftSpec* setup = order >= 1 && order <= kFftMaxOrder ? fft_specs[order - 1] : nullptr;
    // Here y is left holding the turned spectrum, not samples.
    if (!setup) {
        *maximum = *minimum = 0.0f;
        return;
    }
    fft_inverse_inplace(setup, y, nullptr);
    if (sse2_enabled.load(std::memory_order_relaxed))
        frame_extremes(N, y, maximum, minimum);
    else
        frame_extremes_scalar(N, y, maximum, minimum);
}

void Declip1Ch::MarkMp3Margin(const float* x) {
    const int N = n;
    std::memset(reliable, 1, size_t(N));
    if (N < 3) return;
    const int M = mp3Input ? mp3MarginSamples : 0;
    const float a = mp3Input ? std::fmax(1e-7f, mp3Margin) : 1e-7f;
    // The sign of b picks the direction: with b = -20000 and a = 0.9, d is -18000, and -19000
    // reaches it.
    const auto reaches = [](float v, float b, float d) { return b > 0.0f ? v >= d : v <= d; };
    for (int i = 1; i <= N - 2; ++i) {
        if (tags[i] == kDeclipNotClipped) continue;
        reliable[i] = 0;
        const float b = x[i], d = b * a;
        // Only a run's first sample opens the margin before it, with its own value setting the
        // limit.
        if (tags[i - 1] == kDeclipNotClipped)
            for (int j = std::max(4, i - M); j <= i - 1; ++j)
                if (reaches(x[j], b, d)) reliable[j] = 0;
        if (tags[i + 1] == kDeclipNotClipped)
            for (int j = i + 1; j <= std::min(N - 4, i + M); ++j)
                if (reaches(x[j], b, d)) reliable[j] = 0;
    }
}
