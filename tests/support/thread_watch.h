#pragma once
// The thread watch (thread_watch.cpp, linked into every test program): the threads the program
// started, and what it is told about engines that tests build for their settings alone
// (support/test_engine.h calls those).
namespace testsupport {

// Threads started between these two calls are the engine's being built.
void engine_build_begins();
void engine_build_ends();
// An engine built that way is freed without having fed a block: its threads only waited.
void engine_freed_idle();

// The counts at one moment.
struct ThreadMark {
    unsigned long started = 0, engineStarted = 0, built = 0, idle = 0;
};
ThreadMark thread_mark();
// True when threads other than those of engines built and freed idle were started since the mark
// (never in the thread checker's build, which counts none).
bool threads_ran_since(const ThreadMark& mark);

}  // namespace testsupport
