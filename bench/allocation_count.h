#pragma once
// The bench program's one replacement of the global allocator: every allocation through
// operator new is counted in `allocations` while counting_allocations is on (any thread), and in
// the calling thread's thread_allocations while its thread_counting is on.
#include <atomic>

namespace benchrig {

extern std::atomic<bool> counting_allocations;
extern std::atomic<long> allocations;
extern thread_local bool thread_counting;
extern thread_local long thread_allocations;

}  // namespace benchrig
