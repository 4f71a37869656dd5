/*
 * Creates the fixed set of sample rings, owns them until destruction, and passes their positions
 * to the scopes. Ring maps one flat index onto the separate groups, and the destructor, Read and
 * Update walk every ring through it. Growing a ring takes two steps: Update requests a longer
 * array when a reader has asked for more, and a later Read completes it before taking positions.
 * SetRingRates goes through the groups directly, since each group takes its own rate.
 */
#include "engine/history.h"

#include "engine/old_samples.h"

History::History(WorkContext* wc, AudioSubchainSettings* s) : workContext(wc), settings(s) {
    // Rings of the engine rate start at the base rate and are given their working rate by the
    // rate planning. The analysis rings of the ring array: the long input and output rings
    // (entries 0 to 3), the fixed-rate rings of the RDS and MPX displays (entries 4 to 7).
    first = new OldSamples(this, this, 48000, false);
    for (auto& r : bands) r = new OldSamples(this, this, 48000, true);
    for (auto& r : pairD) r = new OldSamples(this, this, 48000, false);
    for (auto& r : bands2) r = new OldSamples(this, this, 48000, true);
    for (auto& r : pairC) r = new OldSamples(this, this, 48000, false);
    singleA = new OldSamples(this, this, 48000, false);
    for (auto& r : bands3) r = new OldSamples(this, this, 48000, true);
    // These six, like the first four entries of the ring array, are given no rate here;
    // SetRingRates supplies it.
    for (auto& r : six) r = new OldSamples(this, this);
    ringArray[0] = new OldSamples(this, this, false);
    ringArray[1] = new OldSamples(this, this, false);
    ringArray[2] = new OldSamples(this, this, true);
    ringArray[3] = new OldSamples(this, this, true);
    ringArray[4] = new OldSamples(this, this, 19200, false);
    ringArray[5] = new OldSamples(this, this, 19200, false);
    ringArray[6] = new OldSamples(this, this, 192000, false);
    ringArray[7] = new OldSamples(this, this, 192000, false);
    for (int i = 8; i < kRingArray; ++i) ringArray[i] = new OldSamples(this, this, 48000, false);
    // The fixed-rate rings know their rate from the start.
    ringArray[4]->SetRate(19200.0f);
    ringArray[5]->SetRate(19200.0f);
    ringArray[6]->SetRate(192000.0f);
    ringArray[7]->SetRate(192000.0f);
}

History::~History() {
    // Deletion goes through Ring, so a group added to the class but not to Ring and kRingCount
    // would leak.
    for (int i = 0; i < kRingCount; ++i) delete Ring(i);
}

// Each group's size is subtracted until the index falls inside one: 14 becomes 13, then 3, then 1,
// which is bands2[1]. The order and sizes must match the sum in kRingCount. An index outside the
// range gives null.
OldSamples* History::Ring(int i) const {
    if (i < 0) return nullptr;
    if (i == 0) return first;
    i -= 1;
    if (i < kBandRings) return bands[i];
    i -= kBandRings;
    if (i < 2) return pairD[i];
    i -= 2;
    if (i < kBandGroup2) return bands2[i];
    i -= kBandGroup2;
    if (i < 2) return pairC[i];
    i -= 2;
    if (i == 0) return singleA;
    i -= 1;
    if (i < kBandGroup3) return bands3[i];
    i -= kBandGroup3;
    if (i < kSixRings) return six[i];
    i -= kSixRings;
    if (i < kRingArray) return ringArray[i];
    return nullptr;
}

void History::SetRingRates(float a, float b, float c, float d, float e) {
    auto set = [](OldSamples* r, float rate) {
        if (r) r->SetRate(rate);
    };
    set(first, c);
    for (auto* r : bands) set(r, b);
    for (auto* r : pairD) set(r, d);
    for (auto* r : bands2) set(r, b);
    for (auto* r : pairC) set(r, c);
    set(singleA, a);
    for (auto* r : bands3) set(r, b);
    for (auto* r : six) set(r, a);
    for (int i = 0; i < kRingArray; ++i)
        if (i < 4 || i > 7) set(ringArray[i], e);
}

void History::Read(int scope) {
    if (scope < 0 || scope >= kOldSamplesScopes) return;
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    for (int i = 0; i < kRingCount; ++i) {
        OldSamples* r = Ring(i);
        if (!r) continue;
        r->CompleteGrow();
        const int end = r->WriteIndex();
        const int wraps = r->WrapCount();
        // Both scopes get the same end and wrap count, read once above. The last scope has no
        // successor, so only its own entry is written.
        for (int s = scope; s <= scope + 1 && s < kOldSamplesScopes; ++s) {
            r->scopeEnd[s].store(end);
            r->scopeWrap[s].store(wraps);
        }
    }
}

void History::Update(int) {
    for (int i = 0; i < kRingCount; ++i) {
        OldSamples* r = Ring(i);
        if (!r) continue;
        const int requested = r->requestedLength.load();
        // A new grow waits until the last one is completed and its previous array is gone. A
        // request for 1000 samples asks for 1008.
        if (requested > r->Length() && !r->GrowPending() && !r->HasPrevious())
            r->RequestGrow(GrowCountFor(requested));
    }
}
