#pragma once
// The bass, highs and clipping builder's section tables after the bass effects, in the order the
// builder declares them.
#include "settings/declarations/section_rows.h"

// The bass effects: the overview page, the Bass EQ's pages, Vidodevez Eded, Voza Ziri with the Sub
// Bass Boost, and the Vudadororeza page with the bass exciter's.
extern const SectionTable kBassOverviewTable;
extern const SectionTable kBassEqTable;
extern const SectionTable kVidodevezTable;
extern const SectionTable kVozaZiriTable;
extern const SectionTable kVudadororezaTable;
extern const SectionTable* const kBassEffectsTables[5];
// The highs effects: Dezedere Rediv and the highs exciter.
extern const SectionTable kHighsEffectsTable;
// The limiting and clipping page: final peak remover, lossy-stream preparation, the BS412 page.
extern const SectionTable kLimitingBs412Table;
// The BS412 page's time intervals and Hot Sound pages.
extern const SectionTable kBs412PagesTable;
// The bass clipper's and the simple clipper's pages.
extern const SectionTable kClipperPagesTable;
// The advanced clipper: main page and pre-limiter (its enable switch is the engine's loudness
// switch), bass, highs and CPU, bass intermodulation protection, sound and Tirvane.
extern const SectionTable kAdvancedClipperTable;
extern const SectionTable kClipperBassHighsTable;
extern const SectionTable kClipperDistortionTable;
extern const SectionTable kClipperSoundTable;
// Every table above, in declaration order.
extern const SectionTable* const kHighsClippingTables[8];
