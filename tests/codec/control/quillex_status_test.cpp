// The codec's status message ring, statistics ring and GPS status, and the status observer.
#include "codec/control/quillex_status.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "codec/control/quillex_core.h"
#include "support/test_labels.h"

namespace {

using Texts = char[StatusMessageRing::kSlots][StatusMessageRing::kTextChars];

// The dot does not match a newline, so a text that ends in one fails the full match; the capture
// starts after the 20 characters of date, time and spaces.
const std::regex kDated(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (.*))");

// The message part of a dated text.
std::string message_of(const char* text) {
    std::cmatch m;
    return std::regex_match(text, m, kDated) ? m[1].str() : std::string("<undated> ") + text;
}

TEST(StatusMessageRingTest, SeventeenPostsKeepTheSixteenNewestOldestFirst) {
    StatusMessageRing ring;
    Texts texts;
    EXPECT_EQ(ring.CopyMessages(texts), 0);
    for (int i = 1; i <= 17; ++i) ring.PostDated(i % 4, 0, "message {}", i);
    ASSERT_EQ(ring.CopyMessages(texts), 16);
    // Message 1 was overwritten, so texts[0] is message 2 and texts[15] is message 17.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(message_of(texts[i]), "message " + std::to_string(i + 2));
    ring.MarkAllEmpty();
    EXPECT_EQ(ring.CopyMessages(texts), 0);
    ring.PostDated(1, 0, "again");
    ASSERT_EQ(ring.CopyMessages(texts), 1);
    EXPECT_EQ(message_of(texts[0]), "again");
}

// The longest text expected has 1023 characters: 20 of date and time, 1002 of the 1100 body
// characters and a newline in the last place. A short text gets no newline.
TEST(StatusMessageRingTest, LongMessagesAreCutWithANewlineShortOnesKeptAsTheyAre) {
    StatusMessageRing ring;
    const std::string body(1100, 'm');
    ring.PostDated(3, 5, "{}", body);
    ring.PostDated(0, 6, "short");
    Texts texts;
    ASSERT_EQ(ring.CopyMessages(texts), 2);
    const std::string cut = texts[0];
    ASSERT_EQ(cut.size(), 1023u);
    EXPECT_EQ(cut.back(), '\n');
    EXPECT_TRUE(std::regex_match(cut.substr(0, 20), std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )")));
    EXPECT_EQ(cut.substr(20, 1002), std::string(1002, 'm'));
    EXPECT_EQ(message_of(texts[1]), "short");
}

// The code is the key: a filled slot with the same code is overwritten and keeps its place in the
// order, while a code not in the ring goes to the end as with Push.
TEST(StatusMessageRingTest, PushOrReplaceOverwritesTheSameCodeInPlace) {
    StatusMessageRing ring;
    StatusMessage m;
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        m.severity = 1;
        m.code = 10 + i;
        std::strcpy(m.text, names[i]);
        ring.Push(m);
    }
    m.code = 11;
    std::strcpy(m.text, "b again");
    ring.PushOrReplace(m);
    Texts texts;
    ASSERT_EQ(ring.CopyMessages(texts), 3);
    EXPECT_STREQ(texts[1], "b again");
    m.code = 99;
    std::strcpy(m.text, "new");
    ring.PushOrReplace(m);
    ASSERT_EQ(ring.CopyMessages(texts), 4);
    EXPECT_STREQ(texts[3], "new");
    // An emptied slot is not replaced: the same code is pushed anew.
    ring.MarkAllEmpty();
    ring.PushOrReplace(m);
    EXPECT_EQ(ring.CopyMessages(texts), 1);
    int host = 0;
    ring.SetHostObject(&host);
    EXPECT_EQ(ring.HostObject(), &host);
    ring.Clear();
    EXPECT_EQ(ring.HostObject(), nullptr);
}

constexpr int32_t kPeriod = 2040;

// TakeChanged is called for its copy of the slots, whatever it returns, so the sum can be read
// when no change is pending. The vector must have kSlots entries, as the call is given no length.
int events_in(QuillexStatistics& st) {
    std::vector<StatisticsSlot> slots(QuillexStatistics::kSlots);
    st.TakeChanged(slots.data(), nullptr);
    int n = 0;
    for (const StatisticsSlot& s : slots) n += s.events;
    return n;
}

TEST(QuillexStatisticsTest, OldCountersMarkNothingAndAJumpClearsTheRingOnce) {
    QuillexStatistics st(kPeriod, 192000);
    int32_t period = 0;
    EXPECT_FALSE(st.TakeChanged(nullptr, &period));
    EXPECT_EQ(period, kPeriod);
    // One arrival in each of 1024 periods: every slot holds one event.
    const uint64_t start = 490 * kPeriod;
    for (uint64_t k = 0; k < QuillexStatistics::kSlots; ++k) st.MarkOrdinary(start + k * kPeriod);
    EXPECT_TRUE(st.TakeChanged(nullptr, nullptr));
    EXPECT_EQ(events_in(st), 1024);
    const uint64_t newest = start + 1023 * kPeriod;
    // Slots form a circle: 1022 periods back is newestSlot - 1022, which modulo 1024 is newestSlot
    // + 2. One period further back would be newestSlot + 1, but that one is already refused with
    // -1.
    const int newestSlot = st.Slot(newest);
    // The newest period ends at the last counter seen; 1022 periods back is the oldest one kept.
    EXPECT_EQ(st.Slot(newest - 1022 * kPeriod), (newestSlot + 2) % 1024);
    EXPECT_EQ(st.Slot(newest - 1023 * kPeriod), -1);
    // Still within the 30 s window behind: too old as well (beyond it a counter counts as new).
    EXPECT_EQ(st.Slot(newest - 2000 * kPeriod), -1);
    // A refused counter adds no event, so the sum stays 1024; one period later the counter is just
    // inside and the sum becomes 1025.
    st.MarkLate(newest - 1023 * kPeriod);
    EXPECT_EQ(events_in(st), 1024);
    st.MarkLate(newest - 1022 * kPeriod);
    EXPECT_EQ(events_in(st), 1025);
    // 2000 periods ahead: every slot is cleared (once), the counter's own slot holds its event.
    st.MarkOrdinaryAndThird(newest + 2000 * kPeriod);
    std::vector<StatisticsSlot> slots(QuillexStatistics::kSlots);
    st.TakeChanged(slots.data(), nullptr);
    for (int k = 0; k < 1023; ++k) EXPECT_EQ(slots[size_t(k)].events, 0) << k;
    EXPECT_EQ(slots[1023].events, 1);
    // The counter is the last one of its period, so its offset is 2040 - 1 = 2039. The call sets
    // offsets 0 and 2 but counts a single event, and offset 1 keeps its no-offset mark.
    EXPECT_EQ(slots[1023].minOffset[0], kPeriod - 1);
    EXPECT_EQ(slots[1023].minOffset[2], kPeriod - 1);
    EXPECT_EQ(slots[1023].minOffset[1], StatisticsSlot::kNoOffset);
    EXPECT_EQ(slots[1023].flags[0], 1);
    // The offsets keep their minimum within the period.
    st.MarkOrdinary(newest + 2000 * kPeriod - kPeriod + 1);
    st.TakeChanged(slots.data(), nullptr);
    // This arrival was the first counter of the same period, so offset 0 replaces 2039.
    EXPECT_EQ(slots[1023].minOffset[0], 0);
    EXPECT_EQ(slots[1023].events, 2);
}

// The fields set here follow from n, so a record mixed from two writes shows in fields that
// disagree. The rate stays distinct for the n used here: 99999 + 192000 is far below 2^24, up to
// which a float holds every integer.
GpsStatusRecord record_of(int32_t n) {
    GpsStatusRecord r;
    r.nmeaPresent = uint8_t(n & 1);
    r.lockState = n;
    r.reservedDouble = n * 0.5;
    r.matchedTimeOfDay = n + 1;
    r.latestTimeOfDay = n + 2;
    for (int k = 0; k < 5; ++k) r.reservedWords[k] = n * 7 + k;
    r.meanOffset = float(n) * 0.25f;
    r.inputRate = float(n) + 192000.0f;
    return r;
}

// lockState names the n that the other fields must fit. Comparing field by field leaves out any
// padding bytes, whose content is not defined; reservedFloat is not set by record_of and must
// still be 3600.
bool whole(const GpsStatusRecord& r) {
    const int32_t n = r.lockState;
    const GpsStatusRecord e = record_of(n);
    return std::memcmp(&r.nmeaPresent, &e.nmeaPresent, 1) == 0 && r.reservedDouble == e.reservedDouble &&
           r.matchedTimeOfDay == e.matchedTimeOfDay && r.latestTimeOfDay == e.latestTimeOfDay &&
           std::equal(r.reservedWords, r.reservedWords + 5, e.reservedWords) && r.meanOffset == e.meanOffset &&
           r.inputRate == e.inputRate && r.reservedFloat == 3600.0f;
}

// Eight threads post while two copy, and the encoding thread's GPS record is replaced while the
// host reads it: every copied text is one posted text, and every record one written record.
ORLAVEX_LABELS("threads");
TEST(QuillexStatusThreads, PostsCopiesAndGpsRecordsAreWhole) {
    auto core = std::make_unique<QuillexCore>(192000, 2040);
    StatusMessageRing& ring = core->MessageRing();
    auto status = std::make_shared<QuillexStatus>(*core);
    core->SetStatus(status);
    constexpr int kPosters = 8, kCopiers = 2, kPosts = 300;
    // The record the host finds before the first update is a whole one too.
    status->UpdateGpsStatus(record_of(0));
    std::atomic<int> running{kPosters};
    // Every thread waits at the gate until all have started, so that posts and copies overlap.
    std::atomic<int> started{0};
    // Exactly 8 + 2 + 1 = 11 threads have to call this; with fewer, those already here would wait
    // forever.
    auto gate = [&] {
        started.fetch_add(1);
        while (started.load() < kPosters + kCopiers + 1) std::this_thread::yield();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kPosters; ++t) {
        threads.emplace_back([&, t] {
            gate();
            for (int i = 0; i < kPosts; ++i) {
                // A text whose tail repeats its own header.
                const std::string tag = std::to_string(t) + "." + std::to_string(i) + ";";
                // The tags have 4 to 6 characters, from "0.0;" to "7.299;", and each of these
                // lengths divides 900, so the body ends at exactly 900. With 20 for the date and 7
                // for tag and bar, a text has at most 927 characters and is not cut.
                std::string body;
                while (body.size() < 900) body += tag;
                ring.PostDated(t % 4, t, "{}|{}", tag, body);
            }
            running.fetch_sub(1);
        });
    }
    std::atomic<int> badTexts{0}, badRecords{0}, copies{0};
    std::thread gpsWriter([&] {
        gate();
        for (int32_t n = 1; running.load() > 0; ++n) core->GetStatus()->UpdateGpsStatus(record_of(n % 100000));
    });
    for (int c = 0; c < kCopiers; ++c) {
        threads.emplace_back([&] {
            std::vector<char> buffer(sizeof(Texts));
            auto* texts = reinterpret_cast<char(*)[StatusMessageRing::kTextChars]>(buffer.data());
            gate();
            // The body runs before the condition, so each copier checks at least one copy even
            // when the posters finish first; the final check on copies depends on that.
            do {
                const int n = ring.CopyMessages(texts);
                for (int k = 0; k < n; ++k) {
                    const std::string m = message_of(texts[k]);
                    const size_t bar = m.find('|');
                    if (bar == std::string::npos) {
                        badTexts.fetch_add(1);
                        continue;
                    }
                    // A text without a date comes back with the marker in front. The marker then
                    // lands in the tag, the body cannot match it, and the text is counted as bad.
                    const std::string tag = m.substr(0, bar);
                    const std::string body = m.substr(bar + 1);
                    std::string want;
                    while (want.size() < 900) want += tag;
                    // The prefix comparison finds a torn or foreign tail but would pass an empty
                    // body, so the length is checked too: for a tag of 6 characters at least 894
                    // are required.
                    if (body != want.substr(0, body.size()) || body.size() < 900 - tag.size()) badTexts.fetch_add(1);
                }
                if (!whole(core->GetStatistics().GetGpsStatus())) badRecords.fetch_add(1);
                copies.fetch_add(1);
            } while (running.load() > 0);
        });
    }
    for (auto& t : threads) t.join();
    gpsWriter.join();
    EXPECT_EQ(badTexts.load(), 0);
    EXPECT_EQ(badRecords.load(), 0);
    EXPECT_GT(copies.load(), 0);
    Texts texts;
    EXPECT_EQ(ring.CopyMessages(texts), 16);
}

// A host's observer: the hooks it is called with.
class RecordingStatus : public QuillexStatus {
public:
    using QuillexStatus::QuillexStatus;
    void OnFirstSource(const char* a) override { events.push_back(std::string("first ") + a); }
    void OnSourceAdded(const char* a) override { events.push_back(std::string("added ") + a); }
    void OnSourcesFull() override { events.push_back("full"); }
    void OnRangeMissing() override { events.push_back("missing"); }
    void OnRangeChanged(const Range& r) override {
        events.push_back("range " + std::to_string(r.first) + " ok " + std::to_string(r.succeeded) + " failed " +
                         std::to_string(r.failed) + " pending " + std::to_string(r.pending));
    }
    std::vector<std::string> events;
};

// The port is stored in network byte order. The text must be a dotted IPv4 address, since the
// result of inet_pton is not looked at.
sockaddr_storage ipv4(const char* text, uint16_t port) {
    sockaddr_storage s{};
    auto* a = reinterpret_cast<sockaddr_in*>(&s);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    inet_pton(AF_INET, text, &a->sin_addr);
    return s;
}

ORLAVEX_LABELS("threads");
TEST(QuillexStatusObserver, SourcesRangesAndTheGpsStatusReachTheirPlaces) {
    auto core = std::make_unique<QuillexCore>(192000, 2040);
    auto status = std::make_shared<RecordingStatus>(*core);
    core->SetStatus(status);
    EXPECT_EQ(core->GetStatus().get(), status.get());
    status->SourceSeen(ipv4("10.0.0.1", 5000));
    status->SourceSeen(ipv4("10.0.0.1", 5000));
    for (int k = 2; k <= 10; ++k) status->SourceSeen(ipv4(("10.0.0." + std::to_string(k)).c_str(), 5000));
    status->SourceSeen(ipv4("10.0.0.11", 5000));  // ten sources seen just now: no room
    // The repeated address reports nothing: 1 first, 9 added and 1 full make 11.
    ASSERT_EQ(status->events.size(), 11u);
    EXPECT_EQ(status->events[0], "first 10.0.0.1");
    EXPECT_EQ(status->events[1], "added 10.0.0.2");
    EXPECT_EQ(status->events[10], "full");
    status->events.clear();

    // Each of the six calls yields one event. Counter 120 lies in 100 to 199, so its 3 goes to the
    // succeeded count, while 500 lies in no open range. MarkRange adds one pending for the whole
    // of 150 to 160, and each resolved counter takes one away, so the second leads to -1.
    status->OpenRange(100, 199);
    status->MarkRange(150, 160);
    status->ResolveCounter(150, true);
    status->AddRangeValue(120, 3);
    status->AddRangeValue(500, 1);
    status->ResolveCounter(155, false);
    const std::vector<std::string> want = {"range 100 ok 0 failed 0 pending 0", "range 100 ok 0 failed 0 pending 1",
                                           "range 100 ok 1 failed 0 pending 0", "range 100 ok 4 failed 0 pending 0",
                                           "missing", "range 100 ok 4 failed 1 pending -1"};
    EXPECT_EQ(status->events, want);
    EXPECT_EQ(status->RangeAt(0).sequence, 1u);

    EXPECT_FALSE(core->GetStatistics().IsGpsLocked());
    GpsStatusRecord r = record_of(1);
    status->UpdateGpsStatus(r);
    EXPECT_TRUE(core->GetStatistics().IsGpsLocked());
    EXPECT_EQ(core->GetStatistics().GetGpsStatus().inputRate, 192001.0f);
    core->SetStatus(nullptr);
    EXPECT_EQ(core->GetStatus(), nullptr);
    // The core must have given up its reference, leaving only the local pointer.
    EXPECT_EQ(status.use_count(), 1);
}

}  // namespace
