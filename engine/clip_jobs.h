#pragma once
// Registration of the clipper's column step as a chain job: job code 40 (the clipper built with
// a two-channel engine) and 42 (the one without) run Clip1Ch::RunJob on column 1 of the given
// columns record.
#include <cstdint>

class ChainStages;
struct ClipColumns;

// Sets the record's job code and registers it under that code; false (and nothing registered)
// for a code other than 40 and 42.
bool RegisterClipColumnJob(ChainStages& stages, int32_t code, ClipColumns* columns);
