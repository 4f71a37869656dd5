/*
 * Guards the two folder texts with one lock and hands them out as copies, so a reader never sees a
 * half-written one.
 */
#include "dsp/selftest/self_test_settings.h"

#include <cstring>

namespace {

// Cuts text that is too long and treats null as empty; out is terminated whenever it has room for
// a byte. A size of 260 with limit 256 keeps 256 characters.
void copy_bounded(char* out, int size, const char* text, int limit) {
    if (!out || size <= 0) return;
    int n = 0;
    if (text)
        while (n < limit && n < size - 1 && text[n]) ++n;
    if (n > 0) std::memcpy(out, text, size_t(n));
    out[n] = '\0';
}

}  // namespace

void SelfTestSettings::SetDirectory(const char* text) {
    std::lock_guard<std::mutex> g(lock_);
    copy_bounded(directory_, kDirectorySize, text, 256);
}

void SelfTestSettings::CopyDirectory(char* out, int size) const {
    std::lock_guard<std::mutex> g(lock_);
    copy_bounded(out, size, directory_, kDirectorySize);
}

void SelfTestSettings::SetRoot(const char* text) {
    std::lock_guard<std::mutex> g(lock_);
    copy_bounded(root_, kRootSize, text, kRootSize - 1);
}

void SelfTestSettings::CopyRoot(char* out, int size) const {
    std::lock_guard<std::mutex> g(lock_);
    copy_bounded(out, size, root_, kRootSize);
}
