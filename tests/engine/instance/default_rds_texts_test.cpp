// The engine's default dynamic PS and RadioText as the RDS encoder's own script reader lays them
// out, item after item: the product name for 2 s, the web address scrolled, three clock frames of
// a second each; a 60 s RadioText and a 30 s one with the maker's domain as a web tag. No item
// may carry a script's separators or timings as text.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "engine/instance/common.h"
#include "fmrds/rds.h"
#include "fmrds/rds_engine.h"
#include "fmrds/rds_settings.h"
#include "fmrds/rds_text.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

// Reads the default scripts from a real engine's RDS settings, feeds them to a separately created
// encoder and compares the segments it lays out. The reader's position lives in the encoder's RDS
// object, so next_item calls must follow the script's item order; one call too many shifts every
// later check.
ORLAVEX_FILE_LABELS("threads");

namespace {

struct Segment {
    std::string text;
    int scroll;
    float minTime;
};

// The segments of the next item of the class.
std::vector<Segment> next_item(RDS& rds, int cls) {
    // The refill moves to the next item and overwrites the class's list, so the list is read only
    // afterwards and its values are copied out.
    rds_refill_segments(&rds, cls);
    const RdsSegmentList* l = rds.lists[cls];
    std::vector<Segment> out;
    for (int i = 0; i < l->count; ++i) {
        std::string t(l->Segment(i), static_cast<size_t>(l->segmentLength));
        // Only trailing padding goes; leading spaces stay. For an all-blank segment,
        // find_last_not_of gives npos, npos + 1 wraps to 0 and the text becomes empty.
        t.erase(t.find_last_not_of(' ') + 1);
        out.push_back({t, l->scroll[i], l->minTime[i]});
    }
    return out;
}

class DefaultRdsTexts : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<testsupport::ScopedChdir>(dir.path());
        engine.reset(new ModelCommon(nullptr, nullptr));
        // A fatal failure in SetUp skips the test body, so the tests can use rdsSettings and
        // encoder.rds unchecked.
        ASSERT_NE(engine->rdsSettings, nullptr);
        ASSERT_TRUE(create_rds_encoder(&encoder, RdsClock{}, "", false));
    }
    // Undoes SetUp in reverse: the engine goes while the temporary directory is still current, and
    // the FFT tables go last.
    void TearDown() override {
        destroy_rds_encoder(&encoder);
        engine.reset();
        cd.reset();
        release_fft_specs();
    }
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::ScopedChdir> cd;
    std::unique_ptr<Common> engine;
    RdsEngine encoder;
};

TEST_F(DefaultRdsTexts, PsShowsTheNameThenTheScrolledAddressThenTheClock) {
    // The extra zero byte keeps a script that fills all kRdsTextField characters terminated.
    std::vector<char> script(kRdsTextField + 1, '\0');
    engine->rdsSettings->GetPsText(script.data());
    RDS& rds = *encoder.rds;
    rds.SetText(GroupPs, script.data(), 0, 0);
    // Twice round: the script starts again after its last item.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::vector<Segment> name = next_item(rds, GroupPs);
        ASSERT_EQ(name.size(), 1u);
        // Skipping leading spaces lets the seven-letter name sit anywhere in its eight-character
        // cell.
        EXPECT_EQ(name[0].text.substr(name[0].text.find_first_not_of(' ')), "Orlavex");
        EXPECT_FLOAT_EQ(name[0].minTime, 2.0f);

        const std::string address = "www.orlavex.example";
        const std::vector<Segment> scrolled = next_item(rds, GroupPs);
        ASSERT_EQ(scrolled.size(), address.size() - 8 + 1);
        for (size_t i = 0; i < scrolled.size(); ++i) {
            EXPECT_EQ(scrolled[i].text, address.substr(i, 8)) << i;
            EXPECT_EQ(scrolled[i].scroll, static_cast<int>(i) + 1) << i;
        }
        EXPECT_FLOAT_EQ(scrolled.front().minTime, 1.5f);
        EXPECT_FLOAT_EQ(scrolled.back().minTime, 1.5f);

        for (char mark : {':', '.', ':'}) {
            const std::vector<Segment> clock = next_item(rds, GroupPs);
            ASSERT_EQ(clock.size(), 1u);
            const std::string& t = clock[0].text;
            // The length is asserted before indexing. A frame such as "12.34:56" passes for the
            // '.' mark; position 0 is left unchecked.
            ASSERT_EQ(t.size(), 8u) << t;
            EXPECT_EQ(t[2], mark) << t;
            EXPECT_EQ(t[5], ':') << t;
            for (int i : {1, 3, 4, 6, 7}) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(t[i]))) << t;
            EXPECT_FLOAT_EQ(clock[0].minTime, 1.0f);
        }
    }
}

TEST_F(DefaultRdsTexts, RadioTextNamesTheProductThenTheMakerWithItsDomainTagged) {
    std::vector<char> script(kRdsTextField + 1, '\0');
    engine->rdsSettings->GetRadioText(script.data());
    RDS& rds = *encoder.rds;
    rds.SetText(GroupRadioText, script.data(), 0, 0);
    const std::vector<Segment> first = next_item(rds, GroupRadioText);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, "Orlavex: Professional Audio Processing - www.orlavex.example");
    EXPECT_FLOAT_EQ(first[0].minTime, 60.0f);
    // hasTags describes the latest refill, so it must be read before the next item is fetched.
    EXPECT_FALSE(rds.lists[GroupRadioText]->hasTags);

    const std::vector<Segment> second = next_item(rds, GroupRadioText);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].text, "Orlavex by Orlavex 2024-2026 orlavex.example");
    EXPECT_FLOAT_EQ(second[0].minTime, 30.0f);
    const RdsSegmentList& list = *rds.lists[GroupRadioText];
    ASSERT_TRUE(list.hasTags);
    constexpr int kWebTag = 29;
    EXPECT_TRUE(list.tags[kWebTag].present);
    EXPECT_STREQ(list.tags[kWebTag].text, "orlavex.example");
    // The start is a zero-based offset: the text before the domain is 29 characters long, equal to
    // the tag index only by coincidence.
    EXPECT_EQ(list.tags[kWebTag].start, static_cast<int>(std::string("Orlavex by Orlavex 2024-2026 ").size()));
}

}  // namespace
