#pragma once
// The ring through which one splitter subtarget feeds up to two output channels of a device.
// The writer (collect thread) owns writePosition, the reader (playback callback) owns
// readPosition; both are atomics read by the other side.

#include <atomic>
#include <cstdint>

#include "platform/semaphore.h"
#include "platform/spsc_ring.h"

struct StreamBuffer {
    float* data = nullptr;
    int32_t capacity = 0;
    bool owned = false;
    bool borrowed = false;
};

struct StreamFlagArray {
    uint8_t* data = nullptr;
    int32_t capacity = 0;
    bool owned = false;
    bool borrowed = false;
};

struct OutputStream {
    int32_t size = 0;                       // ring length in frames
    bool hasFlags = false;
    // The output latency in whole device periods: the writer's lead over the reader after the
    // alignment, and the time a processed block may come late without being lost.
    int32_t block = 0;
    int32_t period = 0;                     // frames the reader plays per callback (0: unknown)
    // The lead is taken to the frame, not rounded up to whole device periods (the low-latency
    // output, whose lead is sized from its own frame and counted to the frame). Set by the
    // splitter before the device sizes the stream.
    bool exactLead = false;
    // The reader waits, for a bounded time, for the writer to have written the frames of the
    // period it is about to play (the low-latency output: its lead is as short as the path allows,
    // so a writer woken late would otherwise lose frames). Set with exactLead.
    bool readerWaits = false;
    // The reader's own: a wait that ran out stops the waits until the writer is ahead again, so
    // a writer that has stopped costs the reader one bounded wait, not one per period.
    bool readerWaitsOff = false;
    // The reader's own: it has played a written frame. Until then a waiting reader's stream is
    // silence and then its first frames, which play whole: no cross-fade into them.
    bool readerHeard = false;
    RingPosition<> readPosition;
    RingPosition<> writePosition;  // before the writer's offset; may be negative after alignment
    std::atomic<bool> readSinceQuery{false};
    std::atomic<int32_t> readerFill{0};
    std::atomic<int32_t> state{-1};         // -1 empty, 0 partial, 1 full
    int32_t channelA = -1;
    int32_t channelB = -1;
    StreamBuffer buffers[2];
    StreamFlagArray flags[2];
    Semaphore spaceSemaphore;
    Semaphore wakeSemaphore;
    // Posted by the writer after each write to a stream whose reader waits (see readerWaits).
    Semaphore writtenSemaphore;
    std::atomic<bool> valid{false};
    std::atomic<bool> aligned{false};
    std::atomic<bool> pacedWriter{false};
    // Playback callbacks that hold a buffer of this stream; buffers are given back only at 0.
    std::atomic<int32_t> readers{0};
    // Frames the writer dropped because the reader had not yet played what they would overwrite.
    std::atomic<int64_t> droppedFrames{0};
    // Frames written since the stream was built (counted up to the fade-in length; the writer's
    // own value): a rebuilt low-latency stream fades in instead of starting with a step.
    int32_t framesFadedIn = 0;
    // Where the frames written so far end (the writer's offset included; -1 before its first
    // write, which only places itself), stored by the writer as each write begins.
    std::atomic<int32_t> writtenEnd{-1};
    // The reader's own: at its last look written frames lay ahead of it.
    bool writerWasAhead = false;
    // Set by the reader when it finds no written frame ahead of its read position after there had
    // been some: the output ran dry. The writer takes it and goes on one output latency ahead of
    // the reader, however far the reader got meanwhile (the positions alone wrap around the ring
    // and cannot tell a reader that passed the writer by most of a ring from a writer ahead).
    std::atomic<bool> readerPassed{false};

    OutputStream();
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Frees owned buffers and flag arrays, drops borrowed ones, clears channels, size, flags and
    // positions.
    void ReleaseBuffers();
    // Silences the frames [from, from + frames) of the ring (wrapping), audio and flags: the
    // reader clears what it has played, so a writer that stalls leaves silence behind the reader
    // instead of the audio of the ring's previous lap.
    void ClearPlayed(int32_t from, int32_t frames);
    // Frames queued for the reader as the writer sees them (0 when the reader has passed).
    int32_t QueuedFrames() const;
    // Largest queue the writer may build: the half-ring limit of the fill query.
    int32_t QueueLimit() const;
    // The most the writer leads its reader by: the queue limit, and never into the block the
    // reader may be playing. A reader further behind the writer than this has passed it.
    int32_t WriteLimit() const;
    // The writer's side of the reader's wait: called after each write.
    void NoteWritten();
    // The reader's wait for the next `frames` frames from its read position: returns once the
    // writer has passed them (true), or after timeoutNs without them (false; the reader plays
    // what is there, silence where nothing was written). A stream whose reader does not wait, or
    // whose last wait ran out while the writer is still behind, answers at once.
    bool AwaitFrames(int32_t frames, int64_t timeoutNs);
};
