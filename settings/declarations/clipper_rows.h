#pragma once
// The bass, highs and clipping builder's section tables, in the order the builder declares them.
#include "settings/declarations/section_rows.h"

// The bass effects: the overview page, the Bass EQ's pages, Vidodevez Eded, Voza Ziri with the Sub
// Bass Boost, and the Vudadororeza page with the bass exciter's.
extern const SectionTable kBassOverviewTable;
extern const SectionTable kBassEqTable;
extern const SectionTable kVidodevezTable;
extern const SectionTable kVozaZiriTable;
extern const SectionTable kVudadororezaTable;
// The advanced clipper's main page: its enable switch, bound to the engine's loudness switch.
extern const SectionTable kAdvancedClipperTable;
// Every table of the bass, highs and clipping builder, in declaration order.
extern const SectionTable* const kBassHighsClippingTables[6];
