#pragma once
// Checks over section tables that the compiler runs: every identifier declared once, preset
// keys distinct in the 8 characters a key keeps, and saved items distinct by their section and
// long name (the pair a settings file finds them by). Numbered runs are checked item by item,
// with the counter formatted into "%d".
#include <cstddef>
#include <cstdint>

#include "settings/declarations/section_rows.h"

struct RowSpan {
    const SectionRow* rows;
    size_t count;
};

namespace row_checks {

// The text of a row format for one item: "%d" takes the counter, "%%" gives '%'; at most
// `limit` characters, NUL-terminated.
constexpr int expand(const char* format, int number, bool looped, char* out, int limit) {
    int n = 0;
    for (const char* p = format; p && *p && n < limit; ++p) {
        if (looped && p[0] == '%' && p[1] == 'd') {
            char digits[12] = {};
            int d = 0;
            int v = number;
            do {
                digits[d++] = static_cast<char>('0' + v % 10);
                v /= 10;
            } while (v > 0);
            while (d > 0 && n < limit) out[n++] = digits[--d];
            ++p;
        } else if (looped && p[0] == '%' && p[1] == '%') {
            out[n++] = '%';
            ++p;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
    return n;
}

constexpr bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool has_value(RowClass c) {
    switch (c) {
        case RowClass::Bool:
        case RowClass::Float:
        case RowClass::FloatDb:
        case RowClass::FloatRev:
        case RowClass::FloatInvDisp:
        case RowClass::Tilt:
        case RowClass::Int:
        case RowClass::Hex:
        case RowClass::Dec:
        case RowClass::Enum:
        case RowClass::String:
        case RowClass::Peq: return true;
        default: return false;
    }
}

// One declared item: its row, its 1-based counter and the section record current for it.
struct Item {
    const SectionRow* row;
    int number;
    const ParamNames* section;
};

// Calls f(item) for every item of the spans, in declaration order.
template <size_t N, class F>
constexpr void for_each_item(const RowSpan (&spans)[N], F f) {
    const ParamNames* section = nullptr;
    for (const RowSpan& span : spans)
        for (size_t r = 0; r < span.count; ++r) {
            const SectionRow& row = span.rows[r];
            if (row.section) section = row.section;
            for (int k = 0; k < row.repeat; ++k) f(Item{&row, k + 1, section});
        }
}

// True when no two items agree by `same`.
template <size_t N, class Same>
constexpr bool pairwise_distinct(const RowSpan (&spans)[N], Same same) {
    bool distinct = true;
    for_each_item(spans, [&](const Item& a) {
        bool seen = false;
        for_each_item(spans, [&](const Item& b) {
            if (!distinct) return;
            if (a.row == b.row && a.number == b.number) {
                seen = true;
                return;
            }
            if (seen && same(a, b)) distinct = false;
        });
    });
    return distinct;
}

}  // namespace row_checks

template <size_t N>
constexpr bool row_ids_unique(const RowSpan (&spans)[N]) {
    return row_checks::pairwise_distinct(spans, [](const row_checks::Item& a, const row_checks::Item& b) {
        return a.row->id >= 0 && row_item_id(*a.row, a.number - 1) == row_item_id(*b.row, b.number - 1);
    });
}

template <size_t N>
constexpr bool row_keys_unique(const RowSpan (&spans)[N]) {
    return row_checks::pairwise_distinct(spans, [](const row_checks::Item& a, const row_checks::Item& b) {
        if (!a.row->key || !b.row->key) return false;
        char x[9] = {}, y[9] = {};
        row_checks::expand(a.row->key, a.number, a.row->repeat > 1, x, 8);
        row_checks::expand(b.row->key, b.number, b.row->repeat > 1, y, 8);
        return row_checks::same_text(x, y);
    });
}

template <size_t N>
constexpr bool row_saved_names_unique(const RowSpan (&spans)[N]) {
    return row_checks::pairwise_distinct(spans, [](const row_checks::Item& a, const row_checks::Item& b) {
        const auto saved = [](const SectionRow& r) {
            return row_checks::has_value(r.cls) && r.name && !(r.post & kPostNotSaved) &&
                   !(r.cls == RowClass::Bool && r.payload.style == 2);
        };
        if (!saved(*a.row) || !saved(*b.row) || a.section != b.section) return false;
        char x[101] = {}, y[101] = {};
        row_checks::expand(a.row->name, a.number, a.row->repeat > 1, x, 100);
        row_checks::expand(b.row->name, b.number, b.row->repeat > 1, y, 100);
        return row_checks::same_text(x, y);
    });
}
