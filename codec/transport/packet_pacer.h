#pragma once
// Even spacing of the data packets on the wire. The host hands the codec its composite a chain
// block at a time (8,192 samples at 192 kHz, four packets), so the encoder makes its packets in
// bursts; a receiver would need a burst's length of buffer for that alone. The pacer gives each
// data packet a due time on a grid that advances by the packet's own duration, so packets leave
// one packet time apart.
//
// The grid starts one packet duration plus the margin after the first packet was queued. The
// first packet of a block ends at most one packet duration into it; the packet that waits
// longest for its block is one whose end falls just after a block begins, up to one duration
// later in its block than the first, so it is still queued a margin before it is due. A packet
// queued after its due time (a block later than the margin allows, or a stream that resumes)
// starts a new grid the same way; the producer's clock against the steady clock is followed by
// a bounded rate correction that keeps the smallest wait of a window near the margin.
#include <cstdint>

namespace Networking {

class PacketPacer {
public:
    static constexpr int64_t kDefaultMarginNs = 5000000;      // jitter of the producer's blocks
    static constexpr int64_t kDefaultWindowNs = 4000000000;   // of stream time, per rate decision
    // The largest rate correction: 500 parts per million, ten times a sound card's tolerance.
    static constexpr double kMaxCorrection = 5e-4;
    // Longer than any packet of the codec (8,192 samples at 44.1 kHz are 186 ms): a packet that
    // claims more is sent at once and starts a new grid after it.
    static constexpr int64_t kLongestDurationNs = 250000000;

    explicit PacketPacer(int64_t marginNs = kDefaultMarginNs, int64_t windowNs = kDefaultWindowNs);

    // The due time (steady nanoseconds) of the next data packet, queued at queuedNs, lasting
    // durationNs; called once per data packet, in order. A packet without a duration is due at
    // once and does not move the grid; one longer than kLongestDurationNs is due at once and
    // the next packet starts a new grid.
    int64_t Due(int64_t queuedNs, int64_t durationNs);
    // Forgets the grid: the next packet starts a new one.
    void Reset();

    // Times a late packet started a new grid (the first grid not counted).
    int64_t Restarts() const { return restarts_; }
    // The rate correction in force (ns of wait per ns of duration; negative: faster).
    double Correction() const { return correction_; }

private:
    int64_t margin_;
    int64_t window_;
    bool started_ = false;
    int64_t next_ = 0;  // due time of the next packet
    double correction_ = 0.0;
    double carry_ = 0.0;  // fraction of a nanosecond of correction not yet applied
    int64_t windowElapsed_ = 0;
    int64_t windowMinWait_ = 0;
    int64_t restarts_ = 0;
};

}  // namespace Networking
