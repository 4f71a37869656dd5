// The quantizer's tables shared by the threads that quantize during a block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "codec/encoder/quantizer.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

// Two threads quantize with one quantizer at once, each with its own state (as the encoder's own
// thread and its worker read the tables during a block): each gets what it gets alone.
TEST(QuantizerThreads, TwoThreadsShareTheTables) {
    auto q = std::make_unique<Quantizer<double, true>>(nullptr);
    constexpr int kSamples = 20000;
    auto run = [&](uint64_t seed, std::vector<int32_t>& codes) {
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        DoubleQuantizerParams p;
        p.power = 1;
        p.stepScale = 1.0 / 4096;
        p.tableIndex = int64_t(seed % 8);
        codes.resize(kSamples);
        for (int32_t& code : codes) {
            double r = (unit(random) - 0.5) * std::exp2(unit(random) * 12), step = 0;
            code = q->Quantize(r, step, p);
        }
    };
    std::vector<int32_t> alone[2], together[2];
    run(5, alone[0]);
    run(6, alone[1]);
    std::thread a([&] { run(5, together[0]); });
    std::thread b([&] { run(6, together[1]); });
    a.join();
    b.join();
    EXPECT_EQ(together[0], alone[0]);
    EXPECT_EQ(together[1], alone[1]);
}

}  // namespace
