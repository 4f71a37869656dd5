/*
 * Brings a band compressor object to a known start state, at construction and again on each reset.
 * The constructor sets up what must outlive a reset, such as the settings pointer, curve size and
 * per-slot tables, and calls the reset for the rest. The reset in turn clears the gain statistics,
 * which can also be cleared alone. Meters and statistics are atomics because other threads read
 * them.
 */
#include "dsp/multiband/compressor2.h"

#include <cstring>

#include "dsp/common/fill_all.h"

// Static storage: holds zeros until the first constructor has run.
float unitWeightRow[Compressor2::kRow];

Compressor2::Compressor2(Compressor2Settings* s, int ll, int count) {
    // The Audio base is set up by its constructor (order 13, frame-streaming defaults, reset).
    // Everything from splitIndex up to the band state starts at 0 (the member initialisers).
    analysis = Analysis{};
    // Has to follow the assignment above, which sets these entries to 0.
    fill_all(analysis.bandCache, -1.0f);
    makeupGain = 1.0f;
    outputGainTotal = 1.0f;
    bandLevelScale = 8192.0f;
    histogramSeed = 0;
    limitWindow = -1;
    blockFrameSize = -1;
    overlap = -1;
    std::memset(static_cast<void*>(&settingsCopy), 0, sizeof(settingsCopy));
    // A count of 600 becomes 512, which keeps the points inside staticGain and staticMix (512 + 2
    // entries).
    if (count > kMaxCurvePoints) count = kMaxCurvePoints;
    curvePoints = count;
    curvePointsF = static_cast<float>(count);
    settings = s;
    lowLatency = ll ? 1 : 0;
    std::memset(overlapTail, 0, sizeof(overlapTail));
    // The qualified name fixes the call to this class's version.
    Compressor2::Reset();
    // The first block sets the real order.
    fft_order = -1;
    for (int b = 0; b < kSlots; ++b) {
        fill_all(symmetricChangeTable[b], 1.0f);
        symmetricTableFloor[b] = 1.0f;
        gainRows[b] = nullptr;
        slotActive[b][0] = slotActive[b][1] = 0;
        for (int i = 0; i < 5; ++i) analysis.bandValues[b][i] = 0.0f;
        analysis.bandValues[b][5] = -1.0f;
    }
    fill_all(unitWeightRow, 1.0f);
}

Compressor2::~Compressor2() = default;

void Compressor2::Reset() {
    Audio::Reset();
    analysis.scalar = 0.0f;
    analysis.firstBlock = 1;
    static constexpr float kCommitted[12] = {0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1};
    for (int c = 0; c < 2; ++c) {
        for (int b = 0; b < kSlots; ++b) {
            committedEnvelope[b][c] = 4096.0f;
            committedWeight[b][c] = 1.0f;
            std::memcpy(committedState[b][c], kCommitted, sizeof(kCommitted));
        }
        // Symmetric pre-pass and spectral limiter state of band slot 0.
        float* s = committedState[0][c];
        // Also covers entry 41, which stays at 1; the zeros below must come after this fill or
        // they would be overwritten.
        for (int i = 12; i < kStateFloats; ++i) s[i] = 1.0f;
        s[33] = 0.0f;
        s[38] = s[39] = s[40] = 0.0f;
    }
    for (int c = 0; c < 2; ++c) {
        // Relaxed stores keep each value whole but give no order between them, so a concurrent
        // reader can meet a partly reset set.
        bandPeakLevel[c].store(1.0f, std::memory_order_relaxed);
        blockGainMeter[c].store(1.0f, std::memory_order_relaxed);
        minGainSinceRead[c].store(1.0f, std::memory_order_relaxed);
        minGainRead[c].store(0, std::memory_order_relaxed);
        maxQuietSinceRead[c].store(0.0f, std::memory_order_relaxed);
        maxLevelRead[c].store(0, std::memory_order_relaxed);
        midGain[c] = 1.0f;
        topBandMidRatio[c] = topBandMixA[c] = topBandMixB[c] = 1.0f;
        linkFactorActive[c] = linkFactor[c] = 0.0f;
    }
    for (int b = 0; b < kSlots; ++b)
        for (int c = 0; c < 2; ++c) {
            channelAttackFactor[b][c] = 1.0f;
            channelReleaseSpeed[b][c] = 1.0f;
            channelQuietOverride[b][c] = 0;
        }
    fill_all(stepScaleFull, 1.0f);
    fill_all(stepScaleDecimated, 1.0f);
    blockInt = 1;
    fill_all(blockFactors, 1.0f);
    limitLevelScale = 1.0f;
    abruptReduce = 0.0f;
    abruptSwitch = 0;
    gateDisable1 = gateDisable2 = 0;
    chainMode = 1;
    decimated = 0;
    // Factor, scale and shift describe one fold and must agree: 1, 1.0 and 0 leave N >> shift at
    // N.
    decimationFactor = 1;
    decimationScale = 1.0f;
    decimationShift = 0;
    chainValue = 0.0f;
    InitGainTables();
    analysis.firstBlock2 = 1;
    capInhibit = symmetricRowsBLevel = symmetricOddStages = 0;
}

void Compressor2::InitGainTables() {
    for (int c = 0; c < 2; ++c) {
        // Bins go before the total, one store at a time, so the pair is not cleared as a unit.
        for (auto& h : gainHistogram[c]) h.store(0, std::memory_order_relaxed);
        histogramTotal[c].store(0, std::memory_order_relaxed);
    }
}
