#pragma once
// The shown condition of the rows that carry none of their own: a section's rows are walked as a
// copy in which each such row takes the section's default (or its page's) shown condition; pages
// get no shown refresh whatever they carry. Made at start-up: the sanitizers' builds cannot
// compare function addresses while compiling, so the declaration's own checks run on the rows as
// written.
#include <array>
#include <cstddef>
#include <cstdint>

#include "settings/declarations/section_rows.h"

// A copy of a section's rows in which every row without a shown condition of its own takes the
// section's.
template <size_t N>
std::array<SectionRow, N> with_shown_fallback(const SectionRow (&rows)[N], ConditionFn fallbackShown) {
    std::array<SectionRow, N> out{};
    for (size_t i = 0; i < N; ++i) {
        out[i] = rows[i];
        if (!out[i].shownWhen) out[i].shownWhen = fallbackShown;
    }
    return out;
}

// The same for a table of several pages: each page's rows fall back on that page's shown
// condition (`pages` pairs a page identifier with it); rows before the first named page fall
// back on `firstShown`.
struct PageShown {
    int32_t page;
    ConditionFn shown;
};
template <size_t N, size_t P>
std::array<SectionRow, N> with_shown_fallback_by_page(const SectionRow (&rows)[N], ConditionFn firstShown,
                                                      const PageShown (&pages)[P]) {
    std::array<SectionRow, N> out{};
    ConditionFn fallback = firstShown;
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].cls == RowClass::Page)
            for (const PageShown& p : pages)
                if (p.page == rows[i].id) fallback = p.shown;
        out[i] = rows[i];
        if (!out[i].shownWhen) out[i].shownWhen = fallback;
    }
    return out;
}
