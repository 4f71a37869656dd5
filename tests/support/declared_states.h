#pragma once
// What the declaration tests of one section read of its items: shown, enabled, both; and the
// suite base that makes the transforms the declared tree's blocks need, once per suite.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/declared_tree.h"

namespace declared_states {

inline bool visible(testsupport::DeclaredTree& r, int32_t id) { return r.Item(id)->visible.load(); }
inline bool enabled(testsupport::DeclaredTree& r, int32_t id) { return r.Active(id); }
inline bool available(testsupport::DeclaredTree& r, int32_t id) { return visible(r, id) && enabled(r, id); }

class TreeSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};

}  // namespace declared_states
