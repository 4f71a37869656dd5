// The advanced clipper's page of the bass, highs and clipping builder: the page, its headings and
// the enable switch, whose value is the engine's loudness switch (the block start hands it to the
// chains' output paths, whose clipper section runs only while it is set).
#include "settings/declarations/clipper_rows.h"

#include "engine/common.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/section_names.h"

namespace {

// Stored in the settings file's "Common" section of the clipper.
const ParamNames kClipperCommon = section_names(find_section_names("Clipper", "Common"));

constexpr SectionRow kAdvancedClipperRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_LOUDNESS, .labels = {"Advanced Clipper", "Clipper"},
     .payload = {.level = 2, .title = "Advanced Clipper"}, .section = &kClipperCommon},
    {.cls = RowClass::Heading, .id = ID_OPEN_LOUDNESS_MAIN, .labels = {"Main"}, .payload = {.style = 1}},
    {.cls = RowClass::Heading, .id = ID_OPEN_CLIPVOL, .labels = {"Loudness"}, .payload = {.style = 1}},
    {.cls = RowClass::Bool, .id = PARAM_LoudnessOn, .key = "LdEnab", .name = "Extra loudness - Enabled",
     .labels = {"Advanced Clipper|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &c.engineSettings.loudnessOn; }},
};


// Saved items are distinct by their section and long name (the pair a settings file finds them by).
constexpr RowSpan kClipperSpans[] = {{kAdvancedClipperRows, std::size(kAdvancedClipperRows)}};
static_assert(row_saved_names_unique(kClipperSpans), "two saved clipper items share section and long name");

}  // namespace

const SectionTable kAdvancedClipperTable{"advanced clipper", kAdvancedClipperRows,
                                         static_cast<int>(std::size(kAdvancedClipperRows))};
