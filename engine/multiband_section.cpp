/*
 * Builds and releases the heap records behind a nine-band section. Init or InitVizuror allocates
 * one band record per band, then the dynamics or compressor records selected by the flag bits,
 * each holding a plain pointer to the band record of the same index. The flags stored at that
 * point also tell FreeBands, which the destructor runs, what to delete, so they must not change
 * while records exist.
 */
#include "engine/multiband_section.h"

#include "dsp/multiband/compressor2_settings.h"

// Overwrites the tuning fields whatever they held, but leaves the band pointer alone. The two
// forms differ only in mode, the first entry of group2 and flags[1].
void BandDynamicsSettings::SetSectionValues(bool vizuror) {
    mode = vizuror ? -1 : 2;
    shortValue = 0;
    byteValue = 0;
    level = 25.0f;
    pair[0] = 1.0f;
    pair[1] = 0.0f;
    byte2 = 0;
    const float g1[4] = {2.0f, 1.5f, 1.0f, 4.0f};
    const float g2[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float g2v[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    const float g3[4] = {0.03f, 10.0f, 1.5678f, 160.0f};
    for (int i = 0; i < 4; ++i) {
        group1[i] = g1[i];
        group2[i] = vizuror ? g2v[i] : g2[i];
        group3[i] = g3[i];
    }
    count = 3;
    frequency = 70.0f;
    pair2[0] = 0.0f;
    pair2[1] = 1.0f;
    level2 = 1.0f;
    flags[0] = 1;
    flags[1] = vizuror ? 1 : 0;
    dynamicsDetection = 0.0f;
    values3[0] = 1.25f;
    values3[1] = 1.5f;
    multiplier = 1.0f;
    punchOn = 1;
    punchMultiply = 1.0f;
    punchSubtract = 0.5f;
    punchRiseTime = 0.0166f;
    punchSpreadTime = 2.0f;
    smoothRise = 1.0f;
    smoothFall = 0.05f;
    newMul = 0.4f;
    newSub = 0.1f;
    newMax = 1.0f;
    followSpeed = 0.00001f;
    values2[0] = 1.0f;
    values2[1] = 1.0f;
    lastFlag = 1;
}

void BandDynamicsSettings::Reset() {
    // The per-mode defaults belong to the single-band compressors; until they are built, a reset
    // gives every mode the section band values and keeps the mode and the band record.
    const int32_t keepMode = mode;
    BandRecord* keepBand = band;
    // This call sets mode to 2 or -1, so the saved mode has to be put back afterwards. A record in
    // mode 5, for example, receives the values of mode 2 and still ends up as mode 5.
    SetSectionValues(keepMode == -1);
    mode = keepMode;
    band = keepBand;
}

namespace {
void set_dynamics_part(BandRecord* b, bool vizuror) {
    b->dynamics.gain = 1.0f;
    b->dynamics.scale = vizuror ? 16384.0f : 8192.0f;
    b->dynamics.gain2 = 1.0f;
    b->dynamics.range[0] = 10.0f;
    b->dynamics.range[1] = 250.0f;
    // Each form writes only its own fields, so on a new record the other ones stay zero: count is
    // 1 with pair 0, 0 here, or count is 0 with pair 0, 1 below.
    if (vizuror) {
        b->dynamics.count = 1;
    } else {
        b->dynamics.pair[0] = 0.0f;
        b->dynamics.pair[1] = 1.0f;
    }
    b->dynamics.steps = 3.0f;
    b->dynamics.offset = vizuror ? 0.5f : 0.0f;
    b->dynamics.maxRate = 2050000.0f;
}
}  // namespace

bool MultibandSection::Init(int v, int f, bool opt, bool a, bool b, bool c) {
    ready = 1;
    byteBefore = 0;
    optionA = a;
    optionB = b;
    optionZero = 0;
    optionC = c;
    value = v;
    value2 = v;
    flags = f;
    option = opt;
    bool ok = true;
    for (int i = 0; i < kBands; ++i) {
        bands[i] = new BandRecord();
        if (!bands[i]) ok = false;
    }
    // The two flag bits are tested separately: flags of 3 creates both kinds of record, 0 creates
    // band records only.
    if (flags & kFlagDynamics) {
        for (int i = 0; i < kBands; ++i) {
            auto* d = new BandDynamicsSettings();
            dynamics[i] = d;
            if (!d) {
                ok = false;
                continue;
            }
            d->SetSectionValues(false);
            d->band = bands[i];
            if (bands[i]) set_dynamics_part(bands[i], false);
        }
    }
    if (flags & kFlagCompressor2) {
        for (int i = 0; i < kBands; ++i) {
            auto* cs = new Compressor2Settings();
            compressors[i] = cs;
            if (!cs) {
                ok = false;
                continue;
            }
            cs->Clear();
            cs->band = bands[i];
            cs->head[0] = 1;
            cs->head[1] = 1;
            cs->firstFlag = 1;
            // At most one of the three modes is set: a alone gives mode1, c alone mode2, both
            // mode3, and neither leaves all three off. The b argument plays no part.
            cs->mode1 = a && !c;
            cs->mode2 = c && !a;
            cs->mode3 = a && c;
            cs->flagBetween = 0;
            cs->flagAfter = 0;
            cs->Reset();
        }
    }
    Reset();
    return ok;
}

bool MultibandSection::InitVizuror() {
    value = 1;
    value2 = 1;
    flags = kFlagDynamics;
    byteBefore = 1;
    ready = 1;
    bool ok = true;
    for (int i = 0; i < kBands; ++i) {
        bands[i] = new BandRecord();
        if (!bands[i]) {
            ok = false;
            continue;
        }
        set_dynamics_part(bands[i], true);
    }
    for (int i = 0; i < kBands; ++i) {
        auto* d = new BandDynamicsSettings();
        dynamics[i] = d;
        if (!d) {
            ok = false;
            continue;
        }
        d->SetSectionValues(true);
        d->band = bands[i];
    }
    Reset();
    return ok;
}

void MultibandSection::FreeBands() {
    for (int i = 0; i < kBands; ++i) {
        // A pointer whose flag bit is clear is skipped. Nulling the pointers makes a second call
        // harmless, such as the destructor's after an explicit one.
        if (flags & kFlagDynamics) {
            delete dynamics[i];
            dynamics[i] = nullptr;
        }
        if (flags & kFlagCompressor2) {
            delete compressors[i];
            compressors[i] = nullptr;
        }
        delete bands[i];
        bands[i] = nullptr;
    }
}

void MultibandSection::Reset() {
    // The section's own defaults come with the blocks that read them.
}
