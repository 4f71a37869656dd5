#pragma once
// A block thread writing coupling matrices while the passes run: rows 0 and 2 (set to automatic
// by the test) are rewritten and the refresh flag raised, over and over; when the thread stops,
// the last matrix written must stand in those rows' cells (no flag lost between the copy and the
// clearing), and no access may race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "dsp/multiband/multiband_section.h"
#include "params/p_float.h"
#include "support/declared_tree.h"

namespace matrix_writer {

// firstCell: the item of row 0, column 0 (row r, column k is firstCell + 10 r + k).
inline void expect_last_matrix_reaches_the_cells(testsupport::DeclaredTree& t, MultibandSection& m,
                                                 int32_t firstCell) {
    constexpr int kBands = MultibandSection::kBands;
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread block([&] {
        int n = 0;
        while (!stop.load(std::memory_order_acquire)) {
            ++n;
            for (int r : {0, 2})
                for (int k = 0; k < kBands; ++k) m.SetMatrixCell(r, k, float(n % 1000) / 1000.0f);
            m.MarkMatrixTouched();
            written.store(n, std::memory_order_release);
        }
    });
    for (int i = 0; i < 40 || written.load() < 5; ++i) {
        t.set.StoreToEngine();
        t.set.UpdateVisibility();
    }
    stop.store(true, std::memory_order_release);
    block.join();
    t.set.UpdateVisibility();
    const float last = float(written.load() % 1000) / 1000.0f;
    for (int r : {0, 2})
        for (int k = 0; k < kBands; ++k)
            EXPECT_FLOAT_EQ(t.Float(firstCell + 10 * r + k)->GetValue(kValueCurrent), last) << r << " " << k;
}

}  // namespace matrix_writer
