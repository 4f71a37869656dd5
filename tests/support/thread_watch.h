#pragma once
// What the thread watch (thread_watch.cpp, linked into every test program) is told about engines
// that tests build for their settings alone; support/test_engine.h calls these.
namespace testsupport {

// Threads started between these two calls are the engine's being built.
void engine_build_begins();
void engine_build_ends();
// An engine built that way is freed without having fed a block: its threads only waited.
void engine_freed_idle();

}  // namespace testsupport
