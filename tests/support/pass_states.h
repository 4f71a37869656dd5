#pragma once
// Passes 3 and 4 over a declared tree as an operator's change runs them, and the states a pass
// test reads: a suite with the processor tables the engine's blocks need, the change cycle run
// twice (conditions that read later items settle), shown and available states, value setters.
#include <gtest/gtest.h>

#include <cstdint>

#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/declared_tree.h"

namespace pass_states {

using Tree = testsupport::DeclaredTree;

class PassSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

inline void run_passes(Tree& t) {
    for (int i = 0; i < 2; ++i) {
        t.set.StoreToEngine();
        t.set.UpdateVisibility();
    }
}
inline bool shown(Tree& t, int32_t id) { return t.Item(id)->enabled.load(); }
inline bool visible(Tree& t, int32_t id) { return t.Item(id)->visible.load(); }
inline bool enabled(Tree& t, int32_t id) { return t.Active(id); }
inline bool available(Tree& t, int32_t id) { return visible(t, id) && enabled(t, id); }
inline void set_enum(Tree& t, int32_t id, int32_t v) {
    ASSERT_TRUE(dynamic_cast<PEnum*>(t.Item(id))) << id;
    dynamic_cast<PEnum*>(t.Item(id))->SetValue(v);
}
inline void set_bool(Tree& t, int32_t id, bool v) { dynamic_cast<PBool*>(t.Item(id))->SetValue(v); }
inline void set_float(Tree& t, int32_t id, float v) { dynamic_cast<PFloat*>(t.Item(id))->SetValue(v); }

}  // namespace pass_states
