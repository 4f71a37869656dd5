#pragma once
// Checks over section tables that the compiler runs: every identifier declared once, preset
// keys distinct in the 8 characters a key keeps, saved items distinct by their section and
// long name (the pair a settings file finds them by), every row named "Hear" kept out of files,
// and families well formed. Numbered runs and families are checked item by item, with their
// counters formatted in as the declaration formats them ("%d", "%2d", "%02d").
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "settings/declarations/section_rows.h"

struct RowSpan {
    const SectionRow* rows;
    size_t count;
};
// The span of a table's rows (an array or a std::array of them).
template <class Rows>
constexpr RowSpan row_span(const Rows& rows) {
    return {std::data(rows), std::size(rows)};
}

namespace row_checks {

// Writes number in decimal, at least width characters, padded with pad.
constexpr int put_number(int number, int width, char pad, char* out, int n, int limit) {
    char digits[12] = {};
    int d = 0;
    const bool negative = number < 0;
    unsigned v = negative ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    do {
        digits[d++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (negative) digits[d++] = '-';
    for (int w = d; w < width && n < limit; ++w) out[n++] = pad;
    while (d > 0 && n < limit) out[n++] = digits[--d];
    return n;
}

// The text of a row format for one item, as the declaration makes it. When looped, "%d",
// "%Nd" (padded with blanks to N) and "%0Nd" (with zeros) take the counters in order, first
// then second; with collapse, "%%" gives '%' (labels), without it stays "%%" (keys and long
// names, which are never formatted otherwise). At most `limit` characters, NUL-terminated.
constexpr int expand(const char* format, int first, int second, bool looped, bool collapse, char* out, int limit) {
    int n = 0;
    int used = 0;
    for (const char* p = format; p && *p && n < limit; ++p) {
        if (looped && p[0] == '%') {
            if (p[1] == '%') {
                out[n++] = '%';
                if (!collapse && n < limit) out[n++] = '%';
                ++p;
                continue;
            }
            const char* q = p + 1;
            const char pad = *q == '0' ? '0' : ' ';
            if (*q == '0') ++q;
            int width = 0;
            while (*q >= '0' && *q <= '9') width = width * 10 + (*q++ - '0');
            if (*q == 'd' && used < 2) {
                n = put_number(used++ == 0 ? first : second, width, pad, out, n, limit);
                p = q;
                continue;
            }
        }
        out[n++] = *p;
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

// Whether a row's items are written to settings files.
constexpr bool row_saved(const SectionRow& r) {
    return has_value(r.cls) && r.name && !(r.post & kPostUnsaved) && !(r.cls == RowClass::Bool && r.payload.style == 2);
}

// One declared item: its row, its band k and second counter j, and the section record current
// for it.
struct Item {
    const SectionRow* row;
    int k;
    int j;
    const ParamNames* section;
    // Whether the item's texts take counters (a numbered run or a family member).
    bool looped;
};

// The texts of an item's formats.
constexpr int expand_text(const Item& item, const char* format, bool label, char* out, int limit,
                          bool name = false) {
    const SectionRow& r = *item.row;
    const int base = label ? r.labelBase : r.textBase + (name ? r.nameShift : 0);
    return expand(format, item.k + base, item.j + r.innerBase, item.looped && !(label && r.fixedLabels),
                  label, out, limit);
}

// Calls f(item) for every item of the spans, in declaration order (start-up conditions
// ignored: every item that any start may declare).
template <size_t N, class F>
constexpr void for_each_item(const RowSpan (&spans)[N], F f) {
    const ParamNames* section = nullptr;
    for (const RowSpan& span : spans)
        for (size_t r = 0; r < span.count; ++r) {
            const SectionRow& row = span.rows[r];
            if (row.section) section = row.section;
            if (row.cls == RowClass::Family) {
                const RowFamily& family = *row.family;
                for (int k = 0; k < family.count; ++k)
                    for (int m = 0; m < family.rowCount; ++m) {
                        const SectionRow& member = family.rows[m];
                        if (k < member.firstK || k > row_last_k(member, family)) continue;
                        for (int j = 0; j < member.inner; ++j) f(Item{&member, k, j, section, true});
                    }
                continue;
            }
            for (int k = 0; k < row.repeat; ++k) f(Item{&row, k, 0, section, row.repeat > 1});
        }
}

// A text of fixed room, comparable as a whole.
template <int Room>
struct Text {
    char c[Room + 1] = {};
    int section = -1;
    friend constexpr auto operator<=>(const Text&, const Text&) = default;
};

// True when no two of the values are equal: sorted, equal values are neighbours (a table of a
// thousand items compared pair by pair cost the compiler most of a minute).
template <class T>
constexpr bool all_distinct(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return std::adjacent_find(values.begin(), values.end()) == values.end();
}

// The index of a section record among those seen, by identity.
constexpr int section_index(std::vector<const ParamNames*>& seen, const ParamNames* section) {
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i] == section) return static_cast<int>(i);
    seen.push_back(section);
    return static_cast<int>(seen.size()) - 1;
}

}  // namespace row_checks

template <size_t N>
constexpr bool row_ids_unique(const RowSpan (&spans)[N]) {
    std::vector<int32_t> ids;
    row_checks::for_each_item(spans, [&](const row_checks::Item& a) {
        if (a.row->id >= 0 || a.row->ids) ids.push_back(row_item_id(*a.row, a.k, a.j));
    });
    return row_checks::all_distinct(ids);
}

template <size_t N>
constexpr bool row_keys_unique(const RowSpan (&spans)[N]) {
    std::vector<row_checks::Text<8>> keys;
    row_checks::for_each_item(spans, [&](const row_checks::Item& a) {
        if (!a.row->key) return;
        row_checks::Text<8> t;
        row_checks::expand_text(a, a.row->key, false, t.c, 8);
        keys.push_back(t);
    });
    return row_checks::all_distinct(keys);
}

template <size_t N>
constexpr bool row_saved_names_unique(const RowSpan (&spans)[N]) {
    std::vector<row_checks::Text<100>> names;
    std::vector<const ParamNames*> sections;
    row_checks::for_each_item(spans, [&](const row_checks::Item& a) {
        if (!row_checks::row_saved(*a.row) || a.row->sharedName) return;
        row_checks::Text<100> t;
        t.section = row_checks::section_index(sections, a.section);
        row_checks::expand_text(a, a.row->name, false, t.c, 100, true);
        names.push_back(t);
    });
    return row_checks::all_distinct(names);
}

// Every row whose long name is "Hear" carries kPostHear.
template <size_t N>
constexpr bool row_hears_unsaved(const RowSpan (&spans)[N]) {
    bool marked = true;
    row_checks::for_each_item(spans, [&](const row_checks::Item& a) {
        if (a.row->name && row_checks::same_text(a.row->name, "Hear") && !(a.row->post & kPostHear)) marked = false;
    });
    return marked;
}

// Families are well formed: each Family row has a family of at least one band whose members
// are item rows with band ranges inside it, at least one item per band counter, no section
// switch of their own and no numbered run; no Family row switches a section.
template <size_t N>
constexpr bool row_families_well_formed(const RowSpan (&spans)[N]) {
    for (const RowSpan& span : spans)
        for (size_t r = 0; r < span.count; ++r) {
            const SectionRow& row = span.rows[r];
            if ((row.cls == RowClass::Family) != (row.family != nullptr)) return false;
            if (row.cls != RowClass::Family) continue;
            const RowFamily& f = *row.family;
            if (row.section || f.count < 1 || f.rowCount < 1) return false;
            for (int m = 0; m < f.rowCount; ++m) {
                const SectionRow& member = f.rows[m];
                if (member.cls == RowClass::Family || member.section || member.repeat != 1 || member.inner < 1)
                    return false;
                if (member.firstK < 0 || member.firstK > row_last_k(member, f) || row_last_k(member, f) >= f.count)
                    return false;
            }
        }
    return true;
}

// A failed check's stop: not constexpr, so a constant evaluation that reaches it fails there and
// the compiler's message shows the line that names the check.
void row_check_failed(const char* what);

// The checks a section may go without: preset keys that agree in their first 8 characters
// (sections whose older keys do).
enum RowCheckExemption : uint32_t { kKeysMayAgree = 1u << 0 };

// Every check above over one section's spans, but those it is exempt from, for one
// static_assert a section:
//   static_assert(section_rows_sound(kSpans));
template <size_t N>
constexpr bool section_rows_sound(const RowSpan (&spans)[N], uint32_t exemptions = 0) {
    if (!row_ids_unique(spans)) row_check_failed("two rows declare one identifier");
    if (!(exemptions & kKeysMayAgree) && !row_keys_unique(spans))
        row_check_failed("two keys agree in their first 8 characters");
    if (!row_saved_names_unique(spans)) row_check_failed("two saved items share section and long name");
    if (!row_hears_unsaved(spans)) row_check_failed("a Hear switch would be saved");
    if (!row_families_well_formed(spans)) row_check_failed("a family is malformed");
    return true;
}
