#include "platform/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

struct LowerRun {
    uint32_t first;
    uint32_t count;
    int32_t delta;
    uint32_t stride;
};

constexpr LowerRun kLowerRuns[] = {
#include "platform/unicode_lower_table.inc"
};

}  // namespace

char32_t unicode_to_lower(char32_t cp) {
    const uint32_t c = static_cast<uint32_t>(cp);
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? cp + 32 : cp;
    // The last run starting at or before c.
    const LowerRun* it = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), c,
                                          [](uint32_t v, const LowerRun& r) { return v < r.first; });
    if (it == std::begin(kLowerRuns)) return cp;
    --it;
    const uint32_t offset = c - it->first;
    if (offset >= it->count * it->stride || offset % it->stride != 0) return cp;
    return static_cast<char32_t>(static_cast<int64_t>(c) + it->delta);
}

size_t utf8_prefix_length(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    size_t end = maxBytes;
    // Step back over continuation bytes to the lead byte of the character that the limit cuts,
    // at most three: a longer run of continuation bytes is no character to keep whole.
    size_t back = 0;
    while (end > 0 && back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
        ++back;
    }
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) return maxBytes;
    return end;
}

void utf8_cut(std::string& text, size_t maxBytes) { text.resize(utf8_prefix_length(text, maxBytes)); }
