// The operator's report of what reaches the codec: one line per change, none while the codec is
// off, the reason of the blocks' latest note, and the codec page's text beside it.
#include "engine/multiplex/codec_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int64_t kPass = 250000000;  // the main loop's pass

struct Watch {
    CodecFeedWatch watch;
    CodecFeedReport report;
    int64_t now = 1000000000;
    std::vector<std::string> lines;
    // passes main-loop passes with the codec on or off; each pass the chain runs `blocks`
    // blocks that note `why` and hand over `handed` samples each.
    void Run(int passes, bool on, CodecFeedReason why, int blocks = 2, int handed = 0) {
        for (int p = 0; p < passes; ++p) {
            for (int b = 0; b < blocks; ++b) report.Note(why, handed);
            const std::string line = watch.Update(on, report, now);
            if (!line.empty()) lines.push_back(line);
            now += kPass;
        }
    }
};

TEST(CodecFeedWatch, OneLinePerChangeWithItsReason) {
    Watch w;
    // Off: nothing said, however long.
    w.Run(20, false, CodecFeedReason::MultiplexOff);
    EXPECT_TRUE(w.lines.empty());
    EXPECT_EQ(w.watch.PageText(), "");
    // On without a multiplex: silent for the quiet time (the chain's start), then one line.
    w.Run(7, true, CodecFeedReason::MultiplexOff);
    EXPECT_TRUE(w.lines.empty());
    w.Run(40, true, CodecFeedReason::MultiplexOff);
    ASSERT_EQ(w.lines.size(), 1u);
    EXPECT_EQ(w.lines[0], "Quillex: not sending - it takes the FM output's multiplex at 192 kHz, and the FM output is off");
    EXPECT_EQ(w.watch.PageText(),
              "Not sending: it takes the FM output's multiplex at 192 kHz, and the FM output is off.");
    // The FM output comes on: one line as the first samples arrive, and the page is clear.
    w.Run(40, true, CodecFeedReason::HandedOver, 2, 8192);
    ASSERT_EQ(w.lines.size(), 2u);
    EXPECT_EQ(w.lines[1], "Quillex: sending");
    EXPECT_EQ(w.watch.PageText(), "");
    // It stops again (a rate that gives no four-times multiplex): one line after the quiet time.
    w.Run(40, true, CodecFeedReason::NotFourTimes);
    ASSERT_EQ(w.lines.size(), 3u);
    EXPECT_EQ(w.lines[2],
              "Quillex: not sending - it takes the FM output's multiplex at 192 kHz, and the FM output's multiplex "
              "does not run at 192 kHz");
    // Switched off: no line, the page is clear; on again while sending: a new "sending" line.
    w.Run(4, false, CodecFeedReason::HandedOver, 2, 8192);
    EXPECT_EQ(w.lines.size(), 3u);
    EXPECT_EQ(w.watch.PageText(), "");
    w.Run(4, true, CodecFeedReason::HandedOver, 2, 8192);
    ASSERT_EQ(w.lines.size(), 4u);
    EXPECT_EQ(w.lines[3], "Quillex: sending");
}

// A chain that runs no block at all (no input) is told apart from one that runs without a hand-off.
TEST(CodecFeedWatch, NoBlocksMeansTheProcessingDoesNotRun) {
    Watch w;
    w.Run(20, true, CodecFeedReason::TransmitterOff, 0);
    ASSERT_EQ(w.lines.size(), 1u);
    EXPECT_NE(w.lines[0].find("the processing does not run"), std::string::npos) << w.lines[0];
    Watch t;
    t.Run(20, true, CodecFeedReason::TransmitterOff);
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_NE(t.lines[0].find("the FM transmitter is off"), std::string::npos) << t.lines[0];
}

}  // namespace
