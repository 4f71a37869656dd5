// The one-channel delay's frame step: a continuous signal cut into the chain's overlapping frames
// comes back on the selected channel delayed by exactly d samples, the other channel untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/kernels/chain_windows.h"
#include "support/frame_context.h"

namespace {

constexpr int kRow = 4224;

struct DelayRig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};  // the window build works in it
    ChainWindows* windows = alloc_chain_windows(8192);
    ChainContext context;
    ChannelDelaySettings settings;
    std::unique_ptr<ChannelDelay<false>> block{new ChannelDelay<false>(&settings)};
    std::vector<float> rows = std::vector<float>(2 * kRow, 0.0f);
    uint8_t toggle = 0;

    DelayRig() {
        context.chainWindows = windows;
        context.scratchPool = pool.get();
    }
    ~DelayRig() { free_chain_windows(windows); }

    void Geometry(int N, int O, float rate = 48000.0f) { testsupport::set_frame_geometry(context, N, O, rate); }
    int N() const { return context.frameSize; }
    int Hop() const { return context.frameSize - context.overlap; }

    // Feeds left and right as overlapping windowed frames; returns both output channels
    // overlap-added with the analysis weight. Every frame's untouched channel is checked
    // against its input bit for bit (mismatches counted).
    std::vector<double> out[2];
    int untouchedMismatches = 0;
    void Stream(const std::vector<float>& left, const std::vector<float>& right) {
        const std::vector<float>* in[2] = {&left, &right};
        for (auto& o : out) o.assign(left.size(), 0.0);
        const int frames = int((left.size() - size_t(N())) / size_t(Hop())) + 1;
        std::vector<float> before(2 * kRow);
        for (int k = 0; k < frames; ++k) {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < N(); ++i)
                    rows[size_t(c) * kRow + i] = windows->window[i] * (*in[c])[size_t(k) * Hop() + i];
            before = rows;
            block->Process(&context, rows.data(), 2, toggle);
            const int kept = settings.delay > 0.0f ? 0 : 1;
            if (std::memcmp(before.data() + kept * kRow, rows.data() + kept * kRow, sizeof(float) * N()) != 0)
                ++untouchedMismatches;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < N(); ++i)
                    out[c][size_t(k) * Hop() + i] += double(windows->analysis[i]) * rows[size_t(c) * kRow + i];
        }
    }
};

std::vector<float> Noise(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-10000.0f, 10000.0f);
    std::vector<float> x(n);
    for (float& v : x) v = u(gen);
    return x;
}

// Error of y against x delayed by d, in dB of the signal, over [from, to).
double ErrorDb(const std::vector<double>& y, const std::vector<float>& x, int d, size_t from, size_t to) {
    double e = 0.0, s = 0.0;
    for (size_t n = from; n < to; ++n) {
        const double ref = x[n - size_t(d)];
        e += (y[n] - ref) * (y[n] - ref);
        s += ref * ref;
    }
    return 10.0 * std::log10(e / s + 1e-30);
}

struct Shape {
    int N, O;
};

TEST(ChannelDelayStereo, SelectedChannelComesOutDelayedByExactlyDSamples) {
    const Shape shapes[] = {{512, 256}, {512, 384}, {1024, 512}, {2048, 1536}, {4096, 2048}, {4096, 3072}};
    // Short delays read back the provisional (partial-sum) samples of the frame just written.
    const int delays[] = {1, 37, 300, 1023, 2500};
    for (const Shape& sh : shapes)
        for (int d : delays) {
            DelayRig rig;
            rig.Geometry(sh.N, sh.O);
            rig.settings.delay = (float(d) + 0.25f) / 48000.0f;
            const size_t len = size_t(sh.N) * 12 + 4 * 4096;
            const std::vector<float> left = Noise(len, 1), right = Noise(len, 2);
            rig.Stream(left, right);
            const size_t warm = size_t(d) + 2 * size_t(sh.N), end = len - size_t(sh.N);
            EXPECT_LT(ErrorDb(rig.out[1], right, d, warm, end), -80.0) << "N " << sh.N << " O " << sh.O << " d " << d;
            EXPECT_LT(ErrorDb(rig.out[0], left, 0, warm, end), -80.0);
            EXPECT_EQ(rig.untouchedMismatches, 0);
        }
}

TEST(ChannelDelayStereo, SignOfTheSettingSelectsTheChannelWithTheSameDelay) {
    for (float sign : {1.0f, -1.0f}) {
        DelayRig rig;
        rig.Geometry(1024, 512);
        rig.settings.delay = sign * 0.001f;  // 48 samples
        const size_t len = 1024 * 16;
        const std::vector<float> left = Noise(len, 3), right = Noise(len, 4);
        rig.Stream(left, right);
        const int delayed = sign > 0.0f ? 1 : 0;
        const std::vector<float>& src = delayed ? right : left;
        EXPECT_LT(ErrorDb(rig.out[delayed], src, 48, 4096, len - 1024), -80.0) << sign;
        EXPECT_EQ(rig.untouchedMismatches, 0);
    }
}

TEST(ChannelDelayStereo, NoDelayLeavesTheFrameAndTheStateAsTheyAre) {
    for (float s : {0.0f, 0.5f / 48000.0f, -0.9f / 48000.0f, std::nanf("")}) {
        DelayRig rig;
        rig.Geometry(1024, 512);
        rig.settings.delay = s;
        std::vector<float> rows(2 * kRow);
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = float(i % 97) - 48.0f;
        rig.rows = rows;
        rig.block->write_position = 123;
        rig.block->Process(&rig.context, rig.rows.data(), 2, rig.toggle);
        EXPECT_EQ(std::memcmp(rows.data(), rig.rows.data(), sizeof(float) * rows.size()), 0) << s;
        EXPECT_EQ(rig.block->write_position, 123);
        EXPECT_EQ(rig.block->hop_cache[0], -1);
        EXPECT_EQ(rig.block->lines_written, 0);
    }
}

TEST(ChannelDelayStereo, LongestDelayIsCappedAt12288Samples) {
    // 0.1 s at 192 kHz asks for 19,200 samples; at 48 kHz 4,800 are given as asked; 12,287.6
    // samples truncate to 12,287 before the cap is looked at.
    const struct {
        float rate, delay;
        int expected;
    } cases[] = {{192000.0f, 0.1f, 12288}, {48000.0f, 0.1f, 4800}, {192000.0f, 12287.6f / 192000.0f, 12287}};
    for (const auto& c : cases) {
        DelayRig rig;
        rig.Geometry(1024, 512, c.rate);
        rig.settings.delay = c.delay;
        // A single click at sample 5,000 of the stream; the delayed click's position tells d.
        const size_t len = 1024 * 24;
        std::vector<float> left(len, 0.0f), right(len, 0.0f);
        right[5000] = 1000.0f;
        rig.Stream(left, right);
        const auto peak = std::max_element(rig.out[1].begin(), rig.out[1].end(),
                                           [](double a, double b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_EQ(int(peak - rig.out[1].begin()), 5000 + c.expected) << c.rate;
        EXPECT_NEAR(*peak, 1000.0, 1e-2);
    }
}

TEST(ChannelDelayStereo, HopChangeClearsTheTailOnlyAndTheLineKeepsItsSignal) {
    DelayRig rig;
    rig.Geometry(1024, 512);
    rig.settings.delay = 0.002f;
    const size_t len = 1024 * 8;
    rig.Stream(Noise(len, 5), Noise(len, 6));
    const std::vector<float> line(rig.block->lines[0], rig.block->lines[0] + 16384);
    const int position = rig.block->write_position;
    for (float& v : rig.block->overlap_buffer[0]) v = 7.0f;
    rig.Geometry(1024, 768);  // a new hop
    std::fill(rig.rows.begin(), rig.rows.end(), 0.0f);
    rig.block->Process(&rig.context, rig.rows.data(), 2, rig.toggle);
    EXPECT_EQ(rig.block->hop_cache[0], 256);
    EXPECT_EQ(rig.block->hop_cache[1], 256);
    // The frame's own writes cover N positions from the old write position on; the rest of the
    // line is as it was, and the first output samples come from the earlier signal.
    int kept = 0;
    for (int i = 0; i < 16384; ++i) {
        const int rel = (i - position) & 16383;
        if (rel >= 1024) kept += rig.block->lines[0][i] == line[i] ? 1 : 0;
    }
    EXPECT_EQ(kept, 16384 - 1024);
    EXPECT_EQ(rig.block->write_position, (position + 256) & 16383);
    // The cleared tail: a silent frame after the change leaves zero sums (no 7.0 added).
    for (int i = 0; i < 1024; ++i) EXPECT_EQ(rig.block->lines[0][(position + i) & 16383], 0.0f) << i;
    EXPECT_NE(rig.rows[kRow + 90], 0.0f);  // read 96 samples back: the earlier signal
}

}  // namespace
