#pragma once
// The mark of an audio thread: the processing workers and their job threads, the collect threads
// and the RDS synchroniser set it first thing in their bodies, a device callback as it enters the
// engine. Such a thread never allocates and never takes a lock a non-real-time thread may hold;
// the checks that watch this (a test program's allocation and lock counters) read the mark.
namespace audio_thread {

inline thread_local bool marked = false;

inline void Mark() { marked = true; }
inline bool IsMarked() { return marked; }

}  // namespace audio_thread
