// Planted cases of the label checks (support/test_labels.h): tests that start what a label must
// declare without declaring it. Each must fail with its check's message (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <thread>

#include "audio_io/jack_support.h"
#include "support/test_labels.h"

namespace {

TEST(PlantedLabels, StartsAJackServerWithoutItsLabel) {
    JackServer server;
    EXPECT_TRUE(server.Running());
}

TEST(PlantedLabels, StartsAThreadWithoutItsLabel) {
    std::thread t([] {});
    t.join();
}

// Declared, so this one passes: the checks leave a labelled test alone.
ORLAVEX_LABELS("jack threads");
TEST(PlantedLabels, StartsBothWithTheirLabels) {
    JackServer server;
    EXPECT_TRUE(server.Running());
    std::thread t([] {});
    t.join();
}

}  // namespace
