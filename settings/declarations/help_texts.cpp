#include "settings/declarations/help_texts.h"

#include <cstddef>
#include <iterator>

#include "settings/declarations/help_text_checks.h"

namespace {

// The texts that several settings share, each one constant: HELP_SHARED(name, "text") in
// help_texts_shared.def, and HELP_ROW(identifier, name) for each setting that shows it.
enum SharedText : int {
#define HELP_SHARED(name, text) name,
#define HELP_ROW(id, name)
#include "settings/declarations/help_texts_shared.def"
#undef HELP_ROW
#undef HELP_SHARED
};

constexpr const char* kSharedTexts[] = {
#define HELP_SHARED(name, text) text,
#define HELP_ROW(id, name)
#include "settings/declarations/help_texts_shared.def"
#undef HELP_ROW
#undef HELP_SHARED
};

// One row per identifier with a text: the shared ones first, then the texts of their own
// (HELP_OWN(identifier, "text") in help_texts.def).
constexpr HelpTextRow kRows[] = {
#define HELP_SHARED(name, text)
#define HELP_ROW(id, name) {id, kSharedTexts[name], name},
#include "settings/declarations/help_texts_shared.def"
#undef HELP_ROW
#undef HELP_SHARED
#define HELP_OWN(id, text) {id, text, -1},
#include "settings/declarations/help_texts.def"
#undef HELP_OWN
};

constexpr size_t kRowCount = std::size(kRows);
constexpr size_t kSharedCount = std::size(kSharedTexts);

static_assert(help_checks::kIdCount == ID_IDCOUNT);
static_assert(help_checks::ids_assigned_once(kRows, kRowCount), "a help row's identifier is out of range or has two rows");
static_assert(help_checks::texts_plain(kRows, kRowCount, kSharedTexts, kSharedCount),
              "a help text is empty or not plain 7-bit ASCII");
static_assert(help_checks::shared_texts_shared(kRows, kRowCount, kSharedTexts, kSharedCount),
              "a shared help text has fewer than two settings");
static_assert(help_checks::no_copies(kRows, kRowCount, kSharedTexts, kSharedCount),
              "a help text is stored twice; share one constant instead");

constexpr const char kEmpty[] = "";

constexpr void build(HelpTextTable& table) {
    for (int32_t id = 0; id < ID_IDCOUNT; ++id) {
        table.texts[id] = kEmpty;
        table.webFlags[id] = 0;
    }
    for (const HelpTextRow& row : kRows) table.texts[row.id] = row.text;
}

constexpr HelpTextTable built_table() {
    HelpTextTable table{};
    build(table);
    return table;
}

constexpr bool in_table(int32_t id) { return static_cast<uint32_t>(id) < static_cast<uint32_t>(ID_IDCOUNT); }

}  // namespace

// Built by the compiler, so no reader can see it half filled, whatever the order of start-up.
constinit HelpTextTable g_help_texts = built_table();

void build_help_texts(HelpTextTable& table) { build(table); }

const char* help_text(const HelpTextTable& table, int32_t id) { return in_table(id) ? table.texts[id] : kEmpty; }

uint8_t help_flag(const HelpTextTable& table, int32_t id) { return in_table(id) ? table.webFlags[id] : 0; }

const char* help_text(int32_t id) { return help_text(g_help_texts, id); }

uint8_t help_flag(int32_t id) { return help_flag(g_help_texts, id); }
