// The pacer's grid against producers that make their packets in bursts: the 192 kHz chain's
// blocks of 8,192 samples complete four packets of 2,040 (every 64th block five), delivered
// with the jitter of a loaded machine; producers whose clock runs fast or slow against the
// steady clock; a late block; a producer that stops and resumes.
#include "codec/transport/packet_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Networking::PacketPacer;

constexpr int64_t kBlock = 8192, kPacket = 2040;
constexpr double kRate = 192000.0;
constexpr int64_t kDuration = kPacket * 1000000000 / int64_t(kRate);  // 10.625 ms
constexpr int64_t kMargin = PacketPacer::kDefaultMarginNs;

struct Sent {
    int64_t queued, due;
};

struct Producer {
    double seconds = 60.0;
    double clock = 1.0;         // its clock's rate against the steady clock
    int64_t jitterNs = 0;       // each block late by [0, jitter)
    int64_t lateBlock = -1;     // this block further late by lateNs
    int64_t lateNs = 0;
    int64_t startNs = 5000000000;
};

// The packets of a producer whose block b ends at b * kBlock samples of its clock: the packets
// that block completes are queued 300 µs apart (their encoding) once it is delivered.
std::vector<Sent> run(PacketPacer& pacer, const Producer& p, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64_t> jitter(0, std::max<int64_t>(p.jitterNs - 1, 0));
    std::vector<Sent> out;
    int64_t samples = 0, packets = 0;
    for (int64_t block = 0; double(samples) / kRate < p.seconds; ++block) {
        samples += kBlock;
        const int64_t at = p.startNs + int64_t(double(samples) / (kRate * p.clock) * 1e9) + jitter(random) +
                           (block == p.lateBlock ? p.lateNs : 0);
        for (int k = 0; (packets + 1) * kPacket <= samples; ++k, ++packets) {
            const int64_t queued = at + 300000 * k;
            out.push_back({queued, pacer.Due(queued, kDuration)});
        }
    }
    return out;
}

// The largest distance of the due times from the line through the first and the last.
double worst_from_line(const std::vector<Sent>& s) {
    const double a = double(s.front().due), b = double(s.back().due);
    const double step = (b - a) / double(s.size() - 1);
    double worst = 0.0;
    for (size_t i = 0; i < s.size(); ++i) worst = std::max(worst, std::fabs(double(s[i].due) - (a + step * double(i))));
    return worst;
}

// No packet is due before it was queued, none waits longer than a block (the last of a burst
// waits for the three before it and for the margin) and the margin twice more (the band in
// which a producer's clock may move the waits before the correction engages), and no packet
// started a new grid.
void expect_waits_bounded(const PacketPacer& pacer, const std::vector<Sent>& s) {
    int64_t longest = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        ASSERT_GE(s[i].due, s[i].queued) << "packet " << i;
        longest = std::max(longest, s[i].due - s[i].queued);
    }
    EXPECT_LT(longest, int64_t(double(kBlock) / kRate * 1e9) + 3 * kMargin);
    EXPECT_EQ(pacer.Restarts(), 0);
}

// A steady producer with jitter below three quarters of the margin: the packets leave exactly
// one packet time apart, on a straight line (the rate correction never engages).
TEST(PacerGrid, BurstsLeaveOnAStraightLine) {
    for (int64_t jitter : {int64_t(0), 3 * kMargin / 4}) {
        SCOPED_TRACE(jitter);
        PacketPacer pacer;
        Producer p;
        p.jitterNs = jitter;
        const std::vector<Sent> s = run(pacer, p);
        ASSERT_GT(s.size(), size_t(5000));
        expect_waits_bounded(pacer, s);
        for (size_t i = 1; i < s.size(); ++i) ASSERT_EQ(s[i].due - s[i - 1].due, kDuration) << i;
        EXPECT_EQ(pacer.Correction(), 0.0);
    }
}

// Producers 300 ppm fast or slow (six times a sound card's tolerance) over two minutes: the
// grid follows them by its rate correction, one packet time apart within the largest
// correction; without it the waits would run off by 36 ms (the fast one past the bound, the
// slow one into restarts).
TEST(PacerGrid, FollowsAProducerClock) {
    for (double clock : {1.0003, 0.9997}) {
        SCOPED_TRACE(clock);
        PacketPacer pacer;
        Producer p;
        p.seconds = 120.0;
        p.clock = clock;
        p.jitterNs = kMargin / 2;
        const std::vector<Sent> s = run(pacer, p);
        expect_waits_bounded(pacer, s);
        // Rounding of the correction's carry: within one nanosecond of its share.
        const double most = double(kDuration) * PacketPacer::kMaxCorrection + 1.0;
        for (size_t i = 1; i < s.size(); ++i)
            ASSERT_LE(std::fabs(double(s[i].due - s[i - 1].due - kDuration)), most) << i;
    }
}

// A block 15 ms late (three margins) moves the grid back once: the late packet is due one
// duration and the margin after it was queued; the others stay one packet time apart.
TEST(PacerGrid, LateBlockMovesTheGridOnce) {
    PacketPacer pacer;
    Producer p;
    p.seconds = 2.0;
    p.lateBlock = 20;
    p.lateNs = 3 * kMargin;
    const std::vector<Sent> s = run(pacer, p);
    EXPECT_EQ(pacer.Restarts(), 1);
    size_t moved = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i].due - s[i - 1].due != kDuration) {
            ++moved;
            EXPECT_EQ(s[i].due, s[i].queued + kDuration + kMargin) << i;
        }
    EXPECT_EQ(moved, 1u);
}

// A producer that stops for a second and resumes starts a new grid at its first packet; a
// packet without a duration is due when queued and moves nothing; one longer than any codec
// packet (a counter steered by a whole count) is due when queued.
TEST(PacerGrid, ResumedStreamStartsANewGrid) {
    PacketPacer pacer;
    Producer p;
    p.seconds = 5.0;
    const std::vector<Sent> first = run(pacer, p);
    const int64_t gap = first.back().queued + 1000000000;
    EXPECT_EQ(pacer.Due(gap, 0), gap);
    EXPECT_EQ(pacer.Due(gap, 3600 * int64_t(1000000000)), gap);
    p.startNs = gap;
    const std::vector<Sent> second = run(pacer, p);
    EXPECT_EQ(pacer.Restarts(), 0) << "the long packet ended the grid";
    EXPECT_EQ(second.front().due, second.front().queued + kDuration + kMargin);
    EXPECT_LT(worst_from_line(second), 1.0);
}

}  // namespace
