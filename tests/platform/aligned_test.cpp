#include "platform/aligned.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// Impossible requests must come back as null, also in sanitizer builds.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// posix_memalign refuses alignments below the pointer size, so alignments 1, 2 and 4 succeed
// only when they are routed to malloc or raised to 8; alignment 3 reaches posix_memalign as it is.
struct AlignCase {
    int32_t alignment;
    bool succeeds;
    uintptr_t guaranteed;
};

class AlignedAlloc : public testing::TestWithParam<AlignCase> {};

TEST_P(AlignedAlloc, RoutesAlignmentAsDocumented) {
    const AlignCase c = GetParam();
    testing::internal::CaptureStderr();
    void* p = aligned_alloc_or_report(1000, c.alignment);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.succeeds) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(addr(p) % c.guaranteed, 0u);
        EXPECT_EQ(err, "");
        static_cast<char*>(p)[999] = 1;
    } else {
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(err, "Memory allocation of size 1000 failed.\n");
    }
    std::free(p);
}

INSTANTIATE_TEST_SUITE_P(Alignments, AlignedAlloc,
                         testing::Values(AlignCase{1, true, 1}, AlignCase{2, true, 8}, AlignCase{4, true, 8},
                                         AlignCase{3, false, 1}, AlignCase{8, true, 8}, AlignCase{64, true, 64},
                                         AlignCase{4096, true, 4096}));

TEST(AlignedAllocFailure, ImpossibleSizeReportsAndReturnsNull) {
    testing::internal::CaptureStderr();
    void* p = aligned_alloc_or_report_large(SIZE_MAX / 2, 64);
    void* q = aligned_alloc_or_report(-16, 64);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(q, nullptr);
    // (A sanitizer may add a line of its own.)
    EXPECT_NE(err.find("Memory allocation of size -1 failed.\nMemory allocation of size -16 failed.\n"),
              std::string::npos);
}

struct Block : AlignedNew<Block> {
    float samples[37];
    int32_t tag = 5;
};

TEST(AlignedNewBase, ObjectsAndArraysAre64ByteAligned) {
    std::unique_ptr<Block> blocks[8];
    for (auto& b : blocks) {
        b.reset(new Block);
        ASSERT_NE(b.get(), nullptr);
        EXPECT_EQ(addr(b.get()) % 64, 0u);
        EXPECT_EQ(b->tag, 5);
    }
    Block* array = new Block[5];
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(addr(array) % 64, 0u);
    EXPECT_EQ(array[4].tag, 5);
    delete[] array;
}

struct Huge : AlignedNew<Huge> {
    char bytes[1];
};

TEST(AlignedNewBase, FailedAllocationYieldsNullWithMessage) {
    testing::internal::CaptureStderr();
    Huge* h = new Huge[SIZE_MAX / 4];
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(h, nullptr);
    EXPECT_NE(err.find("Memory allocation of size "), std::string::npos);
}

}  // namespace
