// The exchange pass's alert request reaching the Input and Input 2 level meters.
#include <gtest/gtest.h>

#include "audio_io/routes/engine_io.h"
#include "params/display_two.h"
#include "settings/input_alerts.h"

namespace {

TEST(InputAlert, ExchangeRequestReachesBothInputMetersOnce) {
    EngineAudioIo engine;
    PDisplayTwo input(1), input2(2);
    engine.inputAlert.store(true);
    apply_input_alerts(engine, &input, &input2);
    EXPECT_TRUE(input.Alert());
    EXPECT_TRUE(input2.Alert());
    EXPECT_TRUE(input.TakeChanged());
    EXPECT_TRUE(input2.TakeChanged());
    apply_input_alerts(engine, &input, &input2);  // unchanged: no redraw
    EXPECT_FALSE(input.TakeChanged());
    engine.inputAlert.store(false);
    apply_input_alerts(engine, &input, nullptr);
    EXPECT_FALSE(input.Alert());
    EXPECT_TRUE(input.TakeChanged());
    EXPECT_TRUE(input2.Alert());
}

}  // namespace
