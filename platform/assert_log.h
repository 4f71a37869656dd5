#pragma once
// Failed internal checks of the processing code. A failed check appends one line to
// "Orlavex_Exceptions_Log.txt" in the working folder, becomes the last-error text and
// advances the error counter; processing always carries on.

constexpr const char* kAssertLogFileName = "Orlavex_Exceptions_Log.txt";

// Does nothing when condition is true. Callable from any thread.
void assert_log(bool condition, const char* message);
