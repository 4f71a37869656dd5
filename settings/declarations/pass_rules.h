#pragma once
// The pass columns of a section's rows given as a table beside the rows: per identifier (a
// family member's row by its own identifier) its shown condition and its visible, available and
// enabled calls in passes 3 and 4. A section's rows are walked as a copy with these columns
// filled in; rows the table does not name get the section's default shown condition (pages get
// no shown refresh whatever they carry). Made at start-up: the sanitizers' builds cannot compare
// function addresses while compiling, so the declaration's own checks run on the rows as written.
#include <array>
#include <cstddef>
#include <cstdint>

#include "settings/declarations/section_rows.h"

struct PassRule {
    int32_t id;
    ConditionFn shown = nullptr;
    ConditionFn visible = nullptr;
    ConditionFn available = nullptr;
    ConditionFn enabled = nullptr;
};

// Fills the pass columns of a copy of the row from the rule naming its identifier; a column the
// rule leaves empty keeps the row's own.
template <size_t M>
constexpr SectionRow with_pass_rule(SectionRow r, const PassRule (&rules)[M], ConditionFn fallbackShown) {
    for (const PassRule& rule : rules) {
        if (rule.id != r.id) continue;
        if (rule.shown) r.shownWhen = rule.shown;
        if (rule.visible) r.visibleWhen = rule.visible;
        if (rule.available) r.availableWhen = rule.available;
        if (rule.enabled) r.enabledWhen = rule.enabled;
        break;
    }
    if (!r.shownWhen) r.shownWhen = fallbackShown;
    return r;
}

template <size_t N, size_t M>
std::array<SectionRow, N> with_pass_rules(const SectionRow (&rows)[N], const PassRule (&rules)[M],
                                          ConditionFn fallbackShown) {
    std::array<SectionRow, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = with_pass_rule(rows[i], rules, fallbackShown);
    return out;
}

// A copy of a section's rows in which every row without a shown condition of its own takes the
// section's (pages get no shown refresh whatever they carry).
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
template <size_t N, size_t M, size_t P>
std::array<SectionRow, N> with_pass_rules_by_page(const SectionRow (&rows)[N], const PassRule (&rules)[M],
                                                  ConditionFn firstShown, const PageShown (&pages)[P]) {
    std::array<SectionRow, N> out{};
    ConditionFn fallback = firstShown;
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].cls == RowClass::Page)
            for (const PageShown& p : pages)
                if (p.page == rows[i].id) fallback = p.shown;
        out[i] = with_pass_rule(rows[i], rules, fallback);
    }
    return out;
}

// The same for a table of several pages, each page's rows falling back on that page's shown
// condition, as with_pass_rules_by_page.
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
