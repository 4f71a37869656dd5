// The I/O builder's FM output page. Its enable switch is the engine's FM output switch: the
// stream settings hand it to the I/O record (the rate plan's FM upsampling, the collect loop's
// FM device output), the device choice taken at start asks the route for the FM output with it,
// and the value-copying pass also gives it to the entry copy that the block start reads (the
// processing mode and the composite switches).
#include "settings/declarations/io_rows.h"

#include <atomic>

#include "engine/common.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/section_names.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"

namespace {

const ParamNames kDirectSoundcard = section_names(find_section_names("Direct soundcard access", nullptr));

bool outside_vlk(const StartupFlags& flags) { return !flags.vlk; }

void copy_fm_output_to_entry(ParSet& set, Param& item, int, int) {
    if (Common* engine = set.GetEngine())
        engine->entry.fmOutputOn.store(get_current_bool_value(&item) ? 1 : 0, std::memory_order_relaxed);
}

constexpr SectionRow kIoRows[] = {
    {.cls = RowClass::Page, .id = ID_SUBLEVEL_SOUNDCARDS_FM, .labels = {"FM Output", "FM Out"},
     .payload = {.level = 2, .title = "Sound card - FM output"}, .exists = outside_vlk, .section = &kDirectSoundcard},
    {.cls = RowClass::Heading, .id = ID_OPEN_SCFM, .labels = {"FM"}, .payload = {.style = 1}, .exists = outside_vlk},
    {.cls = RowClass::Bool, .id = PARAM_DSO_Enabled, .key = "ScFmEnab", .name = "Enabled",
     .labels = {"FM output|%s", "FM out|%s"}, .payload = {.style = 1, .flag = false}, .init = InitSource::Engine,
     .engine = [](Common& c) -> void* { return &c.engineSettings.dsoEnabled; }, .exists = outside_vlk,
     .hook = copy_fm_output_to_entry, .hookModes = walk_mode_bit(kWalkStore)},
};


// Saved items are distinct by their section and long name (the pair a settings file finds them by).
constexpr RowSpan kIoSpans[] = {{kIoRows, std::size(kIoRows)}};
static_assert(row_saved_names_unique(kIoSpans), "two saved I/O items share section and long name");

}  // namespace

const SectionTable kIoTable{"I/O", kIoRows, static_cast<int>(std::size(kIoRows))};
