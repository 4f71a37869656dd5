// Text buffers and the segment lists of the display texts.
#include <cstdlib>
#include <cstring>

#include "platform/aligned.h"
#include "fmrds/rds.h"

bool TextBuffer::Reserve(int cap) {
    Release();
    chars = static_cast<char*>(aligned_alloc_or_report(cap, 1));
    if (!chars) {
        capacity = 0;
        length = 0;
        return false;
    }
    capacity = cap;
    borrowed = 0;
    Clear();
    return true;
}

void TextBuffer::Borrow(char* storage, int cap) {
    Release();
    chars = storage;
    capacity = cap;
    borrowed = 1;
    Clear();
}

void TextBuffer::Clear() {
    length = 0;
    if (chars && capacity > 0) chars[0] = 0;
}

int TextBuffer::Append(const char* s, int n) {
    if (!chars || n <= 0) return 0;
    int room = capacity - 1 - length;
    if (n > room) n = room;
    if (n <= 0) return 0;
    std::memcpy(chars + length, s, static_cast<size_t>(n));
    length += n;
    chars[length] = 0;
    return n;
}

void TextBuffer::Release() {
    if (chars && !borrowed) std::free(chars);
    chars = nullptr;
    capacity = 0;
    length = 0;
    borrowed = 0;
}

void TextBuffer::CenterInEight() {
    if (!chars || length >= 7) return;
    int lead = (8 - length) / 2;
    if (lead <= 0 || length + lead > capacity - 1) return;
    std::memmove(chars + lead, chars, static_cast<size_t>(length));
    std::memset(chars, ' ', static_cast<size_t>(lead));
    length += lead;
    chars[length] = 0;
}

bool RdsSegmentList::Init(int segLength, bool psFlag) {
    segmentLength = segLength;
    ps = psFlag ? 1 : 0;
    capacity = kMaxSegments;
    if (!text.Reserve(kMaxSegments * segLength + 1)) return false;
    scroll = static_cast<int*>(aligned_alloc_or_report(kMaxSegments * static_cast<int>(sizeof(int)), 64));
    minTime = static_cast<float*>(aligned_alloc_or_report(kMaxSegments * static_cast<int>(sizeof(float)), 64));
    minRepeats = static_cast<int*>(aligned_alloc_or_report(kMaxSegments * static_cast<int>(sizeof(int)), 64));
    if (!scroll || !minTime || !minRepeats) return false;
    Clear();
    return true;
}

void RdsSegmentList::Free() {
    text.Release();
    std::free(scroll);
    std::free(minTime);
    std::free(minRepeats);
    scroll = nullptr;
    minTime = nullptr;
    minRepeats = nullptr;
    capacity = 0;
    count = 0;
}

void RdsSegmentList::Clear() {
    text.Clear();
    count = 0;
    hasTags = 0;
}

bool RdsSegmentList::Append(const char* s, int length, int scrollIndex) {
    int n = count;
    if (n >= capacity) return false;
    if (length < 0) length = 0;
    if (length > segmentLength) length = segmentLength;
    char* dst = text.chars + n * segmentLength;
    std::memcpy(dst, s, static_cast<size_t>(length));
    std::memset(dst + length, ' ', static_cast<size_t>(segmentLength - length));
    text.length = (n + 1) * segmentLength;
    text.chars[text.length] = 0;
    scroll[n] = scrollIndex;
    minTime[n] = -1.0f;
    minRepeats[n] = -1;
    count = n + 1;
    return true;
}

void RdsSegmentList::AddScrolled(const char* s, int length, int step) {
    const int n = segmentLength;
    if (step > 0) {
        if (length - n + step > 1) {
            for (int off = 0, index = 1;; off += step, ++index) {
                if (!Append(s + off, length - off, index)) return;
                if (off >= length - n) return;
            }
        }
    } else if (step < 0) {
        int a = length - n - step - 1;
        if (a >= 0) {
            a -= a % (-step);
            for (int off = a, index = 1; off >= 0; off += step, ++index)
                if (!Append(s + off, length - off, index)) return;
            return;
        }
    }
    Append(s, length, 0);
}

namespace {

// Parses the number at the start of text (optional sign); sets *ok when digits were found.
int parse_int(const char* text, int length, bool* ok) {
    int i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int value = 0;
    *ok = false;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        if (value < 100000000) value = value * 10 + (text[i] - '0');
        *ok = true;
        ++i;
    }
    return negative ? -value : value;
}

// A timing rule: numbers followed by S give the minimum time, by T the minimum repeats.
void parse_rule(const char* rule, int length, float* seconds, int* repeats) {
    *seconds = -1.0f;
    *repeats = -1;
    if (length > 32) length = 32;
    char number[40];
    int digits = 0;
    for (int i = 0; i < length; ++i) {
        char c = rule[i];
        if ((c >= '0' && c <= '9') || c == '.') {
            if (digits < 39) number[digits++] = c;
            continue;
        }
        number[digits] = 0;
        if (digits > 0 && (c == 'S' || c == 's')) *seconds = static_cast<float>(std::strtod(number, nullptr));
        if (digits > 0 && (c == 'T' || c == 't')) *repeats = std::atoi(number);
        digits = 0;
    }
}

}  // namespace

void RdsSegmentList::ApplyTiming(const char* timing, int first, int last) {
    if (!timing || first < 0 || last < first || last >= count) return;
    const int runLength = last - first + 1;
    char entry[300];
    const char* p = timing;
    while (*p) {
        // one entry, spaces removed
        int n = 0;
        while (*p && *p != ',') {
            if (*p != ' ' && n < static_cast<int>(sizeof entry) - 1) entry[n++] = *p;
            ++p;
        }
        if (*p == ',') ++p;
        entry[n] = 0;
        if (n == 0) continue;
        const char* eq = static_cast<const char*>(std::memchr(entry, '=', static_cast<size_t>(n)));
        int from = 1, to = runLength;
        const char* rule = entry;
        int ruleLength = n;
        if (eq) {
            int rangeLength = static_cast<int>(eq - entry);
            rule = eq + 1;
            ruleLength = n - rangeLength - 1;
            if (rangeLength == 0) {
                if (runLength != 1) continue;
            } else {
                if (runLength <= 1) continue;
                const char* dots = nullptr;
                for (int i = 0; i + 1 < rangeLength; ++i)
                    if (entry[i] == '.' && entry[i + 1] == '.') {
                        dots = entry + i;
                        break;
                    }
                auto place = [runLength](int v) { return v < 0 ? runLength + v + 1 : v; };
                bool ok = false;
                if (dots) {
                    int aLength = static_cast<int>(dots - entry);
                    int a = aLength ? parse_int(entry, aLength, &ok) : 1;
                    if (aLength && !ok) continue;
                    int bLength = rangeLength - aLength - 2;
                    int b = bLength ? parse_int(dots + 2, bLength, &ok) : -1;
                    if (bLength && !ok) continue;
                    from = place(a);
                    to = place(b);
                    if (from < 1) from = 1;
                    if (to > runLength) to = runLength;
                } else {
                    int v = parse_int(entry, rangeLength, &ok);
                    if (!ok) continue;
                    from = to = place(v);
                    if (from < 1 || from > runLength) continue;
                }
            }
        }
        float seconds;
        int repeats;
        parse_rule(rule, ruleLength, &seconds, &repeats);
        for (int k = from; k <= to; ++k) {
            minTime[first + k - 1] = seconds;
            minRepeats[first + k - 1] = repeats;
        }
    }
}
