#pragma once
// A job record whose caller would not wait (its skip-wait byte set): every share of a split step
// runs on the caller, the frame is still split and joined. Nothing may be posted to it.
#include <gtest/gtest.h>

#include "dsp/clipper/stereo_clipper.h"

namespace cliptest {

struct InlineSlot final : Clip2ChJobSlot {
    bool Failed() const override { return false; }
    bool SkipWait() const override { return true; }
    void Post(int32_t, Clip2Ch*) override { ADD_FAILURE() << "posted"; }
    bool Wait() override { return true; }
};

}  // namespace cliptest
