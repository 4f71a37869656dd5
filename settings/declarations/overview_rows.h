#pragma once
// The overview section: the main window's placement, the start-up pages, the active presets,
// the administrator's account with its pending copy, and the answer memories of the warnings
// and questions. The first section of the parameter list.
#include "settings/declarations/section_rows.h"

extern const SectionTable kOverviewTable;
