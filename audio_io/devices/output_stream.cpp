/*
 * Implements the writer's and reader's arithmetic on a ring of frames and the reader's bounded
 * wait for data. Positions wrap at the ring size, so a distance between them is ambiguous; the
 * limits decide whether it means queued frames or a reader that has overtaken the writer. The
 * writer posts a semaphore after writing, and the reader uses it only as a wake-up, judging by the
 * positions each time.
 */
#include "audio_io/devices/output_stream.h"
#include "platform/relaxed_samples.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

OutputStream::OutputStream() {
    spaceSemaphore.Reset(0);
    wakeSemaphore.Reset(0);
    writtenSemaphore.Reset(0);
}

OutputStream::~OutputStream() {
    ReleaseBuffers();
}

void OutputStream::ReleaseBuffers() {
    for (int i = 0; i < 2; ++i) {
        // Borrowed memory is only forgotten here; its lender frees it.
        if (buffers[i].owned && !buffers[i].borrowed) std::free(buffers[i].data);
        buffers[i] = StreamBuffer{};
        if (flags[i].owned && !flags[i].borrowed) std::free(flags[i].data);
        flags[i] = StreamFlagArray{};
    }
    channelA = channelB = -1;
    size = 0;
    block = 0;
    period = 0;
    hasFlags = false;
    exactLead = false;
    readerWaits = false;
    readerWaitsOff = false;
    readerHeard = false;
    readPosition.Move(0);
    writePosition.Move(0);
    readSinceQuery.store(false, std::memory_order_relaxed);
    readerFill.store(0, std::memory_order_relaxed);
    state.store(-1, std::memory_order_relaxed);
    valid.store(false, std::memory_order_relaxed);
    aligned.store(false, std::memory_order_relaxed);
    framesFadedIn = 0;
    writtenEnd.store(-1, std::memory_order_relaxed);
    writerWasAhead = false;
    readerPassed.store(false, std::memory_order_relaxed);
}

void OutputStream::ClearPlayed(int32_t from, int32_t frames) {
    if (size <= 0 || frames <= 0) return;
    frames = std::min(frames, size);
    from %= size;
    if (from < 0) from += size;
    while (frames > 0) {
        // A range across the ring's end takes two passes: size 1000, from 900, frames 300 clears
        // 900 to 999, then 0 to 199.
        const int32_t chunk = std::min(frames, size - from);
        for (int i = 0; i < 2; ++i) {
            if (buffers[i].data) relaxed_fill(buffers[i].data + from, static_cast<size_t>(chunk), 0.0f);
            if (flags[i].data) relaxed_fill(flags[i].data + from, static_cast<size_t>(chunk), uint8_t{0});
        }
        frames -= chunk;
        from = 0;
    }
}

int32_t OutputStream::QueueLimit() const {
    int32_t q2 = 2 * block;
    // Halfway between two blocks and the full ring: size 50176 and block 3072 give 6144 + 22016 =
    // 28160.
    return q2 + (size - q2) / 2;
}

int32_t OutputStream::WriteLimit() const { return std::min(QueueLimit(), size - block); }

int32_t OutputStream::QueuedFrames() const {
    if (size <= 0) return 0;
    int32_t raw = writePosition.Observe() - readPosition.Observe();
    raw %= size;
    if (raw < 0) raw += size;
    if (raw > QueueLimit()) return 0;  // the reader has passed the writer
    return raw;
}

void OutputStream::NoteWritten() {
    if (readerWaits) writtenSemaphore.Post();
}

bool OutputStream::AwaitFrames(int32_t frames, int64_t timeoutNs) {
    if (!readerWaits || size <= 0) return true;
    // Posts of earlier writes are spent: each check below reads the positions themselves.
    while (writtenSemaphore.TryWait()) {
    }
    if (QueuedFrames() >= frames) {
        readerWaitsOff = false;
        return true;
    }
    if (readerWaitsOff || timeoutNs <= 0) return false;
    const timespec deadline = semaphore_deadline_in(timeoutNs, CLOCK_MONOTONIC);
    for (;;) {
        const int r = writtenSemaphore.WaitUntil(deadline, CLOCK_MONOTONIC);
        if (QueuedFrames() >= frames) return true;
        if (r != 0 && r != EINTR) break;
    }
    // Until a later call finds enough frames queued, calls return false at once instead of waiting
    // a full timeout each period.
    readerWaitsOff = true;
    return false;
}
