#include "platform/aligned.h"
#include "support/test_labels.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Impossible requests must come back as null, also in sanitizer builds.
// The leak checker on (the kept blocks' test below reads its report) unless the options say otherwise.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:detect_leaks=1"; }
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

// Zeroed allocation: below the mapping threshold, at it and far above; each block is dirtied,
// freed and asked for again, so a recycled block that kept its old bytes would show.
TEST(AlignedZeroed, EveryBlockReadsZeroAlsoAfterAnEarlierOneWasDirtiedAndFreed) {
    for (size_t size : {size_t(1), size_t(4096), (size_t(64) << 10) - 4, size_t(64) << 10,
                        (size_t(1) << 20) + 12, size_t(24) << 20}) {
        for (int round = 0; round < 2; ++round) {
            auto* p = static_cast<unsigned char*>(aligned_alloc_zeroed(size, 64));
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ(addr(p) % 64, 0u) << size;
            for (size_t i = 0; i < size; i += 509) ASSERT_EQ(p[i], 0) << size << " at " << i;
            ASSERT_EQ(p[size - 1], 0) << size;
            std::memset(p, 0xA5, size);
            aligned_free(p);
        }
    }
}

TEST(AlignedZeroed, MappedBytesComeBackWhenFreedAndTheProbeStillDecides) {
    const size_t before = aligned_zeroed_bytes_mapped();
    void* p = aligned_alloc_zeroed(100000, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(aligned_zeroed_bytes_mapped(), before + 102400);  // whole pages
    aligned_free(p);
    EXPECT_EQ(aligned_zeroed_bytes_mapped(), before);

    auto refuse = [](size_t, void*) { return true; };
    set_aligned_alloc_probe(refuse, nullptr);
    testing::internal::CaptureStderr();
    void* big = aligned_alloc_zeroed(size_t(1) << 20, 64);
    void* small = aligned_alloc_zeroed(100, 64);
    const std::string err = testing::internal::GetCapturedStderr();
    set_aligned_alloc_probe(nullptr, nullptr);
    EXPECT_EQ(big, nullptr);
    EXPECT_EQ(small, nullptr);
    EXPECT_NE(err.find("Memory allocation of size 1048576 failed."), std::string::npos) << err;
    EXPECT_EQ(aligned_zeroed_bytes_mapped(), before);
}

// More live mappings than the table that finds them again holds: the rest come from the heap,
// still zeroed, and every block, mapped or not, is freed by the same call.
TEST(AlignedZeroed, MoreBlocksThanTheTableHoldsAreServedAndFreed) {
    const size_t before = aligned_zeroed_bytes_mapped();
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 8300; ++i) {
        auto* p = static_cast<unsigned char*>(aligned_alloc_zeroed(size_t(64) << 10, 64));
        ASSERT_NE(p, nullptr) << i;
        ASSERT_EQ(p[i % 65536], 0);
        p[0] = 1;
        blocks.push_back(p);
    }
    EXPECT_LT(aligned_zeroed_bytes_mapped() - before, size_t(8300) << 16);
    for (unsigned char* p : blocks) aligned_free(p);
    EXPECT_EQ(aligned_zeroed_bytes_mapped(), before);
    // A page-aligned heap block that is no mapping goes back to the heap.
    void* q = nullptr;
    ASSERT_EQ(posix_memalign(&q, 4096, 8192), 0);
    aligned_free(q);
}

ORLAVEX_LABELS("threads");
TEST(AlignedZeroed, ThreadsAllocatingAndFreeingTogetherKeepTheCount) {
    const size_t before = aligned_zeroed_bytes_mapped();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 300; ++i) {
                auto* p = static_cast<unsigned char*>(aligned_alloc_zeroed((size_t(64) << 10) * (1 + (i + t) % 3), 64));
                if (!p || p[4096] != 0) std::abort();
                p[4096] = static_cast<unsigned char>(t + 1);
                aligned_free(p);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(aligned_zeroed_bytes_mapped(), before);
}

// Resident pages of a mapping (mincore), to tell populated mappings from lazy ones.
size_t resident_pages(void* p, size_t bytes) {
    std::vector<unsigned char> v(bytes / 4096);
    if (mincore(p, bytes, v.data()) != 0) return size_t(-1);
    size_t n = 0;
    for (unsigned char c : v) n += c & 1;
    return n;
}

TEST(AlignedZeroed, ThePopulateSwitchDecidesWhetherPagesAreResidentFromTheStart) {
    const size_t bytes = size_t(4) << 20;
    void* lazy = aligned_alloc_zeroed(bytes, 64);
    aligned_zeroed_populate(true);
    void* ready = aligned_alloc_zeroed(bytes, 64);
    aligned_zeroed_populate(false);
    ASSERT_NE(lazy, nullptr);
    ASSERT_NE(ready, nullptr);
    EXPECT_LT(resident_pages(lazy, bytes), bytes / 4096 / 4);
    EXPECT_EQ(resident_pages(ready, bytes), bytes / 4096);
    EXPECT_EQ(static_cast<unsigned char*>(ready)[bytes - 1], 0);
    aligned_free(lazy);
    aligned_free(ready);
}

}  // namespace

namespace {

// Kept blocks: a freed large block serves the next request of about its size (not a much smaller
// one, nor a small one), the test probe still decides first, and turning keeping off frees them.
TEST(AlignedKeepFreed, LargeBlocksServeTheNextRequestOfAboutTheirSize) {
    const bool was = aligned_keep_freed(true);
    EXPECT_TRUE(aligned_keep_freed(true)) << "the previous state comes back";
    void* a = aligned_alloc_or_report_large(200000, 64);
    ASSERT_NE(a, nullptr);
    std::memset(a, 1, 200000);
    aligned_free(a);
    void* tooSmall = aligned_alloc_or_report_large(100000, 64);
    ASSERT_NE(tooSmall, nullptr);
    EXPECT_NE(tooSmall, a);
    void* b = aligned_alloc_or_report_large(180000, 64);
    EXPECT_EQ(b, a);
    std::memset(b, 2, 180000);  // whole and writable again
    aligned_free(b);

    auto refuse = [](size_t, void*) { return true; };
    set_aligned_alloc_probe(refuse, nullptr);
    testing::internal::CaptureStderr();
    void* refused = aligned_alloc_or_report_large(200000, 64);
    testing::internal::GetCapturedStderr();
    set_aligned_alloc_probe(nullptr, nullptr);
    EXPECT_EQ(refused, nullptr);

    // Small blocks and page-aligned requests never come from the kept ones.
    void* small = aligned_alloc_or_report_large(1000, 64);
    EXPECT_NE(small, a);
    void* paged = aligned_alloc_or_report_large(200000, 4096);
    ASSERT_NE(paged, nullptr);
    EXPECT_EQ(addr(paged) % 4096, 0u);
    aligned_free(small);
    aligned_free(paged);
    aligned_free(tooSmall);

    EXPECT_TRUE(aligned_keep_freed(false));
    void* fresh = aligned_alloc_or_report_large(200000, 64);
    ASSERT_NE(fresh, nullptr);
    aligned_free(fresh);
    aligned_keep_freed(was);
}

// An engine frees well over a thousand large blocks: every one is kept and serves the next
// request of its size, the smallest that fits first.
TEST(AlignedKeepFreed, ThousandsOfBlocksAreKeptAndTheSmallestFittingServesFirst) {
    const bool was = aligned_keep_freed(false);  // an empty store (the sanitizer builds keep blocks from the start)
    aligned_keep_freed(true);
    constexpr int kBlocks = 1500;
    constexpr size_t kBytes = size_t(64) << 10;
    std::vector<void*> freed;
    for (int i = 0; i < kBlocks; ++i) {
        freed.push_back(aligned_alloc_or_report_large(kBytes + size_t(i % 3) * 4096, 64));
        ASSERT_NE(freed.back(), nullptr);
    }
    for (void* p : freed) aligned_free(p);
    std::sort(freed.begin(), freed.end());
    std::vector<void*> again;
    for (int i = 0; i < kBlocks; ++i) {
        again.push_back(aligned_alloc_or_report_large(kBytes, 64));
        ASSERT_NE(again.back(), nullptr);
        EXPECT_TRUE(std::binary_search(freed.begin(), freed.end(), again.back())) << "request " << i;
        // The blocks of the asked size go first, then the next larger ones.
        EXPECT_LE(malloc_usable_size(again.back()), kBytes + size_t(i / (kBlocks / 3)) * 4096 + 4095) << i;
    }
    for (void* p : again) aligned_free(p);
    aligned_keep_freed(false);
    aligned_keep_freed(was);
}

#if defined(__SANITIZE_ADDRESS__)
// A block reachable only through a pointer left in a kept block is still a leak when the process
// ends (kept blocks are poisoned: the leak checker takes no pointer from them).
__attribute__((noinline)) void leave_a_pointer_in_a_kept_block() {
    void* volatile* block = static_cast<void* volatile*>(aligned_alloc_or_report_large(size_t(1) << 20, 64));
    block[1000] = std::malloc(4000);  // the leak: nothing else points at it
    aligned_free(const_cast<void**>(block));
}
__attribute__((noinline)) void overwrite_the_stack() {
    volatile char bytes[16384];
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = 0;
}

TEST(AlignedKeepFreedDeathTest, APointerLeftInAKeptBlockHidesNoLeakAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no other test's threads or blocks
    EXPECT_EXIT(
        {
            aligned_keep_freed(true);
            leave_a_pointer_in_a_kept_block();
            overwrite_the_stack();
            std::exit(0);
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }, "Direct leak of 4000 byte");
}
#endif

}  // namespace
