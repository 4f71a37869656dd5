// The hard limiter's object: construction and reset leave every field at its value.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "dsp/clipper/hard_limit.h"

namespace {

TEST(HardLimitObject, ConstructionAndResetLeaveTheFields) {
    int record = 0;
    std::unique_ptr<HardLimit> h(new HardLimit(&record));
    struct Field {
        const char* name;
        float HardLimit::*member;
        float value;
    };
    const Field fields[] = {{"drive", &HardLimit::drive, 0.0f},
                            {"positive peak limit", &HardLimit::peak_limit_positive, 1.0f},
                            {"negative peak limit", &HardLimit::peak_limit_negative, 1.0f},
                            {"gain", &HardLimit::gain, 1.0f}};
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Field& f : fields) EXPECT_EQ((*h).*(f.member), f.value) << f.name;
        EXPECT_EQ(h->counter, 0);
        EXPECT_EQ(h->chain_byte, 0);
    };
    check("constructed");
    EXPECT_EQ(h->settings, &record);
    EXPECT_TRUE(std::all_of(std::begin(h->state_a), std::end(h->state_a), [](float v) { return v == -1.0f; }));
    EXPECT_TRUE(std::all_of(std::begin(h->history), std::end(h->history), [](float v) { return v == -1.0f; }));
    EXPECT_TRUE(std::all_of(std::begin(h->state_b), std::end(h->state_b), [](float v) { return v == -1.0f; }));
    h->drive = 3.0f;
    h->chain_byte = 1;
    h->peak_limit_positive = h->peak_limit_negative = 0.75f;
    h->counter = 9;
    h->gain = 0.5f;
    h->history[7] = 0.25f;
    h->Reset();
    check("reset");
    EXPECT_EQ(h->history[7], 0.25f);  // the reset leaves the history
}

}  // namespace
