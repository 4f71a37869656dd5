#pragma once
// Checks over the help-text rows that the compiler runs: every identifier in range and given a
// text once, every text non-empty plain 7-bit ASCII, every shared text used by two identifiers
// or more, and no text stored twice (a text that two settings share is one constant, never a
// copy). Rows name a shared text by its index into the shared texts; -1 marks a text of its own.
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

constexpr uint64_t text_hash(const char* s) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (size_t i = 0; s[i] != '\0'; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 1099511628211ull;
    return h;
}

// No two stored texts read the same: the shared texts differ from each other, and every text of
// its own differs from every shared text and from every other text of its own.
// Compares the texts' hashes pair by pair and reads the characters only where two hashes agree,
// so the check stays within the compiler's evaluation limit for the whole table.
constexpr bool no_copies(const HelpTextRow* rows, size_t count, const char* const* shared, size_t sharedCount) {
    const size_t total = sharedCount + count;
    const char** texts = new const char*[total];
    uint64_t* hashes = new uint64_t[total];
    size_t n = 0;
    for (size_t k = 0; k < sharedCount; ++k) texts[n++] = shared[k];
    for (size_t i = 0; i < count; ++i)
        if (rows[i].shared < 0) texts[n++] = rows[i].text;
    for (size_t i = 0; i < n; ++i) hashes[i] = text_hash(texts[i]);
    bool ok = true;
    for (size_t a = 0; a < n && ok; ++a)
        for (size_t b = a + 1; b < n; ++b)
            if (hashes[a] == hashes[b] && same_text(texts[a], texts[b])) {
                ok = false;
                break;
            }
    delete[] hashes;
    delete[] texts;
    return ok;
}

}  // namespace help_checks
