#include "audio_thread_counters.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/aligned.h"
#include "platform/audio_thread.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> locks{0};

inline void note_allocation() {
    if (counting.load(std::memory_order_relaxed) && audio_thread::IsMarked())
        allocations.fetch_add(1, std::memory_order_relaxed);
}
[[maybe_unused]] inline void note_lock() {
    if (counting.load(std::memory_order_relaxed) && audio_thread::IsMarked()) locks.fetch_add(1, std::memory_order_relaxed);
}
bool count_aligned(size_t, void*) {
    note_allocation();
    return false;  // never refuses
}

}  // namespace

namespace audio_counters {

Counting::Counting() {
    allocations.store(0);
    locks.store(0);
    set_aligned_alloc_probe(&count_aligned, nullptr);
    counting.store(true);
}
Counting::~Counting() { Stop(); }
void Counting::Stop() {
    if (!counting.exchange(false)) return;
    set_aligned_alloc_probe(nullptr, nullptr);
}
void Counting::Restart() {
    allocations.store(0);
    locks.store(0);
}
long Counting::Allocations() const { return allocations.load(); }
long Counting::Locks() const { return locks.load(); }

}  // namespace audio_counters

void* operator new(std::size_t size) {
    note_allocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    note_allocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The non-throwing forms too: left to a sanitizer's own they would hand out memory that the
// replaced delete above frees with free (a mismatch the address checker reports).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    note_allocation();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    note_allocation();
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// Counted, then handed on to the C library's functions (looked up past this program; the C
// library takes no lock of this kind while it looks them up).
namespace {
template <class F>
F next_function(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
using MutexLock = int (*)(pthread_mutex_t*);
using RwLock = int (*)(pthread_rwlock_t*);
}  // namespace
extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
    static const MutexLock real = next_function<MutexLock>("pthread_mutex_lock");
    note_lock();
    return real(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    static const RwLock real = next_function<RwLock>("pthread_rwlock_rdlock");
    note_lock();
    return real(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    static const RwLock real = next_function<RwLock>("pthread_rwlock_wrlock");
    note_lock();
    return real(l);
}
}
#endif
