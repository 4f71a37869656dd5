#pragma once
// The microphone chain's section ("The ZIVO"): the top page with the overview and the virtual
// console, then the pages of the chain's dehummer, DeReverb, noise gate and AGC. Declared only
// while the chain is offered (neither VLK nor PLM mode).
#include "settings/declarations/section_rows.h"

extern const SectionTable kMicrophoneTable;

// Whether the program offers the microphone chain under these start-up conditions.
bool microphone_chain_offered(const StartupFlags& flags);
