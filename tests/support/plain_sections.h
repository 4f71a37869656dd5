#pragma once
// Builders for trees that test one table of their own: the overview without items and the
// configuration section with nothing but its scope marker, so that the test's table is the
// tree's only content between the markers.
#include <cstdint>

#include "params/param_ids.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/section_rows.h"

namespace testsupport {

inline void no_section_items(ParSet&, uint32_t&, void*&, ParamNames&, int32_t&, const int32_t*, const int32_t*) {}

inline constexpr SectionRow kAllSettingsMarkerRow[] = {
    {.cls = RowClass::Marker, .id = ID_BEGIN_ALLSETTINGS_START, .labels = {"---ALLSETTINGS START---"},
     .post = kPostNotSaved}};
inline constexpr SectionTable kAllSettingsMarkerOnly{"configuration marker", kAllSettingsMarkerRow, 1};

// The given builders with an empty overview and a configuration section of its marker alone.
inline TreeBuilders without_configuration(TreeBuilders b = {}) {
    b.overview = no_section_items;
    b.configuration = build_section_table<kAllSettingsMarkerOnly>;
    return b;
}

// Builders whose one section is the given table, built in the I/O section's place (the overview
// as it is built).
inline TreeBuilders only_io_section(SectionBuilder io) {
    TreeBuilders b;
    b.configuration = b.microphone = b.inputCleaning = b.processing = b.bassHighsClipping = b.fm = no_section_items;
    b.io = io;
    return b;
}

}  // namespace testsupport
