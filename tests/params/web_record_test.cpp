// The web update record of a parameter: its exact words, and which flags a client takes.
#include <gtest/gtest.h>

#include "test_params.h"

using namespace paramtest;

namespace {

constexpr int32_t kForced = 1 << 16;
constexpr int32_t kSetup = 1 << 17;
constexpr int32_t view(int v) { return v << 18; }

class WebRecordTest : public testing::Test {
protected:
    Model model;
    uint16_t out[256] = {};
    int pos = 0;
    std::vector<uint16_t> Written() const { return std::vector<uint16_t>(out, out + pos); }
    bool Request(Param* p, WebClient& client, int32_t word, std::vector<int32_t> inputs = {}) {
        std::vector<int32_t> numbers{word};
        numbers.insert(numbers.end(), inputs.begin(), inputs.end());
        return p->WriteWebRecord(client, numbers.data(), static_cast<int>(inputs.size()), out, pos);
    }
};

TEST_F(WebRecordTest, CaptionSetupWordLayout) {
    auto* p = declare<RangeFloat>(model, 300, 1.0f, labels("Abc|%.1f dB"));
    p->changed.Clear();
    WebClient client{3, nullptr};
    out[0] = 0xAAAA;
    pos = 1;  // records are appended at the running position
    Request(p, client, 300 | kSetup);
    const auto bits = std::bit_cast<uint32_t>(1.0f);
    const std::vector<uint16_t> expected = {
        0xAAAA,
        7,        // SLIDER
        5, 0,     // payload: length word, two character words, two value words
        300,      // identifier
        0,        // view index
        1 | 2 | 4 | 8,
        3,                          // caption length
        ('A' << 8) | 'b', ('c' << 8) | 0,
        static_cast<uint16_t>(bits & 0xFFFF), static_cast<uint16_t>(bits >> 16),
    };
    EXPECT_EQ(Written(), expected);
    EXPECT_FALSE(p->webSetupPending.load());
}

TEST_F(WebRecordTest, NothingPendingWritesNothing) {
    auto* p = declare<RangeFloat>(model, 300, 1.0f, labels("Abc|%.1f"));
    p->changed.Clear();
    WebClient client{5, nullptr};
    Request(p, client, 300);
    EXPECT_EQ(pos, 0);
    // A change is sent once to each scope group.
    p->SetValue(2.0f);
    Request(p, client, 300);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[5], 1 | 2 | 4);
    pos = 0;
    Request(p, client, 300);
    EXPECT_EQ(pos, 0);
}

TEST_F(WebRecordTest, HiddenParameterSendsOnlyPendingStateWithAnEmptyPayload) {
    auto* p = declare<RangeFloat>(model, 300, 1.0f, labels("Abc|%.1f"));
    WebClient client{7, nullptr};
    p->member[7] = false;
    Request(p, client, 300 | kForced | kSetup);
    EXPECT_EQ(pos, 0);  // no state flag pending: nothing
    EXPECT_TRUE(p->webSetupPending.load());
    p->SetEnabled(false);  // redraw for every scope
    Request(p, client, 300);
    const std::vector<uint16_t> expected = {7, 0, 0, 300, 0, 2 | 4};  // enabled, included, not shown
    EXPECT_EQ(Written(), expected);
    EXPECT_TRUE(p->webSetupPending.load());  // kept until the parameter is shown
    // Shown again: the next plain request carries the set-up.
    p->SetEnabled(true);
    p->member[7] = true;
    pos = 0;
    Request(p, client, 300);
    EXPECT_EQ(out[5] & 8, 8);
    EXPECT_FALSE(p->webSetupPending.load());
}

TEST_F(WebRecordTest, SessionlessRequestsAreForced) {
    auto* p = declare<RangeFloat>(model, 300, 1.0f, labels("Abc|%.1f"));
    p->changed.Clear();
    WebClient client{kNoSessionScope, nullptr};
    Request(p, client, 300);
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(out[1], 2);
}

TEST_F(WebRecordTest, ViewIndexStaysInsideTheClientsOwnViews) {
    auto* p = declare<RangeFloat>(model, 300, 1.0f, labels("Abc|%.1f"));
    p->changed.Clear();
    p->changed.Mark(5, 1);  // another session's pending change (scopes 5 and 6)
    WebClient client{3, nullptr};
    Request(p, client, 300 | view(2));  // would be scope 5 unbounded
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(p->changed.Get(5));
    EXPECT_TRUE(p->changed.Get(6));
    // The client's second view is its partner scope.
    p->changed.Mark(3, 1);
    Request(p, client, 300 | view(1));
    EXPECT_EQ(out[4], 1);
    EXPECT_FALSE(p->changed.Get(4));
    EXPECT_TRUE(p->changed.Get(3));
    // Scopes outside 0..30 are refused.
    WebClient bad{-1, nullptr};
    pos = 0;
    EXPECT_FALSE(Request(p, bad, 300 | kForced));
    EXPECT_EQ(pos, 0);
}

TEST_F(WebRecordTest, BypassLocksTheEnabledBit) {
    auto* p = declare<RangeFloat>(model, 300, 1.0f, labels("Abc|%.1f"));
    model.SetBypassed(true);
    p->TrackBypass();
    WebClient client{9, nullptr};
    Request(p, client, 300 | kForced);
    EXPECT_EQ(out[5], 1 | 4);
}

}  // namespace
