#pragma once
// The microphone chain's section ("The ZIVO"): the top page with the overview and the virtual
// console, then the pages of the chain's dehummer, DeReverb, noise gate and AGC. Declared only
// while the chain is offered (neither VLK nor PLM mode).
#include "settings/declarations/section_rows.h"

extern const SectionTable kMicrophoneTable;
// The chain's multiband and wideband compressors, declared right after kMicrophoneTable
// (microphone_compressor_rows.cpp).
extern const SectionTable kMicrophoneCompressorTable;

class Param;
class ParSet;
// The operator shows the Hear and Difference switches.
bool microphone_hear_and_difference(ParSet& set);
// The floor rule of the section: an item not above its floor item takes the floor's value. In
// pass 4 (mode kWalkStore), which stored the item before the rule ran, the raised value is
// stored again, so that the engine never works with a value below the floor.
void microphone_raise_to_floor(ParSet& set, Param& item, int32_t floorId, int mode);

// Whether the program offers the microphone chain under these start-up conditions.
bool microphone_chain_offered(const StartupFlags& flags);
