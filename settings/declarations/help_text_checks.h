#pragma once
// Checks over the help-text rows that the compiler runs: every identifier in range and given a
// text once, every text non-empty plain 7-bit ASCII, every shared text used by two identifiers
// or more, and no text stored twice (a text that two settings share is one constant, never a
// copy). Rows name a shared text by its index into the shared texts; -1 marks a text of its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>

struct HelpTextRow {
    int32_t id;
    const char* text;
    int shared;
};

namespace help_checks {

constexpr int kIdCount = 14649;

// Stops at the first difference, so most pairs cost a few characters.
constexpr bool same_text(const char* a, const char* b) {
    size_t i = 0;
    while (a[i] != '\0' && a[i] == b[i]) ++i;
    return a[i] == b[i];
}

// Every identifier lies in 0..14648 and has one row.
constexpr bool ids_assigned_once(const HelpTextRow* rows, size_t count) {
    bool seen[kIdCount] = {};
    for (size_t i = 0; i < count; ++i) {
        const int32_t id = rows[i].id;
        if (id < 0 || id >= kIdCount || seen[id]) return false;
        seen[id] = true;
    }
    return true;
}

// Printable ASCII, line breaks allowed; no tab, no other control character, no byte above 126.
constexpr bool plain_ascii(const char* s) {
    if (s == nullptr || s[0] == '\0') return false;
    for (size_t i = 0; s[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c != '\n' && (c < 0x20 || c > 0x7E)) return false;
    }
    return true;
}

constexpr bool texts_plain(const HelpTextRow* rows, size_t count, const char* const* shared, size_t sharedCount) {
    for (size_t i = 0; i < count; ++i)
        if (!plain_ascii(rows[i].text)) return false;
    for (size_t k = 0; k < sharedCount; ++k)
        if (!plain_ascii(shared[k])) return false;
    return true;
}

// Each shared text is named by two rows or more, and a row that names one points at it.
constexpr bool shared_texts_shared(const HelpTextRow* rows, size_t count, const char* const* shared,
                                   size_t sharedCount) {
    for (size_t k = 0; k < sharedCount; ++k) {
        int users = 0;
        for (size_t i = 0; i < count; ++i)
            if (rows[i].shared == static_cast<int>(k)) ++users;
        if (users < 2) return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const int k = rows[i].shared;
        if (k < -1 || k >= static_cast<int>(sharedCount)) return false;
        if (k >= 0 && !same_text(rows[i].text, shared[k])) return false;
    }
    return true;
}

// Orders texts by their characters (as unsigned bytes).
constexpr bool text_before(const char* a, const char* b) {
    size_t i = 0;
    while (a[i] != '\0' && a[i] == b[i]) ++i;
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
}

// No two stored texts read the same: the shared texts differ from each other, and every text of
// its own differs from every shared text and from every other text of its own. The stored texts
// are sorted, so that equal ones meet as neighbours: comparing every pair would take the compiler
// past its evaluation limit with the whole table.
constexpr bool no_copies(const HelpTextRow* rows, size_t count, const char* const* shared, size_t sharedCount) {
    size_t stored = sharedCount;
    for (size_t i = 0; i < count; ++i)
        if (rows[i].shared < 0) ++stored;
    const char** texts = new const char*[stored > 0 ? stored : 1];
    size_t n = 0;
    for (size_t k = 0; k < sharedCount; ++k) texts[n++] = shared[k];
    for (size_t i = 0; i < count; ++i)
        if (rows[i].shared < 0) texts[n++] = rows[i].text;
    std::sort(texts, texts + n, text_before);
    bool distinct = true;
    for (size_t i = 1; i < n && distinct; ++i) distinct = !same_text(texts[i - 1], texts[i]);
    delete[] texts;
    return distinct;
}

}  // namespace help_checks
