#pragma once
// A whole parameter tree declared against an engine of its own, which a test may prepare first;
// every walk checks its steps against the declaration.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/instance/common.h"
#include "params/p_float.h"
#include "params/param.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "support/test_engine.h"

namespace testsupport {

struct DeclaredTree {
    explicit DeclaredTree(const std::function<void(Common&)>& prepare = nullptr) {
        engine = testsupport::make_test_engine();
        if (prepare) prepare(*engine);
        set.walkChecks = true;
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
    }
    Param* Item(int32_t id) { return set.GetParam(id); }
    PFloat* Float(int32_t id) { return dynamic_cast<PFloat*>(set.GetParam(id)); }
    bool Active(int32_t id) { return Item(id)->active.load(); }
    // Runs the declare-mode hook of the item's row again (after a test changed what it reads).
    void Redeclare(int32_t id) {
        Param* item = Item(id);
        for (const WalkStep& step : set.WalkRecord())
            if (step.item == item) {
                ASSERT_NE(step.row->hook, nullptr) << id;
                step.row->hook(set, *item, kWalkDeclare, step.number);
                return;
            }
        FAIL() << id << " was not declared";
    }
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

}  // namespace testsupport
