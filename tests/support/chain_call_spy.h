#pragma once
// The chain run's calls of every block, by hand-out number, as the stage tests' probe sees them:
// those of one stage, or of every stage when Stage is 0.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "engine/frameworks/framework.h"

namespace testsupport {

template <int Stage>
struct StageCallSpy {
    std::mutex lock;
    std::map<int64_t, std::vector<ChainCall>> calls;
    static void Record(void* context, const ChainCall& call) {
        if (Stage != 0 && call.stage != Stage) return;
        auto* s = static_cast<StageCallSpy*>(context);
        std::lock_guard<std::mutex> g(s->lock);
        s->calls[call.block].push_back(call);
    }
};

}  // namespace testsupport
