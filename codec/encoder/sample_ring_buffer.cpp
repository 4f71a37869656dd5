#include "codec/encoder/sample_ring_buffer.h"

#include "codec/control/quillex_core.h"

namespace sample_ring {

void log_too_full(QuillexCore* owner, uint64_t requested, const char* name, uint64_t written) {
    if (owner)
        owner->Log().Log(QuillLogger::kError, "Buffer too full: cannot write {:d} samples @ {} (writing {})", requested,
                         name, written);
}

void log_empty(QuillexCore* owner, uint64_t requested, const char* name, uint64_t got, uint64_t slide) {
    if (owner)
        owner->Log().Log(QuillLogger::kError,
                         "Buffer empty, but {:d} samples requested @ {} (reading {} instead, sliding size {})", requested,
                         name, got, slide);
}

void log_window_too_full(QuillexCore* owner, uint64_t block, const char* name) {
    if (owner)
        owner->Log().Log(QuillLogger::kError, "Buffer too full: cannot write {:d} samples in sliding window @ {}", block,
                         name);
}

}  // namespace sample_ring
