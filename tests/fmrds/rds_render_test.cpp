// The rendered bit stream and the 57 kHz subcarrier locked to the 19 kHz pilot decode with an
// independent decoder (tests/fmrds/rds_decode.py) back to the encoder's groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fmrds/rds_engine.h"
#include "fmrds/rds_render.h"
#include "fmrds/rds_settings.h"
#include "rds_test_util.h"
#include "support/test_support.h"

using rdstest::Encoder;

namespace {

// The starting values -2 and -1 fail the checks in the test below, so a decoder that prints no
// SYNC or ERRORS line cannot pass for a good result.
struct Decoded {
    int sync = -2;
    int blocks = 0;
    int errors = -1;
    std::vector<std::string> groups;  // "a b c d C"
};

// Without the environment variable the root is __FILE__ cut at its last "/tests/":
// /src/tests/fmrds/x.cpp gives /src.
std::string decoder_path() {
    const char* src = std::getenv("ORLAVEX_SOURCE_DIR");
    std::string root = src ? src : std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/"));
    return root + "/tests/fmrds/rds_decode.py";
}

// Parses the decoder's output by line prefix. Other lines, stderr included, are kept only in the
// text shown when the exit status is not 0.
Decoded run_decoder(const std::string& mode, const std::string& file) {
    std::string cmd = "/usr/bin/python3 " + decoder_path() + " " + mode + " " + file + " 2>&1";
    Decoded d;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return d;
    char line[256];
    std::string all;
    while (std::fgets(line, sizeof line, p)) {
        all += line;
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        if (s.rfind("SYNC ", 0) == 0) d.sync = std::stoi(s.substr(5));
        else if (s.rfind("BLOCKS ", 0) == 0) d.blocks = std::stoi(s.substr(7));
        else if (s.rfind("ERRORS ", 0) == 0) d.errors = std::stoi(s.substr(7));
        else if (s.rfind("G ", 0) == 0) d.groups.push_back(s.substr(2));
    }
    int rc = pclose(p);
    EXPECT_EQ(rc, 0) << all;
    return d;
}

// Block i of a group line, counted from 0 and read as hexadecimal: i = 1 of "C201 0540 ..." gives
// 0x0540.
int word(const std::string& g, int i) {
    std::istringstream in(g);
    std::string w;
    for (int k = 0; k <= i; ++k) in >> w;
    return static_cast<int>(std::stoul(w, nullptr, 16));
}

}  // namespace

class RdsRenderDecode : public ::testing::TestWithParam<int> {};

TEST_P(RdsRenderDecode, BitsAndSubcarrierDecodeToTheSameGroups) {
    const int rate = GetParam();
    testsupport::TempDir dir;
    Encoder e(rdstest::kDec15Noon);  // second 0: clock time is due at once
    RDS& rds = e.rds();
    rds.SetPi(0xC201);
    rds.SetTp(1);
    rds.SetPty(10);
    rds.SetAf(0, 1);
    rds.SetAf(1, 106);
    rds.SetText(GroupPs, "ORLAVEX", 0, 0);
    rds.SetText(GroupRadioText, "ORLAVEX RDS ENCODER CHECK", 0, 0);
    rds.SetPtynOn(1);
    rds.SetText(GroupPtyn, "TESTING", 0, 0);
    rds.SetPin(0x1234);
    rds.QueueFreeGroup(8, 0, 2, 1, 0xCD46, 0x4BD7);
    plan_rds_sample_rates(&e.engine, 0, 0, rate);

    RdsMpxRenderer renderer(e.engine.settings, 9.0f, 5.0f);
    std::vector<float> mpx(static_cast<size_t>(rate) * 4);
    renderer.Render(mpx.data(), static_cast<int>(mpx.size()));
    float peak = 0;
    for (float v : mpx) peak = std::max(peak, std::fabs(v));
    // The pilot's 9 % and the subcarrier's 5 % at most, each factor at most 1: 0.14 and a few
    // float roundings (4e-8).
    EXPECT_LE(peak, 0.1401f);
    // The pilot alone reaches only 0.09, so a peak above 0.12 needs the subcarrier as well.
    EXPECT_GT(peak, 0.12f);
    const std::string wav = dir.file("mpx.wav"), bits = dir.file("bits.txt");
    ASSERT_TRUE(rds_write_wav(wav.c_str(), mpx.data(), static_cast<int>(mpx.size()), rate));
    ASSERT_TRUE(rds_write_bits(bits.c_str(), renderer.Bits()));

    // The bit file tests the encoder without the modulation; its groups are then the reference for
    // the MPX signal.
    Decoded plain = run_decoder("bits", bits);
    EXPECT_EQ(plain.sync, 0);
    EXPECT_EQ(plain.errors, 0);
    // Four seconds at 1187.5 bit/s are 4750 bits, or 45 whole groups of 104 bits.
    ASSERT_GE(plain.groups.size(), 40u);
    // what the groups carry
    std::string ps(8, '?');
    bool seen[32] = {};
    for (const auto& g : plain.groups) {
        EXPECT_EQ(word(g, 0), 0xC201);
        int b = word(g, 1);
        // Group type times 2, plus 1 for version B: 2A gives 4 and 15B gives 31, the last index of
        // seen.
        seen[(b >> 12) * 2 + ((b >> 11) & 1)] = true;
        EXPECT_EQ((b >> 5) & 31, 10);
        // Only 0A groups pass. Their low two bits address a pair of characters: address 3 fills
        // ps[6] and ps[7].
        if ((b >> 11) == 0) {
            int d = word(g, 3);
            ps[2 * (b & 3)] = static_cast<char>(d >> 8);
            ps[2 * (b & 3) + 1] = static_cast<char>(d & 255);
        }
    }
    // The seven letters are padded with a space; a segment that never came would leave its '?'.
    EXPECT_EQ(ps, "ORLAVEX ");
    // In order 0A, 1A, 2A, 4A, 8A and 10A: the name, programme item, RadioText, clock time, queued
    // free group and PTYN set above.
    for (int code : {0, 2, 4, 8, 16, 20}) EXPECT_TRUE(seen[code]) << "group code " << code;

    Decoded air = run_decoder("mpx", wav);
    ASSERT_GE(air.sync, 0);
    EXPECT_EQ(air.errors, 0);
    // Up to three groups may be lost on the way through the signal. With at least 40 in plain,
    // this also keeps air.groups[0] below valid.
    ASSERT_GE(air.groups.size() + 3, plain.groups.size());
    // the groups from the air are the encoder's groups, in order
    size_t at = 0;
    while (at < plain.groups.size() && plain.groups[at] != air.groups[0]) ++at;
    ASSERT_LT(at, plain.groups.size());
    for (size_t i = 0; i < air.groups.size() && at + i < plain.groups.size(); ++i)
        EXPECT_EQ(air.groups[i], plain.groups[at + i]) << i;
}

// Both rates have a whole table period, 192 and 9 samples; at 171000 the 57 kHz subcarrier gets
// just three samples per cycle.
INSTANTIATE_TEST_SUITE_P(Rates, RdsRenderDecode, ::testing::Values(192000, 171000));
