// The sender on loopback: every packet to every destination once and in order, the request ring
// of the destination thread, the rate limiter, the bit-rate meter, and host threads working on
// the destinations while packets flow.
#include "codec/transport/sender.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/transport/udp_destination.h"
#include "platform/thread_registry.h"
#include "support/thread_checks.h"
#include "support/transport_rig.h"
#include "support/test_labels.h"

namespace {

using Networking::Sender;
using transportrig::Datagram;
using transportrig::DualReceiver;
using transportrig::LogCapture;
using transportrig::Receiver;
using Clock = std::chrono::steady_clock;

constexpr int64_t kLongPause = 600000000000;  // ten minutes: the destination thread is held

std::vector<uint8_t> numbered(uint32_t n, size_t length) {
    std::vector<uint8_t> p(length, uint8_t(n * 7));
    std::memcpy(p.data(), &n, sizeof n);
    return p;
}
uint32_t number_of(const Datagram& d) {
    uint32_t n = 0;
    if (d.bytes.size() >= 4) std::memcpy(&n, d.bytes.data(), 4);
    return n;
}

// Sum of the counts in the limiter's "dropped N" lines.
int dropped_in_lines(const LogCapture& log) {
    int sum = 0;
    const std::string key = "rate limiter dropped ";
    for (const auto& line : log.Lines()) {
        const size_t at = line.second.find(key);
        if (at != std::string::npos) sum += std::stoi(line.second.substr(at + key.size()));
    }
    return sum;
}

int so_priority_failures(int fd, int level, int name, const void* value, socklen_t length) {
    if (level == SOL_SOCKET && name == SO_PRIORITY) {
        errno = EPERM;
        return -1;
    }
    return ::setsockopt(fd, level, name, value, length);
}

TEST(SenderAllowance, Table) {
    struct Row {
        int32_t block, rate, k, bitrate, limit, ms;
    };
    const Row rows[] = {
        {2040, 192000, 2, 320, 40000, 82},   // 31.875 + 50.99
        {2040, 192000, 1, 320, 40000, 66},   // 15.9375 + 50.99
        {2040, 192000, 0, 320, 40000, 50},   // no redundancy: 50.99
        {2040, 192000, 4, 320, 10000, 305},  // 255 + 50.99
        {2040, 192000, 2, 12800, 200000, 305},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Networking::rate_limiter_allowance_ms(r.block, r.rate, r.k, r.bitrate, r.limit), r.ms)
            << r.k << " " << r.bitrate << " " << r.limit;
}

struct FanOutCase {
    const char* label;
    bool priorityRefused;
    bool protect;
};

// Receivers at 127.0.0.1, ::1 and "localhost" (which may resolve to either) and one behind an
// unknown interface get every packet once, in order, with traffic class 224, also where the
// 802.1p priority is refused.
ORLAVEX_LABELS("threads");
TEST(SenderLoopback, EveryPacketOnceInOrder) {
    const FanOutCase cases[] = {
        {"plain", false, false},
        {"priority refused", true, false},
        {"protected", false, true},
    };
    for (const FanOutCase& c : cases) {
        SCOPED_TRACE(c.label);
        QuillexCore core(192000, 2040);
        LogCapture log(core);
        if (c.protect) {
            core.Settings().SetStringText(QuillexStringKey::CurrentKey, "000102030405060708090a0b0c0d0e0f");
            core.Settings().SetBool(QuillexBoolKey::ProtectStream, true);
        }
        Receiver v4("127.0.0.1"), v6("::1"), unbound("127.0.0.1");
        DualReceiver local;
        ASSERT_TRUE(v4.Bound() && v6.Bound() && unbound.Bound() && local.v4->Bound() && local.v6->Bound());
        struct SetterGuard {
            ~SetterGuard() { Networking::set_socket_option_setter(nullptr); }
        } guard;
        if (c.priorityRefused) Networking::set_socket_option_setter(&so_priority_failures);
        {
            Sender sender(core);
            sender.SetAddPause(0);
            EXPECT_EQ(sender.AddDestination("127.0.0.1", v4.PortText().c_str(), "", true), 0);
            EXPECT_EQ(sender.AddDestination("::1", v6.PortText().c_str(), "", true), 1);
            EXPECT_EQ(sender.AddDestination("localhost", local.PortText().c_str(), "", true), 2);
            EXPECT_EQ(sender.AddDestination("127.0.0.1", unbound.PortText().c_str(), "nosuchif0", true), 3);
            ASSERT_TRUE(testsupport::wait_until([&] { return sender.OpenDestinations() == 4; }));
            constexpr uint32_t kPackets = 40;
            for (uint32_t i = 0; i < kPackets; ++i) {
                const auto p = numbered(i, 100 + i);
                sender.Put(p.data(), p.size(), i % 3 ? VXP::Priority::Data : VXP::Priority::Redundancy);
            }
            for (Receiver* rx : {&v4, &v6, &unbound}) {
                const auto got = rx->Take(kPackets);
                ASSERT_EQ(got.size(), kPackets) << rx->Port();
                for (uint32_t i = 0; i < kPackets; ++i) {
                    EXPECT_EQ(got[i].trafficClass, 224);
                    EXPECT_EQ(got[i].bytes.size(), 100 + i + (c.protect ? 1 : 0));
                    if (!c.protect) {
                        EXPECT_EQ(number_of(got[i]), i);
                    }
                }
            }
            // "localhost": every packet at one of its addresses, once.
            auto a = local.v4->Drain(50), b = local.v6->Drain(50);
            const auto& got = a.empty() ? b : a;
            EXPECT_TRUE(a.empty() || b.empty());
            ASSERT_EQ(got.size(), kPackets);
            for (uint32_t i = 0; i < kPackets; ++i) {
                EXPECT_EQ(got[i].trafficClass, 224);
                if (!c.protect) {
                    EXPECT_EQ(number_of(got[i]), i);
                }
            }
            // Once: nothing more came to any of them.
            for (Receiver* rx : {&v4, &v6, &unbound}) EXPECT_TRUE(rx->Drain(20).empty());
        }
        EXPECT_TRUE(log.WaitFor("Failed to bind to interface nosuchif0, interface not found"));
        EXPECT_TRUE(log.WaitFor("Adding localhost:" + local.PortText() + " to destinations list with interface "));
        if (c.priorityRefused) {
            EXPECT_TRUE(log.WaitFor("Failed to enable 802.1p QoS", 4));
        }
    }
}

// With the destination thread held in its pause: an add removed before the thread reaches it
// opens nothing and logs no adding line; a QoS change of a waiting add is what the add applies;
// unknown ids are reported.
ORLAVEX_LABELS("threads");
TEST(SenderRequests, WaitingRequestsAreCancelledAndChanged) {
    QuillexCore core(192000, 2040);
    LogCapture log(core);
    Receiver first("127.0.0.1"), cancelled("127.0.0.1"), changed("::1");
    Sender sender(core);
    sender.SetAddPause(kLongPause);
    ASSERT_EQ(sender.AddDestination("127.0.0.1", first.PortText().c_str(), "", true), 0);
    ASSERT_TRUE(testsupport::wait_until([&] { return sender.OpenDestinations() == 1; }));
    const int32_t b = sender.AddDestination("127.0.0.1", cancelled.PortText().c_str(), "", true);
    const int32_t c = sender.AddDestination("::1", changed.PortText().c_str(), "", true);
    EXPECT_EQ(sender.ChangeDestination(b, false), 1);
    EXPECT_EQ(sender.RemoveDestination(b), 1);
    EXPECT_EQ(sender.ChangeDestination(c, false), 1);
    EXPECT_EQ(sender.ChangeDestination(99, true), 0);
    EXPECT_EQ(sender.RemoveDestination(77), 1);
    EXPECT_EQ(sender.PendingRequests(), 4);
    sender.SetAddPause(0);
    ASSERT_TRUE(testsupport::wait_until([&] { return sender.PendingRequests() == 0 && sender.OpenDestinations() == 2; }));
    const auto p = numbered(1, 64);
    sender.Put(p.data(), p.size(), VXP::Priority::Data);
    Datagram got;
    ASSERT_TRUE(first.Next(got));
    EXPECT_EQ(got.trafficClass, 224);
    ASSERT_TRUE(changed.Next(got));
    EXPECT_EQ(got.trafficClass, 0);
    EXPECT_FALSE(cancelled.Next(got, 200));
    // An open destination's QoS changes at once.
    EXPECT_EQ(sender.ChangeDestination(c, true), 1);
    sender.Put(p.data(), p.size(), VXP::Priority::Data);
    ASSERT_TRUE(changed.Next(got));
    EXPECT_EQ(got.trafficClass, 224);
    ASSERT_TRUE(first.Next(got));
    EXPECT_TRUE(log.WaitFor("Unknown destination 99"));
    EXPECT_TRUE(log.WaitFor("Attempted to erase non-existent destination 77"));
    EXPECT_EQ(log.Count("Adding 127.0.0.1:" + cancelled.PortText()), 0);
    EXPECT_EQ(log.Count("Adding ::1:" + changed.PortText()), 1);
    // Removing takes the destination out of the list.
    EXPECT_EQ(sender.RemoveDestination(0), 1);
    ASSERT_TRUE(testsupport::wait_until([&] { return sender.OpenDestinations() == 1; }));
    sender.Put(p.data(), p.size(), VXP::Priority::Data);
    ASSERT_TRUE(changed.Next(got));
    EXPECT_FALSE(first.Next(got, 100));
}

// 64 requests wait at most: with the destination thread held the 65th add gets -1 and a remove
// 0. The sender still ends at once, its destination thread in its pause.
ORLAVEX_LABELS("threads");
TEST(SenderRequests, SixtyFourRequestsWaitAtMost) {
    QuillexCore core(192000, 2040);
    LogCapture log(core);
    Receiver rx("127.0.0.1");
    auto sender = std::make_unique<Sender>(core);
    sender->SetAddPause(kLongPause);
    ASSERT_EQ(sender->AddDestination("127.0.0.1", rx.PortText().c_str(), "", false), 0);
    ASSERT_TRUE(testsupport::wait_until([&] { return sender->OpenDestinations() == 1; }));
    for (int i = 1; i <= 64; ++i) ASSERT_EQ(sender->AddDestination("127.0.0.1", "9", "", false), i);
    EXPECT_EQ(sender->AddDestination("127.0.0.1", "9", "", false), -1);
    EXPECT_EQ(sender->RemoveDestination(3), 0);
    EXPECT_EQ(sender->PendingRequests(), 64);
    EXPECT_TRUE(log.WaitFor("Destination buffer full, cannot add more destinations"));
    EXPECT_TRUE(log.WaitFor("Destination buffer full, cannot change more destinations"));
    const auto start = Clock::now();
    sender.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// A remove that cancels its waiting add keeps its slot until the destination thread reaches it:
// a host that fills the ring meanwhile is told it is full there rather than writing into it, where
// the thread would take that request up before the ones written ahead of it (here a remove before
// its own add, which then stays open). The destination thread is held in its pause after A, then
// for 300 ms after B; a machine too slow to fill the ring within those lets the thread go on first
// and the case passes without testing the wrap.
ORLAVEX_LABELS("threads");
TEST(SenderRequests, ARingFilledPastACancelledRemoveKeepsTheOrder) {
    QuillexCore core(192000, 2040);
    LogCapture log(core);
    Receiver a("127.0.0.1"), b("127.0.0.1"), c("127.0.0.1"), d("::1");
    Sender sender(core);
    sender.SetAddPause(kLongPause);
    // Slot 0 opens A, then the thread pauses; slot 1 adds C and slot 3 removes it (both dropped
    // when the thread reaches slot 1), slot 2 opens B, then the thread pauses again.
    ASSERT_EQ(sender.AddDestination("127.0.0.1", a.PortText().c_str(), "", false), 0);
    ASSERT_TRUE(testsupport::wait_until([&] { return sender.OpenDestinations() == 1; }));
    const int32_t idC = sender.AddDestination("127.0.0.1", c.PortText().c_str(), "", false);
    ASSERT_EQ(sender.AddDestination("127.0.0.1", b.PortText().c_str(), "", false), idC + 1);
    ASSERT_EQ(sender.RemoveDestination(idC), 1);
    sender.SetAddPause(300000000);  // A's pause ends 300 ms after it began, B's lasts as long
    ASSERT_TRUE(testsupport::wait_until([&] { return sender.OpenDestinations() == 2; }));
    // In B's pause: removes of an unknown id in slots 4 to 63, 0 and 1, then D's add in slot 2 and
    // its remove, which must wait until the thread has passed slot 3.
    constexpr int32_t kUnknown = 1000;
    for (int i = 0; i < 62; ++i) ASSERT_EQ(sender.RemoveDestination(kUnknown), 1) << i;
    const int32_t idD = sender.AddDestination("::1", d.PortText().c_str(), "", false);
    ASSERT_GE(idD, 0);
    const int32_t written = sender.RemoveDestination(idD);
    sender.SetAddPause(0);
    if (written == 0) {
        ASSERT_TRUE(testsupport::wait_until([&] { return sender.RemoveDestination(idD) == 1; }));
    }
    ASSERT_TRUE(testsupport::wait_until([&] { return sender.PendingRequests() == 0; }));
    EXPECT_EQ(sender.OpenDestinations(), 2);
    const auto p = numbered(5, 64);
    sender.Put(p.data(), p.size(), VXP::Priority::Data);
    Datagram got;
    EXPECT_TRUE(a.Next(got));
    EXPECT_TRUE(b.Next(got));
    EXPECT_FALSE(d.Next(got, 100));
}

// Placement and ending: both threads registered, on the core's CPU mask with the sender's
// priority code, and a sender whose threads wait ends within 2 s.
ORLAVEX_LABELS("threads");
TEST(SenderLifecycle, PlacedAndEndsWhileWaiting) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    int lowest = 0;
    while (lowest < 31 && !CPU_ISSET(lowest, &mine)) ++lowest;
    QuillexCore core(192000, 2040);
    core.Settings().SetInt(QuillexIntKey::CpuMask, int32_t(1u << lowest));
    core.Settings().SetInt(QuillexIntKey::SenderPriority, kPriorityNice5);
    core.ApplyLoggerPlacement();
    auto sender = std::make_unique<Sender>(core);
    for (pthread_t t : {sender->SendThreadHandle(), sender->DestinationThreadHandle()}) {
        pid_t id = 0;
        ASSERT_TRUE(ThreadRegistry::Lookup(t, id));
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(id, sizeof set, &set), 0);
        EXPECT_EQ(CPU_COUNT(&set), 1);
        EXPECT_TRUE(CPU_ISSET(lowest, &set));
        EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(id)), 5);
    }
    const auto start = Clock::now();
    sender.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// A core with its log, a loopback receiver and a sender whose one destination, that receiver, is
// open once Open returns true.
struct OneDestination {
    QuillexCore core{192000, 2040};
    LogCapture log{core};
    Receiver rx{"127.0.0.1"};
    std::unique_ptr<Sender> sender;
    bool Open() {
        sender = std::make_unique<Sender>(core);
        sender->SetAddPause(0);
        sender->AddDestination("127.0.0.1", rx.PortText().c_str(), "", false);
        return testsupport::wait_until([&] { return sender->OpenDestinations() == 1; });
    }
    void Put(uint32_t number, size_t length, VXP::Priority priority = VXP::Priority::Data) {
        const auto p = numbered(number, length);
        sender->Put(p.data(), p.size(), priority);
    }
};

struct ThinCase {
    const char* label;
    VXP::Priority priority;
};

// A queue the limit cannot carry in time: late redundancy packets are shed (and reported), data
// packets never, however late. Limit 200,000 bytes/s, 1000-byte packets (5 ms each), allowance
// 305 ms: about 61 of a burst of 100 redundancy packets are in time.
ORLAVEX_LABELS("threads");
TEST(SenderRateLimiter, ShedsOnlyLateRedundancy) {
    const ThinCase cases[] = {{"data", VXP::Priority::Data}, {"redundancy", VXP::Priority::Redundancy}};
    for (const ThinCase& c : cases) {
        SCOPED_TRACE(c.label);
        OneDestination one;
        QuillexSettings& settings = one.core.Settings();
        settings.SetInt(QuillexIntKey::RateLimit, 200000);
        settings.SetInt(QuillexIntKey::Bitrate, 12800);
        settings.SetInt(QuillexIntKey::FecRedundancyPackets, 2);
        ASSERT_TRUE(one.Open());
        const LogCapture& log = one.log;
        constexpr uint32_t kPackets = 100;
        for (uint32_t i = 0; i < kPackets; ++i) one.Put(i, 1000, c.priority);
        const auto got = c.priority == VXP::Priority::Data ? one.rx.Take(kPackets) : one.rx.Drain(300);
        for (size_t i = 1; i < got.size(); ++i) EXPECT_LT(number_of(got[i - 1]), number_of(got[i]));
        if (c.priority == VXP::Priority::Data) {
            EXPECT_EQ(got.size(), kPackets);
            EXPECT_EQ(log.Count("Bit rate exceeded"), 0);
        } else {
            EXPECT_LT(got.size(), kPackets);
            EXPECT_GT(got.size(), 0u);
            // A redundancy packet on an empty queue is in time: it reports what the last drops
            // left unreported.
            one.Put(kPackets, 1000, VXP::Priority::Redundancy);
            Datagram last;
            ASSERT_TRUE(one.rx.Next(last));
            EXPECT_EQ(number_of(last), kPackets);
            one.core.Log().Log(QuillLogger::kInfo, "marker");
            ASSERT_TRUE(log.WaitFor("marker"));
            EXPECT_GE(log.Count("Bit rate exceeded - rate limiter dropped "), 1);
            EXPECT_EQ(dropped_in_lines(log), int(kPackets - got.size()));
        }
        EXPECT_EQ(log.Count("Enabling rate limiter: max 200000 bytes per second"), 1);
    }
}

// A full ring refuses packets with a line each; with the limit taken off, the rest go out at once.
ORLAVEX_LABELS("threads");
TEST(SenderRateLimiter, FullRingAndLimitOff) {
    OneDestination one;
    one.core.Settings().SetInt(QuillexIntKey::RateLimit, 20000);  // 50 ms per packet
    ASSERT_TRUE(one.Open());
    const LogCapture& log = one.log;
    constexpr int kPackets = 300;
    // The send thread reads the limit when a packet wakes it: the first packet has to be taken
    // under the limit before the rest fill the ring and the limit comes off (a slow machine may
    // otherwise put them all and lift the limit before that thread runs once).
    one.Put(0, 1000);
    ASSERT_TRUE(log.WaitFor("Enabling rate limiter"));
    for (int i = 1; i < kPackets; ++i) one.Put(uint32_t(i), 1000);
    one.core.Settings().SetInt(QuillexIntKey::RateLimit, 0);
    QuillexCore& core = one.core;
    const auto got = one.rx.Drain(500);
    core.Log().Log(QuillLogger::kInfo, "marker");
    ASSERT_TRUE(log.WaitFor("marker"));
    const int refused = log.Count("Could not put packet of 1000 bytes in buffer - rate limiter buffer full!");
    EXPECT_GE(refused, kPackets - Sender::kSlots - 8);
    EXPECT_EQ(int(got.size()) + refused, kPackets);
    EXPECT_EQ(log.Count("Rate limiter disabled"), 1);
    EXPECT_EQ(log.Count("Enabling rate limiter"), 1);
}

// A packet that costs more than 0.1 s at the limit puts the target that far ahead: the next pass
// reports the clock, sends nothing and restarts the pacing from now; the packet goes with the
// next pass.
ORLAVEX_LABELS("threads");
TEST(SenderRateLimiter, TargetFarAheadRestartsPacing) {
    OneDestination one;
    one.core.Settings().SetInt(QuillexIntKey::RateLimit, 500);  // 200-byte packets: 0.4 s each
    ASSERT_TRUE(one.Open());
    Receiver& rx = one.rx;
    Datagram d;
    one.Put(0, 200);
    ASSERT_TRUE(rx.Next(d));
    EXPECT_EQ(number_of(d), 0u);
    // Sent from an empty queue: the target is 0.4 s from then.
    one.Put(1, 200);
    ASSERT_TRUE(one.log.WaitFor("Unexpected clock value (NTP sync?), offset "));
    EXPECT_EQ(transportrig::status_count(one.core, "Unexpected clock value (NTP sync?), offset "), 1);
    EXPECT_FALSE(rx.Next(d, 100));
    one.Put(2, 200);
    ASSERT_TRUE(rx.Next(d));
    EXPECT_EQ(number_of(d), 1u);
}

// The meter: 0 for the first 2000 ms after a reset, then the wire bytes (protected: one more than
// the packet) plus 8 per packet, in bits per second, within 1 %.
ORLAVEX_LABELS("threads");
TEST(SenderMeter, SentBitrateAfterTwoSeconds) {
    OneDestination one;
    one.core.Settings().SetStringText(QuillexStringKey::CurrentKey, "000102030405060708090a0b0c0d0e0f");
    one.core.Settings().SetBool(QuillexBoolKey::ProtectStream, true);
    ASSERT_TRUE(one.Open());
    Sender& sender = *one.sender;
    Receiver& rx = one.rx;
    const auto resetBefore = Clock::now();
    sender.ResetSentBitrate();
    const auto resetAfter = Clock::now();
    constexpr int kPackets = 20;
    for (int i = 0; i < kPackets; ++i) one.Put(uint32_t(i), 500);
    Datagram d;
    for (int i = 0; i < kPackets; ++i) ASSERT_TRUE(rx.Next(d));
    const double bits = kPackets * (501 + 8) * 8.0;
    float value = 0.0f;
    Clock::time_point before, after;
    const auto deadline = resetAfter + std::chrono::seconds(10);
    for (;;) {
        before = Clock::now();
        value = sender.GetSentBitrate();
        after = Clock::now();
        if (after - resetBefore <= std::chrono::milliseconds(2000)) {
            EXPECT_EQ(value, 0.0f);
        }
        if (value > 0.0f || after > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling with a deadline
    }
    ASSERT_GT(value, 0.0f);
    EXPECT_GT(after - resetBefore, std::chrono::milliseconds(2000));
    const double shortest = double(std::chrono::duration_cast<std::chrono::milliseconds>(before - resetAfter).count());
    const double longest = double(std::chrono::duration_cast<std::chrono::milliseconds>(after - resetBefore).count()) + 1;
    EXPECT_LE(value, bits * 1000.0 / shortest * 1.01);
    EXPECT_GE(value, bits * 1000.0 / longest * 0.99);
}

// Host threads add, change and remove destinations and read the meter while the encoding side
// puts packets; afterwards the one lasting destination is all that is open and it got packets.
ORLAVEX_LABELS("threads");
TEST(SenderThreads, HostThreadsWorkWhilePacketsFlow) {
    QuillexCore core(192000, 2040);
    Receiver lasting("127.0.0.1"), a("127.0.0.1"), b("::1");
    auto sender = std::make_unique<Sender>(core);
    sender->SetAddPause(0);
    ASSERT_EQ(sender->AddDestination("127.0.0.1", lasting.PortText().c_str(), "", true), 0);
    ASSERT_TRUE(testsupport::wait_until([&] { return sender->OpenDestinations() == 1; }));
    std::atomic<bool> stop{false};
    const int rounds = testsupport::kUnderThreadChecks ? 10 : 40;
    std::thread producer([&] {
        uint32_t n = 0;
        while (!stop.load()) {
            const auto p = numbered(n++, 200);
            sender->Put(p.data(), p.size(), n % 4 ? VXP::Priority::Data : VXP::Priority::Redundancy);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Packets flow before the host threads start: a loaded machine may start the producer only
    // after the hosts' short rounds are over.
    Datagram d;
    EXPECT_TRUE(lasting.Next(d));
    auto host = [&](const char* address, const Receiver& rx) {
        for (int i = 0; i < rounds; ++i) {
            const int32_t id = sender->AddDestination(address, rx.PortText().c_str(), "", i % 2 == 0);
            if (id < 0) continue;
            sender->ChangeDestination(id, i % 2 != 0);
            if (i % 3 == 0) std::this_thread::yield();
            while (sender->RemoveDestination(id) == 0) std::this_thread::yield();
        }
    };
    std::thread h1(host, "127.0.0.1", std::cref(a));
    std::thread h2(host, "::1", std::cref(b));
    std::thread meter([&] {
        for (int i = 0; i < rounds; ++i) {
            sender->GetSentBitrate();
            if (i % 10 == 0) sender->ResetSentBitrate();
            std::this_thread::yield();
        }
    });
    h1.join();
    h2.join();
    meter.join();
    EXPECT_TRUE(testsupport::wait_until([&] { return sender->PendingRequests() == 0 && sender->OpenDestinations() == 1; }));
    EXPECT_TRUE(lasting.Next(d));
    stop.store(true);
    producer.join();
    const auto start = Clock::now();
    sender.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
