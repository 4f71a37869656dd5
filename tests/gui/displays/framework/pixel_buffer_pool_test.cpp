#include "gui/pixel_buffer_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Takes one entry of n cells and fills it, so that a later acquire shows whether it clears.
uint32_t* take(PixelBufferPool& pool, int32_t& index, uint64_t n) {
    uint32_t* m = pool.Acquire(index, n);
    if (m)
        for (uint64_t i = 0; i < n; ++i) m[i] = 0xDEADBEEF;
    return m;
}

// Entries 0, 1, 2 of the given capacities, all free again.
void seed(PixelBufferPool& pool, std::initializer_list<uint64_t> capacities) {
    std::vector<int32_t> held;
    for (uint64_t c : capacities) {
        int32_t i = -1;
        take(pool, i, c);
        held.push_back(i);
    }
    for (int32_t& i : held) pool.Release(i);
}

}  // namespace

TEST(PixelBufferPoolTest, SmallestSufficientFreeEntryWinsOverTheHeldOne) {
    PixelBufferPool pool;
    seed(pool, {100, 40, 60});
    int32_t held = -1;
    take(pool, held, 100);
    ASSERT_EQ(held, 0);
    const uint64_t before = pool.Allocations();
    uint32_t* m = pool.Acquire(held, 30);
    EXPECT_EQ(held, 1);  // 40 is the smallest that holds 30
    EXPECT_EQ(m, pool.EntryAt(1).memory);
    EXPECT_FALSE(pool.EntryAt(0).inUse);  // the previously held one is free again
    EXPECT_TRUE(pool.EntryAt(1).inUse);
    EXPECT_EQ(pool.Allocations(), before);
}

TEST(PixelBufferPoolTest, HeldEntryGrowsInPlaceWhenNoFreeEntryFits) {
    PixelBufferPool pool;
    seed(pool, {10, 20});
    int32_t held = -1;
    take(pool, held, 20);
    ASSERT_EQ(held, 1);
    uint32_t* m = take(pool, held, 50);
    EXPECT_EQ(held, 1);  // not the too-small free entry 0
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(pool.EntryAt(1).capacity, 50u);
    EXPECT_EQ(pool.EntryAt(0).capacity, 10u);
    EXPECT_FALSE(pool.EntryAt(0).inUse);
}

TEST(PixelBufferPoolTest, FallbackAndAppendWithoutAHeldEntry) {
    PixelBufferPool pool;
    seed(pool, {10, 20});
    int32_t a = -1;
    take(pool, a, 50);  // only too-small free entries: the first is grown
    EXPECT_EQ(a, 0);
    EXPECT_EQ(pool.EntryAt(0).capacity, 50u);
    int32_t b = -1, c = -1;
    take(pool, b, 5);  // entry 1 (20) is the only free one
    EXPECT_EQ(b, 1);
    take(pool, c, 5);  // none free: a new entry
    EXPECT_EQ(c, 2);
    EXPECT_EQ(pool.EntryCount(), 3u);
}

TEST(PixelBufferPoolTest, EqualFreeEntriesGoToTheLowerIndex) {
    PixelBufferPool pool;
    seed(pool, {64, 32, 32, 64});
    int32_t i = -1;
    pool.Acquire(i, 32);
    EXPECT_EQ(i, 1);
    int32_t j = -1;
    pool.Acquire(j, 48);
    EXPECT_EQ(j, 0);
}

TEST(PixelBufferPoolTest, ReleaseTwiceAndOutOfRangeIndices) {
    PixelBufferPool pool;
    int32_t a = -1, b = -1;
    pool.Acquire(a, 8);
    pool.Acquire(b, 8);
    pool.Release(a);
    EXPECT_EQ(a, -1);
    int32_t c = -1;
    pool.Acquire(c, 8);  // takes entry 0 again
    ASSERT_EQ(c, 0);
    pool.Release(a);  // the second release does nothing to the new holder
    EXPECT_TRUE(pool.EntryAt(0).inUse);
    int32_t stray = 99;
    pool.Release(stray);
    EXPECT_EQ(stray, -1);
    EXPECT_EQ(pool.EntryCount(), 2u);
}

TEST(PixelBufferPoolTest, EveryAcquireClearsItsCells) {
    PixelBufferPool pool;
    int32_t i = -1;
    take(pool, i, 16);
    uint32_t* m = pool.Acquire(i, 16);  // the same entry again, unchanged
    for (int k = 0; k < 16; ++k) ASSERT_EQ(m[k], 0u) << k;
    take(pool, i, 16);
    pool.Release(i);
    m = pool.Acquire(i, 12);  // reused after a release, fewer cells
    for (int k = 0; k < 12; ++k) ASSERT_EQ(m[k], 0u) << k;
}

TEST(PixelBufferPoolTest, HideAndShowAtTheSameSizesAllocatesNothing) {
    PixelBufferPool pool;
    int32_t pixels = -1, coverage = -1, other = -1;
    pool.Acquire(pixels, 320 * 40);
    pool.Acquire(coverage, 320 * 40);
    pool.Acquire(other, 100 * 100);
    const uint64_t before = pool.Allocations();
    for (int round = 0; round < 3; ++round) {
        pool.Release(pixels);
        pool.Release(coverage);
        pool.Release(other);
        pool.Acquire(other, 100 * 100);
        pool.Acquire(pixels, 320 * 40);
        pool.Acquire(coverage, 320 * 40);
    }
    EXPECT_EQ(pool.Allocations(), before);
    EXPECT_EQ(pool.EntryCount(), 3u);
}

TEST(PixelBufferPoolTest, ZeroCellsOnANewEntry) {
    PixelBufferPool pool;
    int32_t i = -1;
    EXPECT_EQ(pool.Acquire(i, 0), nullptr);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(pool.Allocations(), 0u);
}

namespace {
bool refuseAllocation = false;
void* failing_malloc(size_t bytes) { return refuseAllocation ? nullptr : std::malloc(bytes); }
}  // namespace

TEST(PixelBufferPoolTest, FailedAllocationLeavesTheBorrowerWithoutABuffer) {
    PixelBufferPool pool(&failing_malloc);
    int32_t i = -1;
    ASSERT_NE(pool.Acquire(i, 10), nullptr);
    refuseAllocation = true;
    EXPECT_EQ(pool.Acquire(i, 1000), nullptr);
    refuseAllocation = false;
    EXPECT_EQ(i, -1);
    EXPECT_FALSE(pool.EntryAt(0).inUse);
    EXPECT_EQ(pool.EntryAt(0).capacity, 0u);
    // The entry is usable again once memory can be had.
    uint32_t* m = pool.Acquire(i, 1000);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(m[999], 0u);
}
