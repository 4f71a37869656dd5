/*
 * Sets up and tears down a multiband processor that owns up to two compressor objects per band,
 * and hands reset requests on to them. Init records which kinds the section asks for, creates
 * them, marks the cached layout values as unset and finishes with Reset, which restores the
 * running state but keeps the compressors. TakeResetBands later consumes a pending request and
 * applies it to the selected kind.
 */
#include "dsp/multiband/multiband3.h"

#include <cstring>

#include "dsp/common/fill_all.h"

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband_section.h"

Multiband3::Multiband3(bool natural, MultibandSection* s, int base, bool ll, bool autoEq, bool agc) {
    Init(natural, s, base, ll, autoEq, agc);
}

Multiband3::~Multiband3() {
    for (int b = 0; b < kBands; ++b) {
        // Uses the flags Init stored rather than the section's current ones, so deletion follows
        // what was created even if the section has changed since.
        if (bandKinds & MultibandSection::kFlagDynamics) {
            delete compressorBands[b];
            compressorBands[b] = nullptr;
        }
        if (bandKinds & MultibandSection::kFlagCompressor2) {
            delete compressor2Bands[b];
            compressor2Bands[b] = nullptr;
        }
    }
}

void Multiband3::Init(bool natural, MultibandSection* s, int base, bool ll, bool autoEq, bool agc) {
    isNaturalDynamics = natural ? 1 : 0;
    jobCodeBase = base;
    autoEqMode = autoEq ? 1 : 0;
    agcMode = agc ? 1 : 0;
    settings = s;
    lowLatency = ll ? 1 : 0;
    // A null section yields no kinds, which keeps the loop below from dereferencing s.
    bandKinds = s ? static_cast<uint32_t>(s->flags) : 0u;
    compressorType.store(s ? s->Type12 : 0, std::memory_order_relaxed);
    monitorEnabled.store(1, std::memory_order_relaxed);
    gateDisabled = 0;
    chainModeValue = 0;
    SetFftOrder(12);
    sampleRate = 60000.0f;
    rebuildDepth = 0;
    cachedBandDistance = 1;
    // Auto-EQ mode wins when both modes are set: the count is then 4096, not 128.
    const int count = autoEqMode ? 4096 : agcMode ? 128 : 64;
    bandMissing = 0;
    for (int b = 0; b < kBands; ++b) {
        if (bandKinds & MultibandSection::kFlagDynamics) {
            compressorBands[b] = new Compressor(s->dynamics[b], lowLatency);
            if (compressorBands[b])
                compressorBands[b]->bandIndex = b;
            else
                bandMissing = 1;
        }
        if (bandKinds & MultibandSection::kFlagCompressor2) {
            compressor2Bands[b] = new Compressor2(s->compressors[b], lowLatency, count);
            if (!compressor2Bands[b]) bandMissing = 1;
        }
        cachedBandFreq[b] = cachedSlopeLeft[b] = cachedSlopeRight[b] = -1.0f;
        cachedBandEnabled[b] = 0;
        bandEnabled[b] = 0;
        std::memset(bandWeights[b], 0, 2120 * sizeof(float));
        std::memset(bandFlatGains[b], 0, 2120 * sizeof(float));
        std::memset(weightNormalizer, 0, 2120 * sizeof(float));
        for (auto& row : bandSignal[b])
            for (int i = 0; i < 4104; ++i) row[i] = -1.0f;
    }
    // No real band count, transform size or sample rate is -1, so these cached values cannot match
    // an actual configuration.
    cachedBandCount = -1;
    cachedFftSize = -1;
    cachedDrive = -1.0f;
    cachedSampleRate = -1.0f;
    flatCompatMode = 0;
    flatBandTops = 0;
    couplingWasActive = 1;
    cachedCoupling = -1.0f;
    cachedCouplingBands = -1;
    cachedLoosen[0] = cachedLoosen[1] = -1.0f;
    forceAllBands = 0;
    externalBandSignals = nullptr;
    abruptChangeProtection = 0;
    tablesInvalid = 1;
    singlebandLink = 0;
    speechAmount = 0.0f;
    flatResponse = -1.0f;
    resetBandsRequest.store(0, std::memory_order_relaxed);
    // The qualified name selects this class's Reset even if a derived class has its own. It comes
    // after the bands are created and the settings stored.
    Multiband3::Reset();
}

void Multiband3::Reset() {
    // The base reset goes first so that it cannot overwrite the values assigned below.
    Audio::Reset();
    threaded = 1;
    differenceMode = 0;
    couplingActiveShown = 0;
    for (int b = 0; b < kBands; ++b) {
        bandLinked[b] = 0;
        bandLinkedShown[b] = 0;
        cachedAutoRows[b] = 0;
        cachedNormRows[b] = 0;
        protectionFactorShown[b][0].store(1.0f, std::memory_order_relaxed);
        protectionFactorShown[b][1].store(1.0f, std::memory_order_relaxed);
        autoEqBandLevel[b][0] = autoEqBandLevel[b][1] = -1.0f;
        fill_all(cachedMatrix[b], -1.0f);
        protectionFactor[b] = 1.0f;
        bandClipRatio[0][b] = bandClipRatio[1][b] = 1.0f;
        bandClipRestart[0][b] = bandClipRestart[1][b] = 0;
        autoEqGainDb[b] = 0.0f;
        autoEqGateDepth[b] = 0.0f;
    }
    gateEnvelope[0] = gateEnvelope[1] = 1.0f;
    abruptHold[0] = abruptHold[1] = 1.0f;
    std::memset(gateOverlap, 0, sizeof(gateOverlap));
    anyBandLinked = 0;
    useBandBinTable = 0;
    autoEqDeviation = 0.0f;
    chainBandValue = 0.0f;
}

void Multiband3::TakeResetBands() {
    // The plain load keeps the usual no-request call free of an atomic exchange. The exchange then
    // claims the request, so requests made before it collapse into one reset, and one arriving
    // during the loop stays pending for the next call.
    if (!resetBandsRequest.load(std::memory_order_relaxed) || !resetBandsRequest.exchange(0, std::memory_order_acquire))
        return;
    // Read once, so a type change during the loop cannot leave some bands handled as one kind and
    // the rest as the other.
    const bool compressors = compressorType.load(std::memory_order_relaxed) == 1;
    for (int b = 0; b < kBands; ++b) {
        // With type 1 selected, a band lacking its Compressor is skipped; it does not fall through
        // to the Compressor2 branch.
        if (compressors) {
            if (compressorBands[b]) compressorBands[b]->ClearStatistics();
        } else if (compressor2Bands[b]) {
            compressor2Bands[b]->InitGainTables();
        }
    }
}

