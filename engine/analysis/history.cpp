/*
 * Builds and owns a set of sample rings and spectrum analysers and drives the rings as one group.
 * Ring maps a flat index onto the separate ring members, and the destructor, Update and Read walk
 * that index, so a ring without an index there would be neither published nor freed. SetDelays
 * stores lags that take effect at the next Publish, and Read then copies the published positions
 * into the reader slots of one view.
 */
#include "engine/analysis/history.h"

#include "engine/analysis/old_samples.h"
#include "engine/analysis/rf.h"

namespace {
// The flag selects the shorter ring, 48000 samples instead of 96000 before the margin. The factor
// is set after construction because Construct leaves it at 1.
OldSamples* oversampling(History* h, bool quarter) {
    auto* r = new OldSamples(h, h, quarter);
    if (r) r->factor = 4;
    return r;
}
void destroy(OldSamples*& r) {
    delete r;
    r = nullptr;
}
}  // namespace

// Slots 4 to 7 stay null, so code that walks the slots has to test each pointer.
HistoryAux::HistoryAux(WorkContext* context) {
    for (int i = 0; i < kSlots; ++i)
        if (Used(i)) slots[i] = new OldSamples(context, this);
}

HistoryAux::~HistoryAux() {
    for (auto*& r : slots) destroy(r);
}

History::History(WorkContext* wc, AudioSubchainSettings* s) : workContext(wc), settings(s) {
    fmOutputRf = new Rf(wc);
    input1Rf = new Rf(wc);
    input2Rf = new Rf(wc);
    fmOutputMpx = oversampling(this, false);
    for (auto*& r : inputRings) r = new OldSamples(this, this, 192000, false);
    input1Detilted = new OldSamples(this, this, 19200, false);
    input2Detilted = new OldSamples(this, this, 19200, false);
    input1Wave = new OldSamples(this, this, 19200, false);
    input2Wave = new OldSamples(this, this, 19200, false);
    normalOutput = oversampling(this, false);
    for (auto*& r : outputRings) r = new OldSamples(this, this, 192000, false);
    fmOutputDetilted = new OldSamples(this, this, 19200, false);
    fmOutputWave = new OldSamples(this, this, 19200, false);
    outputLink = new OldSamples(this, this, 192000, false);
    input1Mpx = oversampling(this, true);
    input1MpxSlow = new OldSamples(this, this, 192000, true);
    input2Mpx = oversampling(this, true);
    input2MpxSlow = new OldSamples(this, this, 192000, true);
    for (auto& pair : gonio)
        for (auto*& r : pair) r = new OldSamples(this, this);
    // The aux slots must exist before the loop below, since Ring returns null for their indexes
    // while aux is null and they would miss their display-only setting.
    aux = new HistoryAux(wc);
    virtualMachineMode = 0;
    // Every ring but those the engine's own level analysis scans (the input rings, output rings
    // 1 to 4 and the normal output's scope, whose peak sets the output ceiling) only feeds
    // displays: those run only while a display reads them.
    for (int i = 0; i < kRingCount; ++i)
        if (OldSamples* r = Ring(i)) r->SetDisplayOnly(!EngineReads(r));
}

bool History::EngineReads(const OldSamples* ring) const {
    if (!ring) return false;
    for (const OldSamples* r : inputRings)
        if (r == ring) return true;
    for (int i = 1; i < 5; ++i)
        if (outputRings[i] == ring) return true;
    return ring == normalOutput;
}

History::~History() {
    delete fmOutputRf;
    delete input1Rf;
    delete input2Rf;
    fmOutputRf = input1Rf = input2Rf = nullptr;
    // Ring reads the member pointers, so they are cleared only after this loop. It stops at
    // kOwnRings because HistoryAux deletes its own slots; going further would free those twice.
    for (int i = 0; i < kOwnRings; ++i) {
        OldSamples* r = Ring(i);
        delete r;
    }
    fmOutputMpx = input1Detilted = input2Detilted = input1Wave = input2Wave = normalOutput = nullptr;
    fmOutputDetilted = fmOutputWave = outputLink = input1Mpx = input1MpxSlow = input2Mpx = input2MpxSlow = nullptr;
    for (auto*& r : inputRings) r = nullptr;
    for (auto*& r : outputRings) r = nullptr;
    for (auto& pair : gonio) pair[0] = pair[1] = nullptr;
    delete aux;
    aux = nullptr;
}

int History::GrowCountFor(int requested) { return OldSamples::GrowCount(requested); }

// Returns null for an index out of range as well as for an empty slot, which lets callers loop to
// kRingCount with a single null test.
OldSamples* History::Ring(int i) const {
    // Publishing order: input rings, waves, detilted, FM output wave and detilted, output link,
    // normal output, output rings, FM output MPX, input MPX rings, goniometer pairs, aux slots.
    if (i < 0) return nullptr;
    if (i < 6) return inputRings[i];
    switch (i) {
    case 6: return input1Wave;
    case 7: return input2Wave;
    case 8: return input1Detilted;
    case 9: return input2Detilted;
    case 10: return fmOutputWave;
    case 11: return fmOutputDetilted;
    case 12: return outputLink;
    case 13: return normalOutput;
    default: break;
    }
    if (i < 19) return outputRings[i - 14];
    switch (i) {
    case 19: return fmOutputMpx;
    case 20: return input1Mpx;
    case 21: return input1MpxSlow;
    case 22: return input2Mpx;
    case 23: return input2MpxSlow;
    default: break;
    }
    // Even offsets give x and odd ones y: index 27 is offset 3, hence gonio[1][1], the y ring of
    // the second pair.
    if (i < kOwnRings) return gonio[(i - 24) / 2][(i - 24) % 2];
    // Index 30 is aux slot 0, and indexes 34 to 37 fall on the empty slots.
    if (i < kRingCount) return aux ? aux->slots[i - kOwnRings] : nullptr;
    return nullptr;
}

// The arguments follow the rate groups, not the order of the calls: the first output ring takes d
// with the normal output, while the other four take b like the inputs.
void History::SetRingRates(float a, float b, float c, float d, float e) {
    auto set = [](OldSamples* r, float rate) {
        if (r) r->SetRate(rate);
    };
    set(fmOutputMpx, c);
    for (auto* r : inputRings) set(r, b);
    for (auto* r : {input1Detilted, input2Detilted, input1Wave, input2Wave}) set(r, b);
    set(normalOutput, d);
    set(outputRings[0], d);
    for (int i = 1; i < 5; ++i) set(outputRings[i], b);
    set(fmOutputDetilted, c);
    set(fmOutputWave, c);
    set(outputLink, a);
    for (auto* r : {input1Mpx, input1MpxSlow, input2Mpx, input2MpxSlow}) set(r, b);
    for (auto& pair : gonio)
        for (auto* r : pair) set(r, a);
    if (aux)
        for (auto* r : aux->slots) set(r, e);
}

// Only stores the figures; Publish multiplies them by the ring's rate, so a later rate change
// keeps the same delay in seconds.
void History::SetDelays(float inputDelay, float outputDelay) {
    for (auto* r : inputRings)
        if (r) r->delay.store(inputDelay, std::memory_order_relaxed);
    if (outputLink) outputLink->delay.store(outputDelay, std::memory_order_relaxed);
    if (aux && aux->slots[HistoryAux::kOutputDelaySlot])
        aux->slots[HistoryAux::kOutputDelaySlot]->delay.store(outputDelay, std::memory_order_relaxed);
}

void History::Update(int worker) {
    for (int i = 0; i < kRingCount; ++i)
        if (OldSamples* r = Ring(i)) {
            r->UpdateIdle();
            r->Publish(worker);
        }
}

void History::Read(int first) {
    // Two views may read at once with different slots; retirement is serialised per ring by the
    // ring's own lock, this lock only keeps one view's snapshot together.
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    for (int i = 0; i < kRingCount; ++i) {
        OldSamples* r = Ring(i);
        if (!r) continue;
        // The result is ignored on purpose of retrying: if someone still holds the previous array,
        // the grow stays pending and the next Read tries again.
        r->Retire();
        // This fills three consecutive slots, so views reading at the same time need first values
        // at least 3 apart, or one would overwrite the other's snapshot.
        r->SyncReaders(first);
    }
}
