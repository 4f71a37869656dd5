#pragma once
// One ring of past samples of one engine signal, for meters and scopes.
//
// One writer pushes without a lock. The writer and the readers announce themselves in a count
// kept per array generation while they hold the sample array. A grow is prepared on a view's
// thread when a reader asked for more history than the ring holds (new, larger array with the
// history copied; the ring switches to it at once, so every later writer or reader takes the new
// array) and completed at the next read, which frees the previous array only when the counts of
// its generation are zero; otherwise the completion is retried at the next read. Readers of the
// new array never hold up the free, and neither the writer nor the collect thread ever allocates
// or takes the ring's lock.
//
// Positions: the writer marks where each framework worker's block ended (MarkBlock); once per
// collected block the collect thread publishes that mark, less the ring's display delay, as the
// published position (Publish); a view thread retires an outgrown array, starts a grow some
// reader asked for and copies the published position into its reader slots (Retire,
// SyncReaders); readers copy from their slot's position (Fetch).

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/aligned.h"
#include "platform/display_watch.h"
#include "platform/semaphore.h"
#include "platform/spsc_ring.h"
#include "dsp/common/audio.h"

constexpr int kOldSamplesMargin = 28672;  // room every ring keeps beyond its asked-for length
constexpr int kOldSamplesScopes = 31;
constexpr float kOldSamplesFill = 1e-11f;  // empty entries, never 0
// Largest count a grow accepts (the array size must stay an int).
constexpr int kOldSamplesMaxCount = 0x7FFFFFFF - kOldSamplesMargin;
constexpr int kOldSamplesWorkers = 17;   // block positions, one per framework worker
constexpr int kOldSamplesFrameIn = 288;  // oversampling writer: input frames
constexpr int kOldSamplesFrameOut = 1056;  // oversampling writer: output frames

// The ring record: 24 pointers, all null but the first (the sample array).
struct OldSamplesRecord {
    float* samples;
    void* spare[23];
};

class OldSamples : public AlignedNew<OldSamples>, public Audio {
public:
    // Fixed, long: nominal rate 768,000; 48,000 samples when short, else 96,000. These are the
    // oversampling rings (factor 4 once their owner sets it): they also get the writer's frames.
    OldSamples(void* source, void* owner, bool shortRing);
    // By rate: rate / 16 when quarter, else rate / 8.
    OldSamples(void* source, void* owner, int rate, bool quarter);
    // Base rate: 48,000, 6,000 samples.
    OldSamples(void* source, void* owner);
    ~OldSamples() override;
    OldSamples(const OldSamples&) = delete;
    OldSamples& operator=(const OldSamples&) = delete;

    // Writer side: store at the write index (unless hold is set), advance and wrap.
    void Push(float x) {
        if (Idle()) return;
        const int slot = Enter(writerBusy_);
        const int len = length_.load(std::memory_order_seq_cst);
        OldSamplesRecord* rec = records_[slot].load(std::memory_order_seq_cst);
        int idx = writeIndex_.Peek();
        if (!hold_.load(std::memory_order_seq_cst) && rec && idx < len)
            std::atomic_ref<float>(rec->samples[idx]).store(x, std::memory_order_relaxed);
        writerBusy_[slot].fetch_sub(1, std::memory_order_seq_cst);
        ++idx;
        if (idx >= len) {
            idx = 0;
            wrapCount_.fetch_add(1, std::memory_order_release);
        }
        writeIndex_.Publish(idx);
    }

    // ---- oversampled push and the per-block entry's ring operations (engineentry) ----
    // Rings with a factor of 2 or more take samples at four times the rate: every 224 new
    // samples give 896 ring samples, band-limited through an FFT (the first 256 give none).
    // Rings of factor 1 or less take the plain Push.
    void PushOversampled(float x);
    // The level field (display readers interpret it).
    void SetLevel(float x) { level.store(x, std::memory_order_relaxed); }
    std::atomic<float> level{0.0f};
    // The writer moves all block positions to the write index.
    void MoveReadersToWrite() { MarkBlock(-1); }
    // Writer: n samples at the write index under one busy bracket (hold respected), wrapping.
    void PushRun(const float* src, int n);
    // ---- end of the oversampled push ----

    // ---- writes of the chain run and the collect loop ----
    // Block write of one channel of an overlapping frame: b holds n samples whose last `overlap`
    // are shared with the next frame, w is the frame's inverse-window curve. The first
    // min(hop, overlap) samples of w x b are cross-faded into what the previous block left ahead
    // of the write index, the rest of the hop is stored as it is, and the last `overlap`
    // samples (times w) are left ahead of the write index, which stops after the hop, for the
    // next block to fade from. While the ring is held nothing is written and the index stays.
    // Marks `slot` with the index after the hop.
    void WriteBlock(const float* b, int n, int overlap, const float* w, int slot);
    // Sample-stream append: count samples, plain or (factor 2 and more) through the 4x
    // oversampled push; marks `slot`; while `wake` is set, posts every reader's semaphore once.
    void Append(const float* src, int count, int slot);
    // Indicator write: n values computed by the caller, one per sample.
    void WriteIndicators(const float* values, int n) { PushRun(values, n); }
    // n copies of one value.
    void WriteIndicatorRun(float value, int n);
    // Readers that wait for new data set `wake`; the reader of scope s then waits on its own
    // semaphore (false when nothing came within timeoutNs).
    std::atomic<uint8_t> wake{0};
    bool WaitForData(int scope, long timeoutNs);
    // ---- end of the chain and collect writes ----

    // Prepares a ring of count + margin samples when no grow is pending and no previous array
    // is left; copies the current samples. Returns true when it prepared one.
    bool RequestGrow(int count);
    // Completes a pending grow under the ring's lock. Returns true when no grow is pending
    // afterwards, false when a reader or the writer still holds the previous array.
    bool CompleteGrow();

    // The count a grow asks for when a reader wants n entries: the multiple of 16 above n.
    static int GrowCount(int n) {
        const long long c = (static_cast<long long>(n) + 16) & ~15LL;
        return c > 0x7FFFFFF0LL ? 0x7FFFFFF0 : static_cast<int>(c);
    }
    // Grows to hold n entries (capacity GrowCount(n) + margin) unless a grow is in flight.
    bool Grow(int n) { return RequestGrow(GrowCount(n)); }
    // View threads, before SyncReaders: frees an outgrown array once no reader holds it, then
    // prepares a larger one when a reader asked for more than the ring holds. False while the
    // previous array is still held.
    bool Retire();

    // Writer, end of a block: block position of worker w := write index (w < 0: all of them).
    void MarkBlock(int worker);
    // Collect thread, once per collected block of worker w: publishes the block end less rate x
    // delay entries.
    void Publish(int worker);
    int PublishedPosition() const { return published_.load(std::memory_order_acquire); }
    int BlockPosition(int worker) const { return blockPositions_[worker].load(std::memory_order_acquire); }
    // View thread: reader slots first, first + 1 and first + 2 (those in 0..30) := published.
    void SyncReaders(int first);
    // Reader: raises the wanted length to n (never lowers it); true when the ring holds n.
    bool RequestLength(int n);
    // Reader of slot s: copies n entries ending delaySeconds before the slot's position (with no
    // delay, factor x 256 entries before it), wrapping at the ring's length. False when nothing
    // was copied (bad arguments, more than the ring holds, or a retirement in progress).
    bool Fetch(int slot, int n, float delaySeconds, float* out);

    // Display delay in seconds (the published position lags the block end by it).
    std::atomic<float> delay{0.0f};
    // Oversampling writer: samples in the current 256-sample input frame and which frame is current.
    std::atomic<int> frameFill{0};
    int32_t frameIndex = 0;
    // Collect writer: 1 after a sample at or beyond full scale, else counting up.
    int32_t inRangeRun = 0;
    float* overFrames[4] = {nullptr, nullptr, nullptr, nullptr};

    // Reader side: while a reader holds the guard, the array it got stays allocated.
    class ReadGuard {
    public:
        ReadGuard(OldSamples& ring, int scope);
        ~ReadGuard();
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;
        const float* samples() const { return samples_; }
        int length() const { return length_; }
        float At(int i) const {
            return std::atomic_ref<float>(const_cast<float&>(samples_[i])).load(std::memory_order_relaxed);
        }

    private:
        OldSamples& ring_;
        int scope_;
        int slot_;
        const float* samples_;
        int length_;
    };

    int Length() const { return length_.load(std::memory_order_acquire); }
    int WriteIndex() const { return writeIndex_.Observe(); }
    int WrapCount() const { return wrapCount_.load(std::memory_order_acquire); }
    int NominalRate() const { return nominalRate_; }
    bool GrowPending() const { return growPending_.load(std::memory_order_seq_cst); }
    bool HasPrevious() const {
        return records_[(generation_.load(std::memory_order_seq_cst) + 1) & 1].load(std::memory_order_seq_cst) != nullptr;
    }
    int PendingLength() const { return pendingLength_.load(std::memory_order_seq_cst); }
    int ArraySize() const { return arraySize_.load(std::memory_order_acquire); }
    int ActiveReaders() const { return readers_[0].load() + readers_[1].load(); }
    void SetHold(bool on) { hold_.store(on ? 1 : 0, std::memory_order_seq_cst); }
    bool Hold() const { return hold_.load(std::memory_order_seq_cst) != 0; }

    // Requested length: set by the readers that want more history.
    std::atomic<int> requestedLength{0};
    // The mark the displays that draw the ring leave when they read it.
    DisplayWatch watch;
    // A ring that only feeds displays (no engine analysis scans it) is left alone by its writers
    // while no display read it lately: every write (plain, oversampled, block or indicator)
    // returns at once and the write index stays; block marks still move. Set by the ring's owner
    // before any writer runs; rings the engine reads keep running.
    void SetDisplayOnly(bool on) { displayOnly_ = on; }
    bool DisplayOnly() const { return displayOnly_; }
    // Collect thread, once per collected block: a display-only ring idles while no display read
    // it within the watch's time and runs again from the first block after a read.
    void UpdateIdle() {
        idle_.store(displayOnly_ && !watch.Watched() ? 1 : 0, std::memory_order_relaxed);
    }
    bool Idle() const { return idle_.load(std::memory_order_relaxed) != 0; }

    // Rates: working rate (0.0 until the history sets it), factor (fixed when built), scaled rate.
    void SetRate(float rate) {
        workingRate.store(rate, std::memory_order_relaxed);
        scaledRate.store(rate * static_cast<float>(factor), std::memory_order_relaxed);
    }
    std::atomic<float> workingRate{0.0f};
    int32_t factor = 1;
    std::atomic<float> scaledRate{0.0f};

    // Per-scope state of the interface views that read the ring.
    std::atomic<int> scopeEnd[kOldSamplesScopes];
    std::atomic<int> scopeWrap[kOldSamplesScopes];
    std::atomic<int> scopeReaders[kOldSamplesScopes];
    std::atomic<uint8_t> scopeBusy[kOldSamplesScopes];
    std::atomic<int> scopeMarkA[kOldSamplesScopes];
    std::atomic<int> scopeMarkB[kOldSamplesScopes];
    int32_t spareInt = 0;
    std::atomic<uint8_t> thirdFlag{0};

    // Window tables of the oversampled push.
    float taper[64];
    float crossfadeSin[128];
    float crossfadeCos[128];

    void* source = nullptr;
    void* owner = nullptr;

private:
    void Construct(void* src, void* own, int nominalRate, int length);
    // Allocates a record and an array of size floats filled with 1e-11, copying the first
    // copyCount samples of from (when given). Null on a failed allocation.
    static OldSamplesRecord* MakeRecord(int size, const OldSamplesRecord* from, int copyCount);
    static void FreeRecord(OldSamplesRecord* rec);

    // Announces the caller in the count of the current generation's slot and returns the slot.
    // A caller that announced itself just as the generation moved on tries again, so that it
    // never touches a slot whose array the completion may be freeing.
    int Enter(std::atomic<int>* counts) {
        for (;;) {
            const uint32_t g = generation_.load(std::memory_order_seq_cst);
            const int slot = static_cast<int>(g & 1);
            counts[slot].fetch_add(1, std::memory_order_seq_cst);
            if (generation_.load(std::memory_order_seq_cst) == g) return slot;
            counts[slot].fetch_sub(1, std::memory_order_seq_cst);
        }
    }

    // Two ring records: the current generation's and, while a grow is pending, the previous one.
    std::atomic<OldSamplesRecord*> records_[2] = {nullptr, nullptr};
    std::atomic<uint32_t> generation_{0};
    std::atomic<int> readers_[2] = {0, 0};
    std::atomic<int> writerBusy_[2] = {0, 0};
    std::atomic<int> length_{0};
    std::atomic<int> arraySize_{0};
    std::atomic<int> pendingLength_{0};
    std::atomic<bool> growPending_{false};
    RingPosition<> writeIndex_;
    std::atomic<int> wrapCount_{0};
    std::atomic<int> hold_{0};
    bool displayOnly_ = false;
    std::atomic<uint8_t> idle_{0};
    std::atomic<int> blockPositions_[kOldSamplesWorkers];
    std::atomic<int> published_{0};
    Semaphore wakeSemaphores_[kOldSamplesScopes];
    std::recursive_mutex lock_;
    int nominalRate_ = 0;
};
