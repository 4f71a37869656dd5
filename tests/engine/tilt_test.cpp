// The tilt block's combined time constant of its first stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/tilt.h"

namespace {

TEST(TiltBlockTest, CombinedTimeConstant) {
    struct Case {
        float rc, rc2;
        bool link;
        float combined;
    };
    const Case cases[] = {
        {5.0f, 5.0f, true, -100000.0f},   // both stages off
        {0.1f, 0.1f, true, -100000.0f},   // equal stages cancel
        {0.1f, 0.2f, false, 0.2f},        // 1 / (10 - 5)
        {0.2f, 0.1f, false, -0.2f},       // the second stage is the faster one
        {0.1f, 5.0f, false, 0.1f},        // second stage off
        {5.0f, 0.1f, false, -0.1f},
        {1.0f, 4.5f, false, 1.0f},        // 4.5 s counts as off
        {0.1f, 0.100001f, false, 5.0f},   // limited to 5 s
    };
    for (const Case& c : cases) {
        Tilt t;
        t.rc = c.rc;
        t.rc2 = c.rc2;
        t.link = c.link;
        t.UpdateCoefficients();
        EXPECT_NEAR(t.combinedRc.load(), c.combined, 1e-4f * std::max(1.0f, std::fabs(c.combined)))
            << c.rc << " " << c.rc2 << " " << c.link;
    }
}

}  // namespace
