// The codec's settings tables: defaults, key independence, and texts shared between threads.
#include "codec/control/quillex_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec/control/quillex_core.h"
#include "support/test_labels.h"

namespace {

// Exercises the public and the internal settings table, either standing alone or inside a core,
// through their typed keys. The defaults are compared with literal values, and then one template
// sweeps every numeric key of both tables, using a table's kInts, kBools and kFloats as the array
// sizes. Texts are outside that sweep and have checks of their own, including one with a writer
// and a reader thread on the same key.
ORLAVEX_LABELS("threads");
TEST(QuillexSettingsTables, FreshCoreReadsTheDefaults) {
    auto core = std::make_unique<QuillexCore>(176400, 2040);
    const QuillexSettings& s = core->Settings();
    const QuillexInternalSettings& in = core->InternalSettings();
    EXPECT_EQ(s.GetInt(QuillexIntKey::Bitrate), 320);
    EXPECT_EQ(s.GetInt(QuillexIntKey::StreamFormat), 3);
    EXPECT_EQ(s.GetInt(QuillexIntKey::GpsDevice), -1);
    EXPECT_EQ(s.GetInt(QuillexIntKey::GpsBaudRate), 9600);
    EXPECT_EQ(s.GetInt(QuillexIntKey::VbrBits), 32);
    EXPECT_EQ(s.GetInt(QuillexIntKey::CpuMask), 0);
    // This is 0x80000514 read as a signed number: -2147483648 + 1300. The two priorities below are
    // written in hex and need the cast because they exceed the int32_t maximum.
    EXPECT_EQ(s.GetInt(QuillexIntKey::LoggerPriority), -2147482348);
    EXPECT_EQ(s.GetInt(QuillexIntKey::SenderPriority), static_cast<int32_t>(0x80000103u));
    EXPECT_EQ(s.GetInt(QuillexIntKey::EncoderPriority), static_cast<int32_t>(0x80000106u));
    EXPECT_EQ(s.GetFloat(QuillexFloatKey::ResetInterval), 5.0f);
    EXPECT_EQ(s.GetFloat(QuillexFloatKey::GpsStampingDelay), 0.0f);
    EXPECT_FALSE(s.GetBool(QuillexBoolKey::ProtectStream));
    EXPECT_FALSE(s.GetBool(QuillexBoolKey::GpsStamping));
    EXPECT_EQ(s.GetString(QuillexStringKey::PendingKey), "");
    EXPECT_EQ(in.GetInt(QuillexInternalIntKey::LogFolderLimit), 4096);
    EXPECT_EQ(in.GetInt(QuillexInternalIntKey::CodecRate), 38400);
    // Both rates come from the core's first constructor argument, here 176400.
    EXPECT_EQ(in.GetInt(QuillexInternalIntKey::HostSampleRate), 176400);
    EXPECT_EQ(in.GetInt(QuillexInternalIntKey::CoreSampleRate), 176400);
    EXPECT_TRUE(in.GetBool(QuillexInternalBoolKey::PilotPresent));
    EXPECT_EQ(in.GetFloat(QuillexInternalFloatKey::PeakLevel), -2.0f);
    EXPECT_EQ(in.GetFloat(QuillexInternalFloatKey::PilotLevel), -1.0f);
    EXPECT_EQ(in.GetFloat(QuillexInternalFloatKey::RdsLevel), -1.0f);
    // Before a core sets them, the two rates are marked unset.
    QuillexInternalSettings bare;
    EXPECT_EQ(bare.GetInt(QuillexInternalIntKey::HostSampleRate), -9999);
    EXPECT_EQ(bare.GetInt(QuillexInternalIntKey::CoreSampleRate), -9999);
}

// Writes every key of one array in turn into a fresh table: the key reads the new value and no
// other key of any array moves.
template <class Table, class IntKey, class BoolKey, class FloatKey>
void check_every_key() {
    // Flattens the table as ints, then bools, then floats, so position i in a snapshot is the same
    // key as write number i below. A double holds every int32_t and float exactly, so comparing
    // with == is sound. The casts rely on each enum counting up from 0.
    auto snapshot = [](const Table& t, std::vector<double>& out) {
        out.clear();
        for (int k = 0; k < Table::kInts; ++k) out.push_back(t.GetInt(static_cast<IntKey>(k)));
        for (int k = 0; k < Table::kBools; ++k) out.push_back(t.GetBool(static_cast<BoolKey>(k)));
        for (int k = 0; k < Table::kFloats; ++k) out.push_back(t.GetFloat(static_cast<FloatKey>(k)));
    };
    const int total = Table::kInts + Table::kBools + Table::kFloats;
    for (int written = 0; written < total; ++written) {
        // A fresh table for each key, so a stray change cannot be masked by an earlier write.
        Table t;
        std::vector<double> before, after;
        snapshot(t, before);
        if (written < Table::kInts) {
            // The offset gives each int key its own value: key 0 gets 1000003, key 5 gets 1000008.
            t.SetInt(static_cast<IntKey>(written), 1000003 + written);
        } else if (written < Table::kInts + Table::kBools) {
            const auto k = static_cast<BoolKey>(written - Table::kInts);
            // A bool has only two values, so writing the opposite of the current one is what
            // guarantees a visible change.
            t.SetBool(k, !t.GetBool(k));
        } else {
            // The quarter keeps the value off every whole number, so it cannot equal a default
            // such as 5.0.
            t.SetFloat(static_cast<FloatKey>(written - Table::kInts - Table::kBools), 0.25f + float(written));
        }
        snapshot(t, after);
        for (int i = 0; i < total; ++i) {
            if (i == written)
                EXPECT_NE(after[i], before[i]) << "element " << i;
            else
                EXPECT_EQ(after[i], before[i]) << "element " << i << " moved when " << written << " was written";
        }
        if (written < Table::kInts) {
            EXPECT_EQ(after[written], 1000003 + written);
        }
    }
}

TEST(QuillexSettingsTables, EveryKeyReadsBackAndLeavesItsNeighbours) {
    check_every_key<QuillexSettings, QuillexIntKey, QuillexBoolKey, QuillexFloatKey>();
    check_every_key<QuillexInternalSettings, QuillexInternalIntKey, QuillexInternalBoolKey, QuillexInternalFloatKey>();

    QuillexSettings s;
    s.SetString(QuillexStringKey::PendingKey, "00112233445566778899aabbccddeeff");
    s.SetStringText(QuillexStringKey::GpsDevicePath, "/dev/ttyS3");
    EXPECT_EQ(s.GetString(QuillexStringKey::PendingKey), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(s.GetString(QuillexStringKey::GpsDevicePath), "/dev/ttyS3");
    EXPECT_EQ(s.GetString(QuillexStringKey::CurrentKey), "");
    // A null pointer is accepted and stores the empty text, replacing the path set above.
    s.SetStringText(QuillexStringKey::GpsDevicePath, nullptr);
    EXPECT_EQ(s.GetString(QuillexStringKey::GpsDevicePath), "");
    // The defaults come back whole, texts included.
    s.SetInt(QuillexIntKey::Bitrate, 64);
    // The bit rate is 64 and the pending key is still the 32 digits from above, so both checks
    // below see a real change back.
    s.SetDefaults();
    EXPECT_EQ(s.GetInt(QuillexIntKey::Bitrate), 320);
    EXPECT_EQ(s.GetString(QuillexStringKey::PendingKey), "");
}

// A text replaced on one thread while another reads it: every read is one of the written texts,
// whole (the thread checker sees the lock).
ORLAVEX_LABELS("threads");
TEST(QuillexSettingsTables, TextsReadWhileReplacedAreWhole) {
    QuillexSettings s;
    // The texts differ in length and in letter, so a mixture, or one text's length with the
    // other's characters, equals neither.
    const std::string a(200, 'a'), b(31, 'b');
    // Set before the writer starts: otherwise an early read could return the empty default and be
    // counted as torn.
    s.SetString(QuillexStringKey::PendingKey, a);
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) s.SetString(QuillexStringKey::PendingKey, i % 2 ? a : b);
    });
    int torn = 0;
    for (int i = 0; i < 2000; ++i) {
        // Both comparisons are made on this one local string, so a replacement between them cannot
        // affect the result.
        const std::string t = s.GetString(QuillexStringKey::PendingKey);
        if (t != a && t != b) ++torn;
    }
    // The writer captures the table and both texts by reference, so it must finish before they go
    // out of scope.
    writer.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
