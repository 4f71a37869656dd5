// The track map of the analysis collector: which block or input feeds each of the 317 level
// histories and how its figures become the four columns of a point; and the detectors that
// follow the track map (AGC, noise gate, output buffers, load, BS.412).
#include <algorithm>
#include <cmath>

#include "audio_io/io_settings.h"
#include "audio_io/routes/engine_io.h"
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
#include "engine/analysis/analysis_internal.h"
#include "engine/analysis/analysis_tracks.h"
#include "engine/instance/common.h"
#include "engine/frameworks/processing_chain.h"

namespace {

// The two constants belong together: 0.25 times 1.0047545 is 0.251188625, which is kQuarterLevel
// to float precision. A band level of 0.25 scaled by the factor therefore meets the -12 dB line
// without a jump; change one and the other must follow.
constexpr float kQuarterDb = 1.0047545f;   // +0.04 dB
constexpr float kQuarterLevel = 0.25118864f;  // -12 dB

// A null array reads as zero, so the load tracks and the load detector work without those inputs.
// The index is not checked, so a non-null array must hold as many values as the calling loop
// reads.
float first_or_zero(const float* v, int i) { return v ? v[i] : 0.0f; }

// Dynamics point of a Compressor2 for both channels into tracks t0 (channel 0) and t1.
void compressor2_point(AnalysisStep& s, Compressor2* c, int t0, int t1) {
    // A missing block writes no point, so callers may pass a pointer straight from the chain's
    // block table. Its two tracks then simply get nothing from this call.
    if (!c) return;
    const int tracks[2] = {t0, t1};
    for (int k = 0; k < 2; ++k) {
        // The reduction is 1 minus the gain and goes into column D, which is why Layout gets true
        // below. A gain of 0.7 gives 0.3 and a gain of 1 gives 0.
        s.Put(tracks[k], c->bandPeakLevel[k], c->blockGainMeter[k], -1.0f, 1.0f - c->minGainSinceRead[k]);
        s.Layout(tracks[k], true);
    }
    // The read bytes are set after both channels have been copied. Setting them earlier could let
    // the block start a new period before its figures are in the tracks.
    c->minGainRead[0] = c->minGainRead[1] = 1;
}

// Dynamics point of a Compressor.
void compressor_point(AnalysisStep& s, Compressor* c, int t0, int t1) {
    if (!c) return;
    const int tracks[2] = {t0, t1};
    for (int k = 0; k < 2; ++k) {
        // Here the reduction sits in column C and D stays at -1, so Layout gets false, the
        // opposite of compressor2_point. The column and the flag must be changed together.
        s.Put(tracks[k], c->kernelGain[k], c->segmentGain[k], 1.0f - c->limiterGainMin[k], -1.0f);
        s.Layout(tracks[k], false);
    }
    c->read[0] = c->read[1] = 1;
}

// Turns a gain into a reduction that is never negative: 0.3 gives 0.7, while 1.5 gives 0. A value
// that is not a number fails the comparison and also gives 0.
float gate_point(float f) { return f <= 1.0f ? 1.0f - f : 0.0f; }

// Median of a level histogram: the level below which half of the counts lie.
float histogram_median(const std::atomic<int64_t>* counts, int count, bool interpolate) {
    // The counters are copied once, so total and the running sum are taken from the same numbers
    // even if the block counts on meanwhile. The array limits count to 256; the callers pass 128
    // and 256.
    double bins[256];
    double total = 0.0;
    for (int i = 0; i < count; ++i) total += (bins[i] = counts[i].load(std::memory_order_relaxed));
    // An empty histogram has no median and gives -1, the same value that unused point columns
    // carry.
    if (total <= 0.0) return -1.0f;
    const double half = total / 2.0;
    double sum = 0.0;
    for (int m = 1; m < count; ++m) {
        sum += bins[m];
        if (sum >= half && bins[m] > 0) {
            if (!interpolate) return static_cast<float>(m) / static_cast<float>(count);
            // Steps back inside the bin by the share of its counts that lies past the half. With 2
            // counts in bin 100 and 6 in bin 101 of 256, half is 4, the sum reaches 8 at bin 101,
            // and the result is (101 - 0.5 - 4/6) / 256, about 0.39.
            return static_cast<float>((m - 0.5 - (sum - half) / bins[m]) / count);
        }
    }
    return -1.0f;
}

// Band median of one multiband band into its two tracks, every ninth update.
void band_median(AnalysisStep& s, const Multiband3* mb, int band, int t0, int t1) {
    // In the updates between, displayValue keeps the last median. This spares copying up to 256
    // counters per channel and band each time.
    if (s.block.tail.updates % 9 != 0) return;
    const int tracks[2] = {t0, t1};
    for (int k = 0; k < 2; ++k) {
        float m = -1.0f;
        // m stays -1 when medians are off or the band has no compressor of the active type, so an
        // old median does not linger. The two types differ in histogram size, and interpolation is
        // used just for the 256-bin one.
        if (!mb->medianOff) {
            if (mb->compressorType == 1) {
                if (const Compressor* c = mb->compressorBands[band]) m = histogram_median(c->gainHistogram[k], 128, false);
            } else if (const Compressor2* c = mb->compressor2Bands[band]) {
                m = histogram_median(c->gainHistogram[k], 256, true);
            }
        }
        // The median bypasses Put and goes straight into the track's record, so it adds no point
        // to the history.
        s.block.records[tracks[k]].displayValue.store(m, std::memory_order_relaxed);
    }
}

// The Compressor2 form of a multiband band, with its median: tracks t0 + b and t1 + b.
void multiband_compressor2_bands(AnalysisStep& s, Multiband3* mb, int t0, int t1) {
    if (!mb) return;
    for (int b = 0; b < Multiband3::kBands; ++b) {
        Compressor2* c = mb->compressor2Bands[b];
        // A band without a block is skipped without shifting the rest, because the track numbers
        // come from the band index b.
        if (!c) continue;
        const int tracks[2] = {t0 + b, t1 + b};
        for (int k = 0; k < 2; ++k) {
            // The second column includes the band's output factor, unlike in compressor2_point. A
            // meter of 0.5 with a factor of 1.2 shows as 0.6; the level and the reduction are left
            // unscaled.
            s.Put(tracks[k], c->bandPeakLevel[k], c->blockGainMeter[k] * mb->outputFactor[b], -1.0f, 1.0f - c->minGainSinceRead[k]);
            s.Layout(tracks[k], true);
        }
        c->minGainRead[0] = c->minGainRead[1] = 1;
        band_median(s, mb, b, tracks[0], tracks[1]);
    }
}

// The band's level figures l1, l2 and gain g, whichever kind of compressor the band has.
bool band_figures(const Multiband3* mb, int b, int k, float& l1, float& l2, float& g) {
    // compressorType decides which of the two band arrays is valid to look at. On false, l1, l2
    // and g are left untouched, and the callers pass uninitialised variables, so the result must
    // be checked before they are used.
    if (mb->compressorType == 1) {
        const Compressor* c = mb->compressorBands[b];
        if (!c) return false;
        l1 = c->kernelGain[k], l2 = c->segmentGain[k], g = c->limiterGainMin[k];
        return true;
    }
    const Compressor2* c = mb->compressor2Bands[b];
    if (!c) return false;
    l1 = c->bandPeakLevel[k], l2 = c->blockGainMeter[k], g = c->minGainSinceRead[k];
    return true;
}

// Must choose the block by the same rule as band_figures; otherwise the read bytes would be set on
// a compressor whose figures were not shown. Call it after both channels have been taken.
void mark_band_read(Multiband3* mb, int b) {
    if (mb->compressorType == 1) {
        if (Compressor* c = mb->compressorBands[b]) c->read[0] = c->read[1] = 1;
    } else if (Compressor2* c = mb->compressor2Bands[b]) {
        c->minGainRead[0] = c->minGainRead[1] = 1;
    }
}

// ---------------------------------------------------------------- AGC (34 to 45, 211 to 214)

// The multiband AGC: the nine-band block with job base 110 (agcMode).
Multiband3* agc_multiband(ProcessingChain* chain) { return chain->blocks.preAgc; }

// Mode 1: the multiband AGC's sections show the AGC, while that generation of the AGC is the one
// that runs (the AGC's type 1); otherwise the current AGC's band compressors do.
bool agc_mode1(ProcessingChain* chain) {
    // Both conditions matter: the block may exist while the switch is 0, and then write_agc and
    // the AGC detector take their figures from the band compressors instead.
    return chain->blocks.agcMultiband && chain->blockSwitches.agc.load(std::memory_order_relaxed) != 0;
}

// Maps a level x in 0 to 1 by the AGC's ratio, with 1 staying at 1. For ratio 4, r is 0.25 and x =
// 0.5 gives 0.5 * 0.75 + 0.25 = 0.625 in the linear form. A ratio below 1 counts as 1, which gives
// 1 for any x.
float agc_law(const AgcMultiband& agc, float x) {
    const float r = agc.ratio >= 1.0f ? 1.0f / agc.ratio : 1.0f;
    // Ratios above about 998.5 are treated as infinite: r is then so small that x is returned
    // unchanged.
    if (r < 0.0010015023f) return x;
    if (agc.ratioDisplay) {
        // The limit at x = 0 (r itself when r is 1), never infinity times 0.
        if (x <= 0.0f) return r >= 1.0f ? 1.0f : 0.0f;
        // The same blend done on reciprocals, which lies lower in between: ratio 4 and x = 0.5
        // give 1 / (2 * 0.75 + 0.25), about 0.571 instead of 0.625.
        return 1.0f / ((1.0f / x) * (1.0f - r) + r);
    }
    return x * (1.0f - r) + r;
}

float agc_mapped(const AgcMultiband& agc, int section, float figure) {
    const AgcMultiband::Section& sec = agc.sections[section];
    // The clamp comes before the law because the law expects 0 to 1. With scale 1, a figure of
    // 0.004 becomes 0.4, and figures from 0.01 up all give 1.
    return agc_law(agc, std::clamp(sec.scale * figure * 100.0f, 0.0f, 1.0f));
}

void write_agc(AnalysisStep& s) {
    ProcessingChain* chain = s.chain;
    if (AgcMultiband* agc = chain->blocks.agcMultiband) {
        // These four tracks are written whenever the block exists, whichever mode shows the AGC
        // below. Subtracting 1 puts an unchanged gain at 0: 1.25 shows as 0.25 and 0.8 as -0.2.
        for (int i = 0; i < 4; ++i) s.Put(analysis_track::kAgcGains + i, agc->gainFigures[i] - 1.0f, -0.0f);
    }
    if (agc_mode1(chain)) {
        AgcMultiband* agc = chain->blocks.agcMultiband;
        if (!agc) return;
        // Section 0's gain serves as the reduction of all three sections. It is taken before the
        // loop, since the loop sets section 0's read byte before it reaches sections 1 and 2.
        const float d = 1.0f - agc->sections[0].gain;
        for (int sec = 0; sec < 3; ++sec) {
            for (int k = 0; k < 2; ++k) {
                const int track = analysis_track::kAgcPre + 2 * sec + k;
                s.Put(track, agc_mapped(*agc, sec, agc->sections[sec].first[k]),
                      agc_mapped(*agc, sec, agc->sections[sec].second[k]), -1.0f, d);
                s.Layout(track, true);
            }
            agc->sections[sec].read = 1;
        }
        return;
    }
    compressor2_point(s, chain->blocks.agcCompressor2, 34, 35);
    if (Multiband3* mb = agc_multiband(chain)) {
        for (int i = 0; i < 4; ++i) compressor2_point(s, mb->compressor2Bands[i], 36 + 2 * i, 37 + 2 * i);
        const long long reported = mb->reportedBand.load();
        // The reported band can be negative and is used by its magnitude, capped at the last band
        // so that the index stays inside the array. A report of -3 shows band 3 on tracks 44 and
        // 45, in addition to that band's own tracks.
        const int band = static_cast<int>(std::min<long long>(reported < 0 ? -reported : reported, Multiband3::kBands - 1));
        compressor2_point(s, mb->compressor2Bands[band], 44, 45);
    }
}

// ---------------------------------------------------------------- multiband and gates

void write_main_multiband(AnalysisStep& s) {
    Multiband2Wide* mb = s.chain->blocks.multiband2Wide;
    if (!mb) return;
    for (int b = 0; b < 10; ++b) {
        for (int k = 0; k < 2; ++k) {
            // The four figures are copied first, so that f[1] * f[2] and both columns come from
            // one reading even if the block updates them meanwhile.
            const float f[4] = {mb->bandFigures[b][k][0], mb->bandFigures[b][k][1], mb->bandFigures[b][k][2],
                                mb->bandFigures[b][k][3]};
            const float level = f[1] * f[2];
            // The larger of f[0] and the product goes into the first column, so it does not fall
            // below the second. With 0.4, 0.9 and 0.5 the product is 0.45 and both columns show
            // 0.45.
            s.Put(2 * b + k, std::max(f[0], level), level, f[3], -1.0f);
        }
        mb->bandRead[b][0] = mb->bandRead[b][1] = 1;
    }
}

void write_gates(AnalysisStep& s) {
    // Bands are laid out with their two channels side by side: band 2, channel 1 lands on 20 + 4 +
    // 1 = 25. The second gate uses the same pattern from track 263 on.
    if (Multiband2Gate* g = s.chain->blocks.noiseGate) {
        for (int b = 0; b < 7; ++b)
            for (int k = 0; k < 2; ++k) s.Put(20 + 2 * b + k, gate_point(g->gateFigures[b][k]));
    }
    if (Multiband2Gate* g = s.chain->blocks.micGate) {
        for (int b = 0; b < 7; ++b)
            for (int k = 0; k < 2; ++k) s.Put(263 + 2 * b + k, 1.0f - g->gateFigures[b][k]);
    }
}

// ---------------------------------------------------------------- stereo

void write_phase_record(AnalysisStep& s) {
    // Figures are paired by channel: g1 with g3 on track 57 and g2 with g4 on track 58, each
    // followed by its own read byte. g5 and g6 go out alone and have no read byte here.
    ChainMeterRecords& m = s.chain->meters;
    s.Put(52, m.phase[4]);
    s.Put(53, m.phase[5]);
    s.Put(57, m.phase[0], m.phase[2]);
    m.phaseRead[0] = 1;
    s.Put(58, m.phase[1], m.phase[3]);
    m.phaseRead[1] = 1;
}

void write_stereo_boost(AnalysisStep& s) {
    Multiband2Wide* main = s.chain->blocks.multiband2Wide;
    StereoBoostWrapper* boost = s.chain->blocks.stereoBoost;
    AnalysisBlock::Tail& tail = s.block.tail;
    // New ratios are taken once the two blocks together have counted more than 10000, so they do
    // not jump about on a few samples. Until then, or while either block is missing, the ratios
    // kept in tail are written again and the tracks go on without a gap.
    if (main && boost &&
        static_cast<long long>(main->stereoCount) + boost->Statistics().count[0].load(std::memory_order_relaxed) >
            10000) {
        auto& bs = boost->Statistics();
        const double m[3] = {main->stereoSums[0], main->stereoSums[1], main->stereoSums[2]};
        const double b[3] = {bs.level[0].load(std::memory_order_relaxed), bs.side[0].load(std::memory_order_relaxed),
                             bs.output[0].load(std::memory_order_relaxed)};
        // The sums of both blocks are added before dividing, so each counts by how much level it
        // carried. Levels 3 and 1 with side sums 1 and 1 give (1 + 1) / (3 + 1) = 0.5. The 1e-6
        // terms keep the divisor above zero, and pure silence gives 1.
        tail.stereoBoostIn = static_cast<float>((m[1] + 1e-6 + b[1]) / (m[0] + 1e-6 + b[0]));
        tail.stereoBoostOut = static_cast<float>((1e-6 + m[2] + b[2]) / (m[0] + 1e-6 + b[0]));
        // Both restarts are raised together, after the ratios are taken, so that the two sets of
        // sums cover about the same period next time.
        main->stereoRestart.store(1, std::memory_order_relaxed);  // the block starts its sums again
        bs.restart[0].store(1, std::memory_order_relaxed);  // the boost's next frame starts a new period
    }
    s.Put(54, tail.stereoBoostIn, tail.stereoBoostOut);
    s.Put(215, tail.stereoBoostIn);
    s.Put(216, tail.stereoBoostOut);
}

void write_stereo_image(AnalysisStep& s) {
    if (Stereo* st = s.chain->blocks.stereo[1]) {
        // Negative phase figures show as 0. Each figure is loaded once here, so track 55 agrees
        // with tracks 217 and 218 of the same update.
        const float before = std::max(st->phaseBefore.load(), 0.0f), after = std::max(st->phaseAfter.load(), 0.0f);
        s.Put(55, after, before);
        s.Put(217, before);
        s.Put(218, after);
        s.Put(56, st->widthAfter, st->widthBefore);
        s.Put(219, st->widthBefore);
        s.Put(220, st->widthAfter);
    }
    if (StereoDelay* d = s.chain->blocks.stereoDelay) {
        s.Put(235, d->figures[1]);
        s.Put(236, d->figures[2], -1.0f, 1.0f - d->figures[0]);
    }
}

void write_deesser(AnalysisStep& s) {
    const uint8_t* f = s.block.header.flags;
    // The flags alone decide which de-esser track 59 shows. If the chosen block does not exist, no
    // point is written; the other block is not used in its place.
    const bool smart = smart_deesser_selected(f[AnalysisBlock::kFlagFm], f[AnalysisBlock::kFlagFmPreemphasis],
                                              f[AnalysisBlock::kFlagSecondary], f[AnalysisBlock::kFlagAmPreemphasis]);
    if (smart) {
        if (SmartDeesser* d = s.chain->blocks.smartDeesser) {
            // Both channels share one track, so the louder level is taken. The smart block's
            // levels are scaled by 0.01 here, whereas the other block's levels are used as they
            // are.
            s.Put(59, std::max(d->levels[0], d->levels[1]) * 0.01f, -1.0f, 1.0f - d->TakeMeter());
        }
    } else if (AgcDeesser* d = s.chain->blocks.agcDeesser) {
        s.Put(59, std::max(d->levels[0], d->levels[1]), -1.0f, 1.0f - std::min(d->gains[0], d->gains[1]));
    }
}

// ---------------------------------------------------------------- bass

void write_bass(AnalysisStep& s) {
    ChainBlocks& bl = s.chain->blocks;
    if (AgcBass* agc = bl.agcBass) {
        for (int k = 0; k < 2; ++k) {
            const float g = agc->gain[k];
            s.Put(46 + k, agc->level[k], -1.0f, g <= 1.0f ? 1.0f - g : 0.0f);
        }
        agc->read = 1;
    }
    // The bass group's enhancer, or the bass boost when the enhancer's settings ask for it.
    if (Vudadororeza* v = bl.bassVudadororeza[6]) {
        const std::atomic<float>(*m)[2] = v->meters;
        // If the boost is asked for but not present, the enhancer's own meters are shown. The same
        // flag later picks which block to restart, so a block that was not shown keeps its hold.
        const bool boost = v->showBoost && bl.bassBoost;
        if (boost) m = bl.bassBoost->meters;
        for (int k = 0; k < 2; ++k) s.Put(62 + k, m[k][0], m[k][1]);
        // Read: the next frame starts the meters afresh.
        if (boost)
            bl.bassBoost->hold_start.store(1, std::memory_order_release);
        else
            for (auto& r : v->meters_restart) r.store(1, std::memory_order_release);
    }
    // One of the effects group's enhancers, chosen by the mode of the second one.
    if (Vudadororeza* second = bl.bassVudadororeza[1]) {
        int which = -1;
        // The second enhancer's mode selects the block whose meters appear on tracks 60 and 61:
        // modes 1 and 2 show index 1, modes 3 and 4 index 2, and mode 5 index 4. Other modes leave
        // which at -1, so nothing is written or restarted.
        switch (second->effectMode) {
            case 0: which = 0; break;
            case 1: case 2: which = 1; break;
            case 3: case 4: which = 2; break;
            case 5: which = 4; break;
            default: break;
        }
        if (which >= 0) {
            if (Vudadororeza* v = bl.bassVudadororeza[which]) {
                for (int k = 0; k < 2; ++k) s.Put(60 + k, v->meters[k][0], v->meters[k][1]);
                for (auto& r : v->meters_restart) r.store(1, std::memory_order_release);
            }
        }
    }
    if (BassClipper* c = bl.bassClipper)
        for (int k = 0; k < 2; ++k) s.Put(64 + k, c->meter[k]);
    // The bass record's two sections; the stage tracks get a point with each section.
    ChainMeterRecords& m = s.chain->meters;
    // Loaded once and clamped because it indexes the three bass compressors. Both rounds of the
    // loop then show the same stage even if the selection changes meanwhile.
    const int selection = std::clamp(m.bassSelection.load(), 0, 2);
    for (int sec = 0; sec < 2; ++sec) {
        for (int k = 0; k < 2; ++k) s.Put(66 + 2 * sec + k, 4.0f * m.bass[sec][k]);
        compressor2_point(s, bl.bassCompressors[selection], 70, 71);
        // Turns the figure x into a reduction: the starting value 1 shows 0, and x = 2 shows 1 -
        // 1/2 = 0.5.
        for (int k = 0; k < 2; ++k) s.Put(72 + k, 1.0f - 1.0f / m.stage[k]);
        m.stageRead[0] = m.stageRead[1] = 1;
    }
}

// ---------------------------------------------------------------- single-band and limiters

void write_zivirazid(AnalysisStep& s) {
    ZivirazidWrapper<1>* z = s.chain->blocks.zivirazid1;
    if (!z) return;
    // The meters in their record order: input peaks left and right, restored peaks left and right.
    const float a = z->peak_in[0].load(std::memory_order_relaxed), b = z->peak_in[1].load(std::memory_order_relaxed);
    const float c = z->peak_out[0].load(std::memory_order_relaxed), d = z->peak_out[1].load(std::memory_order_relaxed);
    // Raised after the four peaks have been loaded, so the restart cannot clear a peak that has
    // not been taken yet.
    z->meters_restart.store(1, std::memory_order_release);
    // The difference is relative to a, and 1e-9 keeps the division defined when a is zero. The cap
    // of 4 limits the point to 0.25 * 16 = 4, while equal peaks give 0.25. For a = 0.5 and b =
    // 0.75 the exponent is 0.5 and the point about 0.354.
    const float e1 = std::min((b + 1e-9f - (a + 1e-9f)) / (a + 1e-9f), 4.0f);
    const float e2 = std::min((d - c) / (a + 1e-9f), 4.0f);
    s.Put(74, 0.25f * std::exp2(e1));
    s.Put(75, 0.25f * std::exp2(e2));
}

void write_singleband(AnalysisStep& s) {
    ChainBlocks& bl = s.chain->blocks;
    // The flag picks the source of tracks 76 and 77. If it asks for the final AGC and that block
    // is missing, the tracks get no point, even when the other block exists.
    if (s.block.header.flags[AnalysisBlock::kFlagAgcStyle]) {
        if (SinglebandFinalAgc* f = bl.finalAgc) {
            for (int k = 0; k < 2; ++k) s.Put(76 + k, 100.0f * f->level[k], -1.0f, 1.0f - f->gain[k]);
            f->read = 1;
        }
    } else if (Singleband* sb = bl.singleband) {
        // The level is shown relative to the block's reference, with 1e-5 guarding against a zero
        // reference. There is one figure for both channels, so both tracks get the same value.
        const float v = sb->level / (1e-5f + sb->reference);
        s.Put(76, v);
        s.Put(77, v);
    }
    compressor_point(s, bl.wideband, 94, 95);
    compressor2_point(s, bl.wideband2, 96, 97);
    if (BS412* bs = bl.bs412) {
        compressor2_point(s, bs->inner, 100, 101);
        for (int i = 0; i < 8; ++i) {
            s.Put(241 + i, 0.5f * bs->reductions[i]);
            // Tracks 251 to 258 repeat tracks 241 to 248 with each band's factor applied: a
            // reduction of 0.6 with factor 0.5 shows 0.3 on the first and 0.15 on the second.
            s.Put(251 + i, 0.5f * bs->reductions[i] * bs->bandFactors[i]);
        }
        s.Put(261, 0.5f * bs->reductions[8]);
        s.Put(262, 0.5f * bs->reductions[9], 0.5f * bs->reductions[10]);
    }
    compressor2_point(s, bl.preAgcCompressor, 98, 99);
    compressor2_point(s, bl.micCompressor2, 297, 298);
}

// ---------------------------------------------------------------- multiband compressors

void write_natural_dynamics(AnalysisStep& s) {
    Multiband3* mb = s.chain->blocks.naturalDynamics;
    if (!mb) return;
    // Strength and mix together lower the weight of the figures: 0.8 and 0.5 give w = 0.6, so a
    // level of 0.5 is written as 0.3.
    const float w = 1.0f - mb->strength * mb->mix;
    for (int b = 0; b < Multiband3::kBands; ++b) {
        bool any = false;
        for (int k = 0; k < 2; ++k) {
            float l1, l2, g;
            if (!band_figures(mb, b, k, l1, l2, g)) continue;
            // l2 goes into the first column and l1 into the second, the reverse of the other
            // multiband tracks. The third column weights the gain before subtracting: g = 0.5 with
            // w = 0.6 gives 0.7.
            s.Put((k == 0 ? 192 : 201) + b, l2 * w, l1 * w, 1.0f - g * w, -1.0f);
            any = true;
        }
        if (any) mark_band_read(mb, b);
    }
}

// Multiband compressor 3 is the chain's first multiband compressor (its "Multiband compressor"
// page, job base 30).
void write_multiband3(AnalysisStep& s) {
    Multiband3* mb = s.chain->blocks.multibandCompressor1;
    if (!mb) return;
    if (mb->compressorType == 1) {
        for (int b = 0; b < Multiband3::kBands; ++b) {
            Compressor* c = mb->compressorBands[b];
            if (!c) continue;
            const int tracks[2] = {102 + b, 111 + b};
            for (int k = 0; k < 2; ++k) {
                float scale = 1.0f;
                // When normalised, the first column lands on the band's reference and the second
                // keeps its proportion to it. A reference of 0.5, level 0.25 and segment figure
                // 0.1 give scale 2 and columns 0.5 and 0.2. A level of zero cannot be scaled, so
                // the factor stays 1.
                if (mb->normalised || mb->bandNormalised[b]) {
                    const float level = c->kernelGain[k];
                    scale = level != 0.0f ? mb->referenceFigure[b] / level : 1.0f;
                }
                s.Put(tracks[k], c->kernelGain[k] * scale, c->segmentGain[k] * scale, 1.0f - c->limiterGainMin[k], -1.0f);
                s.Layout(tracks[k], false);
            }
            c->read[0] = c->read[1] = 1;
            band_median(s, mb, b, tracks[0], tracks[1]);
        }
        return;
    }
    multiband_compressor2_bands(s, mb, 102, 111);
    // A second pass for tracks 120 to 137, which exist just for the Compressor2 form. These
    // figures have read bytes of their own, so the bytes set by the first pass do not affect them.
    for (int b = 0; b < Multiband3::kBands; ++b) {
        Compressor2* c = mb->compressor2Bands[b];
        if (!c) continue;
        for (int k = 0; k < 2; ++k) s.Put((k == 0 ? 120 : 129) + b, c->maxQuietSinceRead[k]);
        c->maxLevelRead[0] = c->maxLevelRead[1] = 1;
    }
}

// The two auto-EQ style multibands: level x against -12 dB, with the band gain as reduction.
void write_level_bands(AnalysisStep& s, Multiband3* mb, int t0, int t1, bool ncme) {
    if (!mb) return;
    const float w = ncme ? 1.0f : 1.0f - mb->mix * mb->strength;
    for (int b = 0; b < Multiband3::kBands; ++b) {
        bool any = false;
        for (int k = 0; k < 2; ++k) {
            float x, l2, unused;
            if (!band_figures(mb, b, k, x, l2, unused)) continue;
            const float g = mb->bandGain[b];
            const int track = (k == 0 ? t0 : t1) + b;
            if (ncme) {
                // The larger of the band level and the -12 dB line goes into the first column and
                // the smaller into the second. x = 0.5 gives about 0.502 and 0.251; x = 0.1 gives
                // 0.251 and about 0.1005.
                const bool low = x < 0.25f;
                s.Put(track, low ? kQuarterLevel : x * kQuarterDb, low ? x * kQuarterDb : kQuarterLevel, 1.0f - g * g,
                      mb->bandEvent[b]);
            } else {
                // The distance from 0.25 is weighted, not the level itself, so a band at 0.25
                // stays on the line for any w. With x = 0.5 and w = 0.5, y is 0.125 and the level
                // 0.375 * 1.0047545, about 0.377.
                const float y = (x - 0.25f) * w;
                const float level = (y + 0.25f) * kQuarterDb;
                const bool low = y < 0.0f;
                s.Put(track, low ? kQuarterLevel : level, low ? level : kQuarterLevel, (1.0f - g * g) * w, -1.0f);
            }
            any = true;
        }
        if (!any) continue;
        // Cleared after both channels have shown the event. A band without figures was skipped
        // above and keeps its event for a later update.
        if (ncme) mb->bandEvent[b] = 0.0f;
        mark_band_read(mb, b);
        band_median(s, mb, b, t0 + b, t1 + b);
    }
}

// ---------------------------------------------------------------- sound cards

// The device state code of an input (tracks 78, 79) and its buffer position fraction.
void input_state(const IoSettings* io, int ioIndex, int present, float& code, float& position) {
    // One column carries both the fill and the state: device state 0 gives the fill, and the
    // negative codes stand for the other cases. The defaults -3 and -1 remain when there are no
    // settings or the input is not present.
    code = -3.0f;
    position = -1.0f;
    if (!io || !io->inputPresent[present]) return;
    float fill = -1.0f;
    int queried = -3;
    const bool answered = io_input_fill(io->status, ioIndex, fill, queried);
    if (answered) position = fill;
    switch (io->deviceState[ioIndex]) {
        case 0: code = answered ? fill : -3.0f; break;
        case 1: code = -2.0f; break;
        case 2: code = -7.0f; break;
        // queried starts at -3, so an unanswered query that leaves it alone gives -3. A query that
        // reports -8 gives -8, and the remaining cases give -7.
        case 3: code = !answered && queried == -3 ? -3.0f : (queried == -8 ? -8.0f : -7.0f); break;
        default: code = io->deviceState[ioIndex] > 3 ? 0.0f : -3.0f; break;
    }
}

// One output is numbered differently in each place, so the three numbers are kept side by side:
// the FM output has track 82, I/O index 0 and presence index 2. The buffer detector picks rows 0
// and 2 of the table by position, so reordering the rows would change what it watches.
struct OutputSlot {
    int track;
    int ioIndex;   // I/O index of the output
    int present;   // its index in the presence, activity and buffer figures
    bool always;   // queried also without the presence flag
    bool figure;   // column C carries the buffer figure
};
// Normal output, the output at I/O slot 5, FM output, low-latency output.
constexpr OutputSlot kOutputs[4] = {{80, 4, 0, true, true}, {81, 5, 1, false, true}, {82, 0, 2, true, true},
                                    {83, 1, 3, false, false}};

void output_state(const IoSettings* io, const OutputSlot& o, float& fill, float& delay) {
    fill = -1.0f;
    delay = 0.0f;
    if (!io || (!o.always && !io->outputPresent[o.present])) return;
    int code = 0;
    float f = -1.0f;
    // The query writes into a local, and fill takes it over just when the query answered;
    // otherwise fill stays at -1. The code is passed on as the delay in both cases.
    if (io_query_state(io->status, o.ioIndex, 0, f, code)) fill = f;
    delay = static_cast<float>(code);
}

void write_sound_cards(AnalysisStep& s) {
    const IoSettings* io = s.block.header.io;
    for (int i = 0; i < 2; ++i) {
        float code, position;
        input_state(io, 2 + i, i, code, position);
        s.Put(78 + i, 1.0f, code, position);
    }
    for (const OutputSlot& o : kOutputs) {
        float fill, delay;
        output_state(io, o, fill, delay);
        // Without settings the figure is -1. The point is still written, so the sound card tracks
        // continue when no device data is available.
        const float figure = io && o.figure ? io->outputBuffer[o.present] : -1.0f;
        s.Put(o.track, fill, delay, figure);
    }
}

// ---------------------------------------------------------------- outputs

void write_outputs(AnalysisStep& s) {
    AnalysisBlock& a = s.block;
    AnalysisBlock::Tail& tail = a.tail;
    OldSamples* const* rings = a.header.rings;
    const bool fm = a.header.flags[AnalysisBlock::kFlagFm] != 0;
    const bool secondary = a.header.flags[AnalysisBlock::kFlagSecondary] != 0;
    const RingScan out0 = analysis_scan_ring(rings[AnalysisBlock::kRingOutput0], s.n, s.r);
    const RingScan out1 = analysis_scan_ring(rings[AnalysisBlock::kRingOutput1], s.n, s.r);
    const RingScan further0 = analysis_scan_ring(rings[AnalysisBlock::kRingFurther0], s.n, s.r);
    const RingScan further1 = analysis_scan_ring(rings[AnalysisBlock::kRingFurther1], s.n, s.r);
    float ceiling = 16.0f;
    float f0 = 0.0f, f1 = 0.0f;
    if (fm || secondary) {
        const RingScan top = analysis_scan_ring(rings[AnalysisBlock::kRingCeiling], s.n, s.r);
        // With FM or the secondary output on, the ceiling ring decides how far levels may show. A
        // largest value of 20000 with gain 1.5 gives 30000, below 32768, so levels stop at 1; with
        // gain 2 it gives 40000 and they may reach 16.
        ceiling = top.largest * s.outputGain < 32768.0f ? 1.0f : 16.0f;
        f0 = std::min(further0.level, ceiling);
        f1 = std::min(further1.level, ceiling);
    }
    const float o0 = std::min(out0.level, ceiling), o1 = std::min(out1.level, ceiling);
    const float now[4] = {o0, o1, f0, f1};
    // Holds 4 to 7 belong to the outputs, while 0 to 3 carry the input levels. Tracks 87 and 88
    // show these decaying holds, whereas 89 to 92 show the same levels unheld.
    for (int i = 0; i < 4; ++i) tail.peakHolds[4 + i] = analysis_hold(tail.peakHolds[4 + i], now[i], s.p);
    s.Put(87, tail.peakHolds[4], tail.peakHolds[6]);
    s.Put(88, tail.peakHolds[5], tail.peakHolds[7]);
    s.Put(89, f0);
    s.Put(90, f1);
    s.Put(91, o0);
    s.Put(92, o1);
    s.Put(237, fm || secondary ? further0.largest * 1.953125e-5f : 0.0f);
    // This function also runs without a chain, so the factor falls back to 1 and the chain pointer
    // must be tested here.
    const float fmFactor = s.chain ? s.chain->meters.fmLevelFactor.load() : 1.0f;
    const RingScan left = analysis_scan_ring(rings[AnalysisBlock::kRingFmLeft], s.n, s.r);
    const RingScan right = analysis_scan_ring(rings[AnalysisBlock::kRingFmRight], s.n, s.r);
    s.Put(238, fm ? left.step * 1.953125e-5f * fmFactor * left.largest : 0.0f);
    s.Put(239, fm ? right.step * 1.953125e-5f * fmFactor * right.largest : 0.0f);
}

// ---------------------------------------------------------------- the rest

void write_misc(AnalysisStep& s) {
    ChainBlocks& bl = s.chain->blocks;
    ChainMeterRecords& m = s.chain->meters;
    s.Put(93, m.overdrive[0] / 32767.0f, -1.0f, 1.0f - m.overdrive[1]);
    // Reset to the resting values after the point is written: peak 0 and gain 1, which would show
    // a reduction of 0 next time.
    m.overdrive[0] = 0.0f;
    m.overdrive[1] = 1.0f;
    if (FmHiss* h = bl.fmHiss) {
        const float a = h->levels[0], b = h->levels[1];
        float& held = s.block.tail.hissPeak;
        // The held value falls by 5 percent per update unless b is higher, and the 1e-6 floor
        // keeps it usable as a divisor. With held 0.8, b = 0.5 and a = 0.38 it becomes 0.76 and
        // the point 1 - 0.38 / 0.76 = 0.5.
        held = std::max({0.95f * held, b, 1e-6f});
        s.Put(84, b > 0.0f ? 1.0f - a / held : 1.0f);
    }
}

void write_load(AnalysisStep& s) {
    s.Put(221, s.averageB[0], s.averageB[1]);
    for (int i = 0; i < 7; ++i) s.Put(222 + i, first_or_zero(s.loadFirstB, i), first_or_zero(s.loadSecondB, i));
    s.Put(230, s.averageA[0], s.averageA[1]);
    for (int i = 0; i < 3; ++i) s.Put(231 + i, first_or_zero(s.loadFirstA, i), first_or_zero(s.loadSecondA, i));
    float own = 0.0f;
    // The share of time spent busy. A total of zero, or no engine, gives 0 instead of a division
    // by zero.
    if (const Common* e = s.block.header.engine) own = e->timing.total > 0.0 ? static_cast<float>(e->timing.busy / e->timing.total) : 0.0f;
    s.Put(234, own, own);
}

void write_level_record(AnalysisStep& s) {
    if (DaDiruzadud* d = s.chain->blocks.dadiruzadud) s.Put(240, 0.5f * (d->detection[0] + d->detection[1]));
    ChainMeterRecords& m = s.chain->meters;
    float* holds = s.block.tail.agcHolds;
    for (int i = 0; i < 2; ++i) {
        const float h = analysis_hold(holds[i], m.level[2 * i], s.p);
        s.Put(305 + 2 * i, h);
        // The second hold starts from h, not from the stored value, so the stored hold decays
        // twice per update. With p = 0.9, a hold of 1 and both figures 0, track 305 gets 0.9 and
        // track 306 gets 0.81, which is kept for the next update.
        holds[i] = analysis_hold(h, m.level[2 * i + 1], s.p);
        s.Put(306 + 2 * i, holds[i]);
    }
    for (auto& r : m.levelRead) r = 1;
}

void write_voice(AnalysisStep& s, const float d[6]) {
    // The first figure is written twice, to track 310 here and to track 311 in the loop.
    s.Put(310, d[0]);
    for (int i = 0; i < 6; ++i) s.Put(311 + i, d[i]);
}

}  // namespace

void analysis_write_block_tracks(AnalysisStep& s) {
    AnalysisBlock::Tail& tail = s.block.tail;
    // Input levels.
    s.Put(85, tail.peakHolds[2], tail.peakHolds[0]);
    s.Put(86, tail.peakHolds[3], tail.peakHolds[1]);
    // The group writers up to the matching brace use s.chain without testing it, so they must stay
    // under this check. Sound cards, outputs and load are written with or without a chain.
    if (s.chain) {
        write_agc(s);
        write_main_multiband(s);
        write_gates(s);
        write_phase_record(s);
        write_stereo_boost(s);
        write_stereo_image(s);
        write_deesser(s);
        write_bass(s);
        write_zivirazid(s);
        write_singleband(s);
        write_natural_dynamics(s);
        write_multiband3(s);
        // Multiband compressor 5 is the second one ("Multiband 2", job base 60); the NCME bands are
        // the auto EQ's, the further multiband is the bass EQ.
        multiband_compressor2_bands(s, s.chain->blocks.multibandCompressor2, 138, 147);
        write_level_bands(s, s.chain->blocks.autoEq, 156, 165, true);
        write_level_bands(s, s.chain->blocks.bassEqMultiband, 174, 183, false);
        multiband_compressor2_bands(s, s.chain->blocks.micMultiband, 279, 288);
    }
    const float fill = s.block.header.levels[1];
    // The fill is shown on a falling scale. The factor 1.2589254 is 10 to the power 0.1, so the
    // whole equals 10 to the power -0.9 * fill: an empty buffer gives 1, a half-full one about
    // 0.355 and a full one about 0.126.
    s.Put(210, 0.25f * s.block.header.levels[0], -1.0f, 1.2589254f * std::pow(10.0f, 0.9f * (1.0f - fill) - 1.0f));
    write_sound_cards(s);
    write_outputs(s);
    if (s.chain) write_misc(s);
    write_load(s);
    if (s.chain) {
        write_level_record(s);
        if (VoiceDetection* v = s.chain->blocks.voiceDetection) {
            float d[6];
            analysis_voice_figures(*v, d);
            write_voice(s, d);
        }
    }
}

// ---------------------------------------------------------------- detectors

void analysis_run_detectors(AnalysisStep& s) {
    // The detectors keep their state in tail between updates: smoothed levels, timers and flags. A
    // detector whose block is missing leaves its flag as it was.
    AnalysisBlock::Tail& tail = s.block.tail;
    ProcessingChain* chain = s.chain;

    // 10. AGC.
    if (chain && s.peak > 0.0f) {
        bool have = false;
        float target = 0.0f;
        if (agc_mode1(chain)) {
            if (const AgcMultiband* agc = chain->blocks.agcMultiband) {
                target = agc_mapped(*agc, 0, agc->sections[0].first[0]) + agc_mapped(*agc, 0, agc->sections[0].first[1]);
                have = true;
            }
        } else if (Multiband3* mb = agc_multiband(chain)) {
            if (const Compressor2* c = mb->compressor2Bands[1]) {
                // The target is the sum of two channels, so 0.4 on each gives 0.8. With
                // settingsFlag set, channel 0 is counted twice in place of channel 1.
                target = c->bandPeakLevel[0] + (c->settingsFlag ? c->bandPeakLevel[0] : c->bandPeakLevel[1]);
                have = true;
            }
        }
        if (have) {
            tail.agcLevels[0] = analysis_smooth(tail.agcLevels[0], target, s.c);
            tail.agcLevels[1] = analysis_smooth(tail.agcLevels[1], target, s.c);
            // The gap between 0.7 and 0.65 keeps the flag from flickering: a level that drifts
            // back to 0.68 changes nothing. Both levels must be high to set it, and either one low
            // clears it.
            if (tail.agcLevels[0] > 0.7f && tail.agcLevels[1] > 0.7f) tail.agc.store(1);
            else if (tail.agcLevels[0] < 0.65f || tail.agcLevels[1] < 0.65f) tail.agc.store(0);
        }
    }

    // 11. Noise gate.
    if (Multiband2Gate* g = chain ? chain->blocks.noiseGate : nullptr) {
        bool firstHalf = false, secondHalf = false, firstHigh = false, secondHigh = false;
        for (int b = 0; b < 7; ++b) {
            // Two smoothed levels per band, so the array needs 14 entries. While the input is
            // silent they are not moved towards the target.
            float* lv = &tail.gateLevels[2 * b];
            if (!g->gateEnabled) lv[0] = lv[1] = 0.0f;
            if (s.peak > 0.0f) {
                const float target = g->gateFigures[b][0] + g->gateFigures[b][1];
                lv[0] = analysis_smooth(lv[0], target, s.c);
                lv[1] = analysis_smooth(lv[1], target, s.c);
            }
            firstHalf |= lv[0] > 0.5f;
            secondHalf |= lv[1] > 0.5f;
            firstHigh |= lv[0] > 0.6f;
            secondHigh |= lv[1] > 0.6f;
        }
        if (firstHalf && secondHalf) tail.noiseGate.store(1);
        if (!firstHigh || !secondHigh) tail.noiseGate.store(0);
    }

    // 12. Output buffers: the normal output and the FM output.
    const IoSettings* io = s.block.header.io;
    // Holds references, so the loop writes straight into tail's timer and warning. It also lets
    // the loop recognise the normal output by comparing addresses with the table row.
    struct Watch {
        const OutputSlot& slot;
        float& timer;
        std::atomic<uint8_t>& warning;
    } watches[2] = {{kOutputs[0], tail.normalBufferTimer, tail.normalBufferTrouble},
                    {kOutputs[2], tail.fmBufferTimer, tail.fmBufferTrouble}};
    for (Watch& w : watches) {
        bool trouble = false;
        // A normal output on a device of kind 2 (no buffer of its own to watch) is left out.
        const bool unwatched = io && &w.slot == &kOutputs[0] && io->deviceState[w.slot.ioIndex] == 2;
        if (io && io->outputPresent[w.slot.present] && !unwatched) {
            int code = 0;
            float fill = -1.0f;
            const bool answered = io_query_state(io->status, w.slot.ioIndex, 0, fill, code);
            // A fill near either end counts just when the query answered and the output is active;
            // an idle output with an empty buffer raises nothing.
            trouble = answered && (fill < 0.125f || fill > 0.875f) && io->outputActivity[w.slot.present] > 0.25f;
        }
        if (trouble) {
            w.timer += s.t;
            // The trouble must last without a break, since one good update sets the timer back to
            // zero. With updates of 2 s the fifth reaches exactly 10 and does not warn; the sixth
            // does.
            w.warning.store(w.timer > 10.0f ? 1 : 0);
        } else {
            w.timer = 0.0f;
            w.warning.store(0);
        }
    }

    // 13. Load.
    bool above09 = false, above08 = false;
    for (int i = 0; i < 7; ++i) {
        const float v = first_or_zero(s.loadFirstB, i);
        above09 |= v > 0.9f;
        above08 |= v > 0.8f;
    }
    // A load above 0.9 starts the hold and it lasts while some load is above 0.8. A load of 0.85
    // alone does not start it but keeps a running one going.
    const bool hold = (tail.loadHold.load() || above09) && above08;
    tail.loadHold.store(hold ? 1 : 0);
    if (hold) {
        tail.loadTimer += s.t;
        if (tail.loadTimer >= 5.0f) {
            // The cap bounds the recovery time: the timer drains four times as fast as it fills,
            // so highCpu clears 1.25 s after the load drops, however long it was high. In between,
            // the flag keeps its value.
            tail.loadTimer = 5.0f;
            tail.highCpu.store(1);
        }
    } else {
        tail.loadTimer -= 4.0f * s.t;
        if (tail.loadTimer <= 0.0f) {
            tail.loadTimer = 0.0f;
            tail.highCpu.store(0);
        }
    }

    // 14. BS.412.
    if (BS412* bs = chain ? chain->blocks.bs412 : nullptr; bs && bs->enabled) {
        float* lv = s.block.tail.running[1];
        // While the limiter is not acting, the levels start each update from 1, so they move just
        // one smoothing step towards the gain and do not build up.
        if (!chain->meters.bs412Active) lv[0] = lv[1] = 1.0f;
        const int idx = std::clamp(bs->gainIndex.load(), 0, 15);
        const float gain = bs->gains[idx];
        lv[0] = analysis_smooth(lv[0], gain, s.c);
        lv[1] = analysis_smooth(lv[1], gain, s.c);
        // Low gain means strong limiting, so the flag is set below 0.85 and cleared above 0.9.
        // Between the two it keeps its value.
        if (lv[0] < 0.85f && lv[1] < 0.85f) tail.bs412Action.store(1);
        else if (lv[0] > 0.9f || lv[1] > 0.9f) tail.bs412Action.store(0);
    }
}

void analysis_write_loudness(AnalysisStep& s, float integrated, float l400ms, float l3s, float l10s, float l30s) {
    // Just the integrated figure arrives in decibels and is turned into a linear level: -20 gives
    // 0.1 and 0 gives 1. The other four are written as they come, so callers must pass them
    // already in linear form.
    s.Put(299, std::pow(10.0f, integrated / 20.0f));
    s.Put(300, l400ms);
    s.Put(301, l3s);
    s.Put(302, l10s);
    s.Put(303, l30s);
    s.Put(304, l3s, l400ms);
}
