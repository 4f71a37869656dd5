// Rows for the preset-scope tests: a section of their own ("Test"), three row makers (an on/off
// item, a page and a scope marker) and the table over a test's rows. The makers are defined
// again at each inclusion, since a test file takes them away at its end (the test files are
// compiled in batches).
#ifndef ORLAVEX_TESTS_PRESET_SCOPE_ROWS
#define ORLAVEX_TESTS_PRESET_SCOPE_ROWS
#include "params/param_records.h"
#include "settings/declarations/section_rows.h"

inline const ParamNames kTestSection = [] {
    ParamNames n;
    make_param_names(n, "Test", nullptr);
    return n;
}();

// A table over a test's own rows.
template <int N>
constexpr SectionTable rows_table(const char* name, const SectionRow (&rows)[N]) {
    return {name, rows, N};
}
#endif

#undef ITEM
#undef PAGE
#undef MARKER

#define ITEM(ident, k) \
    SectionRow { .cls = RowClass::Bool, .id = ident, .key = k, .name = k, .labels = {k "|%s"}, .section = &kTestSection }
#define PAGE(ident, caption) \
    SectionRow { .cls = RowClass::Page, .id = ident, .labels = {caption}, .payload = {.level = 1} }
#define MARKER(ident) \
    SectionRow { .cls = RowClass::Marker, .id = ident, .labels = {#ident}, .post = kPostNotSaved }
