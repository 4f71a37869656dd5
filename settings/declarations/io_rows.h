#pragma once
// The I/O builder's section table.
#include "settings/declarations/section_rows.h"

// The FM output page (outside VLK mode): its page, heading and enable switch, whose value is the
// engine's FM output switch. The FM output's device item is one of the sound-device items
// (io_device_items.h).
extern const SectionTable kIoTable;
