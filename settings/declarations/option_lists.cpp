#include "settings/declarations/option_lists.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

enum class RowKind { List, Row, Decimal, Fm, Khz };

struct SourceRow {
    RowKind kind;
    int32_t a;  // list number, value or first value
    int32_t b;  // last value of a range
    int32_t base;
    int32_t step;
    const char* text;  // option text, or the list title
    const char* label;
};

#define OPTION_LIST(number, title) {RowKind::List, number, 0, 0, 0, title, nullptr},
#define OPTION_ROW(value, text, label) {RowKind::Row, value, 0, 0, 0, text, label},
#define OPTION_DECIMAL(lo, hi) {RowKind::Decimal, lo, hi, 0, 0, nullptr, nullptr},
#define OPTION_FM(lo, hi) {RowKind::Fm, lo, hi, 0, 0, nullptr, nullptr},
#define OPTION_KHZ(lo, hi, base, step) {RowKind::Khz, lo, hi, base, step, nullptr, nullptr},
constexpr SourceRow kSourceRows[] = {
#include "settings/declarations/option_lists.def"
};
#undef OPTION_LIST
#undef OPTION_ROW
#undef OPTION_DECIMAL
#undef OPTION_FM
#undef OPTION_KHZ

struct BuiltList {
    const char* title = "";
    std::vector<EnumOption> options;
};

// Every record's text is formatted from integers, so no locale can change it.
std::string decimal(long value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%ld", value);
    return buffer;
}

void append_range(std::vector<EnumOption>& out, const SourceRow& row) {
    for (int32_t v = row.a; v <= row.b; ++v) {
        std::string text;
        switch (row.kind) {
        case RowKind::Decimal: text = decimal(v); break;
        case RowKind::Fm: {
            const long tenths = 875 + v;  // 87.5 MHz + 0.1 MHz per step
            text = decimal(tenths / 10) + "." + decimal(tenths % 10);
            break;
        }
        case RowKind::Khz: text = decimal(row.base + static_cast<long>(row.step) * (v - row.a)); break;
        default: break;
        }
        out.emplace_back(v, text, text);
    }
}

std::array<BuiltList, kLastOptionList + 1>& built_lists() {
    static std::array<BuiltList, kLastOptionList + 1> lists;
    return lists;
}

std::once_flag built_once;

void build_all() {
    auto& lists = built_lists();
    BuiltList* current = nullptr;
    for (const SourceRow& row : kSourceRows) {
        if (row.kind == RowKind::List) {
            current = (row.a >= 1 && row.a <= kLastOptionList) ? &lists[row.a] : nullptr;
            if (current) current->title = row.text;
            continue;
        }
        if (!current) continue;
        if (row.kind == RowKind::Row) current->options.emplace_back(row.a, row.text, row.label);
        else append_range(current->options, row);
    }
    for (BuiltList& list : lists) list.options.shrink_to_fit();
}

}  // namespace

void build_option_lists() { std::call_once(built_once, build_all); }

OptionTable option_list(int number) {
    if (number < 1 || number > kLastOptionList) return {};
    build_option_lists();
    const auto& list = built_lists()[number];
    if (list.options.empty()) return {};
    return {list.options.data(), static_cast<int>(list.options.size())};
}

const char* option_list_title(int number) {
    if (number < 1 || number > kLastOptionList) return "";
    build_option_lists();
    return built_lists()[number].title;
}

OptionTable alternative_frequency_list(bool rbds) { return option_list(rbds ? 19 : 18); }
OptionTable programme_type_list(bool rbds) { return option_list(rbds ? 21 : 20); }
OptionTable detection_type_list(int compressorType) { return option_list(compressorType == 2 ? 45 : 46); }

int display_sync_option_count(bool vlk) { return vlk ? 2 : option_list(44).count; }
