// The declipper's capture display: the window around the loudest point, the refresh on a new
// capture through a chain of linked displays, the per-view buffers and the web record.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "params/graph_encoders.h"
#include "params/p_dc_wave.h"
#include "params/web_client.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

struct DcWaveFixture : ::testing::Test {
    static constexpr int kCapture = 2000;
    Model model;
    std::atomic<uint8_t> newCapture[kScopeCount] = {};
    std::atomic<int32_t> length{kCapture};
    std::vector<int32_t> peak = std::vector<int32_t>(kCapture, -200000);
    std::vector<int32_t> trace1 = std::vector<int32_t>(kCapture), trace2 = std::vector<int32_t>(kCapture);
    std::vector<int32_t> markers = std::vector<int32_t>(kCapture), fourth = std::vector<int32_t>(kCapture);

    DcWaveFixture() {
        for (int i = 0; i < kCapture; ++i) {
            trace1[i] = i;
            trace2[i] = -i;
            markers[i] = i % 7 == 0;
            fourth[i] = 3 * i;
        }
    }
    std::unique_ptr<PDcWave> Make(PDcWave* link = nullptr, bool third = true, uint8_t webFlag = 5) {
        return std::make_unique<PDcWave>(&model, model.GetParSet()->TextPool(), 9100, newCapture, &length,
                                         peak.data(), trace1.data(), trace2.data(), markers.data(), fourth.data(),
                                         link, third, webFlag, 2);
    }
};

TEST_F(DcWaveFixture, WindowCentresOnTheLoudestPoint) {
    auto wave = Make();
    peak[1500] = 10;
    peak[1700] = 10;       // a later equal value does not move the centre
    peak[1900] = 50;       // too close to the end for a whole window
    std::vector<int32_t> a(512), b(512), m(512), f(512);
    EXPECT_EQ(wave->FetchTrace(a.data(), b.data(), m.data(), f.data(), 512), 1500 - 256);
    EXPECT_EQ(a[256], 1500);
    EXPECT_EQ(b[0], -(1500 - 256));
    EXPECT_EQ(f[511], 3 * (1500 + 255));
    EXPECT_EQ(m[256 - 5], (1500 - 5) % 7 == 0);

    // Nothing above -100000: the middle of the capture.
    for (int32_t& p : peak) p = -100000;
    EXPECT_EQ(wave->FetchTrace(a.data(), b.data(), nullptr, nullptr, 512), kCapture / 2 - 256);

    // A capture shorter than the window: centred, the rest 0.
    length.store(100);
    std::fill(a.begin(), a.end(), -1);
    EXPECT_EQ(wave->FetchTrace(a.data(), b.data(), nullptr, nullptr, 512), 50 - 256);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[206], 0);
    EXPECT_EQ(a[207], 1);
    EXPECT_EQ(a[305], 99);
    EXPECT_EQ(a[306], 0);
    EXPECT_EQ(wave->ClampToLength(70), 70);
    EXPECT_EQ(wave->ClampToLength(170), 100);
}

TEST_F(DcWaveFixture, WithoutThirdBufferOnlyTheTwoTraces) {
    auto wave = Make(nullptr, false);
    std::vector<int32_t> a(16), b(16), m(16, -7), f(16, -7);
    wave->FetchTrace(a.data(), b.data(), m.data(), f.data(), 16);
    EXPECT_EQ(m[3], -7);
    EXPECT_EQ(f[3], -7);
    EXPECT_FALSE(wave->HasThirdBuffer());
    EXPECT_EQ(wave->GetWebFlag(), 5);
    EXPECT_EQ(wave->GetOption(), 2);
}

TEST_F(DcWaveFixture, NewCaptureRefreshesTheChain) {
    auto root = Make();
    auto follower = Make(root.get());
    root->TakeChanged(3);
    follower->TakeChanged(3);

    // No capture: nothing happens.
    follower->RefreshFromEngine(3, 0.5f);
    EXPECT_FALSE(root->TakeChanged(3));
    EXPECT_FALSE(follower->TakeChanged(3));

    newCapture[3].store(1);
    follower->RefreshFromEngine(3, 12.0f);  // refreshes its root first
    EXPECT_EQ(newCapture[3].load(), 0);
    EXPECT_TRUE(root->TakeChanged(3));
    EXPECT_TRUE(follower->TakeChanged(3));
    for (PDcWave* w : {root.get(), follower.get()}) {
        const DcWaveScopeState& st = w->State(3);
        EXPECT_EQ(st.windowLength.load(), 512);
        EXPECT_FLOAT_EQ(st.timeOffset.load(), 10.0f);  // limited to 10 s
        EXPECT_EQ(st.redraw.load(), 1);
        EXPECT_EQ(st.refreshPending.load(), 0);
    }
    // Another view's flag is its own.
    EXPECT_FALSE(root->TakeChanged(7));
}

TEST_F(DcWaveFixture, BuffersGrowAndClear) {
    auto wave = Make();
    wave->PrepareBuffers(4, 64);
    ASSERT_NE(wave->GetBufferA(4), nullptr);
    ASSERT_NE(wave->GetBufferC(4), nullptr);
    EXPECT_EQ(wave->GetCapacity(4), 64);
    wave->GetBufferA(4)[3] = 9;
    wave->GetBufferB(4)[15] = 9;
    wave->PrepareBuffers(4, 16);  // smaller: the same buffers, the first 16 bytes cleared
    EXPECT_EQ(wave->GetCapacity(4), 64);
    EXPECT_EQ(wave->GetBufferA(4)[3], 0);
    EXPECT_EQ(wave->GetBufferB(4)[15], 9);
    wave->PrepareBuffers(4, 4096);
    EXPECT_EQ(wave->GetCapacity(4), 4096);
    EXPECT_EQ(wave->GetBufferB(4)[1023], 0);
    EXPECT_EQ(wave->GetBufferA(5), nullptr);
}

TEST_F(DcWaveFixture, WebRecordCarriesTheCaptureAsColumns) {
    // Trace 1 at half scale up, trace 2 at half scale down, every point marked.
    for (int i = 0; i < kCapture; ++i) {
        trace1[i] = 16384;
        trace2[i] = -16384;
        markers[i] = 1;
    }
    auto wave = Make();
    WebClient client;
    client.scope = 3;
    WebUpdateState st;
    st.viewScope = 3;
    const int32_t size[] = {9100, 4, 100};
    EXPECT_FALSE(wave->HandleWebInput(client, size, 2, st));
    ASSERT_EQ(st.width, 4);
    std::vector<uint16_t> out(256, 0xEEEE);
    int pos = 0;
    wave->WriteWebUpdate(client, st, out.data(), pos);
    ASSERT_EQ(pos, 7 + 4 * 8);
    // The display flag, scroll W - 4 = 0 and first column 0 (the capture is drawn whole), 0, 0.
    const std::vector<uint16_t> head = {4, 100, 5, 0, 0, 0, 0};
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(out[i], head[i]) << i;
    // 512 points over three columns at row 49 - 16384 x 71 / 65536 = 31.25 (height 100: 14 rows
    // of margin, 71 for the full range, the centre at 49): the tops at row 31, the bottoms at
    // row 31 or 32; every point marked above the middle: high marker 33, no low marker.
    for (int c = 0; c < 4; ++c) {
        const uint16_t* w = &out[size_t(7 + c * 8)];
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(w[k] == 31 || w[k] == 32) << c << " " << k;
        for (int k = 3; k < 6; ++k) EXPECT_TRUE(w[k] == 32 || w[k] == 33) << c << " " << k;
        EXPECT_EQ(w[6], 33) << c;
        EXPECT_EQ(w[7], kNoTopRow) << c;
    }

    // Nothing captured: the header with the first column at the width, and no column.
    length.store(0);
    pos = 0;
    wave->WriteWebUpdate(client, st, out.data(), pos);
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(out[4], 4);
}

// Through the client's update request: each new capture is sent once.
TEST_F(DcWaveFixture, EachCaptureReachesTheClientOnce) {
    auto wave = Make();
    wave->TakeChanged(3);
    WebClient client;
    client.scope = 3;
    const int32_t request[] = {9100, 4, 100};
    const auto ask = [&] {
        std::vector<uint16_t> out(512);
        int pos = 0;
        wave->WriteWebRecord(client, request, 2, out.data(), pos);
        return pos;
    };
    EXPECT_EQ(ask(), 0);  // nothing captured yet
    newCapture[3].store(1);
    EXPECT_EQ(ask(), 6 + 7 + 4 * 8);
    EXPECT_EQ(ask(), 0);
    newCapture[3].store(1);
    EXPECT_EQ(ask(), 6 + 7 + 4 * 8);
}

}  // namespace
