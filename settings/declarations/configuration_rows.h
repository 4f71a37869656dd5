#pragma once
// The configuration section's tables, in the order its builder declares them: the general page
// (opening the all-settings scope), the login section, the skin and size pages with the
// application-settings headings, the CPU and latency page and, with the scheduler, its page.
#include "settings/declarations/section_rows.h"

extern const SectionTable kGeneralTable;
extern const SectionTable kLoginTable;
extern const SectionTable kSkinTable;
extern const SectionTable kCpuTable;
extern const SectionTable kSchedulerTable;

// The Configuration record ("BrastelZQV Configuration" / "Orlavex Configuration").
const ParamNames& configuration_section_record();
