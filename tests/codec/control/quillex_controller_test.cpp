// The controllers: key operations reach the stream protection and the pending key, destination
// changes reach the sender, counter draws leave the process's rand() sequence alone, and the
// encoder controller goes away cleanly while its packets are still flowing.
#include "codec/control/quillex_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec/control/quillex_core.h"
#include "support/test_support.h"
#include "support/transport_rig.h"

// Builds a core first and then a controller on it in each test, so the controller is always
// destroyed before the core it was given. Key results are read back through the core's settings
// table, while packets written to the controller's sender are read from receivers on the loopback
// address. Adding or removing a destination takes effect some time after the call returns, so the
// tests poll OpenDestinations() before they write or count on the change.
ORLAVEX_FILE_LABELS("threads");

namespace {

using transportrig::Datagram;
using transportrig::Receiver;

// Accepts exactly 32 characters, each 0-9 or a-f. The casts to unsigned char matter because the
// ctype functions are undefined for a negative char.
bool lower_hex(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
    return true;
}

TEST(QuillexControllerKeys, OperationsReachTheProtectionAndThePendingKey) {
    QuillexCore core(192000, 2040);
    QuillexController controller(core);
    const std::string random = controller.GenerateKey();
    EXPECT_TRUE(lower_hex(random)) << random;
    EXPECT_EQ(core.Settings().GetString(QuillexStringKey::PendingKey), random);
    EXPECT_TRUE(controller.CheckKey(random));
    EXPECT_NE(controller.GenerateKey(), random);

    const std::string derived = controller.DeriveKeyFromPassword("studio transmitter link");
    EXPECT_TRUE(lower_hex(derived)) << derived;
    EXPECT_EQ(core.Settings().GetString(QuillexStringKey::PendingKey), derived);
    EXPECT_TRUE(controller.CheckKey(derived));

    // One text for each way to be refused: empty, too short at 4 characters, and the full 32
    // characters with a final g that is no hex digit.
    for (const char* bad : {"", "0123", "00112233445566778899aabbccddeefg"}) {
        EXPECT_FALSE(controller.CheckKey(bad)) << bad;
    }
    // The refused texts must not have replaced the key derived above.
    EXPECT_EQ(core.Settings().GetString(QuillexStringKey::PendingKey), derived);
}

TEST(QuillexControllerDestinations, ForwardedToTheSender) {
    QuillexCore core(192000, 2040);
    auto controller = std::make_unique<QuillexEncoderController>(core);
    VXPSender& packetiser = controller->Packetiser();
    packetiser.SetAddPause(0);
    Receiver first("127.0.0.1"), second("127.0.0.1");
    const int32_t a = controller->AddDestination("127.0.0.1", first.PortText().c_str(), "", false);
    const int32_t b = controller->AddDestination("127.0.0.1", second.PortText().c_str(), "", true);
    ASSERT_GE(a, 0);
    ASSERT_GT(b, a);
    // A packet written before both destinations are open could miss one of them, and the reads
    // below would fail.
    ASSERT_TRUE(testsupport::wait_until([&] { return packetiser.OpenDestinations() == 2; }));
    EXPECT_TRUE(controller->ChangeDestination(a, true));
    // Ids rise as they are handed out (b > a), so b + 100 belongs to no destination.
    EXPECT_FALSE(controller->ChangeDestination(b + 100, true));

    const uint8_t payload[20] = {7, 7, 7};
    packetiser.Write(payload, 3, sizeof payload, 2040, false, 0, 1.0f, false, false, 0, false, 0);
    Datagram d;
    ASSERT_TRUE(first.Next(d));
    // The 20 payload bytes arrive with 9 more around them, 29 in all, and the same size is
    // expected at both receivers.
    EXPECT_EQ(d.bytes.size(), 29u);
    ASSERT_TRUE(second.Next(d));
    EXPECT_EQ(d.bytes.size(), 29u);

    EXPECT_TRUE(controller->RemoveDestination(a));
    ASSERT_TRUE(testsupport::wait_until([&] { return packetiser.OpenDestinations() == 1; }));
    packetiser.Write(payload, 3, sizeof payload, 2040, false, 0, 1.0f, false, false, 0, false, 0);
    ASSERT_TRUE(second.Next(d));
    controller->ClearDestinations();
    // Checked without polling, unlike the removal above: the list has to be empty by the time
    // ClearDestinations() returns.
    EXPECT_EQ(packetiser.OpenDestinations(), 0);
}

// Counter draws come from the controller's own generator: the process-wide sequence is the same
// with and without them.
TEST(QuillexControllerCounter, RandSequenceUntouchedByCounterDraws) {
    std::srand(4242);
    std::vector<int> plain;
    for (int i = 0; i < 8; ++i) plain.push_back(std::rand());

    QuillexCore core(192000, 2040);
    // Seeded again after the core exists but before the controller does, so a rand() call in the
    // controller's constructor would shift the sequence too.
    std::srand(4242);
    std::vector<int> mixed;
    QuillexEncoderController controller(core);
    for (int i = 0; i < 8; ++i) {
        const double start = controller.Packetiser().RandomizeCounter();
        // The bound is 2^32, and a draw equal to it is accepted.
        EXPECT_LE(start, 4294967296.0);
        mixed.push_back(std::rand());
    }
    EXPECT_EQ(mixed, plain);
}

// Packets still queued and being sent, a host thread drawing counters while the encoding thread
// writes: the controller goes away with all of it running.
TEST(QuillexControllerLifetime, DestroyedWhilePacketsFlow) {
    QuillexCore core(192000, 2040);
    core.Settings().SetInt(QuillexIntKey::FecDataPackets, 8);
    core.Settings().SetInt(QuillexIntKey::FecRedundancyPackets, 2);
    Receiver receiver("127.0.0.1");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto controller = std::make_unique<QuillexEncoderController>(core);
        VXPSender& packetiser = controller->Packetiser();
        packetiser.SetAddPause(0);
        ASSERT_GE(controller->AddDestination("127.0.0.1", receiver.PortText().c_str(), "", false), 0);
        ASSERT_TRUE(testsupport::wait_until([&] { return packetiser.OpenDestinations() == 1; }));
        // Ends the host thread's loop: it draws counters until the encoder thread has made its
        // last write.
        std::atomic<bool> writing{true};
        std::thread host([&] {
            while (writing.load(std::memory_order_acquire)) packetiser.RandomizeCounter();
        });
        std::vector<uint8_t> payload(600, uint8_t(round));
        std::thread encoder([&] {
            for (int i = 0; i < 160; ++i)
                packetiser.Write(payload.data(), 3, payload.size(), 2040, false, 0, 1.0f, false, false, 0, false, 0);
            writing.store(false, std::memory_order_release);
        });
        // Both threads use the sender reference obtained from the controller, so they are joined
        // before the reset below.
        encoder.join();
        host.join();
        Datagram d;
        // Only one datagram is awaited, not all 160 writes' worth, so others may still be on their
        // way when the controller is destroyed.
        ASSERT_TRUE(receiver.Next(d));
        controller.reset();
    }
}

}  // namespace
