// Wave parameters: the zoom steps, the label and display texts, and a display thread reading the
// engine's ring while the engine writes and grows it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/analysis/old_samples.h"
#include "params/p_graph.h"
#include "params/view_accessors.h"
#include "params/web_client.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_labels.h"

namespace {

ParamLabels wave_labels() {
    ParamLabels r;
    make_param_labels_cleared(r, "Input|");
    return r;
}

ParamKey wave_key(const char* k) {
    ParamKey r;
    make_param_key(r, k, "");
    return r;
}

struct WaveFixture : ::testing::Test {
    Model model;
    OldSamples ring{nullptr, nullptr};
    std::unique_ptr<PWave> MakeWave(float zoom, PWave* link = nullptr, const char* key = "WAVE") {
        return std::make_unique<PWave>(&model, model.GetParSet()->TextPool(), 5000, TYPE_WAVE, &ring, zoom, nullptr,
                                       link, false, true, false, ParamNames{}, ParamNames{}, wave_labels(),
                                       wave_key(key));
    }
};

TEST_F(WaveFixture, ZoomStepsFollowTheLimits) {
    struct Case {
        float start, factor, expected;
        bool accepted;
    };
    const Case cases[] = {
        {1.0f, 5.0f, 6.4f, true},        // lands between 4.9 and 5.1
        {1.0f, 4.95f, 6.4f, true},
        {6.4f, 2.0f, 10.0f, true},       // 12.8 becomes 10
        {1.0f, 30.0f, 10.0f, true},
        {0.01f, 0.01f, 0.0025f, true},   // raised to the lower limit
        {0.0025f, 0.5f, 0.0025f, false}, // already there: no change
        {0.2f, 1.5f, 0.3f, true},
    };
    for (const Case& c : cases) {
        auto wave = MakeWave(c.start);
        EXPECT_EQ(wave->ZoomBy(c.factor), c.accepted) << c.start << " x " << c.factor;
        EXPECT_NEAR(wave->GetValue(kValueCurrent), c.expected, 1e-6) << c.start << " x " << c.factor;
    }
}

TEST_F(WaveFixture, FollowerZoomChangesTheRootAndAllReportIt) {
    auto root = MakeWave(0.2f);
    auto follower = MakeWave(0.025f, root.get(), "");
    EXPECT_TRUE(follower->ZoomBy(2.0f));
    EXPECT_NEAR(root->GetValue(kValueCurrent), 0.4f, 1e-6);
    EXPECT_NEAR(follower->GetValue(kValueCurrent), 0.4f, 1e-6);
    // A wave without key is not saved.
    EXPECT_FALSE(follower->IsSaved());
    EXPECT_TRUE(root->IsSaved());
    EXPECT_EQ(follower->GetSettingValueText(0), "");
}

TEST_F(WaveFixture, WebZoomWordAndGraphSize) {
    auto wave = MakeWave(0.2f);
    WebClient client;
    client.scope = 3;
    WebUpdateState st;
    const int32_t same[] = {5000, 32768};
    EXPECT_FALSE(wave->HandleWebInput(client, same, 1, st));
    // 21 steps of about 1.0333 double the zoom.
    const int32_t up[] = {5000, 400, 3000, 32768 + 21};
    EXPECT_TRUE(wave->HandleWebInput(client, up, 3, st));
    EXPECT_NEAR(wave->GetValue(kValueCurrent), 0.2f * std::exp(21 * 0.03278979205930277f), 1e-5);
    EXPECT_EQ(st.width, 400);
    EXPECT_EQ(st.height, 2047);
    const int32_t flat[] = {5000, 400, 0, 32768};
    wave->HandleWebInput(client, flat, 3, st);
    EXPECT_EQ(st.width, 0);

    PMpx mpx(&model, model.GetParSet()->TextPool(), 5001, &ring, 62000, true);
    EXPECT_FALSE(mpx.ZoomBy(2.0f));
    const int32_t mpxWords[] = {5001, 5000, 5000, 32800};
    EXPECT_FALSE(mpx.HandleWebInput(client, mpxWords, 3, st));
    EXPECT_EQ(st.width, 1024);
    EXPECT_EQ(st.height, 1023);
    EXPECT_EQ(mpx.GetValue(kValueCurrent), -8192.0f);
}

TEST_F(WaveFixture, LabelAndDisplayTexts) {
    auto wave = MakeWave(0.0025f);
    EXPECT_EQ(std::string(wave->GetLabelText(0, 0)), "Input|Disabled by zoom factor");
    EXPECT_EQ(wave->GetLabelText(0, 1), nullptr);
    wave->SetValue(0.5f);
    EXPECT_EQ(std::string(wave->GetLabelText(0, 0)), "Input|0.5 sec");
    wave->TrackBypass();
    wave->tracksBypass.store(true);
    wave->bypassed.store(true);
    EXPECT_EQ(std::string(wave->GetLabelText(0, 0)), "Input|Bypass is on");
    // A zoom of 10 needs more than eight characters; each caller gets its own whole text.
    wave->SetValue(10.0f);
    EXPECT_EQ(wave->GetDisplayText(), "10.00000");
    EXPECT_EQ(wave->GetSettingValueText(0), "10.000000");
}

TEST_F(WaveFixture, ZoomChangeRedrawsWholeOnce) {
    ring.SetRate(48000.0f);
    auto wave = MakeWave(0.2f);
    for (int i = 0; i < 3000; ++i) ring.Push(1.0f);
    ring.MarkBlock(0);
    ring.Publish(0);
    ring.SyncReaders(0);
    wave->RefreshFromEngine(0, 0.0f);
    EXPECT_EQ(wave->State(0).scrollCount.load(), -1);
    EXPECT_TRUE(wave->ZoomBy(0.5f));
    EXPECT_TRUE(wave->FullRedrawPending());
    EXPECT_EQ(wave->TakeScrollCount(0), -1);
    EXPECT_FALSE(wave->FullRedrawPending());
}

// The engine thread writes consecutive values in blocks and publishes each block; a display
// thread snapshots, refreshes and copies the window while the wave's demand makes the ring grow.
// No copied value may lie beyond what was published. The ring's writer drops the samples it
// pushes while a grow completes (its hold), so the stretch written then keeps older values until
// the writer's next lap; once the writer has gone a whole lap past the completion, every copied
// window must be a run of consecutive values (unless the writer came round while it was read).
ORLAVEX_LABELS("threads");
TEST(WaveRingConcurrency, DisplayReadsWhileEngineWritesAndGrows) {
    Model model;
    OldSamples ring(nullptr, nullptr);
    ring.SetRate(48000.0f);
    const int startLength = ring.Length();
    PWave wave(&model, model.GetParSet()->TextPool(), 5002, TYPE_WAVE, &ring, 0.005f, nullptr, nullptr, false,
               true, false, ParamNames{}, ParamNames{}, wave_labels(), ParamKey{});
    std::atomic<bool> stop{false};
    std::atomic<float> written{0.0f};
    std::atomic<float> seen{0.0f};  // written count when the display last started a read
    std::thread engine([&] {
        float v = 0.0f;
        while (!stop.load()) {
            // Keeps within a quarter of the grown ring ahead of the display, so that a display
            // thread held up by a loaded machine is not lapped on every read.
            if (ring.Length() > startLength && v - seen.load() > 0.25f * static_cast<float>(ring.Length())) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            for (int i = 0; i < 256; ++i) ring.Push(v += 1.0f);
            written.store(v);
            ring.MarkBlock(0);
            ring.Publish(0);
            std::this_thread::yield();
        }
    });
    const int window = 240;
    std::vector<float> buf(window);
    int checkedWhole = 0, copies = 0, beyond = 0, torn = 0;
    float settledAfter = -1.0f;  // written count from which whole windows must be consecutive
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (checkedWhole < 300 && std::chrono::steady_clock::now() < deadline) {
        // The writer may request a grow at any moment, so a completion shows as a change of
        // length across this thread's retire (only the retire completes a grow).
        const int lengthBefore = ring.Length();
        ring.Retire();
        if (ring.Length() != lengthBefore) settledAfter = written.load() + 2.0f * ring.Length();
        ring.SyncReaders(0);
        const float before = written.load();
        seen.store(before);
        wave.RefreshFromEngine(0, 0.0f);
        wave.LockScope(0);
        std::fill(buf.begin(), buf.end(), -1.0f);
        wave.FetchSamples(0, buf.data(), nullptr, window, nullptr, 0);
        wave.UnlockScope(0);
        if (buf[0] < 0.0f) continue;
        ++copies;
        const float limit = written.load();
        // A reader held up for longer than the writer needs to come round again sees newer data
        // over part of its window; that is the nature of a lock-free ring, not a torn copy.
        const bool lapped = limit - before > static_cast<float>(ring.Length() - 4 * window);
        const bool whole = settledAfter >= 0.0f && before > settledAfter && !lapped;
        for (int i = 0; i < window; ++i) {
            if (buf[i] > 0.5f && buf[i] > limit) ++beyond;  // never beyond what was published
            if (whole && i > 0 && buf[i] != buf[i - 1] + 1.0f) {
                if (torn == 0)
                    ADD_FAILURE() << i << ": " << buf[i - 1] << " then " << buf[i] << " len " << ring.Length()
                                  << " end " << ring.scopeEnd[0].load() << " off " << wave.StartOffset(0)
                                  << " before " << before << " limit " << limit << " w0 " << buf[0];
                ++torn;
            }
        }
        if (whole) ++checkedWhole;
    }
    stop.store(true);
    engine.join();
    EXPECT_GT(copies, 0);
    EXPECT_EQ(checkedWhole, 300);
    EXPECT_EQ(beyond, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(ring.Length(), startLength);  // the wave's demand made the ring grow
}

}  // namespace
