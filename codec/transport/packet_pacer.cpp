#include "codec/transport/packet_pacer.h"

#include <algorithm>
#include <limits>

namespace Networking {

PacketPacer::PacketPacer(int64_t marginNs, int64_t windowNs)
    : margin_(std::max<int64_t>(marginNs, 0)), window_(std::max<int64_t>(windowNs, 1)) {}

void PacketPacer::Reset() {
    started_ = false;
    correction_ = 0.0;
    carry_ = 0.0;
}

int64_t PacketPacer::Due(int64_t queuedNs, int64_t durationNs) {
    if (durationNs <= 0) return queuedNs;
    if (durationNs > kLongestDurationNs) {
        started_ = false;
        return queuedNs;
    }
    int64_t due = next_;
    if (!started_ || due < queuedNs) {
        // A new grid (see the header): one duration and the margin after this packet.
        if (started_) ++restarts_;
        due = queuedNs + durationNs + margin_;
        if (!started_) {
            windowElapsed_ = 0;
            windowMinWait_ = std::numeric_limits<int64_t>::max();
        }
        started_ = true;
    }
    windowMinWait_ = std::min(windowMinWait_, due - queuedNs);
    windowElapsed_ += durationNs;
    if (windowElapsed_ >= window_) {
        // A producer faster than the steady clock makes the waits grow, a slower one shrinks
        // them. Once the smallest wait of the window leaves half to twice the margin, the next
        // window's spacing takes back or gives half of its distance from the margin, within the
        // largest correction; inside that band the spacing is the packets' own, so jitter alone
        // bends no grid.
        const double span = double(windowElapsed_);
        double c = 0.0;
        if (windowMinWait_ > 2 * margin_ || windowMinWait_ < margin_ / 2)
            c = 0.5 * double(margin_ - windowMinWait_) / span;
        correction_ = std::clamp(c, -kMaxCorrection, kMaxCorrection);
        windowElapsed_ = 0;
        windowMinWait_ = std::numeric_limits<int64_t>::max();
    }
    carry_ += double(durationNs) * correction_;
    const int64_t step = int64_t(carry_);
    carry_ -= double(step);
    next_ = due + durationNs + step;
    return due;
}

}  // namespace Networking
