// The track map: a known figure fed into each kind of source comes out in the right track's
// columns after one update; the read bytes that start a new measuring period are set; and the
// track numbers the meter displays are bound to are the ones the collector writes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "dsp/agc/agc_blocks.h"
#include "dsp/bass/bass_blocks.h"
#include "dsp/clipper/clip.h"
#include "dsp/dadiruzadud/dadiruzadud.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/fmhiss/fm_hiss.h"
#include "dsp/loudness/loudness_blocks.h"
#include "dsp/multiband/multiband_blocks.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/voice/voice_detection.h"
#include "dsp/zivirazid/declip_block.h"
#include "engine/analysis/analysis_block.h"
#include "engine/analysis/analysis_internal.h"
#include "engine/analysis/analysis_tracks.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_labels.h"

namespace {

// Feeds known figures into the collector and reads back which track and column they land in. The
// fixture holds a collector and a chain; a test hangs blocks on the chain's pointers, plants meter
// values, calls Run for one update and looks at the newest entry of a track. A table of cases
// covers the plain mappings, while separate tests cover what lasts across updates: held peaks,
// medians, detectors and the restart of measuring periods. The binding tests compare the display
// numbering with the same tracks, and a final test runs collector, worker and view concurrently.
constexpr float X = -1.0f;  // "no value" in a column

// The chain gets raw pointers, while the fixture keeps the objects behind them alive. The member
// order matters, because bl is bound to the chain and so has to be declared after it.
struct TrackMap : ::testing::Test {
    std::unique_ptr<AnalysisBlock> a{new AnalysisBlock()};
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    // Blocks are kept through their Audio base, so Make accepts only types that convert to it.
    // They live until the fixture ends or a test clears the list.
    std::vector<std::unique_ptr<Audio>> owned;
    std::vector<std::unique_ptr<OldSamples>> rings;
    // An alias for the storage inside the chain. It stays valid when a test assigns a fresh
    // ChainBlocks to it, since the object itself is not replaced.
    ChainBlocks& bl = chain->blocks;
    // Loudness in dB that Run hands to Update. The start value of -99 appears in track 299 as
    // 10^(-99/20) = 1.122e-5.
    float integrated = -99.0f;

    void SetUp() override {
        a->Init();
        a->ResetHeaderAndTail();
        a->header.frameDivisor = 1;
        // This has to follow ResetHeaderAndTail, which puts the sample rate to -1. With a divisor
        // of 1, the 4800 frames of one Run then stand for 0.1 s, the time step behind the decay
        // and smoothing figures expected below.
        a->header.sampleRate = 48000.0f;
    }
    template <class T, class... Args>
    T* Make(Args... args) {
        T* b = new T(args...);
        owned.emplace_back(b);
        return b;
    }
    // A Compressor2 whose level meters read 0 (a reset one reads 1.0); its gains stay at 1.0.
    Compressor2* MakeC2() {
        Compressor2* c = Make<Compressor2>(nullptr, 0, 64);
        // Cases name only the figures they plant and expect 0 in the other level columns, which
        // holds only if the meters start at 0. The gains left at 1.0 give a reduction of 1 - 1.0 =
        // 0.
        for (int k = 0; k < 2; ++k) c->bandPeakLevel[k] = c->blockGainMeter[k] = 0.0f;
        return c;
    }
    Multiband3* MakeMb3() { return Make<Multiband3>(false, nullptr, 0, false, false, false); }
    OldSamples* MakeRing(int which, float value) {
        rings.emplace_back(new OldSamples(nullptr, nullptr));
        OldSamples* r = rings.back().get();
        r->SetRate(48000.0f);
        // Filling the whole ring with one value makes its peak the same whatever stretch a scan
        // looks at.
        for (int i = 0; i < r->Length(); ++i) r->Push(value);
        // A second ring for the same place only redirects the header pointer; the earlier ring
        // stays owned until the fixture ends.
        a->header.rings[which] = r;
        return r;
    }
    // One update of 0.1 s with idle thread loads and reference levels of 1.0, so what differs
    // between two calls comes from the chain, the header, the tail and the loudness figure.
    bool Run() {
        const float loadB[7] = {}, loadA[3] = {}, refs[2] = {1.0f, 1.0f};
        return a->Update(4800, 2, chain.get(), loadB, loadB, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, integrated, -1.0f, -1.0f,
                         loadA, loadA, -1.0f, -1.0f, refs, 1.0f, 0);
    }
    // The write index names the next place to fill, so the newest entry lies one before it, and
    // index 0 means the last place of the ring. On a record without entries this reads a place
    // that Init has zeroed, so 0 alone does not prove that a point was written.
    float Newest(int track, int column) const {
        const MeterHistory& h = a->records[track];
        const int w = h.writeIndex.Observe();
        return h.At(column, w == 0 ? MeterHistory::kEntries - 1 : w - 1);
    }
};

// One row of the map: feed plants figures in an otherwise fresh chain, then one update must add
// the given number of points to the track, the newest holding the given columns. With 0 points the
// columns are not compared; layout is matched against the record's flag.
struct TrackCase {
    const char* source;
    std::function<void(TrackMap&)> feed;
    int track;
    float columns[4];
    int points = 1;
    int layout = -1;  // -1: not checked
};

// Levels mostly pass through unchanged, whereas gains come out as reductions, 1 - gain. The two
// noise gates differ beyond a gain of 1.0: for a figure of 1.2 the input gate shows 0, but the
// microphone gate shows 1 - 1.2 = -0.2.
const TrackCase kCases[] = {
    {"Compressor2 dynamics point (single-band 3, channel 1)",
     [](TrackMap& f) {
         // Channel 1 lies one track above channel 0, which is track 96. The lowest gain since the
         // last reading, 0.75, becomes a reduction of 0.25 in the fourth column.
         Compressor2* c = f.bl.wideband2 = f.MakeC2();
         c->bandPeakLevel[1] = 0.3f, c->blockGainMeter[1] = 0.2f, c->minGainSinceRead[1] = 0.75f;
     },
     97, {0.3f, 0.2f, X, 0.25f}, 1, 1},
    {"Compressor dynamics point (single-band 2)",
     [](TrackMap& f) {
         // Unlike a Compressor2, this type puts its limiter reduction, 1 - 0.5, into the third
         // column and marks the record with layout 0.
         Compressor* c = f.bl.wideband = f.Make<Compressor>(nullptr, 0);
         c->kernelGain[0] = 0.4f, c->segmentGain[0] = 0.1f, c->limiterGainMin[0] = 0.5f;
     },
     94, {0.4f, 0.1f, 0.5f, X}, 1, 0},
    {"main multiband band 3, channel 1",
     [](TrackMap& f) {
         // Bands take two tracks each, so band 3, channel 1 is track 2 x 3 + 1 = 7.
         auto* m = f.bl.multiband2Wide = f.Make<Multiband2Wide>(nullptr);
         m->bandFigures[3][1][0] = 0.2f, m->bandFigures[3][1][1] = 0.5f;
         m->bandFigures[3][1][2] = 0.8f, m->bandFigures[3][1][3] = 0.9f;
     },
     7, {0.4f, 0.4f, 0.9f, X}},
    {"input noise gate band 2 above 1.0",
     [](TrackMap& f) { (f.bl.noiseGate = f.Make<Multiband2Gate>(nullptr))->gateFigures[2][0] = 1.2f; },
     24, {0.0f, X, X, X}},
    {"input noise gate band 6 channel 1",
     [](TrackMap& f) { (f.bl.noiseGate = f.Make<Multiband2Gate>(nullptr))->gateFigures[6][1] = 0.25f; },
     33, {0.75f, X, X, X}},
    {"microphone noise gate band 2 above 1.0",
     [](TrackMap& f) { (f.bl.micGate = f.Make<Multiband2Gate>(nullptr))->gateFigures[2][0] = 1.2f; },
     267, {-0.2f, X, X, X}},
    {"phase record g6", [](TrackMap& f) { f.chain->meters.phase[5] = 0.6f; }, 53, {0.6f, X, X, X}},
    {"phase record g2, g4",
     [](TrackMap& f) { f.chain->meters.phase[1] = 0.2f, f.chain->meters.phase[3] = 0.4f; },
     58, {0.2f, 0.4f, X, X}},
    {"stereo boost ratios",
     [](TrackMap& f) {
         // The sums of both blocks are added before dividing: (4 + 6) / (10 + 10) = 0.5 and (2 +
         // 3) / (10 + 10) = 0.25. The counts are added too: 6000 + 5000 = 11000 is enough samples,
         // though neither count would be by itself.
         auto* m = f.bl.multiband2Wide = f.Make<Multiband2Wide>(nullptr);
         auto* b = f.bl.stereoBoost = f.Make<StereoBoostWrapper>(nullptr);
         m->stereoSums[0] = 10.0, m->stereoSums[1] = 4.0, m->stereoSums[2] = 2.0, m->stereoCount = 6000;
         auto& bs = b->Statistics();
         bs.level[0] = 10.0, bs.side[0] = 6.0, bs.output[0] = 3.0, bs.count[0] = 5000;
     },
     54, {0.5f, 0.25f, X, X}},
    {"stereo boost ratios, too few samples: the start values",
     [](TrackMap& f) {
         // Puts the count right on the limit: 10000 in total still counts as too few, so the track
         // keeps -1.
         auto* m = f.bl.multiband2Wide = f.Make<Multiband2Wide>(nullptr);
         f.bl.stereoBoost = f.Make<StereoBoostWrapper>(nullptr);
         m->stereoSums[0] = 10.0, m->stereoCount = 10000;
     },
     216, {-1.0f, X, X, X}},
    {"stereo image phase",
     [](TrackMap& f) {
         // The phase after the stage goes to the first column, and the negative phase before it is
         // raised to 0 in the second.
         Stereo* s = f.bl.stereo[1] = f.Make<Stereo>(nullptr);
         s->phaseBefore = -0.3f, s->phaseAfter = 0.7f;
     },
     55, {0.7f, 0.0f, X, X}},
    {"stereo image width before",
     [](TrackMap& f) { (f.bl.stereo[1] = f.Make<Stereo>(nullptr))->widthBefore = 0.35f; }, 219, {0.35f, X, X, X}},
    {"stereo delay out",
     [](TrackMap& f) {
         // The figures swap places on their way: figure 2 is the level in the first column, and
         // figure 0 becomes 1 - 0.25 = 0.75 in the third.
         StereoDelay* d = f.bl.stereoDelay = f.Make<StereoDelay>(nullptr);
         d->figures[0] = 0.25f, d->figures[2] = 0.6f;
     },
     236, {0.6f, X, 0.75f, X}},
    {"de-esser of the AGC",
     [](TrackMap& f) {
         // The higher of the two levels, 0.5, and the stronger of the two reductions, 1 - 0.6 =
         // 0.4, are shown. A smart de-esser is present as well, but without the pre-emphasis flags
         // the AGC's own de-esser has the track.
         AgcDeesser* d = f.bl.agcDeesser = f.Make<AgcDeesser>(nullptr);
         f.bl.smartDeesser = f.Make<SmartDeesser>(nullptr);
         d->levels[0] = 0.2f, d->levels[1] = 0.5f, d->gains[0] = 0.9f, d->gains[1] = 0.6f;
     },
     59, {0.5f, X, 0.4f, X}},
    {"smart de-esser with FM pre-emphasis",
     [](TrackMap& f) {
         // The same track now follows the other block, because the FM and FM pre-emphasis flags
         // are set. Its level counts in hundredths here: 50 becomes 0.5.
         f.bl.agcDeesser = f.Make<AgcDeesser>(nullptr);
         SmartDeesser* d = f.bl.smartDeesser = f.Make<SmartDeesser>(nullptr);
         d->levels[1] = 50.0f, d->gain = 0.8f;
         f.a->header.flags[AnalysisBlock::kFlagFm] = f.a->header.flags[AnalysisBlock::kFlagFmPreemphasis] = 1;
     },
     59, {0.5f, X, 0.2f, X}},
    {"bass AGC channel 1, gain above 1",
     [](TrackMap& f) {
         // A gain of 1.5 would give a reduction of -0.5; the track shows 0 instead.
         AgcBass* b = f.bl.agcBass = f.Make<AgcBass>(nullptr);
         b->level[1] = 0.45f, b->gain[1] = 1.5f;
     },
     47, {0.45f, X, 0.0f, X}},
    {"bass group enhancer",
     [](TrackMap& f) {
         Vudadororeza* v = f.bl.bassVudadororeza[6] = f.Make<Vudadororeza>(nullptr, 0);
         v->meters[1][0] = 0.3f, v->meters[1][1] = 0.1f;
     },
     63, {0.3f, 0.1f, X, X}},
    {"bass group shows the bass boost",
     [](TrackMap& f) {
         // The enhancer's own 0.9 is a decoy: with showBoost set, the point has to come from the
         // bass boost's meters.
         Vudadororeza* v = f.bl.bassVudadororeza[6] = f.Make<Vudadororeza>(nullptr, 0);
         BassBoost* b = f.bl.bassBoost = f.Make<BassBoost>(nullptr);
         v->showBoost = 1, v->meters[0][0] = 0.9f, b->meters[0][0] = 0.15f, b->meters[0][1] = 0.05f;
     },
     62, {0.15f, 0.05f, X, X}},
    {"effects enhancer chosen by mode 3: the third",
     [](TrackMap& f) {
         // Each instance gets a different level, 0.1 to 0.6, so the value in the track tells which
         // one was chosen. The mode is read from instance 1 and counts from one: mode 3 picks
         // index 2, hence 0.3.
         for (int i = 0; i < 6; ++i) {
             Vudadororeza* v = f.bl.bassVudadororeza[i] = f.Make<Vudadororeza>(nullptr, 1);
             v->meters[0][0] = 0.1f * (i + 1);
         }
         f.bl.bassVudadororeza[1]->effectMode = 3;
     },
     60, {0.3f, 0.0f, X, X}},
    {"effects enhancer mode 5: the fifth",
     [](TrackMap& f) {
         // Mode 5 is the highest that yields a point in these rows: it picks index 4, hence 0.5.
         for (int i = 0; i < 6; ++i) {
             Vudadororeza* v = f.bl.bassVudadororeza[i] = f.Make<Vudadororeza>(nullptr, 1);
             v->meters[0][0] = 0.1f * (i + 1);
         }
         f.bl.bassVudadororeza[1]->effectMode = 5;
     },
     60, {0.5f, 0.0f, X, X}},
    {"effects enhancer mode 6: no point",
     [](TrackMap& f) {
         // A sixth instance exists, yet mode 6 selects none, and the track receives no entry at
         // all instead of a zero point.
         for (int i = 0; i < 6; ++i) f.bl.bassVudadororeza[i] = f.Make<Vudadororeza>(nullptr, 1);
         f.bl.bassVudadororeza[1]->effectMode = 6;
     },
     61, {0.0f, 0.0f, 0.0f, 0.0f}, 0},
    {"effects enhancer negative mode: no point",
     [](TrackMap& f) {
         for (int i = 0; i < 6; ++i) f.bl.bassVudadororeza[i] = f.Make<Vudadororeza>(nullptr, 1);
         f.bl.bassVudadororeza[1]->effectMode = -1;
     },
     60, {0.0f, 0.0f, 0.0f, 0.0f}, 0},
    {"bass clipper", [](TrackMap& f) { (f.bl.bassClipper = f.Make<BassClipper>(nullptr))->meter[1] = 0.33f; },
     65, {0.33f, X, X, X}},
    {"bass record second section",
     [](TrackMap& f) { f.chain->meters.bass[1][0] = 0.1f; }, 68, {0.4f, X, X, X}},
    {"bass stage compressor: two points per update",
     [](TrackMap& f) {
         // The selection in the chain's record decides which compressor feeds the track. Filling
         // every place and planting the level only in number 2 shows that the selection is
         // followed.
         for (auto& c : f.bl.bassCompressors) c = f.MakeC2();
         f.chain->meters.bassSelection = 2;
         f.bl.bassCompressors[2]->bandPeakLevel[0] = 0.55f;
     },
     70, {0.55f, 0.0f, X, 0.0f}, 2, 1},
    {"stage figure", [](TrackMap& f) { f.chain->meters.stage[1] = 4.0f; }, 73, {0.75f, X, X, X}, 2},
    {"zivirazid limited to 4",
     [](TrackMap& f) {
         auto* z = f.bl.zivirazid1 = f.Make<ZivirazidWrapper<1>>();
         z->peak_in[0] = 0.001f, z->peak_in[1] = 10.0f;
     },
     74, {4.0f, X, X, X}},
    {"zivirazid second track",
     [](TrackMap& f) {
         auto* z = f.bl.zivirazid1 = f.Make<ZivirazidWrapper<1>>();
         z->peak_in[0] = 1.0f, z->peak_out[0] = 1.0f, z->peak_out[1] = 2.0f;
     },
     75, {0.5f, X, X, X}},
    {"single-band block",
     [](TrackMap& f) {
         // The reference is set 1e-5 short of 0.5 to cancel a 1e-5 that is added to the divisor,
         // which leaves 0.25 / 0.5 = 0.5.
         Singleband* s = f.bl.singleband = f.Make<Singleband>(nullptr);
         f.bl.finalAgc = f.Make<SinglebandFinalAgc>(nullptr);
         s->level = 0.25f, s->reference = 0.5f - 1e-5f;
     },
     77, {0.5f, X, X, X}},
    {"final single-band AGC with the AGC style",
     [](TrackMap& f) {
         // The AGC style flag hands the display to the final AGC, whose level is multiplied by
         // 100: 0.004 becomes 0.4. Its gain of 0.7 becomes a reduction of 0.3.
         f.bl.singleband = f.Make<Singleband>(nullptr);
         SinglebandFinalAgc* g = f.bl.finalAgc = f.Make<SinglebandFinalAgc>(nullptr);
         g->level[0] = 0.004f, g->gain[0] = 0.7f;
         f.a->header.flags[AnalysisBlock::kFlagAgcStyle] = 1;
     },
     76, {0.4f, X, 0.3f, X}},
    {"BS.412 reduction 3",
     [](TrackMap& f) { (f.bl.bs412 = f.Make<BS412>(nullptr))->reductions[3] = 0.8f; }, 244, {0.4f, X, X, X}},
    {"BS.412 band 5 with its factor",
     [](TrackMap& f) {
         // Reductions are halved for display, and a band figure is multiplied by its factor as
         // well: 0.8 x 0.5 x 0.5 = 0.2.
         BS412* b = f.bl.bs412 = f.Make<BS412>(nullptr);
         b->reductions[5] = 0.8f, b->bandFactors[5] = 0.5f;
     },
     256, {0.2f, X, X, X}},
    {"BS.412 reductions 9 and 10",
     [](TrackMap& f) {
         BS412* b = f.bl.bs412 = f.Make<BS412>(nullptr);
         b->reductions[9] = 0.6f, b->reductions[10] = 0.2f;
     },
     262, {0.3f, 0.1f, X, X}},
    {"BS.412 inner compressor",
     [](TrackMap& f) {
         BS412* b = f.bl.bs412 = f.Make<BS412>(nullptr);
         b->inner = f.MakeC2();
         b->inner->blockGainMeter[1] = 0.6f, b->inner->minGainSinceRead[1] = 0.5f;
     },
     101, {0.0f, 0.6f, X, 0.5f}, 1, 1},
    {"low-level boost", [](TrackMap& f) { (f.bl.preAgcCompressor = f.MakeC2())->bandPeakLevel[0] = 0.21f; },
     98, {0.21f, 0.0f, X, 0.0f}},
    {"microphone single-band", [](TrackMap& f) { (f.bl.micCompressor2 = f.MakeC2())->bandPeakLevel[1] = 0.31f; },
     298, {0.31f, 0.0f, X, 0.0f}},
    {"natural dynamics band 4, channel 1",
     [](TrackMap& f) {
         Multiband3* m = f.bl.naturalDynamics = f.MakeMb3();
         // The weight is w = 1 - strength x mix = 0.75 and scales every figure: 0.8 x 0.75 = 0.6,
         // 0.4 x 0.75 = 0.3, and the reduction 1 - 0.8 x 0.75 = 0.4.
         m->strength = 0.5f, m->mix = 0.5f;  // w = 0.75
         Compressor2* c = m->compressor2Bands[4] = f.MakeC2();
         c->bandPeakLevel[1] = 0.4f, c->blockGainMeter[1] = 0.8f, c->minGainSinceRead[1] = 0.8f;
     },
     205, {0.6f, 0.3f, 0.4f, X}},
    {"multiband compressor 3, Compressor2 bands",
     [](TrackMap& f) {
         Multiband3* m = f.bl.multibandCompressor1 = f.MakeMb3();
         Compressor2* c = m->compressor2Bands[2] = f.MakeC2();
         // The output factor applies to the second column only, 0.6 x 0.5 = 0.3; the level of 0.3
         // passes unscaled.
         m->outputFactor[2] = 0.5f;
         c->bandPeakLevel[0] = 0.3f, c->blockGainMeter[0] = 0.6f, c->minGainSinceRead[0] = 0.9f;
     },
     104, {0.3f, 0.3f, X, 0.1f}, 1, 1},
    {"multiband compressor 3, highest level",
     [](TrackMap& f) {
         Multiband3* m = f.bl.multibandCompressor1 = f.MakeMb3();
         (m->compressor2Bands[8] = f.MakeC2())->maxQuietSinceRead[1] = 0.77f;
     },
     137, {0.77f, X, X, X}},
    {"multiband compressor 3, Compressor bands, normalised",
     [](TrackMap& f) {
         Multiband3* m = f.bl.multibandCompressor1 = f.MakeMb3();
         m->compressorType = 1;
         Compressor* c = m->compressorBands[1] = f.Make<Compressor>(nullptr, 0);
         // A normalised band has its levels divided by the reference figure: 0.25 / 0.5 = 0.5 and
         // 0.125 / 0.5 = 0.25. The limiter reduction, 1 - 0.6 = 0.4, is not divided.
         m->bandNormalised[1] = 1, m->referenceFigure[1] = 0.5f;
         c->kernelGain[1] = 0.25f, c->segmentGain[1] = 0.125f, c->limiterGainMin[1] = 0.6f;
     },
     112, {0.5f, 0.25f, 0.4f, X}, 1, 0},
    {"multiband compressor 5",
     [](TrackMap& f) {
         Multiband3* m = f.bl.multibandCompressor2 = f.MakeMb3();
         (m->compressor2Bands[0] = f.MakeC2())->bandPeakLevel[1] = 0.12f;
     },
     147, {0.12f, 0.0f, X, 0.0f}},
    {"NCME band below -12 dB with its event",
     [](TrackMap& f) {
         // The expected 0.25118864 is -12 dB as an amplitude, 10^(-12/20), and 1.0047545 is four
         // times that. Below -12 dB the fixed value stands in the first column and the scaled
         // level in the second.
         Multiband3* m = f.bl.autoEq = f.MakeMb3();
         (m->compressor2Bands[3] = f.MakeC2())->bandPeakLevel[0] = 0.2f;
         m->bandGain[3] = 0.5f, m->bandEvent[3] = 0.9f;
     },
     159, {0.25118864f, 0.2f * 1.0047545f, 0.75f, 0.9f}},
    {"NCME bass band above -12 dB",
     [](TrackMap& f) {
         Multiband3* m = f.bl.bassEqMultiband = f.MakeMb3();
         // Above -12 dB the two columns change roles: the level figure comes first and the fixed
         // -12 dB value second. The weight of 0.5 halves the third column, 0.75 x 0.5 = 0.375.
         m->mix = 0.5f, m->strength = 1.0f;  // w = 0.5
         (m->compressor2Bands[0] = f.MakeC2())->bandPeakLevel[1] = 0.65f;
         m->bandGain[0] = 0.5f;
     },
     183, {0.45f * 1.0047545f, 0.25118864f, 0.375f, X}},
    {"microphone multiband",
     [](TrackMap& f) {
         Multiband3* m = f.bl.micMultiband = f.MakeMb3();
         (m->compressor2Bands[5] = f.MakeC2())->minGainSinceRead[0] = 0.4f;
     },
     284, {0.0f, 0.0f, X, 0.6f}},
    {"AGC gain figures",
     [](TrackMap& f) { (f.bl.agcMultiband = f.Make<AgcMultiband>(nullptr))->gainFigures[2] = 1.25f; },
     213, {0.25f, -0.0f, X, X}},
    {"AGC pre-stage in the band-compressor mode",
     [](TrackMap& f) { (f.bl.agcCompressor2 = f.MakeC2())->bandPeakLevel[0] = 0.44f; }, 34, {0.44f, 0.0f, X, 0.0f}, 1, 1},
    {"AGC band compressor 3",
     [](TrackMap& f) {
         Multiband3* m = f.bl.preAgc = f.MakeMb3();
         for (auto& c : m->compressor2Bands) c = f.MakeC2();
         m->compressor2Bands[2]->blockGainMeter[1] = 0.66f;
     },
     41, {0.0f, 0.66f, X, 0.0f}},
    {"AGC band that it reports (negative index)",
     [](TrackMap& f) {
         Multiband3* m = f.bl.preAgc = f.MakeMb3();
         for (auto& c : m->compressor2Bands) c = f.MakeC2();
         // The sign of the reported band is dropped: -6 reads the compressor at index 6.
         m->reportedBand = -6;
         m->compressor2Bands[6]->bandPeakLevel[0] = 0.16f;
     },
     44, {0.16f, 0.0f, X, 0.0f}},
    {"AGC mode 1: sections with law 1",
     [](TrackMap& f) {
         f.chain->blockSwitches.agc = 1;  // the multiband AGC is the AGC that runs
         AgcMultiband* g = f.bl.agcMultiband = f.Make<AgcMultiband>(nullptr);
         // The level of 0.004 is multiplied by 100 and by the section scale of 0.5, giving 0.2,
         // and then law 1 gives 0.2 x (1 - r) + r = 0.4. The last column is the reduction of
         // section 0, 1 - 0.8 = 0.2.
         g->ratio = 4.0f;  // r = 0.25
         g->sections[0].gain = 0.8f;
         g->sections[1].scale = 0.5f, g->sections[1].first[1] = 0.004f, g->sections[1].second[1] = 0.5f;
     },
     37, {0.2f * 0.75f + 0.25f, 1.0f, X, 0.2f}, 1, 1},
    {"AGC mode 1: ratio law 2",
     [](TrackMap& f) {
         f.chain->blockSwitches.agc = 1;  // the multiband AGC is the AGC that runs
         AgcMultiband* g = f.bl.agcMultiband = f.Make<AgcMultiband>(nullptr);
         g->ratio = 2.0f, g->ratioDisplay = 1;  // r = 0.5
         g->sections[0].first[0] = 0.005f;      // x = 0.5
     },
     34, {1.0f / (2.0f * 0.5f + 0.5f), 0.0f, X, 0.0f}},
    {"AGC mode 1: ratio law 2 on silence with ratio 1",
     [](TrackMap& f) {
         f.chain->blockSwitches.agc = 1;  // the multiband AGC is the AGC that runs
         AgcMultiband* g = f.bl.agcMultiband = f.Make<AgcMultiband>(nullptr);
         g->ratio = 1.0f, g->ratioDisplay = 1;  // r = 1
     },
     35, {1.0f, 1.0f, X, 0.0f}},
    {"MPX power",
     [](TrackMap& f) {
         // The first level is shown as what is missing to 1.0, so 0.8 gives 0.2. The factor
         // 1.2589254 expected in the third column is 10^(1/10), the power ratio of 1 dB.
         f.a->header.levels[0] = 0.8f;
         f.a->header.levels[1] = 1.0f;
     },
     210, {0.2f, X, 1.2589254f * 0.1f, X}},
    {"FM hiss",
     [](TrackMap& f) {
         FmHiss* h = f.bl.fmHiss = f.Make<FmHiss>();
         // The track shows one minus the ratio of the first level to the peak of the second: 1 -
         // 0.1 / 0.4 = 0.75.
         h->levels[0] = 0.1f, h->levels[1] = 0.4f;
     },
     84, {0.75f, X, X, X}},
    {"overdrive",
     [](TrackMap& f) { f.chain->meters.overdrive[0] = 16383.5f, f.chain->meters.overdrive[1] = 0.25f; },
     93, {0.5f, X, 0.75f, X}},
    {"dadiruzadud detection",
     [](TrackMap& f) {
         DaDiruzadud* d = f.bl.dadiruzadud = f.Make<DaDiruzadud>(nullptr);
         d->detection[0] = 0.2f, d->detection[1] = 0.6f;
     },
     240, {0.4f, X, X, X}},
    {"level record, second pair",
     [](TrackMap& f) { f.chain->meters.level[2] = 0.3f, f.chain->meters.level[3] = 0.7f; }, 308, {0.7f, X, X, X}},
    {"level record, first of a pair",
     [](TrackMap& f) { f.chain->meters.level[0] = 0.3f, f.chain->meters.level[1] = 0.7f; }, 305, {0.3f, X, X, X}},
    {"input sound card without I/O settings", [](TrackMap&) {}, 78, {1.0f, -3.0f, -1.0f, X}},
    {"normal output without I/O settings", [](TrackMap&) {}, 80, {-1.0f, 0.0f, -1.0f, X}},
    {"loudness -99 dB", [](TrackMap&) {}, 299, {1.1220185e-5f, X, X, X}},
    {"voice detection (stand-in publishes nothing yet)",
     [](TrackMap& f) { f.bl.voiceDetection = f.Make<VoiceDetection>(nullptr); }, 316, {0.0f, X, X, X}},
};

// Runs the rows in turn on one fixture, so each pass must first undo what the previous row
// planted.
TEST_F(TrackMap, AKnownFigureComesOutInItsTrack) {
    for (const TrackCase& c : kCases) {
        a->Init();
        // Init leaves header and tail as they are, so they need their own reset; that reset also
        // takes away the divisor and sample rate, which are therefore set again.
        a->ResetHeaderAndTail();
        a->header.frameDivisor = 1;
        a->header.sampleRate = 48000.0f;
        // The pointers are dropped before owned.clear() deletes the blocks, so the chain at no
        // time holds a pointer to a deleted block during the reset.
        chain->blocks = ChainBlocks{};
        chain->meters.~ChainMeterRecords();  // fresh records in place (atomics do not assign)
        new (&chain->meters) ChainMeterRecords();
        owned.clear();
        c.feed(*this);
        const int before = a->records[c.track].writeIndex.Observe();
        ASSERT_TRUE(Run()) << c.source;
        // Init has put the index to 0 and a row adds two points at most, so a plain difference is
        // enough and no wrap can occur.
        const int added = a->records[c.track].writeIndex.Observe() - before;
        EXPECT_EQ(added, c.points) << c.source << ", track " << c.track;
        if (c.points == 0) continue;
        for (int col = 0; col < 4; ++col) {
            const float want = c.columns[col];
            const float got = Newest(c.track, col);
            // A few float operations on the figure: some ulps. Relative, so that the -99 dB row
            // (1.1e-5) is checked too; 1e-7 where the figure is 0.
            EXPECT_NEAR(got, want, 1e-5f * std::fabs(want) + 1e-7f)
                << c.source << ", track " << c.track << ", column " << "ABCD"[col];
        }
        // The layout is compared only in rows that name one; the others leave it at -1.
        if (c.layout >= 0) {
            EXPECT_EQ(a->records[c.track].flag.load(), c.layout) << c.source;
        }
    }
}

// Minima and maxima are gathered by the blocks between two readings. After copying them the
// collector either sets a read byte, which asks the block to start afresh, or puts the figure back
// to its neutral value itself.
TEST_F(TrackMap, ReadBytesStartANewMeasuringPeriod) {
    Compressor2* c2 = bl.wideband2 = MakeC2();
    Compressor* c1 = bl.wideband = Make<Compressor>(nullptr, 0);
    auto* mb = bl.multiband2Wide = Make<Multiband2Wide>(nullptr);
    AgcBass* ab = bl.agcBass = Make<AgcBass>(nullptr);
    Multiband3* m3 = bl.multibandCompressor1 = MakeMb3();
    Compressor2* band = m3->compressor2Bands[0] = MakeC2();
    Multiband3* ncme = bl.autoEq = MakeMb3();
    ncme->compressor2Bands[0] = MakeC2();
    ncme->bandEvent[0] = 0.5f;
    SmartDeesser* sd = bl.smartDeesser = Make<SmartDeesser>(nullptr);
    sd->gain = 0.3f;
    // Without FM, the secondary output together with AM pre-emphasis brings the smart de-esser
    // into play, which the reset of its gain further down depends on.
    a->header.flags[AnalysisBlock::kFlagSecondary] = a->header.flags[AnalysisBlock::kFlagAmPreemphasis] = 1;
    chain->meters.overdrive[0] = 100.0f;
    ASSERT_TRUE(Run());
    // Sums over both channels keep the check short: 2 means that each byte was set to 1.
    EXPECT_EQ(c2->minGainRead[0] + c2->minGainRead[1], 2);
    EXPECT_EQ(c1->read[0] + c1->read[1], 2);
    for (int b = 0; b < 10; ++b) EXPECT_EQ(mb->bandRead[b][0] + mb->bandRead[b][1], 2);
    EXPECT_EQ(mb->bandRead[10][0], 0);  // the eleventh band is not shown
    EXPECT_EQ(ab->read, 1);
    EXPECT_EQ(band->minGainRead[0] + band->minGainRead[1] + band->maxLevelRead[0] + band->maxLevelRead[1], 4);
    // These figures have no read byte. The collector restores them directly: an event or peak goes
    // to 0, a gain to 1.0.
    EXPECT_EQ(ncme->bandEvent[0], 0.0f);
    EXPECT_EQ(sd->gain, 1.0f);
    EXPECT_EQ(chain->meters.overdrive[0], 0.0f);
    EXPECT_EQ(chain->meters.overdrive[1], 1.0f);
    EXPECT_EQ(chain->meters.phaseRead[0] + chain->meters.phaseRead[1], 2);
    EXPECT_EQ(chain->meters.stageRead[0] + chain->meters.stageRead[1], 2);
    for (uint8_t r : chain->meters.levelRead) EXPECT_EQ(r, 1);
}

// The bass effects' meters are read and restarted: the Vidodevez Eded instance that the place
// selects and the first Veze Vode instance, or the bass boost's hold when it shows Veze Vode.
TEST_F(TrackMap, BassEffectMetersRestartAfterReading) {
    for (int i = 0; i < 8; ++i) bl.bassVudadororeza[i] = Make<Vudadororeza>(nullptr, i < 6 ? 1 : 0);
    BassBoost* boost = bl.bassBoost = Make<BassBoost>(nullptr);
    bl.bassVudadororeza[1]->effectMode = 3;  // the third instance
    // The flags are put to 0 before each update so that a 1 afterwards can only come from the
    // collector.
    auto clear = [&] {
        for (Vudadororeza* v : bl.bassVudadororeza) v->meters_restart[0] = v->meters_restart[1] = 0;
        boost->hold_start = 0;
    };
    clear();
    ASSERT_TRUE(Run());
    for (int i = 0; i < 8; ++i) {
        // Mode 3 selects index 2, and index 6 is the first instance of the other kind. Both
        // channels of these two are restarted, and the remaining six must stay untouched, since no
        // display has read them.
        const int want = i == 2 || i == 6 ? 1 : 0;
        EXPECT_EQ(bl.bassVudadororeza[i]->meters_restart[0] + bl.bassVudadororeza[i]->meters_restart[1], 2 * want) << i;
    }
    EXPECT_EQ(boost->hold_start.load(), 0);
    clear();
    // Now the display shows the boost, so the restart must go to the boost's hold and no longer to
    // instance 6, whose own meters were not read.
    bl.bassVudadororeza[6]->showBoost = 1;
    ASSERT_TRUE(Run());
    EXPECT_EQ(boost->hold_start.load(), 1);
    EXPECT_EQ(bl.bassVudadororeza[6]->meters_restart[0].load(), 0);
}

TEST_F(TrackMap, HeldFiguresDecayAcrossUpdates) {
    // Level record: the pairs are held with p = 2^(-5 t), t = 0.1 s.
    chain->meters.level[0] = 0.8f;
    ASSERT_TRUE(Run());
    chain->meters.level[0] = 0.0f;
    ASSERT_TRUE(Run());
    // p is 2^(-0.5) = 0.7071, so the two held values expected next are 0.8 x 0.5 = 0.4 and 0.8 x
    // 0.3536 = 0.283.
    const float p = std::exp2(-0.5f);
    EXPECT_NEAR(Newest(305, 0), 0.8f * p * p, 1e-6);  // h1 = hold x p, the hold being 0.8 x p
    EXPECT_NEAR(Newest(306, 0), 0.8f * p * p * p, 1e-6);
    // FM hiss peak: 0.95 per update, at least the new figure.
    FmHiss* h = bl.fmHiss = Make<FmHiss>();
    h->levels[1] = 0.5f;
    ASSERT_TRUE(Run());
    h->levels[0] = 0.19f;
    h->levels[1] = 0.1f;
    ASSERT_TRUE(Run());
    // The second update keeps the larger of 0.1 and 0.95 x 0.5 = 0.475. The track then reads 1 -
    // 0.19 / 0.475 = 0.6, which would be negative if the new level of 0.1 were the divisor.
    EXPECT_NEAR(a->tail.hissPeak, 0.475f, 1e-6);
    EXPECT_NEAR(Newest(84, 0), 0.6f, 1e-6);
}

TEST_F(TrackMap, OutputScansAreLimitedToTheCeilingWithFmOrSecondaryOutput) {
    // Rings hold samples on a 16-bit scale, so 16384 / 32768 reads as 0.5 and 8192 as 0.25. The
    // further ring at three times full scale is there to make a limit visible.
    MakeRing(AnalysisBlock::kRingOutput0, 16384.0f);
    MakeRing(AnalysisBlock::kRingOutput1, 8192.0f);
    MakeRing(AnalysisBlock::kRingFurther0, 3.0f * 32768.0f);
    MakeRing(AnalysisBlock::kRingFurther1, 0.5f * 32768.0f);
    MakeRing(AnalysisBlock::kRingCeiling, 1000.0f);
    // No FM: ceiling 16, further rings 0.
    ASSERT_TRUE(Run());
    EXPECT_NEAR(Newest(91, 0), 0.5f, 1e-6);
    EXPECT_NEAR(Newest(92, 0), 0.25f, 1e-6);
    EXPECT_EQ(Newest(89, 0), 0.0f);
    EXPECT_EQ(Newest(237, 0), 0.0f);
    EXPECT_NEAR(Newest(87, 0), 0.5f, 1e-6);
    EXPECT_EQ(Newest(87, 1), 0.0f);
    // FM on, the ceiling ring below full scale: everything limited to 1.0.
    a->header.flags[AnalysisBlock::kFlagFm] = 1;
    ASSERT_TRUE(Run());
    // The peak of 3.0 is cut to the ceiling of 1.0, while its partner at 0.5 lies below it and
    // passes unchanged.
    EXPECT_EQ(Newest(89, 0), 1.0f);
    EXPECT_NEAR(Newest(90, 0), 0.5f, 1e-6);
    EXPECT_EQ(Newest(87, 1), 1.0f);
    EXPECT_NEAR(Newest(88, 1), 0.5f, 1e-6);
    // This track is not cut to the ceiling: 98304 x 1.953125e-5 = 1.92.
    EXPECT_NEAR(Newest(237, 0), 3.0f * 32768.0f * 1.953125e-5f, 1e-3);
    // FM left and right: step x 1.953125e-5 x the chain's FM level factor x the peak.
    chain->meters.fmLevelFactor = 2.0f;
    MakeRing(AnalysisBlock::kRingFmLeft, 25600.0f);
    ASSERT_TRUE(Run());
    // 25600 x 1.953125e-5 is 0.5, and the level factor of 2 makes it 1.0. No ring is set for the
    // right side, so track 239 stays at 0.
    EXPECT_NEAR(Newest(238, 0), 1.0f, 1e-6);
    EXPECT_EQ(Newest(239, 0), 0.0f);
    // A ceiling ring at full scale: the ceiling is 16.
    MakeRing(AnalysisBlock::kRingCeiling, 32768.0f);
    ASSERT_TRUE(Run());
    // With the ceiling raised to 16 the same 3.0 comes through whole.
    EXPECT_NEAR(Newest(89, 0), 3.0f, 1e-6);
}

// The collector works out the medians on updates 0, 9, 18 and so on and keeps the display values
// in between. Records 102 to 110 belong to channel 0 of the nine bands, and 111 onward to channel
// 1.
TEST_F(TrackMap, BandMediansEveryNinthUpdate) {
    Multiband3* m = bl.multibandCompressor1 = MakeMb3();
    Compressor2* c = m->compressor2Bands[0] = MakeC2();
    // Counts at bins 10 (3) and 20 (1): half of 4 is reached in bin 10 with a running sum of 3.
    c->gainHistogram[0][10] = 3;
    c->gainHistogram[0][20] = 1;
    c->gainHistogram[1][50] = 2;
    ASSERT_TRUE(Run());  // update 0
    // Half of the 4 counts is 2, and the running sum of 3 overshoots it by 1 of the 3 counts in
    // bin 10. The median therefore moves back by a third of a bin: (10 - 0.5 - 0.333) / 256 =
    // 0.0358.
    const float want0 = (10 - 0.5f - (3.0f - 2.0f) / 3.0f) / 256.0f;
    EXPECT_NEAR(a->records[102].displayValue.load(), want0, 1e-6);
    EXPECT_NEAR(a->records[111].displayValue.load(), (50 - 0.5f - 1.0f / 2.0f) / 256.0f, 1e-6);
    // Emptying bin 10 changes the true median at once, so the unchanged display value after eight
    // more updates proves that nothing was recalculated.
    c->gainHistogram[0][10] = 0;
    for (int i = 1; i < 9; ++i) ASSERT_TRUE(Run());
    EXPECT_NEAR(a->records[102].displayValue.load(), want0, 1e-6);  // kept in between
    ASSERT_TRUE(Run());  // update 9
    // Only the single count in bin 20 is left; half of it is 0.5, which gives (20 - 0.5 - 0.5) /
    // 256 = 0.0742.
    EXPECT_NEAR(a->records[102].displayValue.load(), (20 - 0.5f - 0.5f) / 256.0f, 1e-6);
    // The settings byte switches the medians off.
    m->medianOff = 1;
    // Nine updates in a row contain exactly one that works out medians, wherever the count stands,
    // so each of the following changes is sure to have been picked up.
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(Run());
    EXPECT_EQ(a->records[102].displayValue.load(), -1.0f);
    // Multiband compressor 5 and the microphone multiband have medians too.
    Multiband3* five = bl.multibandCompressor2 = MakeMb3();
    (five->compressor2Bands[2] = MakeC2())->gainHistogram[1][64] = 1;
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(Run());
    EXPECT_NEAR(a->records[149].displayValue.load(), (64 - 0.5f - 0.5f) / 256.0f, 1e-6);
    // A Compressor band: bin number over 128.
    Multiband3* k = bl.multibandCompressor1 = MakeMb3();
    k->compressorType = 1;
    Compressor* cc = k->compressorBands[4] = Make<Compressor>(nullptr, 0);
    cc->gainHistogram[0][40] = 5;
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(Run());
    // This type has no position within the bin: 40 / 128 = 0.3125 comes straight from the bin
    // number.
    EXPECT_NEAR(a->records[106].displayValue.load(), 40.0f / 128.0f, 1e-6);
}

TEST_F(TrackMap, DetectorsOfAgcNoiseGateAndBs412) {
    MakeRing(AnalysisBlock::kRingCorrected0, 16384.0f);  // peak > 0: the detectors run
    // AGC: band compressor 2 of the AGC, channel 0 and channel 1 summed.
    Multiband3* agc = bl.preAgc = MakeMb3();
    Compressor2* second = agc->compressor2Bands[1] = MakeC2();
    second->bandPeakLevel[0] = 0.5f, second->bandPeakLevel[1] = 0.3f;
    // The smoothed levels are planted in the tail because one update moves them by only a tiny
    // share, c, of about 0.00005. Reaching a warning from 0 would otherwise take thousands of
    // updates.
    a->tail.agcLevels[0] = a->tail.agcLevels[1] = 0.8f;
    ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.agc.load(), 1);
    second->settingsFlag = 1;  // channel 0 twice: 1.0
    a->tail.agcLevels[0] = a->tail.agcLevels[1] = 0.6f;
    ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.agc.load(), 0);
    const float c = 1.0f - std::pow(0.9995f, 0.1f);
    // The tolerance of 1e-6 still tells the inputs apart: with 1.0 the level moves by 0.4 x c =
    // 0.00002, with the former sum of 0.8 it would move by only half as much.
    EXPECT_NEAR(a->tail.agcLevels[0], 0.6f * (1.0f - c) + 1.0f * c, 1e-6);
    // Noise gate: both smoothed values of a band above 0.6 raise the warning.
    Multiband2Gate* gate = bl.noiseGate = Make<Multiband2Gate>(nullptr);
    gate->gateFigures[3][0] = gate->gateFigures[3][1] = 0.4f;
    // The smoothed gate levels are stored two per band, so band 3 has places 6 and 7.
    a->tail.gateLevels[6] = a->tail.gateLevels[7] = 0.8f;
    ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.noiseGate.load(), 1);
    gate->gateEnabled = 0;  // cleared first, then smoothed from 0
    ASSERT_TRUE(Run());
    // After clearing, one update from 0 towards 0.4 + 0.4 = 0.8 leaves 0.8 x c, far below the 0.6
    // needed for a warning.
    EXPECT_NEAR(a->tail.gateLevels[6], 0.8f * c, 1e-6);
    EXPECT_EQ(a->tail.noiseGate.load(), 0);
    // BS.412: the smoothed gains below 0.85 raise the warning; a chain flag clear resets them.
    BS412* bs = bl.bs412 = Make<BS412>(nullptr);
    bs->enabled = 1;
    // The index picks which of the gains is smoothed, so the 0.5 planted at place 3 is the figure
    // that counts.
    bs->gainIndex = 3;
    bs->gains[3] = 0.5f;
    chain->meters.bs412Active = 1;
    a->tail.running[1][0] = a->tail.running[1][1] = 0.8f;
    ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.bs412Action.load(), 1);
    chain->meters.bs412Active = 0;
    ASSERT_TRUE(Run());
    // The reset to 1.0 comes before the smoothing of the same update, so the result is already one
    // small step from 1.0 towards the gain of 0.5.
    EXPECT_NEAR(a->tail.running[1][0], 1.0f * (1.0f - c) + 0.5f * c, 1e-6);
    EXPECT_EQ(a->tail.bs412Action.load(), 0);
    bs->enabled = 0;  // a disabled limiter leaves everything
    a->tail.running[1][0] = 0.1f;
    ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.running[1][0], 0.1f);
}

// The same call accepts a type that has the figures and one that has no members at all, so their
// presence is settled when the code is compiled.
TEST(AnalysisVoice, PublishedFiguresGoToTheirTracks) {
    struct Published {
        float mean_track_f = 0.1f, mean_track_w = 0.2f, mean_peak = 0.3f, mean_indicator = 0.4f, stereo_free = 0.5f,
              detection = 1.0f;
    } v;
    float d[6];
    analysis_voice_figures(v, d);
    const float want[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 1.0f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], want[i]);
    struct Silent {
    } none;
    // The array still holds the figures of the first call, so zeros here show that all six places
    // are written and not merely left alone.
    analysis_voice_figures(none, d);
    for (float x : d) EXPECT_EQ(x, 0.0f);
}

// ---------------------------------------------------------------- numbering shared with the displays

TEST(AnalysisBindings, EveryBoundRecordExistsAndTheKnownBindingsHoldTheirNumbers) {
    // Each entry gives a display name, its position in a row of meters and the one or two records
    // behind it; -1 in second stands for no second record.
    struct Known {
        const char* name;
        int index, first, second;
    } known[] = {
        {"OUTPUT_LEVEL_INPUT", 0, 85, 86},           {"OUTPUT_LEVEL_HARDLIMIT", 0, 87, 88},
        {"ID_Multiband_OutBar_Band1", 9, 18, 19},    {"PARAM_NoiseGate_OutBar_Band1", 6, 32, 33},
        {"ID_Multiband3_OutBar_band0", 4, 106, 115}, {"ID_NATURALDYNAMICS_OutBar_band0", 8, 200, 209},
        {"ID_MULTIBAND3_MIC_OutBar_band0", 0, 279, 288}, {"ID_r128_normal_level", 0, 299, -1},
        {"ID_Sc_Fm", 0, 82, -1},                     {"ID_CPU_ACTUAL_INTERNAL_THREAD_0", 6, 228, -1},
        {"ID_CPU_ACTUAL_INTERNAL_THREAD_0_LQLL", 2, 233, -1},
        {"ID_VoiceDetection_decision_is_voice", 0, 316, -1}, {"ID_Agc_OutBar_High", 0, 213, 214},
    };
    for (const Known& k : known) {
        // The start value of -2 is neither a record number nor the -1 for a missing second record,
        // so an output that the call leaves unwritten cannot match.
        int first = -2, second = -2;
        ASSERT_TRUE(analysis_display_records(k.name, k.index, first, second)) << k.name;
        EXPECT_EQ(first, k.first) << k.name;
        EXPECT_EQ(second, k.second) << k.name;
    }
    int f, s;
    // Position 9 is the last of the ten bands, so 10 must be refused and not run into the tracks
    // of the next display.
    EXPECT_FALSE(analysis_display_records("ID_Multiband_OutBar_Band1", 10, f, s));
    EXPECT_FALSE(analysis_display_records("NO_SUCH_METER", 0, f, s));
    std::set<std::string> names;
    for (int i = 0; i < kAnalysisDisplayBindingCount; ++i) {
        const AnalysisDisplayBinding& b = kAnalysisDisplayBindings[i];
        EXPECT_TRUE(names.insert(b.name).second) << "bound twice: " << b.name;
        for (int k = 0; k < b.count; ++k) {
            const int first = b.first + k * b.step;
            EXPECT_GE(first, 0);
            // The second record lies pairOffset above the first, so adding it tests the higher of
            // the two against the number of tracks.
            EXPECT_LT(first + b.pairOffset, AnalysisBlock::kTracks) << b.name;
        }
    }
}

// Every display-bound track the collector writes gets its point from a full chain of blocks.
TEST_F(TrackMap, EveryBoundTrackOfAFullChainGetsAPoint) {
    const std::set<int> notWritten = {48, 49, 50, 51, 277, 278};  // bound, but fed by no block here
    bl.wideband = Make<Compressor>(nullptr, 0);
    bl.wideband2 = MakeC2();
    bl.preAgcCompressor = MakeC2();
    bl.micCompressor2 = MakeC2();
    bl.agcCompressor2 = MakeC2();
    bl.agcMultiband = Make<AgcMultiband>(nullptr);
    bl.agcBass = Make<AgcBass>(nullptr);
    bl.multiband2Wide = Make<Multiband2Wide>(nullptr);
    bl.noiseGate = Make<Multiband2Gate>(nullptr);
    bl.micGate = Make<Multiband2Gate>(nullptr);
    bl.stereo[1] = Make<Stereo>(nullptr);
    bl.stereoDelay = Make<StereoDelay>(nullptr);
    bl.stereoBoost = Make<StereoBoostWrapper>(nullptr);
    bl.agcDeesser = Make<AgcDeesser>(nullptr);
    bl.smartDeesser = Make<SmartDeesser>(nullptr);
    for (int i = 0; i < 8; ++i) bl.bassVudadororeza[i] = Make<Vudadororeza>(nullptr, i < 6 ? 1 : 0);
    bl.bassBoost = Make<BassBoost>(nullptr);
    bl.bassClipper = Make<BassClipper>(nullptr);
    for (auto& c : bl.bassCompressors) c = MakeC2();
    bl.zivirazid1 = Make<ZivirazidWrapper<1>>();
    bl.singleband = Make<Singleband>(nullptr);
    bl.finalAgc = Make<SinglebandFinalAgc>(nullptr);
    bl.bs412 = Make<BS412>(nullptr);
    bl.bs412->inner = MakeC2();
    bl.fmHiss = Make<FmHiss>();
    bl.dadiruzadud = Make<DaDiruzadud>(nullptr);
    bl.voiceDetection = Make<VoiceDetection>(nullptr);
    // Pointers to the chain's own pointer members let one loop hang a filled multiband on each of
    // the seven places.
    Multiband3** mbs[] = {&bl.naturalDynamics, &bl.multibandCompressor2, &bl.autoEq, &bl.preAgc, &bl.multibandCompressor1,
                          &bl.micMultiband, &bl.bassEqMultiband};
    for (Multiband3** m : mbs) {
        *m = MakeMb3();
        for (auto& c : (*m)->compressor2Bands) c = MakeC2();
    }
    ASSERT_TRUE(Run());
    for (int i = 0; i < kAnalysisDisplayBindingCount; ++i) {
        const AnalysisDisplayBinding& b = kAnalysisDisplayBindings[i];
        for (int k = 0; k < b.count; ++k) {
            const int first = b.first + k * b.step;
            // Without a pair offset there is no second record, and the first is simply looked at
            // twice.
            for (int t : {first, b.pairOffset ? first + b.pairOffset : first}) {
                if (notWritten.count(t)) continue;
                // At least one point, not exactly one, because some tracks receive two per update.
                EXPECT_GE(a->records[t].writeIndex.Observe(), 1) << b.name << " record " << t;
            }
        }
    }
    // The records the collector leaves alone.
    for (int t : {229, 249, 250, 259, 260, 309}) EXPECT_EQ(a->records[t].writeIndex.Observe(), 0) << t;
}

}  // namespace

namespace {

// The collector on the feeding thread, a chain worker writing figures and a view reading the
// tracks, all at once and without locks.
ORLAVEX_LABELS("threads");
TEST(AnalysisThreads, CollectorWorkerAndViewRunTogether) {
    std::unique_ptr<AnalysisBlock> a(new AnalysisBlock());
    a->Init();
    a->ResetHeaderAndTail();
    a->header.frameDivisor = 1;
    a->header.sampleRate = 48000.0f;
    std::unique_ptr<ProcessingChain> chain(new ProcessingChain());
    // The chain gets only the raw pointer; the compressor outlives its users because the worker is
    // joined before the test returns.
    std::unique_ptr<Compressor2> c(new Compressor2(nullptr, 0, 64));
    chain->blocks.wideband2 = c.get();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread worker([&] {
        float v = 0.0f;
        while (!stop.load()) {
            v = v >= 0.9f ? 0.1f : v + 0.1f;
            c->bandPeakLevel[0] = v;
            c->bandPeakLevel[1] = v;
            // The worker's side of the read byte: exchange takes the request and clears it in one
            // step, so a request set in between is not lost, and the minimum restarts at 1.0.
            if (c->minGainRead[0].exchange(0)) c->minGainSinceRead[0] = 1.0f;
            chain->meters.level[0] = v;
        }
    });
    std::thread view([&] {
        // The worker's levels stay between 0 and 1, so a value outside that range would be one
        // that nobody wrote. Failures are counted in an atomic and checked after the join.
        float out[4];
        while (!stop.load())
            if (a->records[96].Collect(3, true, out) > 0 && (out[0] < 0.0f || out[0] > 1.0f)) bad.fetch_add(1);
    });
    const float loadB[7] = {}, loadA[3] = {}, refs[2] = {1.0f, 1.0f};
    for (int i = 0; i < 3000; ++i)
        a->Update(512, 2, chain.get(), loadB, loadB, 0, 0, 0, 0, 1.0f, -20.0f, 0, 0, loadA, loadA, 0, 0, refs, 1.0f, 0);
    // Both loops run until they see this flag, so it has to be set before the joins, which would
    // otherwise wait forever.
    stop = true;
    worker.join();
    view.join();
    EXPECT_EQ(bad.load(), 0);
    // Each update adds one point, and 3000 of them run through the ring of 1500 entries exactly
    // twice, so the index is expected back at 0.
    EXPECT_EQ(a->records[96].writeIndex.Observe(), 3000 % MeterHistory::kEntries);
}

}  // namespace
