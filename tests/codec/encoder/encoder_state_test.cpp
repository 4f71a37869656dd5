// The encoder's state record: what a reset gives, what a control reset keeps, the start markers
// and the rate the bit accounting counts with.
#include <gtest/gtest.h>

#include <memory>

#include "codec/encoder/encoder_state.h"

namespace {

// Every field moved away from its starting value.
void scramble(EncoderState& s) {
    for (int i = 0; i < EncoderState::kChannels; ++i) {
        s.DoubleParams(i) = DoubleQuantizerParams{1.5, 2.5, 7, 99};
        s.FloatParams(i) = FloatQuantizerParams{1.5f, 2.5f, 6, 98};
        // A different sample index per channel, so a reset that clears only the start of the array
        // or only one channel is noticed.
        s.DoubleHistory(i).samples[i + 3] = 4.0;
        s.DoubleHistory(i).writePos = 5;
        s.DoubleHistory(i).written = 600;
        s.DoubleHistory(i).dirty = true;
        s.FloatHistory(i).samples[511] = -4.0f;
        s.FloatHistory(i).writePos = 6;
        s.FloatHistory(i).written = 700;
        s.FloatHistory(i).dirty = true;
    }
    // Ends the pending start and sets both markers, which a control reset has to undo.
    s.MarkStart(42);
    s.SetMarkerFlag(true);
    s.SetSpareLevelA(0.5f);
    s.SetSpareLevelB(0.25f);
    s.SetSpareFlag(true);
    s.SetLowFloor(true);
    s.SetUseSecondRate(true);
    // The scale factor starts at 1, not 0, so 32 differs from the value a reset gives.
    s.SetScaleFactor(32);
    s.SetSecondRate(480);
    s.SetMono(true);
    s.SetStreamFormat(3);
    s.SetRate(320);
    s.SetReservoir(-1234);
}

// The fields that a control reset sets: markers, spare values, stream format, rate, reservoir.
void expect_control_reset(const EncoderState& s) {
    EXPECT_TRUE(s.IsStartPending());
    EXPECT_EQ(s.GetStartMarker(), 0u);
    EXPECT_EQ(s.GetLastMarker(), 0u);
    EXPECT_FALSE(s.GetMarkerFlag());
    EXPECT_EQ(s.GetSpareLevelA(), 0.0f);
    EXPECT_EQ(s.GetSpareLevelB(), 0.0f);
    EXPECT_FALSE(s.GetSpareFlag());
    // An unset format is -1, while an unset rate is 0.
    EXPECT_EQ(s.GetStreamFormat(), -1);
    EXPECT_EQ(s.GetRate(), 0);
    EXPECT_EQ(s.GetReservoir(), 0);
}

// Goes over the whole sample array and not just the written part, because stale samples would
// otherwise stay hidden behind a zero count.
template <class History>
bool cleared(const History& h) {
    for (auto v : h.samples)
        if (v != 0) return false;
    return h.writePos == 0 && h.written == 0 && !h.dirty;
}

// The first pass checks the constructed record, then scrambles and resets it; the second runs the
// same checks again, so construction and Reset must agree on every value listed.
TEST(EncoderState, ResetGivesTheStartingValues) {
    auto s = std::make_unique<EncoderState>();
    for (int pass = 0; pass < 2; ++pass) {  // as constructed, then reset after use
        SCOPED_TRACE(pass ? "after Reset" : "constructed");
        for (int i = 0; i < EncoderState::kChannels; ++i) {
            EXPECT_EQ(s->DoubleParams(i).power, 0.0);
            EXPECT_EQ(s->DoubleParams(i).stepScale, 0.0);
            EXPECT_EQ(s->DoubleParams(i).tableIndex, 0);
            EXPECT_EQ(s->DoubleParams(i).levelCount, 0);
            EXPECT_EQ(s->FloatParams(i).power, 0.0f);
            EXPECT_EQ(s->FloatParams(i).stepScale, 0.0f);
            EXPECT_EQ(s->FloatParams(i).tableIndex, 0);
            EXPECT_EQ(s->FloatParams(i).levelCount, 0);
            EXPECT_TRUE(cleared(s->DoubleHistory(i))) << i;
            EXPECT_TRUE(cleared(s->FloatHistory(i))) << i;
        }
        expect_control_reset(*s);
        EXPECT_FALSE(s->GetLowFloor());
        EXPECT_FALSE(s->UsesSecondRate());
        EXPECT_EQ(s->GetScaleFactor(), 1);
        EXPECT_FALSE(s->IsMono());
        EXPECT_EQ(s->EffectiveRate(), 0);
        // The second rate starts at -1: counted with it before a configuration stores one.
        s->SetUseSecondRate(true);
        // In the second pass this also shows that Reset put back the second rate, which scramble
        // had set to 480.
        EXPECT_EQ(s->EffectiveRate(), -1);
        scramble(*s);
        s->Reset();
    }
}

// The second rate counts only while its flag is set; storing 480 alone leaves the effective rate
// at 320.
TEST(EncoderState, EffectiveRate) {
    EncoderState s;
    s.SetRate(320);
    s.SetSecondRate(480);
    EXPECT_EQ(s.EffectiveRate(), 320);
    s.SetUseSecondRate(true);
    EXPECT_EQ(s.EffectiveRate(), 480);
}

// A caller can restart the control values without configuring the rates again. The plain rate does
// go to 0, however, so without the second rate in use the effective rate would be 0 afterwards.
TEST(EncoderState, ControlResetKeepsTheRateConfiguration) {
    auto s = std::make_unique<EncoderState>();
    scramble(*s);
    s->ResetControl();
    expect_control_reset(*s);
    // Kept: the flags, scale factor, second rate and mono, and the blocks and histories.
    EXPECT_TRUE(s->GetLowFloor());
    EXPECT_TRUE(s->UsesSecondRate());
    EXPECT_EQ(s->GetScaleFactor(), 32);
    // The flag and the stored second rate both survive, so the result is 480 although the plain
    // rate is now 0.
    EXPECT_EQ(s->EffectiveRate(), 480);
    EXPECT_TRUE(s->IsMono());
    // The values come from scramble; different channels are read to show that the kept blocks are
    // not limited to channel 0.
    EXPECT_EQ(s->DoubleParams(1).stepScale, 2.5);
    EXPECT_EQ(s->FloatParams(2).tableIndex, 6);
    EXPECT_EQ(s->DoubleHistory(0).written, 600u);
}

// Follows one record through its states: pending, started, flagged, started again and advanced.
// The order matters, as each check relies on the calls before it.
TEST(EncoderState, StartMarkers) {
    EncoderState s;
    // While the start is pending nothing continues, not even 0, although the last marker is 0
    // then.
    for (uint64_t m : {0ull, 1ull, 42ull}) EXPECT_FALSE(s.ContinuesFrom(m)) << m;
    // Returns true only for the call that ends the pending state, and sets the start and last
    // markers together.
    EXPECT_TRUE(s.MarkStart(42));
    EXPECT_FALSE(s.IsStartPending());
    EXPECT_EQ(s.GetStartMarker(), 42u);
    EXPECT_EQ(s.GetLastMarker(), 42u);
    EXPECT_TRUE(s.ContinuesFrom(42));
    EXPECT_FALSE(s.ContinuesFrom(41));
    EXPECT_FALSE(s.ContinuesFrom(0));
    // With the marker flag set, even the matching last marker does not continue.
    s.SetMarkerFlag(true);
    EXPECT_FALSE(s.ContinuesFrom(42));
    s.SetMarkerFlag(false);
    // A second start is no longer pending; the last marker follows.
    EXPECT_FALSE(s.MarkStart(43));
    // Moves the last marker only. The start marker stays 43, and continuing is judged by the last
    // one, so 44 matches and 43 no longer does.
    s.SetLastMarker(44);
    EXPECT_EQ(s.GetStartMarker(), 43u);
    EXPECT_TRUE(s.ContinuesFrom(44));
    EXPECT_FALSE(s.ContinuesFrom(43));
}

TEST(EncoderState, BlocksAndHistoriesAreSeparateAndAligned) {
    auto s = std::make_unique<EncoderState>();
    for (int i = 0; i < EncoderState::kChannels; ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&s->DoubleParams(i)) % 64, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&s->FloatParams(i)) % 64, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s->DoubleHistory(i).samples) % 64, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s->FloatHistory(i).samples) % 64, 0u);
        // The typed accessor must return the very same block, not a copy, so addresses are
        // compared.
        EXPECT_EQ(&s->Params<double>(i), &s->DoubleParams(i));
        EXPECT_EQ(&s->Params<float>(i), &s->FloatParams(i));
    }
    // Writes to the middle channel in both precisions. The neighbours must keep their starting
    // zeros, and the double block must still hold 3.0 after the float write.
    s->DoubleParams(1).power = 3.0;
    s->FloatParams(1).power = 5.0f;
    EXPECT_EQ(s->DoubleParams(0).power, 0.0);
    EXPECT_EQ(s->DoubleParams(2).power, 0.0);
    EXPECT_EQ(s->FloatParams(0).power, 0.0f);
    EXPECT_EQ(s->DoubleParams(1).power, 3.0);
}

}  // namespace
