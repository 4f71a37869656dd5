// Stream protection: the check byte, the enciphered blocks and the clear tail, checked against
// the catalogue values, FIPS-197 and two outside decoders (Python's cryptography with crcmod, and
// openssl); the key texts and their promotion; keys made from a password against the argon2 tool.
#include "codec/transport/stream_protection.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codec/control/quillex_core.h"
#include "support/test_support.h"
#include "support/transport_rig.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using transportrig::LogCapture;
using transportrig::status_count;

constexpr const char* kFipsKey = "000102030405060708090a0b0c0d0e0f";
constexpr const char* kDecodeMessage = "Failed to decode stream protection key, incorrect length";

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 37 + (i >> 3));
    return v;
}

std::string hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

struct ProtectedCore {
    QuillexCore core{192000, 2040};
    ProtectedCore(const char* key, bool on) {
        core.Settings().SetStringText(QuillexStringKey::CurrentKey, key);
        core.Settings().SetBool(QuillexBoolKey::ProtectStream, on);
    }
};

TEST(StreamProtectionCheckByte, CatalogueValues) {
    QuillexCore core(192000, 2040);
    StreamProtector p(core);
    const std::string check = "123456789";
    EXPECT_EQ(p.Crc8(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xF4);
    EXPECT_EQ(p.Crc8(nullptr, 0), 0x00);
    // The packet 0x03 'a' 'b' 'c' (too short for a cipher block) gets 0x5F behind its first byte.
    core.Settings().SetStringText(QuillexStringKey::CurrentKey, kFipsKey);
    core.Settings().SetBool(QuillexBoolKey::ProtectStream, true);
    ASSERT_TRUE(p.LoadKeys());
    uint8_t packet[5] = {0x03, 'a', 'b', 'c', 0xEE};
    ASSERT_EQ(p.Protect(packet, 4), 5u);
    const uint8_t expected[5] = {0x03, 0x5F, 'a', 'b', 'c'};
    EXPECT_EQ(hex(packet, 5), hex(expected, 5));
}

TEST(StreamProtectionCipher, Fips197AppendixC1) {
    ProtectedCore c(kFipsKey, true);
    StreamEncryptor e(c.core);
    uint8_t block[16];
    for (int i = 0; i < 16; ++i) block[i] = uint8_t(i * 0x11);
    e.Encipher(block, 16);
    EXPECT_EQ(hex(block, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

// Packet layout: n + 1 bytes, byte 0 clear, 16 * floor(n / 16) bytes enciphered from byte 1
// (the check byte inside the first block), the tail clear. The packet is rebuilt here from the
// plain layout with the same cipher, block by block.
TEST(StreamProtectionLayout, EncipheredBlocksAndClearTail) {
    ProtectedCore c(kFipsKey, true);
    StreamEncryptor e(c.core);
    for (size_t n : {1, 10, 15, 16, 17, 31, 32, 40, 1400, 2048}) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> in = pattern(n, uint8_t(n));
        std::vector<uint8_t> packet(in);
        packet.push_back(0xAA);
        ASSERT_EQ(e.Protect(packet.data(), n), n + 1);
        std::vector<uint8_t> plain(n + 1);
        plain[0] = in[0];
        plain[1] = e.Crc8(in.data() + 1, n - 1);
        std::copy(in.begin() + 1, in.end(), plain.begin() + 2);
        const size_t enciphered = 16 * (n / 16);
        std::vector<uint8_t> expected(plain);
        e.Encipher(expected.data() + 1, enciphered);
        EXPECT_EQ(hex(packet.data(), n + 1), hex(expected.data(), n + 1));
        EXPECT_EQ(packet[0], in[0]);
        // The tail past the blocks is the plain layout.
        EXPECT_EQ(hex(packet.data() + 1 + enciphered, n - enciphered), hex(plain.data() + 1 + enciphered, n - enciphered));
        if (enciphered) {
            EXPECT_NE(hex(packet.data() + 1, 16), hex(plain.data() + 1, 16));
        }
    }
}

TEST(StreamProtectionLayout, OffLeavesThePacket) {
    ProtectedCore c(kFipsKey, false);
    StreamEncryptor e(c.core);
    std::vector<uint8_t> in = pattern(40, 7), packet(in);
    packet.push_back(0);
    EXPECT_EQ(e.Protect(packet.data(), 40), 40u);
    packet.pop_back();
    EXPECT_EQ(packet, in);
}

// Protected packets in files, deciphered by outside tools (decipher_packets.py and openssl): the
// check byte is right and the bytes are the packet's.
TEST(StreamProtectionOutside, PythonAndOpensslDecipher) {
    const std::string key = "8a1f0c3b5d7e9f2041628394a5b6c7d8";
    ProtectedCore c(key.c_str(), true);
    StreamEncryptor e(c.core);
    testsupport::TempDir dir;
    std::string argument = key;
    const std::vector<size_t> sizes = {1, 10, 16, 17, 40, 1400};
    for (size_t n : sizes) {
        const std::vector<uint8_t> in = pattern(n, uint8_t(3 * n + 1));
        std::vector<uint8_t> packet(in);
        packet.push_back(0);
        ASSERT_EQ(e.Protect(packet.data(), n), n + 1);
        const std::string wire = dir.file("wire" + std::to_string(n)), plain = dir.file("plain" + std::to_string(n));
        testsupport::write_file(wire, std::string(packet.begin(), packet.end()));
        testsupport::write_file(plain, std::string(in.begin(), in.end()));
        argument += "," + wire + ":" + plain;
        // openssl deciphers the whole blocks; with the check byte taken out they are the packet.
        const size_t blocks = 16 * (n / 16);
        if (blocks == 0) continue;
        const std::string cipherFile = dir.file("blocks" + std::to_string(n));
        testsupport::write_file(cipherFile, std::string(packet.begin() + 1, packet.begin() + 1 + std::ptrdiff_t(blocks)));
        const std::string out = dir.file("deciphered" + std::to_string(n));
        testsupport::command_output("openssl enc -d -aes-128-ecb -nopad -K " + key + " -in " + cipherFile + " -out " + out);
        const std::string d = testsupport::read_file(out);
        ASSERT_EQ(d.size(), blocks);
        EXPECT_EQ(uint8_t(d[0]), e.Crc8(in.data() + 1, n - 1)) << n;
        EXPECT_EQ(d.substr(1), std::string(in.begin() + 1, in.begin() + std::ptrdiff_t(blocks))) << n;
    }
    const std::string report = testsupport::python_output(
        testsupport::read_file(testsupport::source_file("tests/codec/transport/decipher_packets.py")), argument);
    for (size_t n : sizes)
        EXPECT_NE(report.find(std::to_string(n) + " CHECK 1 EQUAL 1"), std::string::npos) << n << "\n" << report;
}

struct KeyCase {
    const char* label;
    std::string text;
    bool valid;
};

TEST(StreamProtectionKeys, CheckKeyTable) {
    const KeyCase cases[] = {
        {"lower case", "00112233445566778899aabbccddeeff", true},
        {"upper case", "00112233445566778899AABBCCDDEEFF", true},
        {"mixed case", "00112233445566778899aAbBcCdDeEfF", true},
        {"31 digits", "00112233445566778899aabbccddeef", false},
        {"33 digits", "00112233445566778899aabbccddeeff0", false},
        {"non-hex digit", "00112233445566778899aabbccddeefg", false},
        {"space inside", "00112233445566778899aabbccdd eff", false},
        {"empty", "", false},
    };
    QuillexCore core(192000, 2040);
    StreamProtector p(core);
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(p.CheckKey(k.text), k.valid);
        uint8_t key[16] = {};
        if (!k.text.empty()) {
            EXPECT_EQ(p.DecodeKey(k.text, key), k.valid);
            if (k.valid) {
                EXPECT_EQ(hex(key, 16), "00112233445566778899aabbccddeeff");
            }
        }
    }
    // Every invalid non-empty text posted the decode message (twice: check and decode).
    EXPECT_EQ(status_count(core, kDecodeMessage), 8);
}

bool lower_hex_key(const std::string& s) {
    if (s.size() != 32) return false;
    for (char ch : s)
        if (!std::isxdigit(static_cast<unsigned char>(ch)) || std::isupper(static_cast<unsigned char>(ch))) return false;
    return true;
}

// A made key is the pending key, announced in the status ring and never written to the log.
TEST(StreamProtectionKeys, RandomKeyIsPendingAndAnnounced) {
    QuillexCore core(192000, 2040);
    LogCapture log(core);
    const std::string a = StreamProtector::CreateRandomKey(core);
    const std::string b = StreamProtector::CreateRandomKey(core);
    EXPECT_TRUE(lower_hex_key(a)) << a;
    EXPECT_TRUE(lower_hex_key(b)) << b;
    EXPECT_NE(a, b);
    EXPECT_EQ(core.Settings().GetString(QuillexStringKey::PendingKey), b);
    EXPECT_EQ(status_count(core, "New authentication key: " + a + "\nSet this key on your server"), 1);
    core.Log().Log(QuillLogger::kInfo, "end marker");
    ASSERT_TRUE(log.WaitFor("end marker"));
    EXPECT_EQ(log.All().find(a), std::string::npos);
    EXPECT_EQ(log.All().find(b), std::string::npos);
}

// The argon2 tool with the program's salt and cost gives the same 16 bytes.
TEST(StreamProtectionKeys, PasswordKeyEqualsTheArgon2Tool) {
    QuillexCore core(192000, 2040);
    // (The tool refuses an empty password; the program hashes it like any other.)
    ASSERT_TRUE(StreamProtector::DeriveKeyFromPassword("", core));
    const std::string empty = core.Settings().GetString(QuillexStringKey::PendingKey);
    EXPECT_TRUE(lower_hex_key(empty)) << empty;
    for (const std::string password : {"correct horse battery staple", "p"}) {
        SCOPED_TRACE(password);
        ASSERT_TRUE(StreamProtector::DeriveKeyFromPassword(password.c_str(), core));
        const std::string derived = core.Settings().GetString(QuillexStringKey::PendingKey);
        EXPECT_TRUE(lower_hex_key(derived)) << derived;
        std::string tool = testsupport::command_output("printf '%s' '" + password + "' | argon2 " +
                                                       StreamProtector::kPasswordSalt + " -i -t 4 -k 32768 -p 1 -l 16 -r");
        while (!tool.empty() && std::isspace(static_cast<unsigned char>(tool.back()))) tool.pop_back();
        EXPECT_EQ(derived, tool);
        EXPECT_EQ(status_count(core, "New authentication key: " + derived), 1);
        EXPECT_NE(derived, empty);
    }
}

// Promotion: a pending key replaces the current one with the next protected packet; a pending
// text that does not decode is cleared, the current key and the stream stay.
TEST(StreamProtectionKeys, PromotionKeepsAWorkingKey) {
    ProtectedCore c(kFipsKey, true);
    StreamEncryptor e(c.core);
    QuillexSettings& s = c.core.Settings();
    const std::vector<uint8_t> in = pattern(40, 9);
    auto protect = [&] {
        std::vector<uint8_t> p(in);
        p.push_back(0);
        const size_t n = e.Protect(p.data(), p.size() - 1);
        p.resize(n);
        return p;
    };
    const std::vector<uint8_t> underFips = protect();
    ASSERT_EQ(underFips.size(), 41u);

    s.SetStringText(QuillexStringKey::PendingKey, "00112233445566778899aabbccddee");  // 30 digits
    EXPECT_EQ(protect(), underFips);
    EXPECT_EQ(s.GetString(QuillexStringKey::CurrentKey), kFipsKey);
    EXPECT_EQ(s.GetString(QuillexStringKey::PendingKey), "");
    EXPECT_EQ(status_count(c.core, kDecodeMessage), 1);

    s.SetStringText(QuillexStringKey::PendingKey, "00112233445566778899aabbccddeef");  // 31 digits
    EXPECT_FALSE(s.GetString(QuillexStringKey::PendingKey).empty());
    EXPECT_TRUE(e.PromotePendingKey());  // the current key is still valid
    EXPECT_EQ(s.GetString(QuillexStringKey::CurrentKey), kFipsKey);
    EXPECT_EQ(protect(), underFips);

    s.SetStringText(QuillexStringKey::PendingKey, "ffeeddccbbaa99887766554433221100");
    const std::vector<uint8_t> underNew = protect();
    EXPECT_EQ(s.GetString(QuillexStringKey::CurrentKey), "ffeeddccbbaa99887766554433221100");
    EXPECT_EQ(s.GetString(QuillexStringKey::PendingKey), "");
    EXPECT_NE(underNew, underFips);
    EXPECT_EQ(underNew[0], underFips[0]);
    EXPECT_FALSE(e.PromotePendingKey());  // nothing pending
    EXPECT_EQ(e.DroppedPackets(), 0u);
}

// Protection on without a valid key: no packet leaves in clear. Each is refused and counted, one
// status per outage; a valid key ends the outage.
TEST(StreamProtectionKeys, NoValidKeyRefusesEveryPacket) {
    for (const char* current : {"", "0011"}) {
        SCOPED_TRACE(current);
        ProtectedCore c(current, true);
        LogCapture log(c.core);
        StreamEncryptor e(c.core);
        const std::vector<uint8_t> in = pattern(40, 1);
        std::vector<uint8_t> p(in);
        p.push_back(0);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(e.Protect(p.data(), 40), 0u);
        EXPECT_EQ(e.DroppedPackets(), 5u);
        const char* outage = "Stream protection is on but no valid key is set";
        EXPECT_EQ(transportrig::status_count(c.core, outage), 1);
        // A retried load says nothing more about the text it cannot decode.
        EXPECT_LE(status_count(c.core, kDecodeMessage), 1);
        c.core.Settings().SetStringText(QuillexStringKey::PendingKey, kFipsKey);
        p.assign(in.begin(), in.end());
        p.push_back(0);
        EXPECT_EQ(e.Protect(p.data(), 40), 41u);
        EXPECT_NE(std::vector<uint8_t>(p.begin() + 1, p.begin() + 17), std::vector<uint8_t>(in.begin() + 1, in.begin() + 17));
        ASSERT_TRUE(log.WaitFor("Stream protection key valid again - 5 packets were not sent"));
        // A second outage is reported again.
        c.core.Settings().SetStringText(QuillexStringKey::CurrentKey, "zz");
        ASSERT_FALSE(e.LoadKeys());
        EXPECT_EQ(e.Protect(p.data(), 40), 0u);
        EXPECT_EQ(transportrig::status_count(c.core, outage), 2);
        EXPECT_EQ(e.DroppedPackets(), 6u);
        // Switched off, packets go out as they are whatever the keys.
        c.core.Settings().SetBool(QuillexBoolKey::ProtectStream, false);
        EXPECT_EQ(e.Protect(p.data(), 40), 40u);
    }
}

}  // namespace
