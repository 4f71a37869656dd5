// ASCII remote-control commands: keywords, separators, case, the text escaping, RT+ tags, the
// AF commands, and scripts from the network that may not read files.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fmrds/rds.h"
#include "fmrds/rds_settings.h"
#include "fmrds/uecp_config.h"
#include "fmrds/uecp_server.h"
#include "rds_test_util.h"
#include "uecp_test_util.h"

using uecptest::script;

namespace {

// Feeds command text straight into ParseAscii of a server attached to slot 0, so the effects are
// there when Receive returns. The references below are bound from enc in declaration order, so enc
// has to stay ahead of them.
class UecpAscii : public ::testing::Test {
protected:
    rdstest::Encoder enc;
    UecpConfig config;
    UecpServer server;
    RDS& rds = enc.rds();
    RdsGroupSource& ps = *enc.rds().sources[GroupPs];
    RdsSettings& settings = *enc.engine.settings;

    void SetUp() override {
        // Slot 0 takes text commands. The server reads config through the pointer given here, so a
        // test can still change a setting later, as BlockedTexts does.
        config.mode[0] = 1;
        server.Attach(0, &config, enc.engine.settings);
    }
    // The heap copy is exactly the text plus its terminator, so an address sanitizer reports a
    // read past the end. The length passed leaves the terminator out.
    void Receive(const std::string& text) {
        std::unique_ptr<char[]> copy(new char[text.size() + 1]);
        std::memcpy(copy.get(), text.data(), text.size());
        copy[text.size()] = 0;
        server.ParseAscii(copy.get(), static_cast<int>(text.size()));
    }
};

}  // namespace

// The expected offset is where the value starts. "PS= X" gives 3 because one separator is taken
// and the space stays in the value; "PS\n=X" gives 4 because the line end is stepped over first.
// "RT" must not match "RT+=1", as the plus sign is no separator.
TEST(UecpKeyword, Matching) {
    struct Case {
        const char* line;
        const char* keyword;
        int offset;  // -1: no match
    } cases[] = {
        {"PS=HELLO", "PS", 3},     {"ps HELLO", "PS", 3}, {"Ps:HELLO", "PS", 3}, {"PS_TEXT=x", "PS", -1},
        {"PS", "PS", -1},          {"PS\n=X", "PS", 4},   {"PSX", "PS", -1},     {"P", "PS", -1},
        {"RT+=1", "RT", -1},       {"RT+=1", "RT+", 4},   {"PS= X", "PS", 3},
    };
    for (const Case& c : cases) {
        int offset = -1;
        bool m = match_command_keyword(c.line, &offset, c.keyword);
        EXPECT_EQ(m, c.offset >= 0) << c.line;
        if (m) {
            EXPECT_EQ(offset, c.offset) << c.line;
        }
    }
}

// In "PS = HELLO" the first space is the separator, which leaves "= HELLO" as the text. PS is cut
// to eight characters, and characters with a meaning in scripts get a backslash.
TEST_F(UecpAscii, PsSeparatorsCaseAndEscaping) {
    struct Case {
        const char* line;
        const char* script;
    } cases[] = {
        {"PS=HELLO", "HELLO"},           {"PS HELLO", "HELLO"},     {"PS:HELLO", "HELLO"},
        {"ps=Hello", "Hello"},           {"PS = HELLO", "= HELLO"}, {"PS=ABCDEFGHIJKL", "ABCDEFGH"},
        {"PS=A/B<C>|:", "A\\/B\\<C\\>\\|\\:"}, {"PS=\\x", "\\\\x"}, {"   PS=LEAD", "LEAD"},
    };
    for (const Case& c : cases) {
        Receive(c.line);
        EXPECT_EQ(script(rds, GroupPs), c.script) << c.line;
        EXPECT_EQ(rds.restart[GroupPs], 1);
    }
}

TEST_F(UecpAscii, LinesCountersAndValuesOnTheNextLine) {
    Receive("PS=ONE\r\nPI=1234\r\n");
    EXPECT_EQ(script(rds, GroupPs), "ONE");
    EXPECT_EQ(ps.pi, 0x1234);
    EXPECT_EQ(server.PacketCounter(), 3);  // CR LF gives a command line and an empty line
    EXPECT_EQ(config.packetCount[0], 3);
    Receive("\r\n");
    EXPECT_EQ(server.PacketCounter(), 3);
    Receive("PS\n=NEXT");
    EXPECT_EQ(script(rds, GroupPs), "NEXT");
    // The 0x1A byte ends a line as a line feed does, and an unknown keyword does not stop the
    // commands after it.
    Receive("UNKNOWN=1\x1aTA=1");
    EXPECT_EQ(ps.ta, 1);
}

TEST_F(UecpAscii, SimpleValues) {
    Receive("PI=C201");
    EXPECT_EQ(ps.pi, 0xC201);
    // PI keeps the low 16 bits, so 0x12345 becomes 0x2345.
    Receive("PI=12345");
    EXPECT_EQ(ps.pi, 0x2345);
    Receive("PI=c-2 0 2");
    EXPECT_EQ(ps.pi, 0xC202);
    Receive("PTY=1x2");
    EXPECT_EQ(ps.pty, 12);
    Receive("TA=1\nTP=1\nMS=0\nDI=0");
    EXPECT_EQ(ps.ta, 1);
    EXPECT_EQ(ps.tp, 1);
    EXPECT_EQ(ps.ms, 0);
    EXPECT_EQ(ps.diStereo, 0);
    Receive("TA=0\nDI=1");
    EXPECT_EQ(ps.ta, 0);
    EXPECT_EQ(ps.diStereo, 1);
    Receive("PTYN=ROCK");
    EXPECT_EQ(script(rds, GroupPtyn), "ROCK");
    EXPECT_EQ(rds.ptynOn, 1);
    Receive("PTYN=");
    EXPECT_EQ(rds.ptynOn, 0);
    // nothing was stored
    EXPECT_EQ(settings.GetPi(), 0xFFFF);
    EXPECT_EQ(settings.GetTp(), 0);
}

TEST_F(UecpAscii, RadioTextRepeatsAndTags) {
    Receive("RT=Artist Title");
    EXPECT_EQ(script(rds, GroupRadioText), "Artist Title");
    EXPECT_EQ(rds.radioTextOn, 1);
    // the same text again does nothing (the encoder's script was changed in between)
    settings.SetRadioText("OTHER", 0, 1, 0);
    // The repeat check compares with the last text received, not with the script in the encoder,
    // so "OTHER" stays.
    Receive("TEXT=Artist Title");
    EXPECT_EQ(script(rds, GroupRadioText), "OTHER");
    // Each tag is type, start and length, where the length counts the characters after the first:
    // 1,0,4 covers the five of "Artis" and 4,6,5 the six of " Title". The script is rebuilt from
    // the received text.
    Receive("RT+=1,0,4,4,6,5");
    EXPECT_EQ(script(rds, GroupRadioText), "\\+01Artis\\-t\\+04 Title\\-");
    // a bare keyword matches nothing; RTPRUN= clears the tags
    Receive("RTPRUN");
    EXPECT_EQ(server.RtPlusValue(0), 1);
    Receive("RTPRUN=");
    EXPECT_EQ(server.RtPlusValue(0), -1);
    EXPECT_EQ(script(rds, GroupRadioText), "Artist Title");
    // invalid tags become -1; a tag that runs past 64 characters is invalid
    Receive("RTPLUS=1 0 4;2,60,9");
    EXPECT_EQ(server.RtPlusValue(0), 1);
    EXPECT_EQ(server.RtPlusValue(3), -1);
    EXPECT_EQ(server.RtPlusValue(5), -1);
    // after a RadioText script the tags wait
    Receive("VARNOKRT=Script/Two");
    EXPECT_EQ(server.RadioTextFromAscii(), 0);
    Receive("RTP=2,0,3");
    EXPECT_EQ(script(rds, GroupRadioText), "Script/Two");
}

TEST_F(UecpAscii, DynamicPsAndParseFlag) {
    Receive("DPS=Hello World");
    EXPECT_EQ(script(rds, GroupPs), "Hello World");
    Receive("PARSE=1");
    Receive("DYNPS=a:b");
    // PARSE holds for later receives and puts "<" ahead of the text.
    EXPECT_EQ(script(rds, GroupPs), "<a\\:b");
    Receive("DPSTEXT=Now playing");
    EXPECT_EQ(script(rds, GroupPs), "<Now playing");
    EXPECT_EQ(script(rds, GroupRadioText), "Now playing");
    Receive("VARNOKPS=ONE/TWO");
    // VARNOKPS takes a finished script, so it gets neither the "<" nor a backslash before the
    // slash.
    EXPECT_EQ(script(rds, GroupPs), "ONE/TWO");
}

TEST_F(UecpAscii, AlternativeFrequencies) {
    Receive("AFCH=1,2,3");
    for (int i = 0; i < 25; ++i) EXPECT_EQ(ps.af[i], i < 3 ? i + 1 : -1) << i;
    Receive("VARNOKAFA=87.6 88.1;107.9");
    // A channel number is the distance from 87.5 MHz in steps of 0.1, so 107.9 gives 204.
    EXPECT_EQ(ps.af[0], 1);
    EXPECT_EQ(ps.af[1], 6);
    EXPECT_EQ(ps.af[2], 204);
    EXPECT_EQ(ps.af[3], -1);
    EXPECT_EQ(ps.afMethod, 0);
    Receive("VARNOKAFBMAIN=87.6");
    EXPECT_EQ(ps.afBTuning[1], 1);
    EXPECT_EQ(ps.afMethod, 1);
    Receive("VARNOKAFB0SAME=88.0");
    EXPECT_EQ(ps.afBFlags[1][0][5], 1);
    Receive("VARNOKAFBREGIONAL=88.1");
    EXPECT_EQ(ps.afBFlags[1][1][6], 1);
    char text[kRdsAfBTextField + 1];
    settings.GetAfBListText(0, 0, text);
    EXPECT_STREQ(text, "87.6");  // the VARNOK AF method B texts are stored
    EXPECT_EQ(settings.GetAfMethod(), 0);
}

TEST_F(UecpAscii, ScriptsFromTheNetworkReadNoFiles) {
    Receive("VARNOKRT=News \\R\"/etc/passwd\" end\\F\"x.txt\"!");
    EXPECT_EQ(script(rds, GroupRadioText), "News  end!");
    // The doubled backslash is an escaped one, so the R after it starts no file command and stays.
    Receive("VARNOKPS=A\\RD\"f\"B\\\\RC\\T");
    EXPECT_EQ(script(rds, GroupPs), "AB\\\\RC\\T");
    Receive("VARNOKPS=open \\f\"never closed");
    EXPECT_EQ(script(rds, GroupPs), "open ");
    char out[64];
    EXPECT_EQ(strip_script_file_commands("a\\r\"x\"b", 7, out), 2);
    EXPECT_STREQ(out, "ab");
}

TEST_F(UecpAscii, BlockedTexts) {
    config.blockTexts[0] = 1;
    // PI comes last to show that blocked texts are passed over one by one and do not end the
    // receive.
    Receive("PS=NO\nRT=NO\nDPS=NO\nPTYN=NO\nVARNOKPS=NO\nVARNOKRT=NO\nPI=BEEF");
    EXPECT_EQ(script(rds, GroupPs), " ");
    EXPECT_EQ(script(rds, GroupRadioText), " ");
    EXPECT_EQ(script(rds, GroupPtyn), " ");
    EXPECT_EQ(ps.pi, 0xBEEF);
}
