// The stream-announcement listener's list, fed datagrams directly with a clock of the test's own.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio_io/aoip/announcement_fixtures.h"
#include "audio_io/aoip/stream_announcement_listener.h"
#include "audio_io/routes/sound_card_manager.h"
#include "audio_io/test_devices.h"
#include "support/test_support.h"

namespace {

using aoiptest::pavolen_announcement;
using aoiptest::PavolenStream;
using aoiptest::sap_announcement;

struct FakeListenerTime : ListenerTime {
    int64_t wall = 1700000000;
    int64_t WallSeconds() override { return wall; }
};

struct AnnouncementList : ::testing::Test {
    FakeListenerTime time;
    std::unique_ptr<StreamAnnouncementListener> l = std::make_unique<StreamAnnouncementListener>();
    void SetUp() override { l->SetTime(&time); }
    void Feed(int family, const std::vector<uint8_t>& d) { l->HandleDatagram(family, d.data(), d.size()); }
    std::vector<StreamEntry> List(int kind) {
        std::vector<StreamEntry> out(StreamAnnouncementListener::kListSize);
        out.resize(static_cast<size_t>(l->ListStreams(out.data(), static_cast<int>(out.size()), kind)));
        return out;
    }
    std::vector<int> Numbers(int kind) {
        std::vector<int> n;
        for (const StreamEntry& e : List(kind)) n.push_back(e.number);
        return n;
    }
};

TEST_F(AnnouncementList, SessionDescriptionGivesSourceNumberNameAndFamily) {
    Feed(StreamAnnouncementListener::kRavenna, sap_announcement("c=IN IP4 239.1.2.3/32"));
    const std::vector<StreamEntry> r = List(3);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].source[0], 127);
    EXPECT_EQ(r[0].source[1], 0);
    EXPECT_EQ(r[0].source[2], 0);
    EXPECT_EQ(r[0].source[3], 2);
    EXPECT_EQ(r[0].number, 515);
    EXPECT_STREQ(r[0].name, "Studio A stream");  // 15 characters of "Studio A stream 1"
    EXPECT_EQ(r[0].family, 1);
    EXPECT_EQ(r[0].time, time.wall);
    EXPECT_FALSE(r[0].stale);
    EXPECT_EQ(l->StreamCount(), 1);
    EXPECT_EQ(List(1).size(), 0u);
}

TEST_F(AnnouncementList, ConnectionLinesAreReadWithinTheirBounds) {
    struct Case {
        const char* line;
        int number;
    };
    const Case cases[] = {
        {"c=IN IP4 239.1.2.3/32", 515},
        {"c=IN IP4 239.1.200.17/15", 200 * 256 + 17},
        {"c=IN IP4 239.1.2.3", 0},           // no "/": 0
        {"c=IN IP4 239.1.2.1234/32", 0},     // an octet of four digits
        {"c=IN IP4 239.1.2.300/32", 0},      // an octet above 255
        {"c=IN IP4 239.1.2/32", 0},          // three octets
    };
    for (const Case& c : cases) {
        StreamAnnouncementListener fresh;
        fresh.SetTime(&time);
        const std::vector<uint8_t> d = sap_announcement(c.line);
        fresh.HandleDatagram(StreamAnnouncementListener::kRavenna, d.data(), d.size());
        StreamEntry e[2];
        ASSERT_EQ(fresh.ListStreams(e, 2, 3), 1) << c.line;
        EXPECT_EQ(e[0].number, c.number) << c.line;
    }
    // A description cut right after its connection address: nothing is read beyond it.
    std::vector<uint8_t> d = sap_announcement("c=IN IP4 239.1.2.3");
    const std::string sdp(d.begin(), d.end());
    d.resize(sdp.find("239.1.2.3") + 9);
    while (d.size() <= 200) d.insert(d.begin() + 24 + 5, 'x');  // lengthen the origin line instead
    Feed(StreamAnnouncementListener::kRavenna, d);
    ASSERT_EQ(List(3).size(), 1u);
    EXPECT_EQ(List(3)[0].number, 0);
}

TEST_F(AnnouncementList, OnlyDatagramsLongerThan200BytesAreParsed) {
    std::vector<uint8_t> d = sap_announcement("c=IN IP4 239.1.2.3/32");
    d.resize(200);
    Feed(StreamAnnouncementListener::kRavenna, d);
    EXPECT_EQ(l->StreamCount(), 0);
    const int updates = l->UpdateCounter();
    d = sap_announcement("c=IN IP4 239.1.2.3/32", 201);
    ASSERT_GT(d.size(), 200u);
    Feed(StreamAnnouncementListener::kRavenna, d);
    EXPECT_EQ(l->StreamCount(), 1);
    EXPECT_EQ(l->UpdateCounter(), updates + 1);
}

TEST_F(AnnouncementList, ABinaryAnnouncementsNewVersionReplacesItsSourcesStreams) {
    const uint8_t a[4] = {10, 0, 0, 1}, b[4] = {10, 0, 0, 2};
    Feed(0, pavolen_announcement(a, 1, {{7, "Seven"}, {3, "Three padded to16"}}));
    Feed(0, pavolen_announcement(b, 1, {{5, "Bee"}}));
    EXPECT_EQ(Numbers(1), (std::vector<int>{3, 5, 7}));
    EXPECT_STREQ(List(1)[0].name, "Three padded to1");  // 16 bytes
    EXPECT_EQ(List(1)[0].source[3], 1);
    // The same version again: nothing changes, whatever it carries.
    const int updates = l->UpdateCounter();
    Feed(0, pavolen_announcement(a, 1, {{9, "Nine"}}));
    EXPECT_EQ(Numbers(1), (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(l->UpdateCounter(), updates);
    // A new version replaces that source's streams only.
    Feed(0, pavolen_announcement(a, 2, {{9, "Nine"}}));
    EXPECT_EQ(Numbers(1), (std::vector<int>{5, 9}));
    // Short datagrams are skipped before their fields are read; 87 bytes are ignored.
    for (size_t length : {size_t(10), size_t(72), size_t(87)}) {
        Feed(0, pavolen_announcement(b, 3, {}, length));
        EXPECT_EQ(Numbers(1), (std::vector<int>{5, 9})) << length;
    }
    // 73 bytes and up reach the fields: a new version without records empties that source.
    Feed(0, pavolen_announcement(b, 3, {}, 73));
    EXPECT_EQ(Numbers(1), (std::vector<int>{9}));
    // Records are read only while the datagram holds them whole.
    Feed(0, pavolen_announcement(b, 4, {{1, "One"}, {2, "Two"}}, 234 + 107));
    EXPECT_EQ(Numbers(1), (std::vector<int>{1, 9}));
    // Dante announcements are read and dropped; other kinds list nothing.
    Feed(StreamAnnouncementListener::kDante, sap_announcement("c=IN IP4 239.69.1.1/32"));
    EXPECT_EQ(List(2).size(), 0u);
    EXPECT_EQ(List(0).size(), 0u);
    EXPECT_EQ(List(4).size(), 0u);
}

TEST_F(AnnouncementList, EntriesTurnStaleAfter300SecondsAndGoAfter900) {
    const uint8_t a[4] = {10, 0, 0, 1};
    Feed(0, pavolen_announcement(a, 1, {{7, "Seven"}}));
    auto announce_other = [&](int64_t after, int number) {
        time.wall = 1700000000 + after;
        Feed(StreamAnnouncementListener::kRavenna,
             sap_announcement("c=IN IP4 239.1.0." + std::to_string(number) + "/32"));
    };
    announce_other(300, 1);
    ASSERT_EQ(List(1).size(), 1u);
    EXPECT_FALSE(List(1)[0].stale);
    announce_other(301, 2);
    ASSERT_EQ(List(1).size(), 1u);
    EXPECT_TRUE(List(1)[0].stale);
    announce_other(900, 3);
    EXPECT_EQ(List(1).size(), 1u);
    announce_other(901, 4);
    EXPECT_EQ(List(1).size(), 0u);
    // The Ravenna entry of 300 s is now 601 s old: stale, still listed.
    EXPECT_EQ(Numbers(3), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(List(3)[0].stale);
}

TEST_F(AnnouncementList, TheListIsSortedByNumberAndEqualNumbersKeepTheirOrder) {
    Feed(StreamAnnouncementListener::kRavenna, sap_announcement("c=IN IP4 239.1.1.44/32"));  // 300
    Feed(StreamAnnouncementListener::kRavenna, sap_announcement("c=IN IP4 239.1.0.5/32"));
    EXPECT_EQ(Numbers(3), (std::vector<int>{5, 300}));
    const uint8_t a[4] = {10, 0, 0, 1}, b[4] = {10, 0, 0, 2};
    Feed(0, pavolen_announcement(a, 1, {{5, "A"}, {2, "A"}}));
    Feed(0, pavolen_announcement(b, 1, {{5, "B"}}));
    auto names = [&] {
        std::string n;
        for (const StreamEntry& e : List(1)) n += std::to_string(e.number) + e.name + " ";
        return n;
    };
    // An entry already listed stays ahead of one with the same number appended after it.
    EXPECT_EQ(names(), "2A 5A 5B ");
    Feed(0, pavolen_announcement(a, 2, {{5, "A"}}));
    EXPECT_EQ(names(), "5B 5A ");
    EXPECT_EQ(l->StreamCount(), 4);
    // A new Ravenna announcement with a listed number replaces that entry.
    Feed(StreamAnnouncementListener::kRavenna, sap_announcement("c=IN IP4 239.1.0.5/32"));
    EXPECT_EQ(l->StreamCount(), 4);
}

TEST_F(AnnouncementList, FamiliesAreSwitchedOneByOne) {
    for (int f : {0, 1, 2}) EXPECT_FALSE(l->IsEnabled(f));
    l->Toggle(1);
    EXPECT_TRUE(l->IsEnabled(1));
    EXPECT_FALSE(l->IsEnabled(0));
    l->Toggle(1);
    EXPECT_FALSE(l->IsEnabled(1));
    l->Toggle(3);
    l->Toggle(-1);
    EXPECT_FALSE(l->IsEnabled(3));
    EXPECT_FALSE(l->IsEnabled(-1));
    // Stopping a listener that never started does nothing.
    l->Stop();
    EXPECT_FALSE(l->Running());
}

// The device manager's shut-down ends the process's listener, except in the VLK hardware mode.
ORLAVEX_LABELS("threads");
TEST(AnnouncementListenerShutdown, TheManagersShutdownStopsTheListener) {
    StreamAnnouncementListener& l = stream_announcement_listener();
    SoundCardManager& m = SoundCardManager::Instance();
    TestFactory factory;  // no sound library is opened
    m.SetFactory(&factory);
    for (bool vlk : {false, true}) {
        m.SetVlkMode(vlk);
        m.Start(false);
        l.StartThread();  // no family on: no socket is opened
        ASSERT_TRUE(l.Running());
        m.Shutdown();
        EXPECT_EQ(l.Running(), vlk) << vlk;
        l.Stop();
        EXPECT_FALSE(l.Running());
    }
    m.SetVlkMode(false);
    m.SetFactory(nullptr);
}

}  // namespace

namespace {
// A clock whose pause holds the receive thread until the test lets it go (once let go, pauses
// pass at once).
struct GateTime : ListenerTime {
    std::mutex m;
    std::condition_variable cv;
    int entries = 0;
    bool open = false;
    void Pause(int, int) override {
        std::unique_lock<std::mutex> lock(m);
        ++entries;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    int Entries() {
        std::lock_guard<std::mutex> lock(m);
        return entries;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

// A start while a stop is pending lets the receive thread listen on: the caller does not wait for
// the thread (which here is held in its pause), and the thread goes on after its pause.
ORLAVEX_LABELS("threads");
TEST(AnnouncementListenerLife, AStartWhileTheStopIsPendingListensOn) {
    GateTime gate;
    StreamAnnouncementListener l;
    l.SetTime(&gate);
    for (int f = 0; f < StreamAnnouncementListener::kFamilies; ++f)
        if (l.IsEnabled(f)) l.Toggle(f);  // nothing to listen on: the thread pauses
    l.StartThread();
    ASSERT_TRUE(testsupport::wait_until([&] { return gate.Entries() >= 1; }, 5000));
    l.RequestStop();
    l.StartThread();
    EXPECT_TRUE(l.Listening());
    gate.Open();
    EXPECT_TRUE(testsupport::wait_until([&] { return gate.Entries() >= 2; }, 5000))
        << "the thread ended instead of listening on";
    EXPECT_TRUE(l.Listening());
    l.Stop();
    EXPECT_FALSE(l.Running());
}
}  // namespace
