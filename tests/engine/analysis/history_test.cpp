// The history: ring set and sizes, publishing, view snapshots, reading, growth and retirement,
// with a concurrent writer, collect thread and two views.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/fft_table.h"
#include "engine/analysis/history.h"
#include "engine/analysis/old_samples.h"
#include "engine/analysis/rf.h"
#include "support/test_labels.h"

namespace {

TEST(History, RingSetSizesAndInterfaceDefaults) {
    std::unique_ptr<History> h(new History(nullptr, nullptr));
    struct Case {
        const char* name;
        OldSamples* ring;
        int size;
        int factor;
    } cases[] = {
        {"input ring 1", h->inputRings[0], 52672, 1},   {"input ring 6", h->inputRings[5], 52672, 1},
        {"input 1 detilted", h->input1Detilted, 31072, 1}, {"input 2 wave", h->input2Wave, 31072, 1},
        {"FM output wave", h->fmOutputWave, 31072, 1},  {"output link", h->outputLink, 52672, 1},
        {"output ring 5", h->outputRings[4], 52672, 1}, {"goniometer 3 y", h->gonio[2][1], 34672, 1},
        {"FM output MPX", h->fmOutputMpx, 124672, 4},   {"normal output", h->normalOutput, 124672, 4},
        {"input 1 MPX", h->input1Mpx, 76672, 4},        {"input 2 MPX slow", h->input2MpxSlow, 40672, 1},
        {"aux 0", h->aux->slots[0], 34672, 1},          {"aux 21", h->aux->slots[21], 34672, 1},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.ring, nullptr) << c.name;
        EXPECT_EQ(c.ring->Length(), c.size) << c.name;
        EXPECT_EQ(c.ring->factor, c.factor) << c.name;
        EXPECT_EQ(c.ring->delay.load(), 0.0f) << c.name;
    }
    EXPECT_NE(h->fmOutputMpx->overFrames[3], nullptr);
    for (int i = 4; i <= 7; ++i) EXPECT_EQ(h->aux->slots[i], nullptr);
    int rings = 0;
    for (int i = 0; i < History::kRingCount; ++i) rings += h->Ring(i) ? 1 : 0;
    EXPECT_EQ(rings, 48);
    EXPECT_NE(h->fmOutputRf, nullptr);
    EXPECT_NE(h->input2Rf, nullptr);
    EXPECT_EQ(h->windowX, -1000.0f);
    EXPECT_EQ(h->windowY, -1000.0f);
    EXPECT_EQ(h->windowWidth, 1302.0f);
    EXPECT_EQ(h->windowHeight, 704.0f);
    EXPECT_EQ(h->dpi, 96);
    EXPECT_EQ(h->clientWidth, 1440.0f);
    EXPECT_EQ(h->clientHeight, 768.0f);
    EXPECT_EQ(h->frameRate, 60.0f);
    EXPECT_EQ(h->linesPerStep, 8.0f);
    EXPECT_EQ(h->fillHostWindow, 1);
    EXPECT_EQ(h->answers[History::kSwitchTo48kHz], 0);
}

TEST(History, RatesByGroupAndDelays) {
    std::unique_ptr<History> h(new History(nullptr, nullptr));
    h->SetRingRates(1.0f, 2.0f, 3.0f, 4.0f, 5.0f);
    EXPECT_EQ(h->fmOutputMpx->workingRate.load(), 3.0f);
    EXPECT_EQ(h->fmOutputMpx->scaledRate.load(), 12.0f);
    EXPECT_EQ(h->inputRings[2]->workingRate.load(), 2.0f);
    EXPECT_EQ(h->input2Detilted->workingRate.load(), 2.0f);
    EXPECT_EQ(h->normalOutput->workingRate.load(), 4.0f);
    EXPECT_EQ(h->outputRings[0]->workingRate.load(), 4.0f);
    EXPECT_EQ(h->outputRings[1]->workingRate.load(), 2.0f);
    EXPECT_EQ(h->fmOutputDetilted->workingRate.load(), 3.0f);
    EXPECT_EQ(h->outputLink->workingRate.load(), 1.0f);
    EXPECT_EQ(h->input1Mpx->scaledRate.load(), 8.0f);
    EXPECT_EQ(h->gonio[1][0]->workingRate.load(), 1.0f);
    EXPECT_EQ(h->aux->slots[19]->workingRate.load(), 5.0f);
    h->SetDelays(0.25f, 0.5f);
    EXPECT_EQ(h->inputRings[5]->delay.load(), 0.25f);
    EXPECT_EQ(h->outputLink->delay.load(), 0.5f);
    EXPECT_EQ(h->aux->slots[18]->delay.load(), 0.5f);
    EXPECT_EQ(h->aux->slots[17]->delay.load(), 0.0f);
    EXPECT_EQ(h->fmOutputWave->delay.load(), 0.0f);
}

TEST(History, PublishSubtractsTheDelayAndReadSnapshotsThreeSlots) {
    std::unique_ptr<History> h(new History(nullptr, nullptr));
    h->SetRingRates(48000.0f, 48000.0f, 48000.0f, 48000.0f, 48000.0f);
    OldSamples* in = h->inputRings[0];
    for (int i = 0; i < 4800; ++i) in->Push(static_cast<float>(i));
    in->MarkBlock(3);
    EXPECT_EQ(in->BlockPosition(3), 4800);
    EXPECT_EQ(in->BlockPosition(2), 0);
    h->SetDelays(0.05f, 0.0f);  // 2400 entries
    h->Update(3);
    EXPECT_EQ(in->PublishedPosition(), 2400);
    h->Read(0);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(in->scopeEnd[s].load(), in->PublishedPosition()) << s;
    EXPECT_EQ(in->scopeEnd[3].load(), 0);
    // A delay beyond the block position wraps to size + p.
    h->SetDelays(0.2f, 0.0f);  // 9600 entries
    h->Update(3);
    EXPECT_EQ(in->PublishedPosition(), in->Length() + 4800 - 9600);
    // Oversampling rings add four entries per sample held in the current input frame.
    OldSamples* over = h->fmOutputMpx;
    over->MarkBlock(-1);
    over->frameFill.store(10);
    h->Update(16);
    EXPECT_EQ(over->PublishedPosition(), 40);
    // Slots near the end of the range.
    in->SyncReaders(29);
    EXPECT_EQ(in->scopeEnd[29].load(), in->PublishedPosition());
    EXPECT_EQ(in->scopeEnd[30].load(), in->PublishedPosition());
    EXPECT_EQ(in->scopeEnd[28].load(), 0);
    over->SyncReaders(30);
    EXPECT_EQ(over->scopeEnd[30].load(), 40);
    EXPECT_EQ(over->scopeEnd[29].load(), 0);
}

TEST(History, FetchCopiesTheEntriesBeforeTheSlotPosition) {
    OldSamples r(nullptr, nullptr);
    r.SetRate(1000.0f);
    const int size = r.Length();
    for (int i = 0; i < 2000; ++i) r.Push(static_cast<float>(i));
    r.MarkBlock(0);
    r.Publish(0);
    r.SyncReaders(5);
    std::vector<float> out(100);
    // No display delay: the copy ends 256 entries before the position.
    ASSERT_TRUE(r.Fetch(5, 100, 0.0f, out.data()));
    EXPECT_EQ(out[0], 2000.0f - 256 - 100);
    EXPECT_EQ(out[99], 2000.0f - 256 - 1);
    // A delay of 0.5 s at 1000 entries a second: 500 entries before the position.
    ASSERT_TRUE(r.Fetch(5, 100, 0.5f, out.data()));
    EXPECT_EQ(out[0], 2000.0f - 500 - 100);
    // Wrapping back past the start reads entries never written: 1e-11.
    ASSERT_TRUE(r.Fetch(5, 100, 1.95f, out.data()));
    EXPECT_EQ(out[0], 1e-11f);
    EXPECT_EQ(out[99], 2000.0f - 1950 - 1 < 0 ? 1e-11f : 2000.0f - 1950 - 1);
    EXPECT_FALSE(r.Fetch(31, 10, 0.0f, out.data()));
    EXPECT_FALSE(r.Fetch(0, size + 1, 0.0f, out.data()));
}

TEST(History, GrowToSixtyThousandOnAViewsReadAndRetireAtTheNextRead) {
    std::unique_ptr<History> h(new History(nullptr, nullptr));
    OldSamples* r = h->inputRings[4];
    ASSERT_EQ(r->Length(), 52672);
    for (int i = 0; i < 100; ++i) r->Push(static_cast<float>(i + 1));
    EXPECT_FALSE(r->RequestLength(60000));
    EXPECT_TRUE(r->RequestLength(1000));  // held already; the wanted length is never lowered
    EXPECT_EQ(r->requestedLength.load(), 60000);
    // The collect thread allocates nothing: its update only publishes.
    h->Update(0);
    EXPECT_FALSE(r->GrowPending());
    EXPECT_EQ(r->ArraySize(), 52672);
    // A view's read prepares the larger array while a reader holds the current one.
    auto* reader = new OldSamples::ReadGuard(*r, 2);
    h->Read(0);
    EXPECT_TRUE(r->GrowPending());
    EXPECT_EQ(r->ArraySize(), 88688);
    EXPECT_EQ(r->Length(), 52672);
    // A larger request while the first grow is pending does not grow again, and the reader still
    // holds the old array.
    r->RequestLength(100000);
    h->Read(0);
    EXPECT_EQ(r->ArraySize(), 88688);
    EXPECT_EQ(r->Length(), 52672);
    EXPECT_EQ(reader->At(0), 1.0f);
    delete reader;
    r->Push(0.0f);
    {
        OldSamples::ReadGuard g(*r, 0);
        EXPECT_EQ(g.At(99), 100.0f);  // the history was copied
    }
    // The next read completes the grow and, the second request being larger, prepares that one.
    h->Read(0);
    EXPECT_EQ(r->Length(), 88688);
    EXPECT_TRUE(r->GrowPending());
    EXPECT_EQ(r->ArraySize(), OldSamples::GrowCount(100000) + 28672);
    h->Read(0);
    EXPECT_FALSE(r->GrowPending());
    EXPECT_EQ(r->Length(), OldSamples::GrowCount(100000) + 28672);
    OldSamples::ReadGuard g(*r, 0);
    EXPECT_EQ(g.At(99), 100.0f);
    EXPECT_EQ(g.At(60000), 1e-11f);
}

// Rings that only feed displays stay still while no display reads them: after the collect
// thread's update with no read, every kind of write (plain, run, oversampled stream, block write)
// leaves their write index where it was, while the rings the engine's own level analysis scans
// (input rings, output rings 1 to 4, the normal output's scope) keep taking every sample. A read
// brings a ring back from the collect thread's next update on.
TEST(History, DisplayOnlyRingsRunOnlyWhileADisplayReadsThem) {
    std::unique_ptr<History> h(new History(nullptr, nullptr));
    h->SetRingRates(48000.0f, 48000.0f, 48000.0f, 48000.0f, 48000.0f);
    std::vector<OldSamples*> engine(std::begin(h->inputRings), std::end(h->inputRings));
    for (int i = 1; i < 5; ++i) engine.push_back(h->outputRings[i]);
    engine.push_back(h->normalOutput);
    auto engineReads = [&](OldSamples* r) { return std::find(engine.begin(), engine.end(), r) != engine.end(); };
    std::vector<OldSamples*> rings;
    for (int i = 0; i < History::kRingCount; ++i)
        if (OldSamples* r = h->Ring(i)) rings.push_back(r);
    for (OldSamples* r : rings) EXPECT_EQ(r->DisplayOnly(), !engineReads(r)) << r;
    for (OldSamples* r : {h->fmOutputMpx, h->fmOutputWave, h->input1Wave, h->outputRings[0], h->gonio[1][0],
                          h->aux->slots[HistoryAux::kMultibandSlot], h->aux->slots[HistoryAux::kPostRotationSlot]})
        EXPECT_TRUE(r->DisplayOnly()) << "a display's ring";

    // One of each write: 512 samples pushed one by one, a run of 300, an appended stream of 1024
    // and an overlapping block of 256 with a hop of 128.
    std::vector<float> samples(1024), window(256, 1.0f);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 97) - 48.0f;
    auto writeAll = [&](OldSamples* r) {
        for (int i = 0; i < 512; ++i) r->Push(samples[size_t(i)]);
        r->PushRun(samples.data(), 300);
        r->Append(samples.data(), 1024, 0);
        r->WriteBlock(samples.data(), 256, 128, window.data(), 0);
    };
    // The index a ring's writes moved it by (modulo its length).
    auto moved = [](OldSamples* r, int before) { return ((r->WriteIndex() - before) % r->Length() + r->Length()) % r->Length(); };

    h->Update(0);  // no display has read anything
    for (OldSamples* r : rings) {
        const int before = r->WriteIndex();
        writeAll(r);
        if (r->DisplayOnly()) {
            EXPECT_TRUE(r->Idle()) << r;
            EXPECT_EQ(r->WriteIndex(), before) << "a display-only ring was written with no display reading it";
        } else {
            EXPECT_FALSE(r->Idle()) << r;
            EXPECT_GT(moved(r, before), 512 + 300) << "an engine ring must keep running";
        }
    }
    // A window (or web client) reads the MPX scope and one goniometer pair: those run from the
    // next update on, the others stay still.
    for (OldSamples* r : {h->fmOutputMpx, h->gonio[0][0], h->gonio[0][1]}) r->watch.MarkRead();
    for (OldSamples* r : rings) {
        if (!r->DisplayOnly()) continue;
        const int before = r->WriteIndex();
        writeAll(r);
        EXPECT_EQ(r->WriteIndex(), before) << "the read takes effect at the collect thread's next update";
    }
    h->Update(1);
    for (OldSamples* r : rings) {
        const bool read = r == h->fmOutputMpx || r == h->gonio[0][0] || r == h->gonio[0][1];
        const int before = r->WriteIndex();
        writeAll(r);
        if (read || !r->DisplayOnly())
            EXPECT_GT(moved(r, before), 0) << r;
        else
            EXPECT_EQ(r->WriteIndex(), before) << r;
    }
    // The goniometer's plain ring took every sample again: 512 + 300 + 1024 and the block's hop.
    {
        OldSamples* g = h->gonio[0][0];
        const int before = g->WriteIndex();
        writeAll(g);
        EXPECT_EQ(moved(g, before), 512 + 300 + 1024 + 128);
    }
}

// Writer, collect thread and two views at once. Data races show up under ThreadSanitizer and
// freed arrays under AddressSanitizer.
ORLAVEX_LABELS("threads");
TEST(HistoryStress, WriterCollectAndTwoViews) {
    std::unique_ptr<History> h(new History(nullptr, nullptr));
    h->SetRingRates(48000.0f, 48000.0f, 48000.0f, 48000.0f, 48000.0f);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread writer([&] {
        float v = 0.0f;
        int w = 0;
        while (!stop.load()) {
            for (int i = 0; i < 64; ++i) {
                h->inputRings[0]->Push(v);
                h->gonio[0][0]->Push(-v);
                h->aux->slots[18]->Push(v);
                v += 1.0f;
            }
            h->inputRings[0]->MarkBlock(w);
            h->gonio[0][0]->MarkBlock(w);
            h->aux->slots[18]->MarkBlock(w);
            blocks.store(w);
            w = (w + 1) % 3;
        }
    });
    std::thread collector([&] {
        while (!stop.load()) {
            h->SetDelays(0.001f, 0.002f);
            h->Update(blocks.load());
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> views;
    std::atomic<bool> grown{false};
    for (int v = 0; v < 2; ++v)
        views.emplace_back([&, v] {
            std::vector<float> out(4096);
            int want = 30000;
            while (!stop.load()) {
                h->Read(v * 3);
                if (h->inputRings[0]->Length() > 52672) grown.store(true);
                for (OldSamples* r : {h->inputRings[0], h->gonio[0][0], h->aux->slots[18]}) {
                    r->watch.MarkRead();  // as a display does, so that its display-only rings run
                    r->RequestLength(want);
                    r->Fetch(v * 3 + 1, 4096, 0.0f, out.data());
                    for (float x : out) ASSERT_TRUE(std::isfinite(x));
                }
                want += 2000;
                std::this_thread::yield();
            }
        });
    // Run for 300 ms and until the views' requests have made the ring grow; the deadline only
    // bounds a badly overloaded machine.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(300) ||
           (!grown.load() && std::chrono::steady_clock::now() < start + std::chrono::seconds(20)))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.store(true);
    writer.join();
    collector.join();
    for (auto& t : views) t.join();
    h->Read(0);
    EXPECT_GT(h->inputRings[0]->Length(), 52672);  // the views' requests made it grow
}

}  // namespace
