// The noise-print reduction: learning a print from noise, the gain law per bin, prints that do
// not match the framing, the trimmed print that is left empty, continuous learning's capacity,
// and the frame slots that come from the housekeeping thread rather than the chain thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/spectrum_record.h"
#include "dsp/noise/pnr.h"
#include "dsp/noise/bin_history.h"
#include "platform/aligned.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = kPnrRowFloats;
constexpr double kPi = 3.14159265358979323846;

// Pink noise (a sum of first-order low-passed white noise, flat within about 0.5 dB per octave).
class Pink {
public:
    explicit Pink(uint32_t seed) : gen_(seed) {}
    float Next() {
        const double w = d_(gen_);
        b_[0] = 0.99886 * b_[0] + w * 0.0555179;
        b_[1] = 0.99332 * b_[1] + w * 0.0750759;
        b_[2] = 0.96900 * b_[2] + w * 0.1538520;
        b_[3] = 0.86650 * b_[3] + w * 0.3104856;
        b_[4] = 0.55000 * b_[4] + w * 0.5329522;
        b_[5] = -0.7616 * b_[5] - w * 0.0168980;
        const double y = b_[0] + b_[1] + b_[2] + b_[3] + b_[4] + b_[5] + b_[6] + w * 0.5362;
        b_[6] = w * 0.115926;
        return float(y * 300.0);
    }

private:
    std::mt19937 gen_;
    std::normal_distribution<double> d_{0.0, 1.0};
    double b_[7] = {};
};

struct Rig {
    std::unique_ptr<PnrSettings> settings{new PnrSettings()};
    std::unique_ptr<Pnr> block;
    ChainContext framing;
    void* work = nullptr;
    std::vector<float> rows = std::vector<float>(2 * kRow + 16, 0.0f);
    std::vector<float> bins = std::vector<float>(2 * kRow, 0.0f);
    std::vector<float> hann;
    int channels = 2;
    uint8_t toggle = 0;

    explicit Rig(int order, int lowLatency = 0) {
        init_fft_specs();
        work = alloc_fft_work_buffer();
        block.reset(new Pnr(settings.get(), lowLatency));
        Framing(order, 48000.0f);
    }
    ~Rig() {
        block.reset();
        free_fft_work_buffer(work);
        release_fft_specs();
    }
    void Framing(int order, float rate) {
        framing.fftOrder = order;
        framing.frameSize = 1 << order;
        framing.overlap = framing.frameSize / 2;
        framing.hop = framing.frameSize - framing.overlap;
        framing.sampleRate = rate;
        hann.resize(framing.frameSize);
        for (int i = 0; i < framing.frameSize; ++i)
            hann[i] = float(0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / framing.frameSize));
    }
    int N() const { return framing.frameSize; }
    float* Row(int c) { return rows.data() + size_t(c) * kRow; }
    void Run(bool record = true) {
        block->Process(work, &framing, bins.data(), rows.data(), channels, toggle, record);
        toggle ^= 1;
    }
    // A frame of pink noise (plus a tone of amplitude a at f Hz), windowed like the chain's frames.
    void Fill(Pink& pink, double a = 0.0, double f = 0.0, long start = 0) {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < std::min(N(), kRow); ++i) {
                const double tone = a * std::sin(2.0 * kPi * f * double(start + i) / framing.sampleRate);
                Row(c)[i] = float((pink.Next() + tone) * hann[i]);
            }
    }
    // Learning with the request set until the block clears it, the slots coming from the
    // housekeeping call between blocks.
    int Learn(Pink& pink) {
        settings->learningRequest.store(1);
        int blocks = 0;
        while (settings->learningRequest.load() && blocks < 3000) {
            Fill(pink);
            Run();
            block->PrepareSlots();
            ++blocks;
        }
        return blocks;
    }
};

// Magnitudes of bins 0 .. N/2 of one channel.
std::vector<double> Magnitudes(const float* x, int order) {
    const int N = 1 << order;
    std::vector<float> s(N + 2);
    fft_forward(fft_specs[order - 1], x, s.data(), nullptr);
    std::vector<double> m(N / 2 + 1);
    for (int k = 0; k <= N / 2; ++k) m[k] = std::hypot(double(s[2 * k]), double(s[2 * k + 1]));
    return m;
}

TEST(Pnr, LearnedPinkNoisePrintLowersTheNoiseAndKeepsTheTone) {
    constexpr int kOrder = 9;
    Rig rig(kOrder);
    // The minimum taken high in the learned distribution, so that steady noise is taken well
    // below its mean; the defaults take about 5 dB off such noise.
    rig.settings->medianPosition = 0.9f;
    Pink pink(7);
    rig.Learn(pink);
    EXPECT_EQ(rig.block->storedCount, Pnr::kSlots - 1);
    EXPECT_EQ(rig.settings->learningRequest.load(), 0);
    ASSERT_NE(rig.block->history, nullptr);
    const int recorded = rig.block->history->written[0].load();  // the block that ended learning filtered
    // The next block computes the print and filters.
    double noiseIn = 0.0, noiseOut = 0.0, toneIn = 0.0, toneOut = 0.0;
    // Noise power per sample, for the tone 30 dB above it.
    double power = 0.0;
    {
        Pink probe(99);
        for (int i = 0; i < 200000; ++i) {
            const double v = probe.Next();
            power += v * v;
        }
        power /= 200000.0;
    }
    const double amplitude = std::sqrt(2.0 * power * 1000.0);
    const int toneBin = int(1000.0 / 48000.0 * rig.N() + 0.5);
    for (int frame = 0; frame < 20; ++frame) {
        rig.Fill(pink, amplitude, 1000.0, long(frame) * rig.N());
        std::vector<std::vector<double>> in;
        for (int c = 0; c < 2; ++c) in.push_back(Magnitudes(rig.Row(c), kOrder));
        rig.Run();
        for (int c = 0; c < 2; ++c) {
            const auto out = Magnitudes(rig.Row(c), kOrder);
            for (int k = 1; k < rig.N() / 2; ++k) {
                if (std::abs(k - toneBin) <= 3) continue;
                noiseIn += in[c][k] * in[c][k];
                noiseOut += out[k] * out[k];
            }
            toneIn += in[c][toneBin];
            toneOut += out[toneBin];
        }
    }
    EXPECT_EQ(rig.settings->printReady.load(), 1);
    EXPECT_EQ(rig.block->recomputes, 1);
    EXPECT_LE(10.0 * std::log10(noiseOut / noiseIn), -10.0);
    EXPECT_NEAR(20.0 * std::log10(toneOut / toneIn), 0.0, 1.0);
    // The main instance recorded both channels. magnitude rows of every filtered frame.
    EXPECT_EQ(rig.block->history->written[0].load(), recorded + 20);
    EXPECT_EQ(rig.block->history->written[1].load(), recorded + 20);
    EXPECT_GT(rig.block->history->peaks[0][19], 0.0f);
}

// The magnitude history only feeds the spectrum displays: with a record attached that no display
// has read, the filtered frames leave both the history and the record alone; once a display reads
// the record, every frame is in both again.
TEST(Pnr, SpectrumRecordIsWrittenOnlyWhileADisplayReadsIt) {
    constexpr int kOrder = 9;
    Rig rig(kOrder);
    Pink pink(11);
    rig.Learn(pink);
    ASSERT_NE(rig.block->history, nullptr);
    auto record = std::make_unique<SpectrumRecord>();
    ASSERT_NE(record->frames, nullptr);
    rig.block->display = record.get();
    const int before = rig.block->history->written[0].load();
    for (int frame = 0; frame < 5; ++frame) {
        rig.Fill(pink);
        rig.Run();
    }
    EXPECT_EQ(record->frameCounter.load(), 0) << "no display read the record";
    EXPECT_EQ(rig.block->history->written[0].load(), before);
    record->watch.MarkRead();
    for (int frame = 0; frame < 5; ++frame) {
        rig.Fill(pink);
        rig.Run();
    }
    EXPECT_EQ(record->frameCounter.load(), 5);
    EXPECT_EQ(rig.block->history->written[0].load(), before + 5);
    EXPECT_GT(record->Peak(0, 4), 0.0f);
    rig.block->display = nullptr;
}

// The gain law on one bin against a print written by hand: the kept magnitude for a bin far above
// the mean, at the mean, below it, and where the learned minimum binds.
TEST(Pnr, GainLawPerBin) {
    struct Case {
        double J, minimum, kept;
    };
    // mean a = 100, deviation 10 (s = 30 with the multiplier 3), steepness 0.5.
    const Case cases[] = {
        {200.0, 20.0, 100.0},  // t = 1: J - a
        {130.0, 20.0, 30.0},   // t = 1 exactly
        {115.0, 20.0, 22.5},   // t = 0.5: J - t L s + L s - a
        {100.0, 20.0, 15.0},   // t = 0: L s
        {50.0, 20.0, 0.0},     // t = -1: max(J - a + 2 L s, 0)
        {100.0, 90.0, 10.0},   // the minimum binds: J - minimum
        {80.0, 90.0, 0.0},     // at or below the minimum: silenced
    };
    for (const Case& c : cases) {
        Rig rig(6);
        rig.channels = 1;
        PnrPrint& P = rig.settings->print[0];
        P.frameSize = 64, P.overlap = 32, P.channels = 1, P.rate = 0;
        for (int b = 0; b <= 32; ++b) {
            P.minimum[0][b] = float(c.minimum);
            P.mean[0][b] = 100.0f;
            P.deviation[0][b] = 10.0f;
        }
        rig.settings->printReady = 1;
        rig.block->learnedAt = 0;  // nothing stored: no recompute
        const int bin = 5;
        for (int i = 0; i < 64; ++i) rig.Row(0)[i] = float(2.0 * c.J / 64.0 * std::cos(2.0 * kPi * bin * i / 64.0));
        rig.Run();
        const auto out = Magnitudes(rig.Row(0), 6);
        EXPECT_NEAR(out[bin], c.kept, 1e-3 * c.J + 1e-3) << "J " << c.J << " minimum " << c.minimum;
        EXPECT_LT(out[bin + 3], 1e-3) << "an empty bin stays silent";
        EXPECT_EQ(P.match.load(), 1);
    }
}

TEST(Pnr, PrintOfAnotherFramingIsNotApplied) {
    Rig rig(9);
    rig.settings->medianPosition = 0.9f;
    Pink pink(3);
    rig.settings->learningRequest = 1;
    for (int i = 0; i < 40; ++i) {
        rig.Fill(pink);
        rig.Run();
        rig.block->PrepareSlots();
    }
    rig.settings->learningRequest = 0;  // the operator stops learning early
    rig.Fill(pink);
    std::vector<float> before(rig.rows);
    rig.Run();
    ASSERT_EQ(rig.settings->printReady.load(), 1);
    EXPECT_NE(before, rig.rows) << "the print applies at its own framing";
    // Another frame size: nothing is applied and the match flag is clear.
    rig.Framing(10, 48000.0f);
    rig.Fill(pink);
    before = rig.rows;
    rig.Run();
    EXPECT_EQ(before, rig.rows);
    EXPECT_EQ(rig.settings->print[0].match.load(), 0);
    // Another rate: not applied either; a print stored with rate 0 matches any rate.
    rig.Framing(9, 44100.0f);
    rig.Fill(pink);
    before = rig.rows;
    rig.Run();
    EXPECT_EQ(before, rig.rows);
    rig.settings->print[0].rate = 0;
    rig.Run();
    EXPECT_NE(before, rig.rows);
}

TEST(Pnr, TrimmingEverythingClearsThePrint) {
    Rig rig(8);
    Pink pink(5);
    rig.settings->learningRequest = 1;
    for (int i = 0; i < 20; ++i) {
        rig.Fill(pink);
        rig.Run();
        rig.block->PrepareSlots();
    }
    rig.settings->learningRequest = 0;
    rig.Run();
    ASSERT_EQ(rig.settings->print[0].frameSize.load(), 256);
    // Five more frames learned with both ends trimmed by half: nothing is left between them.
    rig.settings->ignoreLowest = 0.5f;
    rig.settings->ignoreHighest = 0.5f;
    rig.settings->learningRequest = 1;
    for (int i = 0; i < 5; ++i) {
        rig.Fill(pink);
        rig.Run();
    }
    rig.settings->learningRequest = 0;
    rig.Run();  // the print is learned again, and cleared
    rig.Fill(pink);
    const std::vector<float> before(rig.rows);
    rig.Run();
    const PnrPrint& P = rig.settings->print[0];
    EXPECT_EQ(P.frameSize.load(), 0);
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b <= 128; ++b) ASSERT_EQ(P.mean[c][b] + P.minimum[c][b] + P.deviation[c][b], 0.0f);
    EXPECT_EQ(before, rig.rows) << "nothing is filtered after the print was cleared";
}

TEST(Pnr, ContinuousLearningHoldsTheFramesOfItsTime) {
    Rig rig(11);  // frame 2,048, hop 1,024
    rig.settings->continuousLearning = 1;
    rig.settings->learningTime = 0.1f;
    Pink pink(11);
    for (int i = 0; i < 12; ++i) {
        rig.Fill(pink);
        rig.Run();
        rig.block->PrepareSlots();
    }
    EXPECT_EQ(rig.block->capacity, 4);
    EXPECT_EQ(rig.block->storedCount, 4);
    EXPECT_EQ(rig.block->slots[3][1].load() != nullptr, true);
    EXPECT_EQ(rig.block->slots[4][0].load(), nullptr) << "only the capacity is allocated";
    EXPECT_EQ(rig.settings->printReady.load(), 1);
    EXPECT_GT(rig.block->recomputes, 4) << "the print follows every new frame";
}

// The chain thread never allocates the frame slots: it asks, skips storing, and stores once the
// housekeeping call has made them.
TEST(Pnr, FrameSlotsComeFromTheHousekeepingCall) {
    Rig rig(8);
    Pink pink(1);
    rig.settings->learningRequest = 1;
    rig.Fill(pink);
    rig.Run();
    EXPECT_EQ(rig.block->storedCount, 0);
    EXPECT_EQ(rig.block->slots[0][0].load(), nullptr);
    EXPECT_EQ(rig.block->slotRequest.load(), 1);
    ASSERT_TRUE(rig.block->PrepareSlots());
    EXPECT_EQ(rig.block->slotRequest.load(), 0);
    EXPECT_NE(rig.block->slots[Pnr::kSlots - 1][1].load(), nullptr);
    rig.Run();
    EXPECT_EQ(rig.block->storedCount, 1);
    // Without a request a second housekeeping call does nothing.
    EXPECT_TRUE(rig.block->PrepareSlots());
}

TEST(Pnr, OversizedFramesAndMissingRecordsPassUnchanged) {
    {
        Rig rig(13);  // 8,192 samples: beyond the slots and the print
        rig.settings->learningRequest = 1;
        Pink pink(2);
        rig.Fill(pink);
        const std::vector<float> before(rig.rows);
        rig.Run();
        rig.block->PrepareSlots();
        rig.Run();
        EXPECT_EQ(rig.block->storedCount, 0);
        EXPECT_EQ(before, rig.rows);
    }
    {
        init_fft_specs();
        Pnr lone(nullptr, 1);
        EXPECT_EQ(lone.history, nullptr) << "the low-latency instance keeps no history";
        ChainContext framing;
        framing.fftOrder = 8, framing.frameSize = 256, framing.overlap = 128, framing.sampleRate = 48000.0f;
        std::vector<float> rows(2 * kRow, 1.0f), bins(2 * kRow);
        lone.Process(nullptr, &framing, bins.data(), rows.data(), 2, 0, true);
        EXPECT_EQ(rows, std::vector<float>(2 * kRow, 1.0f));
        EXPECT_TRUE(lone.PrepareSlots());
        release_fft_specs();
    }
}

TEST(Pnr, ClearTrainingDataRestartsBothFrameworks) {
    Rig rig(8);
    Pink pink(4);
    rig.settings->learningRequest = 1;
    for (int i = 0; i < 10; ++i) {
        rig.Fill(pink);
        rig.Run();
        rig.block->PrepareSlots();
    }
    rig.settings->learningRequest = 0;
    rig.Run();
    ASSERT_EQ(rig.settings->printReady.load(), 1);
    rig.settings->ClearTrainingData();
    EXPECT_EQ(rig.settings->restart[1].load(), 1);
    rig.Fill(pink);
    const std::vector<float> before(rig.rows);
    rig.Run();
    EXPECT_EQ(rig.block->storedCount, 0);
    EXPECT_EQ(rig.settings->restart[0].load(), 0);
    EXPECT_EQ(before, rig.rows);
    // The block's history can be emptied for the generator that shares the record.
    block_ring_clear(rig.block->history);
    EXPECT_EQ(rig.block->history->written[0].load(), 0);
}

// Memory short for the history (about 8.6 MB) or for a frame slot: the message is printed and the
// block carries on, without the history, and without storing until a later housekeeping call
// succeeds.
TEST(Pnr, ShortMemoryLeavesTheBlockRunning) {
    init_fft_specs();
    static const size_t historyBytes = sizeof(SpectrumHistory);
    set_aligned_alloc_probe([](size_t size, void*) { return size == historyBytes; }, nullptr);
    std::unique_ptr<Pnr> block(new Pnr(new PnrSettings(), 0));
    set_aligned_alloc_probe(nullptr, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->history, nullptr);
    std::unique_ptr<PnrSettings> owned(block->settings);
    owned->learningRequest = 1;
    block->slotRequest = 1;
    set_aligned_alloc_probe([](size_t size, void*) { return size == Pnr::kSlotFloats * sizeof(float); }, nullptr);
    EXPECT_FALSE(block->PrepareSlots());
    set_aligned_alloc_probe(nullptr, nullptr);
    EXPECT_EQ(block->slotRequest.load(), 1) << "asked again";
    EXPECT_EQ(block->slots[0][0].load(), nullptr);
    ChainContext framing;
    framing.fftOrder = 8, framing.frameSize = 256, framing.overlap = 128, framing.hop = 128;
    framing.sampleRate = 48000.0f;
    std::vector<float> rows(2 * kRow, 1.0f), bins(2 * kRow);
    block->Process(nullptr, &framing, bins.data(), rows.data(), 2, 0, true);
    EXPECT_EQ(block->storedCount, 0);
    EXPECT_TRUE(block->PrepareSlots());
    block->Process(nullptr, &framing, bins.data(), rows.data(), 2, 0, true);
    EXPECT_EQ(block->storedCount, 1);
    owned->learningRequest = 0;
    block->Process(nullptr, &framing, bins.data(), rows.data(), 2, 0, true);
    EXPECT_EQ(owned->printReady.load(), 1) << "learned and filtering without a history";
    block.reset();
    release_fft_specs();
}

}  // namespace
