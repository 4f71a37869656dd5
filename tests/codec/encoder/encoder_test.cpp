// The encoders of stream formats 1 to 3 with their worker threads: empty and silent blocks, the
// reset block and its scale-factor repair, mono, a refused quantizer, teardown while the worker
// waits, and many blocks handed back and forth.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/encoder/encoder.h"
#include "platform/aligned.h"
#include "platform/thread_registry.h"
#include "support/test_support.h"

namespace {

// Waits (at most ten seconds) until the thread sleeps in the kernel: once a block is done the
// worker's only wait is the one for the next block.
bool wait_until_sleeping(pthread_t thread) {
    const pid_t id = thread_kernel_id(thread);
    if (id == 0) return false;
    const std::string path = "/proc/self/task/" + std::to_string(id) + "/stat";
    for (int look = 0; look < 10000; ++look) {
        std::ifstream stat(path);
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The state follows the parenthesised name.
        const size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

constexpr uint64_t kBlock = Encoder<double, 0>::kMaxBlock;

// The log lines of a core, collected from its writer.
struct LogLines {
    std::mutex mutex;
    std::vector<std::pair<int32_t, std::string>> lines;
    static void Take(int32_t level, const char* text, uintptr_t context) {
        auto* self = reinterpret_cast<LogLines*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->lines.emplace_back(level, text);
    }
    int Count(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& l : lines) n += l.second.find(text) != std::string::npos;
        return n;
    }
};

template <class E>
class EncoderTest : public ::testing::Test {
protected:
    using T = std::remove_cvref_t<decltype(*std::declval<E>().Steps(0))>;
    std::unique_ptr<QuillexCore> core = std::make_unique<QuillexCore>(192000, 2040);
    LogLines log;
    std::unique_ptr<QuillexLogSetup> setup;
    std::vector<float> input = std::vector<float>(3 * kBlock, 0.0f);
    std::vector<int32_t> codes = std::vector<int32_t>(3 * kBlock, -99);

    void SetUp() override {
        setup = std::make_unique<QuillexLogSetup>(*core);
        setup->UseFunction(&LogLines::Take, reinterpret_cast<uintptr_t>(&log));
    }
    // Stops the logger so that every line written so far has reached the collection.
    void flush_log() { core->Log().Stop(); }
    std::unique_ptr<E> make() {
        auto e = E::Create(core.get());
        EXPECT_TRUE(e);
        if (e) {
            e->SetStreamFormat(sizeof(T) == sizeof(double) ? 1 : 3);
            e->Configure(320, false, false, 1, 0, false);
        }
        return e;
    }
};
using Encoders = ::testing::Types<Encoder<double, 0>, Encoder<float, 4>>;
TYPED_TEST_SUITE(EncoderTest, Encoders);

TYPED_TEST(EncoderTest, EmptyAndSilentBlocks) {
    auto e = this->make();
    ASSERT_TRUE(e);
    float energy = -1.0f;
    uint64_t count = 99;
    EXPECT_EQ(e->EncodeBlock(this->input.data(), this->codes.data(), 0, energy, count), 1);
    EXPECT_EQ(energy, 0.0f);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(this->codes[0], -99) << "nothing coded";

    // A silent side channel gives only zero codes and the flag 1, whatever the other two carry.
    for (uint64_t i = 0; i < 408; ++i) {
        this->input[i] = float(0.5 * std::sin(0.01 * double(i)));
        this->input[kBlock + i] = float(0.3 * std::sin(0.02 * double(i)));
    }
    EXPECT_EQ(e->EncodeBlock(this->input.data(), this->codes.data(), 408, energy, count), 1);
    EXPECT_EQ(count, 816u);
    EXPECT_GT(energy, 0.0f);
    for (uint64_t i = 0; i < 408; ++i) ASSERT_EQ(this->codes[2 * kBlock + i], 0) << i;
    bool coded = false;
    for (uint64_t i = 0; i < 408; ++i) coded = coded || this->codes[i] != 0 || this->codes[kBlock + i] != 0;
    EXPECT_TRUE(coded);

    // One sample of the side channel: one non-zero code, flag 0.
    for (uint64_t i = 0; i < 408; ++i) this->input[i] = this->input[kBlock + i] = 0.0f;
    this->input[2 * kBlock + 100] = 0.5f;
    EXPECT_EQ(e->EncodeBlock(this->input.data(), this->codes.data(), 408, energy, count), 0);
    EXPECT_NE(this->codes[2 * kBlock + 100], 0);
    for (uint64_t i = 0; i < 100; ++i) ASSERT_EQ(this->codes[2 * kBlock + i], 0) << i;

    // A block longer than the block layout holds is coded up to its end, no further.
    EXPECT_EQ(e->EncodeBlock(this->input.data(), this->codes.data(), kBlock + 500, energy, count), 0);  // the side sample
    EXPECT_EQ(count, 2 * kBlock);

    // And an empty block still passes through the worker afterwards.
    EXPECT_EQ(e->EncodeBlock(this->input.data(), this->codes.data(), 0, energy, count), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(energy, 0.0f);
}

// Scale factors 0.5 and 2.0 are repaired to 1.0 with one critical line before the states are
// saved: channels 0 and 1 then hold 2 (180/255)^2 (the byte of sqrt(0.5)), the side 1.0. Equal
// factors pass without a line. The float form's reset block leaves bytes 12-15 and 30-33 zero.
TYPED_TEST(EncoderTest, ResetBlockAndScaleFactorRepair) {
    using T = typename TestFixture::T;
    auto e = this->make();
    ASSERT_TRUE(e);
    for (uint64_t i = 0; i < 408; ++i) {
        this->input[i] = float(0.7 * std::sin(0.05 * double(i)));
        this->input[kBlock + i] = float(-0.4 * std::sin(0.03 * double(i)));
    }
    float energy;
    uint64_t count;
    e->EncodeBlock(this->input.data(), this->codes.data(), 408, energy, count);
    EncoderState& s = e->State();
    s.template Params<T>(0).stepScale = T(0.5);
    s.template Params<T>(1).stepScale = T(2.0);
    s.SetReservoir(777);
    uint8_t bytes[36];
    std::memset(bytes, 0xAB, sizeof bytes);
    e->WriteResetState(bytes);
    const T expected = T(2) * (T(180) / T(255)) * (T(180) / T(255));
    EXPECT_EQ(s.template Params<T>(0).stepScale, expected);
    EXPECT_EQ(s.template Params<T>(1).stepScale, expected);
    EXPECT_EQ(s.template Params<T>(2).stepScale, T(1));
    EXPECT_EQ(bytes[17], 180);
    EXPECT_EQ(bytes[35], 180);
    EXPECT_EQ(s.GetReservoir(), 0);
    // The side signal's prediction starts over.
    EXPECT_EQ(s.template History<T>(2).written, uint64_t(ShortPredictor<T>::kStateBytes));
    // The histories continue from their bytes.
    EXPECT_EQ(s.template History<T>(0).written, uint64_t(LongPredictor<T>::kStateBytes));
    for (int i = 0; i < LongPredictor<T>::kStateBytes; ++i)
        EXPECT_EQ(s.template History<T>(0).samples[i], (T(bytes[i]) - T(128)) / T(128));
    if (sizeof(T) == sizeof(float)) {
        for (int i : {12, 13, 14, 15, 30, 31, 32, 33}) EXPECT_EQ(bytes[i], 0) << i;
    }
    e->WriteResetState(bytes);  // equal factors now: no second line
    this->flush_log();
    EXPECT_EQ(this->log.Count("Incorrect quality scale factors: 0.5 2, setting to 1"), 1);
    EXPECT_EQ(this->log.Count("Incorrect quality scale factors"), 1);
    EXPECT_EQ(this->log.Count("Encoder state reset"), 2);
}

// With mono on from the start both channels carry their mean and code alike.
TYPED_TEST(EncoderTest, MonoCodesBothChannelsAlike) {
    auto e = this->make();
    ASSERT_TRUE(e);
    e->Configure(300, false, false, 1, 0, true);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    for (int block = 0; block < 5; ++block) {
        for (uint64_t i = 0; i < 408; ++i) {
            this->input[i] = d(rng);
            this->input[kBlock + i] = d(rng);
        }
        float energy;
        uint64_t count;
        e->EncodeBlock(this->input.data(), this->codes.data(), 408, energy, count);
        for (uint64_t i = 0; i < 408; ++i) ASSERT_EQ(this->codes[i], this->codes[kBlock + i]) << block << " " << i;
    }
}

// A refused quantizer: the message and no encoder (and no worker left behind).
TYPED_TEST(EncoderTest, RefusedQuantizerGivesNoEncoder) {
    using E = TypeParam;
    using Q = typename E::ChannelQuantizer;
    set_aligned_alloc_probe([](size_t size, void*) { return size == sizeof(Q); }, nullptr);
    testing::internal::CaptureStderr();
    auto e = E::Create(this->core.get());
    set_aligned_alloc_probe(nullptr, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(e);
    EXPECT_NE(err.find("Memory allocation of size " + std::to_string(sizeof(Q)) + " failed."), std::string::npos) << err;
    // A refused encoder allocation itself.
    set_aligned_alloc_probe([](size_t size, void*) { return size == sizeof(E); }, nullptr);
    testing::internal::CaptureStderr();
    auto f = E::Create(this->core.get());
    set_aligned_alloc_probe(nullptr, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(f);
    this->flush_log();
    EXPECT_EQ(this->log.Count("Starting encoder worker thread"), 0);
}

// The worker registers before the encoder is handed out; destroying the encoder while the worker
// waits for work ends it without its closing line.
TYPED_TEST(EncoderTest, TeardownWhileTheWorkerWaits) {
    auto e = this->make();
    ASSERT_TRUE(e);
    const pthread_t worker = e->WorkerHandle();
    ASSERT_NE(worker, pthread_t(0));
    EXPECT_TRUE(ThreadRegistry::Contains(worker));
    float energy;
    uint64_t count;
    e->EncodeBlock(this->input.data(), this->codes.data(), 408, energy, count);
    // The block is handed back before the worker is back at its wait: destroying the encoder in
    // between ends the worker's loop the ordinary way, with its closing line.
    ASSERT_TRUE(wait_until_sleeping(worker));
    e.reset();
    this->flush_log();
    EXPECT_EQ(this->log.Count("Starting encoder worker thread"), 1);
    EXPECT_EQ(this->log.Count("Encoder worker thread stopped"), 0);
}

// Ten thousand blocks of varying size handed to the worker and back (the thread-checked build
// runs this too): the outputs of every block are complete.
TYPED_TEST(EncoderTest, ManyBlocksThroughTheWorker) {
    auto e = this->make();
    ASSERT_TRUE(e);
    std::mt19937 rng(10000);
    std::uniform_real_distribution<float> d(-0.3f, 0.3f);
    uint64_t total = 0, expected = 0;
    for (int block = 0; block < 10000; ++block) {
        const uint64_t n = uint64_t(block % 7) * 5;
        for (uint64_t i = 0; i < n; ++i) {
            this->input[i] = d(rng);
            this->input[kBlock + i] = d(rng);
            this->input[2 * kBlock + i] = block % 3 ? 0.0f : d(rng);
        }
        float energy = -1.0f;
        uint64_t count = 99;
        e->EncodeBlock(this->input.data(), this->codes.data(), n, energy, count);
        ASSERT_EQ(count, 2 * n);
        ASSERT_GE(energy, 0.0f);
        if (n) {
            ASSERT_GT(energy, 0.0f) << block;
        }
        total += count;
        expected += 2 * n;
        if (block % 500 == 0) e->ReportPacket(n * 1000000 / 38400, int32_t(n), int32_t(2 * n), 2 * n, energy);
    }
    EXPECT_EQ(total, expected);
}

}  // namespace
