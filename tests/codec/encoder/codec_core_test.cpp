// The codec core: its construction (and a refused quantizer block), the rate clamps of the
// quantizer configuration, and the bit accounting's reservoir and control value in both rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "codec/encoder/codec_core.h"
#include "platform/aligned.h"
#include "support/test_support.h"

namespace {

template <class C>
class CodecCoreTest : public ::testing::Test {
protected:
    using T = std::remove_cvref_t<decltype(std::declval<C>().ChannelQuantizerOf(0).MinimumStep())>;
    std::unique_ptr<C> codec = std::make_unique<C>(nullptr);
    EncoderState state;

    // The scale factor of channel k after the quantizer's own UpdateScale with control value h.
    T expected_scale(int k, const QuantizerParams<T>& before, int32_t h, int32_t target, int32_t n, float rms) {
        QuantizerParams<T> copy = before;
        codec->ChannelQuantizerOf(k).UpdateScale(h, target, n, copy, rms);
        return copy.stepScale;
    }
    void start_scales() {
        for (int k = 0; k < 2; ++k) {
            state.Params<T>(k).power = T(0.01);
            state.Params<T>(k).stepScale = T(1000);
        }
    }
};
using Twins = ::testing::Types<Codec<double, 0>, Codec<float, 4>>;
TYPED_TEST_SUITE(CodecCoreTest, Twins);

TYPED_TEST(CodecCoreTest, BuildsItsPartsAndOwnsTheQuantizersAlone) {
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(this->codec->ChannelQuantizerSlot(k));
        EXPECT_EQ(this->codec->ChannelQuantizerSlot(k).use_count(), 1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(this->codec->ChannelQuantizerSlot(k).get()) % 64, 0u);
        EXPECT_EQ(this->codec->Smoother(k).lastOutput, 0.0f);
    }
    EXPECT_NE(this->codec->ChannelQuantizerSlot(0).get(), this->codec->ChannelQuantizerSlot(1).get());
}

TYPED_TEST(CodecCoreTest, RatesAreClampedIntoFloorAndCeiling) {
    using C = TypeParam;
    using T = typename TestFixture::T;
    struct Case {
        uint32_t rate;
        bool lowFloor, mono;
        int32_t stored;
    };
    const int32_t ceiling = int32_t(C::kCeiling);
    for (const Case c : {Case{1200, false, false, ceiling}, Case{100, false, false, 320}, Case{100, true, false, 160},
                         Case{100, false, true, 160}, Case{100, true, true, 100}, Case{50, true, true, 80}, Case{400, false, false, 400}}) {
        this->codec->ConfigureQuantizers(c.rate, c.lowFloor, false, 1, 0, c.mono, this->state);
        EXPECT_EQ(this->state.GetRate(), c.stored) << c.rate << " " << c.lowFloor << " " << c.mono;
        EXPECT_EQ(this->state.EffectiveRate(), c.stored);
    }
    // The second rate passed as 0 is the floor.
    this->codec->ConfigureQuantizers(500, false, true, 1, 0, false, this->state);
    EXPECT_EQ(this->state.EffectiveRate(), 320);
    EXPECT_EQ(this->state.GetRate(), 500);
    // Mono at 300 stores 300 and configures both channels for 600 (table 5, 10 bits).
    const int32_t bits = this->codec->ConfigureQuantizers(300, false, false, 1, 0, true, this->state);
    EXPECT_EQ(this->state.GetRate(), 300);
    EXPECT_EQ(this->state.template Params<T>(0).tableIndex, 5);
    EXPECT_EQ(this->state.template Params<T>(1).tableIndex, 5);
    EXPECT_EQ(bits, 10);
    EXPECT_EQ(this->codec->ConfigureQuantizers(300, false, false, 1, 0, false, this->state), 7);
}

// Format 1: 1000 bits used against a target of 1200 (3750 us at 320 kbit/s) leave a reservoir
// of 200 and a control value of max(1000 - 200, 750) = 800. Formats 2 and 3: a reservoir of +64
// gives adjust 2, one of -3 targets -t/32 - t/16 - t/8; a second rate in use drops a positive
// reservoir in formats 2 and 3 only.
TYPED_TEST(CodecCoreTest, BitAccountingOfBothRules) {
    using T = typename TestFixture::T;
    auto& s = this->state;
    this->codec->ConfigureQuantizers(320, false, false, 1, 0, false, s);
    const int32_t target = 1200;
    const int32_t n = 100;
    struct Case {
        int32_t format;
        int32_t reservoirBefore;
        int32_t packetBytes;
        int32_t reservoirAfter;
        int32_t control;
    };
    const int32_t t = target;
    const int32_t deep = -(t / 32) - t / 16 - t / 8;  // 1200: -37 - 75 - 150
    for (const Case c : {Case{1, 0, 125, 200, 800}, Case{1, 0, 200, -400, 2000}, Case{1, 5000, 150, 3200, 900},
                         Case{2, 144, 160, 64, 1280 - 2}, Case{3, 144, 160, 64, 1280 - 2}, Case{2, 64, 150, 64, 1200},
                         Case{3, -3 * t, 150, -3 * t, 1200 - deep}, Case{2, -10 * t, 150, -10 * t,
                                                                           1200 + t / 32 + t / 16 + t / 8 + t / 4 + t / 2}}) {
        s.SetStreamFormat(c.format);
        s.SetReservoir(c.reservoirBefore);
        this->start_scales();
        const QuantizerParams<T> before = s.template Params<T>(0);
        this->codec->UpdateBudget(3750, c.packetBytes, n, 4, 16.0f, s);
        EXPECT_EQ(s.GetReservoir(), c.reservoirAfter) << c.format << " " << c.reservoirBefore;
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(s.template Params<T>(k).stepScale, this->expected_scale(k, before, c.control, target, n, 2.0f))
                << c.format << " " << c.reservoirBefore << " channel " << k;
    }
    // The reservoir is held at ten times the rate.
    s.SetStreamFormat(3);
    s.SetReservoir(3190);
    this->codec->UpdateBudget(3750, 0, n, 4, 1.0f, s);
    EXPECT_EQ(s.GetReservoir(), 3200);
    // A payload size whose bit count leaves 32 bits holds the reservoir at the lowest count.
    s.SetReservoir(0);
    this->codec->UpdateBudget(3750, std::numeric_limits<int32_t>::max(), n, 4, 1.0f, s);
    EXPECT_EQ(s.GetReservoir(), std::numeric_limits<int32_t>::min());
    // A second rate in use: a positive reservoir goes in formats 2 and 3, stays in format 1.
    this->codec->ConfigureQuantizers(320, false, true, 1, 320, false, s);
    for (int format : {1, 2, 3}) {
        s.SetStreamFormat(format);
        s.SetReservoir(0);
        this->codec->UpdateBudget(3750, 125, n, 4, 1.0f, s);
        EXPECT_EQ(s.GetReservoir(), format == 1 ? 200 : 0) << format;
    }
    // An energy count of 0 takes the root of the energy itself as the level.
    s.SetStreamFormat(1);
    s.SetReservoir(0);
    for (int k = 0; k < 2; ++k) s.template Params<T>(k).power = T(0), s.template Params<T>(k).stepScale = T(0.5);
    const QuantizerParams<T> before = s.template Params<T>(0);
    this->codec->UpdateBudget(3750, 125, n, 0, 4e-8f, s);
    EXPECT_EQ(s.template Params<T>(0).stepScale, this->expected_scale(0, before, 800, target, n, 2e-4f));
    EXPECT_NE(s.template Params<T>(0).stepScale, this->expected_scale(0, before, 800, target, n, 0.0f));
}

// A refused quantizer block: the message with its size, no codec, and nothing left allocated.
TYPED_TEST(CodecCoreTest, RefusedQuantizerBlockFailsTheConstruction) {
    using C = TypeParam;
    using Q = typename C::ChannelQuantizer;
    for (int refused = 0; refused < 2; ++refused) {
        struct Probe {
            int seen = 0;
            int refuse;
        } probe{0, refused};
        set_aligned_alloc_probe(
            [](size_t size, void* context) {
                auto* p = static_cast<Probe*>(context);
                return size == sizeof(Q) && p->seen++ == p->refuse;
            },
            &probe);
        testing::internal::CaptureStderr();
        bool threw = false;
        try {
            auto c = std::make_unique<C>(nullptr);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        set_aligned_alloc_probe(nullptr, nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(threw) << refused;
        EXPECT_NE(err.find("Memory allocation of size " + std::to_string(sizeof(Q)) + " failed.\n"), std::string::npos)
            << err;
    }
}

}  // namespace
