// Tilt correction: coefficient table, paths, state cleaning and restoration of an RC-sagged wave.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/thread_failure.h"
#include "engine/instance/tilt.h"

namespace {

Tilt* make(float rc, float rc2, bool link, float fade, float fs = 48000.0f) {
    Tilt* t = new Tilt();
    t->rc = rc;
    t->rc2 = rc2;
    t->link = link;
    t->fadeSpeed = fade;
    t->sampleRate = fs;
    t->Update();
    return t;
}

TEST(Tilt, CombinedTimeConstants) {
    struct Case {
        float rc, rc2;
        bool link;
        float combined;
    } cases[] = {
        {5.0f, 5.0f, true, -100000.0f},  // fresh reset: stage 1 off
        {0.1f, 5.0f, true, -100000.0f},  // equal constants
        {0.1f, 0.2f, false, 0.2f},       {0.2f, 0.1f, false, -0.2f}, {1.0f, 0.5f, false, -1.0f},
        {0.25f, 1.0f, false, 1.0f / 3}, {0.1f, 4.6f, false, 0.1f},  {4.0f, 4.4f, false, 5.0f},  // 44 s capped
        {0.1f, 0.1f, true, -100000.0f},  {5.0f, 0.1f, false, -0.1f},  {1.0f, 4.5f, false, 1.0f},  // 4.5 s is off
        {0.1f, 0.100001f, false, 5.0f},
    };
    for (const auto& c : cases) {
        Tilt t;
        t.rc = c.rc;
        t.rc2 = c.rc2;
        t.link = c.link;
        t.UpdateCoefficients();
        EXPECT_NEAR(t.combinedRc.load(), c.combined, std::fmax(1.0f, std::fabs(c.combined)) * 1e-4) << c.rc << " " << c.rc2;
    }
}

TEST(Tilt, CoefficientsAndPathChoice) {
    // rc 0.1 s, linked, fade 0.5 at 48 kHz: fast path, weight 1/4801, pole 1 - 0.5/4801.
    Tilt* t = make(0.1f, 5.0f, true, 0.5f);
    EXPECT_TRUE(t->fastPath);
    EXPECT_EQ(t->a1, 0.0);
    EXPECT_FLOAT_EQ(t->fastWeight, static_cast<float>(1.0 / 4801.0));
    EXPECT_FLOAT_EQ(t->fastPole, static_cast<float>(1.0 - 0.5 / 4801.0));
    EXPECT_NEAR(t->b2, 1.0 / 4801.0, 1e-10);  // rc is the float nearest 0.1
    delete t;
    // Fade speed 1.0: K doubled to 0.2 s, float64 path with two sections.
    t = make(0.1f, 5.0f, true, 1.0f);
    EXPECT_FALSE(t->fastPath);
    EXPECT_NEAR(t->b2, 1.0 - 0.2 / (1.0 / 48000 + 0.2), 1e-9);
    EXPECT_NEAR(t->a2, 1.0 - t->b2, 1e-12);
    delete t;
    // Link off, rc 0.1, rc2 0.2: stage 1 from 0.2 s, stage 2 from rc2, float64 path.
    t = make(0.1f, 0.2f, false, 0.5f);
    EXPECT_FALSE(t->fastPath);
    const double q = 0.2 / (1.0 / 48000 + 0.2);
    EXPECT_NEAR(t->b1, 1.0 - q, 1e-9);
    EXPECT_NEAR(t->b2, 1.0 - q, 1e-9);
    delete t;
    // A negative stage keeps a and flips b to q - 1.
    t = make(0.2f, 0.1f, false, 0.5f);
    const double q2 = 0.2 / (1.0 / 48000 + 0.2);
    EXPECT_NEAR(t->b1, q2 - 1.0, 1e-9);
    EXPECT_NEAR(t->a1, 1.0 - 0.5 * (1.0 - q2), 1e-9);
    delete t;
}

TEST(Tilt, ResetLeavesAnIdentityEvenWithoutUpdate) {
    Tilt* t = make(0.01f, 5.0f, true, 0.0f);
    for (int i = 0; i < 100; ++i) t->ProcessSample(0, 1000.0f);
    t->Reset();
    EXPECT_TRUE(t->fastPath);
    EXPECT_EQ(t->fastPole, 0.0f);
    EXPECT_EQ(t->a2, 0.0);
    EXPECT_EQ(t->fastState[0], 0.0f);
    EXPECT_EQ(t->rc.load(), 5.0f);
    EXPECT_EQ(t->fadeSpeed.load(), 0.5f);
    for (float x : {1.0f, -32768.0f, 12345.5f}) EXPECT_EQ(t->ProcessSample(0, x), x);
    t->Update();
    EXPECT_NEAR(t->combinedRc.load(), -100000.0f, 1.0f);
    for (float x : {1.0f, -32768.0f}) EXPECT_EQ(t->ProcessSample(1, x), x);
    delete t;
}

TEST(Tilt, BadInputNeverReachesTheStateOnEitherPath) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), 5e9f, -5e9f,
                         std::numeric_limits<float>::infinity()};
    for (float fade : {0.5f, 1.0f}) {  // fast path, float64 path
        Tilt* t = make(0.1f, 5.0f, true, fade);
        t->ProcessSample(0, 1000.0f);
        const float fast = t->fastState[0];
        const double slow = t->s2[0];
        for (float x : bad) {
            clear_last_error();
            EXPECT_EQ(t->ProcessSample(0, x), 0.0f);
            char text[64];
            read_last_error(text, sizeof text);
            EXPECT_STREQ(text, "TILT: GOT NAN INPUT.");
        }
        EXPECT_EQ(t->fastState[0], fast);
        EXPECT_EQ(t->s2[0], slow);
        EXPECT_TRUE(std::isfinite(t->ProcessSample(0, 1.0f)));
        delete t;
    }
}

TEST(Tilt, UpdateCleansStates) {
    Tilt t;
    t.s1[0] = -3.95e27;
    t.s1[1] = 4e27;
    t.s2[0] = std::numeric_limits<double>::quiet_NaN();
    t.s2b[1] = 12.5;
    t.fastState[0] = std::numeric_limits<float>::infinity();
    t.fastState[1] = -3.95e27f;
    t.Update();
    EXPECT_EQ(t.s1[0], -3.9e27);
    EXPECT_EQ(t.s1[1], 0.0);
    EXPECT_EQ(t.s2[0], 0.0);
    EXPECT_EQ(t.s2b[1], 12.5);
    EXPECT_EQ(t.fastState[0], 0.0f);
    EXPECT_EQ(t.fastState[1], -3.9e27f);
}

// A square wave through an RC high-pass sags; the matching correction restores it.
TEST(Tilt, RestoresSquareWaveAfterRcHighpass) {
    const float fs = 48000.0f;
    const float rc = 0.01f;  // 10 ms: a 50 Hz square wave sags to a third of its level
    const double q = rc / (1.0 / fs + rc);
    const int n = 48000;
    std::vector<float> square(n), sagged(n);
    double y = 0.0, prev = 0.0;
    for (int i = 0; i < n; ++i) {
        square[i] = (i / 480) % 2 ? -10000.0f : 10000.0f;
        y = q * (y + square[i] - prev);
        prev = square[i];
        sagged[i] = static_cast<float>(y);
    }
    double worstSag = 0.0;
    for (int i = 0; i < n; ++i) worstSag = std::fmax(worstSag, std::fabs(sagged[i] - square[i] * q));
    EXPECT_GT(worstSag, 5000.0);

    for (float fade : {0.0f, 0.001f}) {
        Tilt* t = make(rc, 5.0f, true, fade, fs);
        ASSERT_TRUE(t->fastPath);
        double worst = 0.0;
        for (int i = 0; i < n; ++i) {
            const float out = t->ProcessSample(0, sagged[i]);
            if (i > 4800) worst = std::fmax(worst, std::fabs(out - square[i] * q));
        }
        EXPECT_LT(worst, fade == 0.0f ? 1.0 : 150.0) << fade;
        delete t;
    }
    // Two RC high-passes of the same constant: linked stages on the float64 path (rc and
    // rc2 different so that stage 1 runs: combined 1/(1/rc - 1/rc2)).
    Tilt* t = make(rc, 5.0f, true, 0.0f, fs);
    double worst = 0.0;
    for (int i = 0; i < n; ++i) worst = std::fmax(worst, std::fabs(t->ProcessSample(1, sagged[i]) - square[i] * q));
    EXPECT_LT(worst, 1.0);
    EXPECT_EQ(t->ProcessSample(2, 123.0f), 123.0f);  // a third channel passes unchanged
    delete t;
}

TEST(Tilt, CascadeOfTwoStagesUndoesTwoHighpasses) {
    const double fs = 48000.0;
    const float rcA = 0.02f, rcB = 0.05f;
    // Stage 1 uses the combined constant 1/(1/rcA - 1/rcB), stage 2 uses rcB. Feeding the same
    // sample through a high-pass of the combined constant and one of rcB gives the signal the
    // two stages undo exactly.
    const double rcC = 1.0 / (1.0 / rcA - 1.0 / rcB);
    const double qc = rcC / (1.0 / fs + rcC), qb = rcB / (1.0 / fs + rcB);
    const int n = 24000;
    std::vector<float> square(n), sagged(n);
    double y1 = 0, p1 = 0, y2 = 0, p2 = 0;
    for (int i = 0; i < n; ++i) {
        square[i] = (i / 600) % 2 ? -8000.0f : 8000.0f;
        y1 = qb * (y1 + square[i] - p1);
        p1 = square[i];
        y2 = qc * (y2 + y1 - p2);
        p2 = y1;
        sagged[i] = static_cast<float>(y2);
    }
    Tilt* t = make(rcA, rcB, false, 0.0f, static_cast<float>(fs));
    ASSERT_FALSE(t->fastPath);
    EXPECT_NEAR(t->combinedRc.load(), rcC, 1e-5);
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
        worst = std::fmax(worst, std::fabs(t->ProcessSample(0, sagged[i]) - square[i] * qc * qb));
    EXPECT_LT(worst, 1.0);
    delete t;
}

}  // namespace
