// Wave parameters: the zoom steps, the label and display texts, and a display thread reading the
// engine's ring while the engine writes and grows it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/old_samples.h"
#include "params/p_graph.h"
#include "params/view_accessors.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/web_client.h"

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
// thread snapshots, refreshes and copies the window. Every copied window must be a run of
// consecutive values (no half-written or stale stretch inside), while the ring grows because
// the wave asks for more history than it holds.
TEST(WaveRingConcurrency, DisplayReadsWhileEngineWritesAndGrows) {
    Model model;
    OldSamples ring(nullptr, nullptr);
    ring.SetRate(48000.0f);
    const int startLength = ring.Length();
    PWave wave(&model, model.GetParSet()->TextPool(), 5002, TYPE_WAVE, &ring, 0.005f, nullptr, nullptr, false,
               true, false, ParamNames{}, ParamNames{}, wave_labels(), ParamKey{});
    std::atomic<bool> stop{false};
    std::atomic<float> written{0.0f};
    std::thread engine([&] {
        float v = 0.0f;
        while (!stop.load()) {
            for (int i = 0; i < 256; ++i) ring.Push(v += 1.0f);
            written.store(v);
            ring.MarkBlock(0);
            ring.Publish(0);
            std::this_thread::yield();
        }
    });
    const int window = 240;
    std::vector<float> buf(window);
    int checked = 0, torn = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((checked < 300 || ring.Length() == startLength) && std::chrono::steady_clock::now() < deadline) {
        ring.Retire();
        ring.SyncReaders(0);
        wave.RefreshFromEngine(0, 0.0f);
        wave.LockScope(0);
        std::fill(buf.begin(), buf.end(), -1.0f);
        wave.FetchSamples(0, buf.data(), nullptr, window, nullptr, 0);
        wave.UnlockScope(0);
        if (buf[0] < 0.0f) continue;
        const float limit = written.load();
        for (int i = 1; i < window; ++i) {
            // Entries never written since a grow hold the fill value; any two written neighbours
            // must be consecutive.
            if (buf[i] > 0.5f && buf[i - 1] > 0.5f && buf[i] != buf[i - 1] + 1.0f) {
                if (torn < 3) ADD_FAILURE() << i << ": " << buf[i - 1] << " then " << buf[i] << " len " << ring.Length() << " end " << ring.scopeEnd[0].load() << " off " << wave.StartOffset(0);
                ++torn;
            }
            if (buf[i] > 0.5f && buf[i] > limit) {
                if (torn < 3) ADD_FAILURE() << "future " << i << ": " << buf[i] << " limit " << limit;
                ++torn;
            }
        }
        ++checked;
    }
    stop.store(true);
    engine.join();
    EXPECT_GT(checked, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(ring.Length(), startLength);  // the wave's demand made the ring grow
}

}  // namespace
