#pragma once
// The engine's sample history: the rings that feed the meters and scopes, in fixed groups.
#include <mutex>

#include "engine/aligned.h"

class OldSamples;
struct WorkContext;
struct AudioSubchainSettings;

class History : public AlignedNew<History> {
public:
    static constexpr int kBandRings = 10;
    static constexpr int kBandGroup2 = 4;
    static constexpr int kBandGroup3 = 4;
    static constexpr int kSixRings = 6;
    static constexpr int kRingArray = 22;
    static constexpr int kRingCount = 1 + kBandRings + 2 + kBandGroup2 + 2 + 1 + kBandGroup3 + kSixRings + kRingArray;

    History(WorkContext* workContext, AudioSubchainSettings* settings);
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Gives every ring of the rate groups its working rate (scaled rate = rate x factor).
    // Entries 4 to 7 of the ring array keep theirs.
    void SetRingRates(float a, float b, float c, float d, float e);
    // Takes one consistent end position per ring for scopes i and i + 1, completing pending
    // grows first (a grow whose previous array is still held stays pending until a later read).
    void Read(int scope);
    // Per-block update from the collect loop: prepares a grow for every ring that was asked
    // for more history than it holds.
    void Update(int index);
    // The number of samples a grow asks for when a reader wants `requested` samples.
    static int GrowCountFor(int requested) {
        const long long c = (static_cast<long long>(requested) + 16) & ~15LL;
        return c > 0x7FFFFFF0LL ? 0x7FFFFFF0 : static_cast<int>(c);
    }

    // Rings, in the order of the groups.
    OldSamples* first = nullptr;
    OldSamples* bands[kBandRings] = {};
    OldSamples* pairD[2] = {};
    OldSamples* bands2[kBandGroup2] = {};
    OldSamples* pairC[2] = {};
    OldSamples* singleA = nullptr;
    OldSamples* bands3[kBandGroup3] = {};
    OldSamples* six[kSixRings] = {};
    OldSamples* ringArray[kRingArray] = {};

    // Every ring in group order (kRingCount entries).
    OldSamples* Ring(int i) const;

    WorkContext* workContext = nullptr;
    AudioSubchainSettings* settings = nullptr;

private:
    std::recursive_mutex mutex_;
};
