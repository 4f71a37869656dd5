// Web input and records of the numbers: drags, steps and typed text read only as far as the
// client's values reach, and the slider record with its two texts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "numbers_test_support.h"
#include "web/update_request.h"
#include "support/test_labels.h"

using namespace numtest;

namespace {

std::string text_of(const uint16_t* words, int& pos) {
    const int length = words[pos++];
    std::string s;
    for (int i = 0; i < length; i += 2) {
        const uint16_t w = words[pos++];
        s.push_back(static_cast<char>(w >> 8));
        if (i + 1 < length) s.push_back(static_cast<char>(w & 0xFF));
    }
    return s;
}

uint32_t word32_of(const uint16_t* words, int& pos) {
    const uint32_t v = words[pos] | (static_cast<uint32_t>(words[pos + 1]) << 16);
    pos += 2;
    return v;
}

// Typed text as the client sends it: command 3, the length, one character per value.
std::vector<int32_t> typed(int32_t id, const std::string& text, int lengthWord) {
    std::vector<int32_t> r{id, 3, lengthWord};
    for (char c : text) r.push_back(static_cast<unsigned char>(c));
    return r;
}

class NumberWebTest : public testing::Test {
protected:
    Model model;
    PFloat* p = make_float(model, 1300, {.decimals = 0, .minimum = 0.0f, .maximum = 1000.0f, .step = 1.0f,
                                         .value = 500.0f, .label = "Delay|%.0f ms"});
    PInt* n = make_int(model, 1301, 0, 100, 10, "Count|%d");
    WebClient client{3, nullptr};
    WebUpdateState state;
};

TEST_F(NumberWebTest, DragStepAndTypedText) {
    const auto drag = request(1300, {1, float_bits(0.25f), 0});
    EXPECT_TRUE(p->HandleWebInput(client, drag.data(), 3, state));
    EXPECT_EQ(p->value.load(), 250.0f);
    const auto step = request(1300, {2, float_bits(-1.0f), 0});
    EXPECT_TRUE(p->HandleWebInput(client, step.data(), 3, state));
    EXPECT_EQ(p->value.load(), 240.0f);
    const auto text = typed(1300, "123 ms", 6);
    EXPECT_TRUE(p->HandleWebInput(client, text.data(), static_cast<int>(text.size()) - 1, state));
    EXPECT_EQ(p->value.load(), 123.0f);
    EXPECT_TRUE(model.IsSettingsChanged());
    // Integers take typed text too.
    const auto count = typed(1301, "42", 2);
    EXPECT_TRUE(n->HandleWebInput(client, count.data(), 4, state));
    EXPECT_EQ(n->value.load(), 42);
}

TEST_F(NumberWebTest, MessagesShorterThanTheirCommandAreRefused) {
    struct Case {
        std::vector<int32_t> words;
    };
    const Case cases[] = {
        {request(1300, {})},
        {request(1300, {1})},
        {request(1300, {1, float_bits(0.9f)})},          // the mode is missing
        {request(1300, {2, float_bits(5.0f)})},          // the kind is missing
        {request(1300, {3})},                             // no length
        {typed(1300, "12", 3)},                           // fewer characters than the length says
        {typed(1300, "12", 0x7FFFFFFF)},
        {typed(1300, "12", -1)},
        {request(1300, {4, 0, 0})},                       // unknown command
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(p->HandleWebInput(client, c.words.data(), static_cast<int>(c.words.size()) - 1, state));
        EXPECT_EQ(p->value.load(), 500.0f);
    }
    EXPECT_FALSE(model.IsSettingsChanged());
}

TEST_F(NumberWebTest, ClientsOutsideTheScopeAndOverlongTextsAreRefused) {
    p->scopeIncluded[3] = false;
    const auto drag = request(1300, {1, float_bits(0.25f), 0});
    EXPECT_FALSE(p->HandleWebInput(client, drag.data(), 3, state));
    const auto text = typed(1300, "12", 2);
    EXPECT_FALSE(p->HandleWebInput(client, text.data(), 4, state));
    EXPECT_EQ(p->value.load(), 500.0f);
    p->scopeIncluded[3] = true;
    // Characters beyond the field's maximum length are dropped.
    const std::string longText = "7" + std::string(static_cast<size_t>(p->GetMaxLen()) + 10, '0');
    const auto tooLong = typed(1300, longText, static_cast<int>(longText.size()));
    p->HandleWebInput(client, tooLong.data(), static_cast<int>(tooLong.size()) - 1, state);
    EXPECT_EQ(p->value.load(), 500.0f);  // 7 followed by GetMaxLen() - 1 zeros is out of range
}

TEST_F(NumberWebTest, UpdateRecordCarriesPositionsAndTexts) {
    p->SetFromSettingText(0, "400");  // the reference position
    p->SetValue(250.0f);
    ParSet& set = *model.GetParSet();
    uint16_t out[256];
    int pos = 0;
    const int32_t poll[] = {1300 | (1 << 16)};  // forced
    handle_update_segment(set, client, poll, 0, out, pos);
    int at = 6;
    EXPECT_EQ(word32_of(out, at), 1000u);
    EXPECT_EQ(word32_of(out, at), 250u);
    EXPECT_EQ(word32_of(out, at), 400u);
    EXPECT_EQ(text_of(out, at), "250 ms");
    EXPECT_EQ(text_of(out, at), "250");
    EXPECT_EQ(out[at], kWebRecordSeparator);

    // A set-up request adds the label's caption and the nine-word slider record.
    pos = 0;
    const int32_t setup[] = {1300 | (1 << 17)};
    handle_update_segment(set, client, setup, 0, out, pos);
    EXPECT_EQ(out[5] & 8, 8);
    at = 6;
    EXPECT_EQ(text_of(out, at), "Delay");
    EXPECT_EQ(out[at], 10);      // steps_normal for 1000 positions
    EXPECT_EQ(out[at + 2], 100);  // steps_fast
    EXPECT_EQ(out[at + 3], p->GetMaxLen());

    // A 16-digit hexadecimal number sends its position count limited to 32 bits.
    PHex* hex = make_hex(model, 1302, 16, static_cast<int64_t>(0xFFFFFFFFFFFFFFFFull));
    pos = 0;
    const int32_t hexPoll[] = {1302 | (1 << 16)};
    handle_update_segment(set, client, hexPoll, 0, out, pos);
    at = 6;
    EXPECT_EQ(word32_of(out, at), 0xFFFFFFFFu);
    EXPECT_EQ(word32_of(out, at), 0xFFFFFFFFu);
    EXPECT_EQ(word32_of(out, at), 0xFFFFFFFFu);
    EXPECT_EQ(text_of(out, at), "FFFFFFFFFFFFFFFF");
    (void)hex;
}

}  // namespace

namespace {

// Web clients step and poll one number while the model's periodic update refreshes the window.
ORLAVEX_LABELS("threads");
TEST(NumberThreadsTest, ClientsAndTheModelShareANumber) {
    Model model;
    PFloat* p = make_float(model, 1300, {.decimals = 0, .minimum = 0.0f, .maximum = 1000.0f, .step = 1.0f,
                                         .value = 500.0f, .label = "Delay|%.0f ms"});
    paramtest::LinkedWidget widget(p);
    ParSet& set = *model.GetParSet();
    std::atomic<bool> stop{false};
    auto client = [&](int scope, bool stepping) {
        WebClient c{scope, nullptr};
        uint16_t out[256];
        for (int i = 0; i < 300; ++i) {
            int pos = 0;
            if (stepping) {
                const auto r = request(1300, {2, float_bits(i % 2 ? 3.0f : -2.0f), 0});
                handle_update_segment(set, c, r.data(), 3, out, pos);
            } else {
                const int32_t poll[] = {1300};
                handle_update_segment(set, c, poll, 0, out, pos);
            }
        }
    };
    std::thread updater([&] {
        while (!stop.load()) model.PeriodicUpdate();
    });
    std::thread a(client, 3, true), b(client, 5, false), c(client, 7, true);
    a.join();
    b.join();
    c.join();
    stop = true;
    updater.join();
    const float v = p->value.load();
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1000.0f);
}

}  // namespace
