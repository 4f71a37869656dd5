#pragma once
// The engine for tests that declare, load and walk settings against it. Building it starts its
// threads, which wait for blocks; when it is freed having fed none and without the low-latency
// framework, the thread watch counts the test as one without threads (unless it started others),
// so the thread checker, which would find nothing in those waits, does not run it.
#include <memory>

#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/multiplex/rds_sync.h"
#include "support/thread_watch.h"

namespace testsupport {

// True while nothing of the engine has run: no block fed or collected, no RDS sync step, no
// low-latency framework.
inline bool engine_stayed_idle(const Common& e) {
    if (e.frameworkA) return false;
    if (e.frameworkB && (e.frameworkB->blocks_fed.load() != 0 || e.frameworkB->blocks_collected.load() != 0))
        return false;
    return !e.rdsSync || e.rdsSync->steps.load() == 0;
}

struct TestEngineDeleter {
    void operator()(ModelCommon* e) const {
        if (e && engine_stayed_idle(*e)) engine_freed_idle();
        delete e;
    }
};
using TestEngine = std::unique_ptr<ModelCommon, TestEngineDeleter>;

inline TestEngine make_test_engine(Model* model = nullptr) {
    engine_build_begins();
    TestEngine e(new ModelCommon(model, nullptr));
    engine_build_ends();
    return e;
}

}  // namespace testsupport
