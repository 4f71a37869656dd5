/*
 * Keeps recent samples in a ring that can grow while it is being written and read. Two record
 * slots hold the arrays, and the low bit of the generation picks the current one: RequestGrow
 * installs a larger copy in the other slot, and CompleteGrow frees the old array once its users
 * have left, then switches the length. For display, MarkBlock notes the write position, Publish
 * turns it into a lagged position, SyncReaders copies that into a view's slots and Fetch reads
 * back from there. ReadGuard keeps an array alive during a read.
 */
#include "engine/analysis/old_samples.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsp/common/fill_all.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

OldSamples::OldSamples(void* src, void* own, bool shortRing) {
    Construct(src, own, 768000, shortRing ? 48000 : 96000);
    const int sizes[4] = {kOldSamplesFrameIn, kOldSamplesFrameIn, kOldSamplesFrameOut, kOldSamplesFrameOut};
    for (int i = 0; i < 4; ++i) {
        overFrames[i] = static_cast<float*>(aligned_alloc_or_report(sizes[i] * static_cast<int>(sizeof(float)), 64));
        if (overFrames[i]) std::memset(overFrames[i], 0, sizes[i] * sizeof(float));
    }
}

// The length is an eighth of the rate, or a sixteenth with the flag: 192000 gives 24000 or 12000
// samples before the margin.
OldSamples::OldSamples(void* src, void* own, int rate, bool quarter) {
    Construct(src, own, rate, quarter ? rate / 16 : rate / 8);
}

OldSamples::OldSamples(void* src, void* own) { Construct(src, own, 48000, 6000); }

OldSamples::~OldSamples() {
    for (float*& f : overFrames) {
        aligned_free(f);
        f = nullptr;
    }
    // Both slots are emptied because a grow that was never completed leaves two arrays alive.
    FreeRecord(records_[0].exchange(nullptr));
    FreeRecord(records_[1].exchange(nullptr));
}

// Returns null with nothing left allocated when either allocation fails. Samples beyond the copied
// part keep the fill value, so a grown ring never exposes uninitialised memory.
OldSamplesRecord* OldSamples::MakeRecord(int size, const OldSamplesRecord* from, int copyCount) {
    auto* rec = static_cast<OldSamplesRecord*>(aligned_alloc_or_report(sizeof(OldSamplesRecord), 64));
    if (!rec) return nullptr;
    std::memset(rec, 0, sizeof(OldSamplesRecord));
    rec->samples = static_cast<float*>(aligned_alloc_or_report_large(static_cast<size_t>(size) * sizeof(float), 64));
    if (!rec->samples) {
        aligned_free(rec);
        return nullptr;
    }
    fill_run(rec->samples, size_t(size), kOldSamplesFill);
    if (from && from->samples) {
        // The writer may be storing into the source while this copies.
        if (copyCount > size) copyCount = size;
        for (int i = 0; i < copyCount; ++i)
            rec->samples[i] = std::atomic_ref<float>(from->samples[i]).load(std::memory_order_relaxed);
    }
    return rec;
}

void OldSamples::FreeRecord(OldSamplesRecord* rec) {
    if (!rec) return;
    aligned_free(rec->samples);
    aligned_free(rec);
}

void OldSamples::Construct(void* src, void* own, int nominalRate, int length) {
    source = src;
    owner = own;
    for (Semaphore& s : wakeSemaphores_) s.Reset(0);
    wake.store(0);
    nominalRate_ = nominalRate;
    hold_.store(0);
    thirdFlag.store(0);
    growPending_.store(false);
    const int size = length + kOldSamplesMargin;
    pendingLength_.store(size);
    // Provisional: CompleteGrow replaces it with the pending length, which includes the margin.
    length_.store(length);
    // A new ring is prepared and completed like a grow from nothing.
    OldSamplesRecord* rec = MakeRecord(size, nullptr, 0);
    if (rec) {
        records_[generation_.load() & 1].store(rec);
        arraySize_.store(size);
        growPending_.store(true);
        CompleteGrow();
    } else {
        // Without an array the ring holds nothing; the writer and readers see length 0.
        length_.store(0);
        pendingLength_.store(0);
    }
    writeIndex_.Reset(0);
    wrapCount_.store(0);
    for (auto& b : blockPositions_) b.store(0);
    published_.store(0);
    delay.store(0.0f);
    frameFill.store(0);
    frameIndex = 0;
    inRangeRun = 0;
    workingRate.store(0.0f);
    factor = 1;
    scaledRate.store(0.0f);
    for (int s = 0; s < kOldSamplesScopes; ++s) {
        scopeEnd[s].store(0);
        scopeWrap[s].store(0);
        scopeReaders[s].store(0);
        scopeBusy[s].store(0);
        scopeMarkA[s].store(-1);
        scopeMarkB[s].store(-1);
    }
    // Sampling at half steps makes the taper symmetric, with entry i equal to entry 63 - i and no
    // entry exactly zero.
    for (int i = 0; i < 64; ++i) taper[i] = static_cast<float>(std::sin((i + 0.5) * kPi / 64.0));
    for (int i = 0; i < 128; ++i) {
        // The squares of the two tables add up to 1 at each index, so a fade weighted by them
        // keeps constant power for unrelated signals.
        crossfadeSin[i] = static_cast<float>(std::sin((i + 0.5) * kPi / 256.0));
        crossfadeCos[i] = static_cast<float>(std::cos((i + 0.5) * kPi / 256.0));
    }
}

// Prepares the larger array but leaves the length alone, so positions go on wrapping at the old
// size until CompleteGrow. False means a bad count, a grow still in progress or a failed
// allocation; the current array stays in use in each case.
bool OldSamples::RequestGrow(int count) {
    if (count <= 0 || count > kOldSamplesMaxCount) return false;
    // Readers of several views may ask at once; the writer never comes here.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (growPending_.load() || HasPrevious()) return false;
    const uint32_t g = generation_.load();
    OldSamplesRecord* cur = records_[g & 1].load();
    const int size = count + kOldSamplesMargin;
    OldSamplesRecord* rec = MakeRecord(size, cur, Length());
    if (!rec) return false;
    // The other slot is free: the last completion emptied it.
    records_[(g + 1) & 1].store(rec);
    // The record is stored before the generation moves on, so a thread that sees the new
    // generation also finds its array.
    arraySize_.store(size);
    pendingLength_.store(size);
    generation_.store(g + 1);
    growPending_.store(true);
    return true;
}

// True means no grow is left pending, including when there was none; false means the old array is
// still in use and the caller must try again.
bool OldSamples::CompleteGrow() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!growPending_.load()) return true;
    hold_.store(1);
    const int old = static_cast<int>((generation_.load() + 1) & 1);
    OldSamplesRecord* prev = records_[old].load();
    if (prev) {
        // Every writer or reader that enters from now on takes the new array; the previous one
        // is free once nobody who entered before still holds it.
        if (writerBusy_[old].load() != 0 || readers_[old].load() != 0) {
            hold_.store(0);
            return false;
        }
        records_[old].store(nullptr);
        FreeRecord(prev);
    }
    // The longer length appears only after the old array has no users. Set earlier, it could lead
    // a reader still on the shorter array past its end.
    length_.store(pendingLength_.load());
    growPending_.store(false);
    hold_.store(0);
    return true;
}

// Registering in the slot comes before loading the record, since that count is what stops
// CompleteGrow from freeing the array. A scope outside the range, such as -1, skips only the
// per-scope count.
OldSamples::ReadGuard::ReadGuard(OldSamples& ring, int scope) : ring_(ring), scope_(scope) {
    slot_ = ring_.Enter(ring_.readers_);
    if (scope_ >= 0 && scope_ < kOldSamplesScopes) ring_.scopeReaders[scope_].fetch_add(1);
    const int len = ring_.length_.load(std::memory_order_seq_cst);
    OldSamplesRecord* rec = ring_.records_[slot_].load(std::memory_order_seq_cst);
    samples_ = rec ? rec->samples : nullptr;
    // Without an array the length reads 0, so callers can test either value.
    length_ = rec ? len : 0;
}

OldSamples::ReadGuard::~ReadGuard() {
    if (scope_ >= 0 && scope_ < kOldSamplesScopes) ring_.scopeReaders[scope_].fetch_sub(1);
    ring_.readers_[slot_].fetch_sub(1, std::memory_order_seq_cst);
}

// A negative worker marks the position for all workers at once; a number past the last worker is
// ignored.
void OldSamples::MarkBlock(int worker) {
    const int idx = writeIndex_.Peek();
    if (worker < 0) {
        for (auto& b : blockPositions_) b.store(idx, std::memory_order_release);
    } else if (worker < kOldSamplesWorkers) {
        blockPositions_[worker].store(idx, std::memory_order_release);
    }
}

bool OldSamples::Retire() {
    if (!CompleteGrow()) return false;
    // A reader asked for more than the ring holds: the larger array is made here, on the view's
    // thread, never on the writer's or the collect thread (they allocate nothing); the next read
    // completes it.
    const int wanted = requestedLength.load(std::memory_order_relaxed);
    if (Length() < wanted) Grow(wanted);
    return true;
}

void OldSamples::Publish(int worker) {
    if (worker < 0 || worker >= kOldSamplesWorkers) return;
    // Rounds the delay to whole samples: 48000 Hz and 0.01 s give 480. From position 100 in a ring
    // of 6000 that is -380, which wraps to 5620.
    const double lag = std::trunc(static_cast<double>(scaledRate.load(std::memory_order_relaxed)) *
                                      static_cast<double>(delay.load(std::memory_order_relaxed)) +
                                  0.5);
    long long p = static_cast<long long>(blockPositions_[worker].load(std::memory_order_acquire));
    if (std::isfinite(lag) && std::fabs(lag) < 1e15) p -= static_cast<long long>(lag);
    if (factor > 1) p += 4LL * frameFill.load(std::memory_order_relaxed);
    // The size the writer wraps at; a grow in flight does not change it.
    const int size = Length();
    if (size <= 0) return;
    p %= size;
    // The remainder of a negative number is negative or zero in C++, so one added size brings it
    // into range.
    if (p < 0) p += size;
    published_.store(static_cast<int>(p), std::memory_order_release);
}

// Position and wrap count are loaded once, so the three slots agree even if Publish runs
// meanwhile.
void OldSamples::SyncReaders(int first) {
    const int pos = published_.load(std::memory_order_acquire);
    const int wraps = WrapCount();
    for (int s = first; s <= first + 2; ++s) {
        if (s < 0 || s >= kOldSamplesScopes) continue;
        scopeEnd[s].store(pos, std::memory_order_release);
        scopeWrap[s].store(wraps, std::memory_order_release);
    }
}

// Only raises the request: a failed exchange reloads cur, so the loop ends once another reader has
// asked for as much. Nothing is allocated here; Retire does that later, and until then the caller
// gets false.
bool OldSamples::RequestLength(int n) {
    int cur = requestedLength.load(std::memory_order_relaxed);
    while (n > cur && !requestedLength.compare_exchange_weak(cur, n, std::memory_order_relaxed)) {
    }
    return Length() >= n;
}

// Copies the n samples that end a given lag before the slot's snapshot. Each failure returns
// before the first write, so out is then untouched.
bool OldSamples::Fetch(int slot, int n, float d, float* out) {
    if (slot < 0 || slot >= kOldSamplesScopes || n <= 0 || !out) return false;
    ReadGuard g(*this, slot);
    const int size = g.length();
    if (!g.samples() || n > size) return false;
    long long back = 0;
    // A nonzero d is a lag in seconds, negative for later samples; zero selects a fixed lag of 256
    // samples times the factor.
    if (d != 0.0f) {
        const double lag = std::trunc(static_cast<double>(scaledRate.load(std::memory_order_relaxed)) * d + 0.5);
        if (!std::isfinite(lag) || std::fabs(lag) > 1e15) return false;
        back = static_cast<long long>(lag);
    } else {
        back = 256LL * factor;
    }
    // With the end at 100, n = 400 and a lag of 256 the start is -556, or 5444 in a ring of 6000;
    // the copy then wraps at the end of the ring.
    long long start = static_cast<long long>(scopeEnd[slot].load(std::memory_order_acquire)) - n - back;
    start %= size;
    if (start < 0) start += size;
    if (Hold()) return false;
    int idx = static_cast<int>(start);
    for (int i = 0; i < n; ++i) {
        out[i] = g.At(idx);
        if (++idx >= size) idx = 0;
    }
    return true;
}
