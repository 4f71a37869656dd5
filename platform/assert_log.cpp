#include "platform/assert_log.h"

#include <cstdio>

#include "platform/thread_failure.h"

void assert_log(bool condition, const char* message) {
    if (condition) return;
    if (!message) message = "";
    // The file is opened for every failure so that lines from several threads are appended
    // whole and the file may be removed or rotated while the program runs.
    if (FILE* f = std::fopen(kAssertLogFileName, "a")) {
        std::fprintf(f, "Varnok Orlavex: ASSERT failed: %s\n", message);
        std::fclose(f);
    }
    // A log that cannot be written must not lose the failure: the text and the count still go
    // where the interfaces show them.
    record_last_error(message);
    count_error();
}
