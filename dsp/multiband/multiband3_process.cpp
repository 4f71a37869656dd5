// Block step of the Multiband3 block: per-block copies, band plan (band count, coupling and
// monitor flags, link flags, corner gains, enabled bands), push-down into the band compressors
// and their analysis, scratch buffers, mid/side, the release-gate table, the channel work with
// channel 1 on the chain's job thread, and the order of the later phases (gain post-processing,
// Auto EQ, synthesis, release, flat band tops, mid/side back).
//
// Names: the band compressors' records keep their built spelling (Compressor2Settings: mid/side
// switch4, side-from-mid mix speedupValues[0], mid/side width speedupValues[1], mid/side scale
// speedupValues[2], side output scale matrix_threshold_relative, abrupt protection switch7,
// forced symmetric mode flagAfter; BandRecord gains[0 .. 6] as compressor_settings_view.h maps
// them; BandDynamicsSettings releasePair = holdTime, releaseHoldScale).
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/semaphore.h"
#include "platform/thread_registry.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/context_windows.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"

namespace {

// One atomic store of a band record's field (release order, as the records' writers use).
template <class T, class V>
void store(T& field, V value) {
    Compressor2Settings::Store(field, static_cast<T>(value));
}

// A band's tilt factor as PlanBands last stored it. The main chain's and the low-latency chain's
// blocks share one section record and each plans it every block (the same values from the same
// settings), so one block's read can meet the other's store: an atomic load.
float tilt(const float& factor) { return PublishedAccess::Load(factor); }

constexpr int kRow = Multiband3::kRow;
constexpr int kBands = Multiband3::kBands;

// The side scale of a band record: a value that is not a positive number counts as 1.0, so the
// division before the band work and the product after it stay an exact pair.
float side_scale(const Compressor2Settings& s) {
    const float v = s.matrix_threshold_relative;
    return v > 0.0f && v < 1e30f ? v : 1.0f;
}

// Raised-cosine weight of a band at f around the corner fc (1 at fc).
float corner_weight(float f, float fc) {
    const float x = f <= fc ? f / fc : fc / f;
    return (1.0f - std::cos(3.1415927f * x)) * 0.5f;
}

struct UnitRow {
    float v[kRow];
    UnitRow() { std::fill(v, v + kRow, 1.0f); }
};
const float* unit_row() {
    static const UnitRow row;
    return row.v;
}

void report_wait_failure(int e) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", e);
}

// One channel's release-gate rows: its samples, its carried overlap, its table row and its
// envelope (in: the guarded start, out: the value at the overlap boundary).
struct GateRows {
    const float* x;
    float* o;
    float* T;
    float e;
};
// The block's shape for the gate table: N elements, overlap h, window variant, the two window
// rows, the pole and the table's threshold and span.
struct GateShape {
    int N, h;
    uint8_t variant;
    const float* wA;
    const float* wB;
    float p, thr, span;
};

// The table of a row of envelopes in place: min(max(e - thr, 0) / span, 1), four at a time
// (the same comparisons as std::max and std::min, so a value that is not a number stays one).
void gate_table(float* T, int N, float thr, float span) {
    const __m128 t = _mm_set1_ps(thr), s = _mm_set1_ps(span), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    int k = 0;
    for (; k + 4 <= N; k += 4)
        _mm_storeu_ps(T + k, _mm_min_ps(one, _mm_div_ps(_mm_max_ps(zero, _mm_sub_ps(_mm_loadu_ps(T + k), t)), s)));
    for (; k < N; ++k) T[k] = std::min(std::max(T[k] - thr, 0.0f) / span, 1.0f);
}

// The gate tables of K channels side by side: the envelope of each channel is a chain of
// dependent steps, so two channels in one loop run in about the time of one; the tables are
// made from the envelopes afterwards, four at a time. Every channel's arithmetic is the same
// whatever K is.
template <int K>
void gate_rows(GateRows* r, const GateShape& g) {
    const int N = g.N, h = g.h;
    const float* wA = g.wA;
    const float* wB = g.wB;
    const float* wC = wB;
    const float p = g.p, q = 1.0f - g.p, thr = g.thr, span = g.span;
    float e[K];
    for (int i = 0; i < K; ++i) e[i] = r[i].e;
    float boundary[K];
    if (g.variant == 0) {
        for (int k = 0; k < h; ++k)
#pragma GCC unroll 2
            for (int i = 0; i < K; ++i) {
                const float carried = h + k < kRow ? r[i].o[h + k] : 0.0f;
                e[i] = p * e[i] + q * std::fabs(r[i].x[k] * wA[k] + carried);
                r[i].T[k] = e[i];
            }
        for (int i = 0; i < K; ++i) boundary[i] = e[i];
        for (int k = h; k < N; ++k)
#pragma GCC unroll 2
            for (int i = 0; i < K; ++i) {
                e[i] = p * e[i] + q * wB[k] * std::fabs(r[i].x[k]);
                r[i].T[k] = e[i];
                r[i].o[k] = r[i].x[k] * wA[k];
            }
    } else {
        // The carried part is read at head + k, which passes the row's end when the overlap is
        // below half the frame: past the row counts 0 (as in the second part), never another
        // channel's row.
        const int head = N - h;
        auto carried = [&](int from, int to) {
            for (int k = from; k < to; ++k)
#pragma GCC unroll 2
                for (int i = 0; i < K; ++i) {
                    const float v = r[i].x[k] * wA[k] + (head + k < kRow ? r[i].o[head + k] : 0.0f);
                    r[i].o[k] = v;
                    e[i] = p * e[i] + q * std::fabs(v * wC[k]);
                    r[i].T[k] = e[i];
                }
        };
        carried(0, head);
        for (int i = 0; i < K; ++i) boundary[i] = e[i];
        const int carriedEnd = std::min(std::max(head, h), N);
        carried(head, carriedEnd);
        for (int k = carriedEnd; k < N; ++k)
#pragma GCC unroll 2
            for (int i = 0; i < K; ++i) {
                const float v = r[i].x[k] * wA[k];
                r[i].o[k] = v;
                e[i] = p * e[i] + q * std::fabs(v * wC[k]);
                r[i].T[k] = e[i];
            }
    }
    for (int i = 0; i < K; ++i) {
        r[i].e = boundary[i];
        gate_table(r[i].T, N, thr, span);
    }
}

}  // namespace

uint8_t multiband3_link_flags(const Multiband3LinkInputs& in, uint8_t flags[9]) {
    for (int i = 0; i < kBands; ++i) flags[i] = 0;
    const int n = std::min(in.bandCount, kBands);
    if (n < 2) return 0;
    const bool t = in.thresholdForm != 0;
    const bool on21 = t ? in.B < 32.0f : in.A > 0.0f;
    const bool on32 = t ? in.thresholds[0] < 32.0f : in.link21 > 0.0f;
    const bool onN3 = t ? in.thresholds[1] < 32.0f : false;
    const bool onN2 = t ? in.thresholds[2] < 32.0f : in.linkNm2Nm1 > 0.0f;
    const bool onN1 = t ? in.thresholds[3] < 32.0f : in.linkNm1N > 0.0f;
    const int L = n - 1;
    uint8_t* bl = flags;
    bl[0] = on21;
    bl[L] = onN1;
    bl[1] = in.A > 0.0f ? 1 : (n > 3 && on32);
    uint8_t any = bl[0] ? 1 : (bl[L] || bl[1]);
    if (n == 2) return any;
    bl[L - 1] = (onN1 || bl[L - 1]) ? 1 : (n != 3 && onN2);
    if (t) bl[2] = 1;
    else if (!bl[2]) bl[2] = on32;
    bl[L - 2] = bl[L - 2] ? 1 : (n != 3 && onN2);
    if (bl[L - 1] || bl[2] || bl[L - 2]) any = 1;
    if (n > 5) {
        const int k = L - 2, m = L - 3;
        if (bl[k]) {
            if (!bl[m]) bl[m] = t ? onN3 : 0;
            any = 1;
        } else {
            if (t) {
                bl[k] = onN3;
                bl[m] = bl[m] || onN3;
            } else {
                bl[k] = 0;
            }
            any = bl[k] ? 1 : (bl[m] || bl[3] || any);
        }
    }
    return any;
}

void Multiband3::NoteHighWater() {
    if (!pool) return;
    int n = 0;
    for (int i = 0; i < kScratchBufferCount; ++i) n += pool->in_use[i];
    if (n > poolHighWater.load(std::memory_order_relaxed)) poolHighWater.store(n, std::memory_order_relaxed);
}

void Multiband3::PlanBands() {
    MultibandSection& s = *settings;
    const int type = compressorType.load(std::memory_order_relaxed);
    // Band count (the extra whole-range band below nine configured bands).
    const int configured = s.Bands;
    bandCount = configured >= kBands ? kBands : std::clamp(configured + (singlebandLink ? 1 : 0), 0, kBands);
    const int n = bandCount;
    autoEqLevelMode = s.levelMode;
    bandCoupling = s.band_coupling;

    // Coupling is on when the amount is positive or a used row of the matrix is set by hand.
    const bool off = !(bandCoupling > 0.0f) || s.levelMode;
    bool coupling = !(off && s.MatrixAuto(0));
    for (int k = 1; k < n; ++k) coupling = coupling || !s.MatrixAuto(k);
    couplingActive = coupling ? 1 : 0;

    bool monitored = false;
    for (int k = 0; k < n; ++k) monitored = monitored || s.monitor[k];
    monitorActive = monitorEnabled.load(std::memory_order_relaxed) && monitored ? 1 : 0;

    // Adjacent-band links, computed afresh from this block's settings.
    twoPassBands = 0;
    anyBandLinked = 0;
    for (uint8_t& f : bandLinked) f = 0;
    const bool agcPair = s.agcRecord && !s.agc_band_link_legacy_mode && linkB < 32.0f;
    if (!(agcPair && (n < 2 || type != 1))) {
        Multiband3LinkInputs in;
        in.bandCount = n;
        in.thresholdForm = type == 3 && !agcPair ? 1 : 0;
        in.A = linkA;
        in.B = linkB;
        in.link21 = s.link_2_1;
        in.linkNm2Nm1 = s.link_Nm2_Nm1;
        in.linkNm1N = s.link_Nm1_N;
        for (int i = 0; i < 4; ++i) in.thresholds[i] = s.linkThresholds[i];
        anyBandLinked = multiband3_link_flags(in, bandLinked);
    } else if (n >= 2) {
        twoPassBands = 1;
    }
    couplingActiveShown = couplingActive;
    for (int k = 0; k < kBands; ++k) bandLinkedShown[k] = bandLinked[k];

    // Corner-frequency gains and enabled bands.
    static constexpr float kCorners[4] = {35.0f, 330.0f, 2200.0f, 10000.0f};
    for (int i = 0; i < kBands; ++i) {
        if (i >= n) {
            bandEnabled[i] = 0;
            continue;
        }
        const float f = s.Freq_band[i];
        const float w[4] = {corner_weight(std::max(f, kCorners[0]), kCorners[0]), corner_weight(f, kCorners[1]),
                            corner_weight(f, kCorners[2]), corner_weight(std::min(f, kCorners[3]), kCorners[3])};
        float a = 1.0f, b = 1.0f;
        for (int k = 0; k < 4; ++k) {
            a *= (s.cornerGains[2 * k] - 1.0f) * w[k] + 1.0f;
            b *= (s.cornerGains[2 * k + 1] - 1.0f) * w[k] + 1.0f;
        }
        // The settings passes read them as the band levels' display factors.
        store(s.tiltGainA[i], a);
        store(s.tiltGainB[i], b);
        bandEnabled[i] = (s.lastBandOff && i == n - 1) || (s.firstBandOff && i == 0) ? 0 : 1;
    }
}

bool Multiband3::PrepareBands(const ScratchRecord* work, ChainContext* context) {
    MultibandSection& s = *settings;
    const int type = compressorType.load(std::memory_order_relaxed);
    const int n = bandCount;
    if (!pool) return false;
    inputSpectrum = claim_ss(pool);
    if (!inputSpectrum) return false;

    if (type == 1) {
        for (int i = 0; i < n; ++i) {
            Compressor* band = compressorBands[i];
            BandDynamicsSettings* C = s.dynamics[i];
            BandRecord* D = C ? C->band : nullptr;
            if (!band || !D) return false;
            // Other workers read these records (the expected gains of a later block) while this
            // one writes them: every write is one atomic store.
            store(D->gains[0], s.DensityDrive * s.driveTrim * tilt(s.tiltGainA[i]));
            store(D->gains[1], s.TotalMultiplier);
            store(C->releasePair[0], s.holdTrim);
            store(D->gains[2], s.AttackMultiplier * s.timeTrim);
            store(D->gains[3], s.ReleaseMultiplier * s.timeTrim);
            store(C->releasePair[1], s.timeTrim * s.ReleaseHoldMultiplier);
            store(D->gains[6], tilt(s.tiltGainB[i]));
            if (!band->Analyze(work, context, bandSignal[i][0], 2)) return false;
            // The coefficients and curve tables of the band's gain step, made here once for both
            // channels' jobs (a Compressor's own block step makes them before its gains).
            band->PrepareGains();
        }
    } else {
        float maxSpeed = 1.0f;
        for (int i = 0; i < n; ++i) {
            const Compressor2Settings* S2 = s.compressors[i];
            if (S2 && S2->band) maxSpeed = std::max(maxSpeed, S2->band->threshold);
        }
        for (int i = 0; i < n; ++i) {
            Compressor2* band = compressor2Bands[i];
            Compressor2Settings* S2 = s.compressors[i];
            BandRecord* D = S2 ? S2->band : nullptr;
            if (!band || !D) return false;
            // Inside the record's writer bracket, each write one store: the band's own copy and
            // other workers (the expected gains of a later block) read these records meanwhile.
            S2->BeginWrite();
            const float release = s.ReleaseMultiplier * s.timeTrim;
            store(D->gains[0], s.DensityDrive * s.driveTrim * tilt(s.tiltGainA[i]));
            store(D->gains[1], s.TotalMultiplier);
            store(D->gains[3], release);
            if (autoEqMode)
                store(D->gains[2], s.AttackMultiplier != 0.0f ? release / s.AttackMultiplier : release);
            else
                store(D->gains[2], s.timeTrim * s.AttackMultiplier);
            store(S2->symmetric_release_threshold_autopow2, s.symmetric_release_threshold_autopow2);
            store(D->gains[6], tilt(s.tiltGainB[i]));
            if (autoEqMode) {
                autoEqSpeedRatio[i] = D->threshold > 0.0f ? maxSpeed / D->threshold : 1.0f;
                store(S2->switch7, abruptChangeProtection);
                store(D->DetectionType, int32_t(s.no_symmetry ? 5 : 9));
                store(S2->rms_size, s.rms_size);
                store(S2->peak_mode_attack_speedup, s.immediate_attack ? 1.0f : 0.0f);
            }
            store(S2->allow_SPEEDUP, s.allow_SPEEDUP);
            store(S2->flagAfter, uint8_t(type == 3 ? 1 : 0));
            S2->EndWrite();
            if (autoEqMode) band->abruptReduce = s.sudden_jump_level_boost;
            band->chainMode = chainModeValue;
            band->gateDisable2 = gateDisabled;
            band->chainValue = i == 0 ? chainBandValue : 0.0f;
            band->stepLogCount = 0;  // the band's call record holds this block's calls
            band->Analyze(work, context);
            if (!band->scratchReady) return false;
            if (i == 0) {
                for (float*& r : sharedGainRows) {
                    r = claim_ss(pool);
                    if (!r) return false;
                }
            }
            for (int k = 0; k < 7; ++k) band->gainRows[2 + k] = sharedGainRows[k];
            sideOutputScale[i] = side_scale(band->settingsCopy);
        }
    }

    // Release-gate table and the band split's work rows; the later phases' rows are claimed
    // now too, so that the block either has every buffer or passes through untouched.
    useBandBinTable = !gateDisabled && type != 1 && (s.gate_threshold_hard >= 1.0f || s.gate >= 1.0f) ? 1 : 0;
    bandSpectrumScratch = claim_ss(pool);
    if (!bandSpectrumScratch) return false;
    if (useBandBinTable) {
        bandBinTable = claim_ss(pool);
        if (!bandBinTable) return false;
    }
    if (type != 1 && autoEqLevelMode) {
        for (float*& r : autoEqRows) {
            r = claim_ss(pool);
            if (!r) return false;
        }
    } else if (type == 3 && (couplingActive || anyBandLinked)) {
        linkWork = claim_ss(pool);
        if (!linkWork) return false;
    }
    return true;
}

void Multiband3::ReleaseBlock() {
    auto give = [this](float*& r) {
        if (r && pool) release_ss(pool, r);
        r = nullptr;
    };
    for (float*& r : autoEqRows) give(r);
    give(linkWork);
    give(bandBinTable);
    give(bandSpectrumScratch);
    for (int i = 0; i < kBands; ++i) {
        if (Compressor* c = compressorBands[i]) c->ReleaseRows();
        if (Compressor2* c = compressor2Bands[i]) {
            for (int k = 0; k < 7; ++k) c->gainRows[2 + k] = nullptr;
            c->ReleaseScratch();
        }
    }
    for (float*& r : sharedGainRows) give(r);
    give(inputSpectrum);
}

void Multiband3::GateTable(const ChainContext* context, const float* samples, int first, int channels, float p) {
    const MultibandSection& s = *settings;
    const int K = std::clamp(channels, 1, 2);
    if (first < 0 || first + K > 2) return;
    const int N = std::min(fft_size, kRow);
    const int h = std::clamp(context->overlap, 0, N);
    const float* wA = context_window(context);
    const float* wB = context_analysis(context);
    if (!wA) wA = unit_row();
    if (!wB) wB = unit_row();
    const float thr = s.gate_threshold_hard;
    float span = s.gate - thr;
    if (!(span > 1.0f)) span = 1.0f;
    GateRows rows[2];
    for (int i = 0; i < K; ++i) {
        const int c = first + i;
        float e = gateEnvelope[c];
        if (std::isnan(e)) e = 1.0f;
        else if (e > 1e13f || e < 0.0f) e = 0.0f;
        rows[i] = {samples + c * kRow, gateOverlap[c], bandBinTable + c * kRow, e};
    }
    const GateShape shape{N, h, windowVariant, wA, wB, p, thr, span};
    if (K == 2) gate_rows<2>(rows, shape);
    else gate_rows<1>(rows, shape);
    for (int i = 0; i < K; ++i) gateEnvelope[first + i] = rows[i].e;
}

namespace {

// Whether channel 1 can be handed to the job thread of the slot.
bool job_slot_ready(const Multiband3JobSlot* slot) {
    return slot && slot->thread && slot->start && slot->done && slot->jobCode && slot->failed &&
           !slot->failed->load(std::memory_order_acquire);
}

}  // namespace

void Multiband3::HandOff(int32_t code) {
    const Multiband3JobSlot* slot = jobSlots ? &jobSlots[1] : nullptr;
    bool posted = false;
    if (job_slot_ready(slot)) {
        slot->jobCode->store(code, std::memory_order_release);
        copy_thread_priority(pthread_self(), slot->thread);
        if (slot->start->Post()) posted = true;
        else semaphoreFailures.fetch_add(1, std::memory_order_relaxed);
    }
    RunJob(this, code, 0);
    bool done = posted;
    if (posted) {
        // The shares are near-equal: the job mostly ends shortly before or after the caller's own.
        if (!slot->done->Look()) {
            while (slot->done->WaitOnce() != 0) {
                const int e = errno;
                report_wait_failure(e);
                if (e != EINTR) {
                    // The semaphore itself is broken: the job's progress cannot be known, so its
                    // channel is neither waited for nor run twice.
                    semaphoreFailures.fetch_add(1, std::memory_order_relaxed);
                    return;
                }
            }
        }
        // A job thread that failed inside the job posts done after marking its slot.
        if (slot->failed->load(std::memory_order_acquire)) done = false;
    }
    if (!done) {
        jobFallbacks.fetch_add(1, std::memory_order_relaxed);
        RunJob(this, code, 1);
    }
}

void Multiband3::CombineStep(int C) {
    for (int b = 0; b < bandCount; ++b)
        if ((forceAllBands || bandEnabled[b]) && compressorBands[b]) compressorBands[b]->CombineChannels();
    if (!threaded) {
        for (int c = 0; c < C; ++c) BandJobA(c);
    } else if (C == 1) {
        BandJobA(0);
    } else {
        HandOff(jobCodeBase + 2);
    }
}

void Multiband3::ChannelWork(int C) {
    const bool type1 = compressorType.load(std::memory_order_relaxed) == 1;
    const uint8_t split = type1 ? isNaturalDynamics : 1;
    const bool combine = type1 && !isNaturalDynamics;
    const int N = std::min(fft_size, kRow);
    if (midSideActive) {
        for (int c = 0; c < C; ++c) BandJobB(c, 0);
        for (int b = 0; b < bandCount; ++b) {
            Compressor2* band = compressor2Bands[b];
            if (!band || !band->detectRowsA) continue;
            const Compressor2Settings& cs = band->settingsCopy;
            const float x = cs.speedupValues[0];
            if (!(x > 0.0f)) continue;
            const float w = std::max(cs.speedupValues[2] * cs.matrix_threshold_relative, 0.01f);
            const float g = x * cs.speedupValues[1] / w;
            const int m = std::min(N >> band->decimationShift, kRow);
            float* r0 = band->detectRowsA;
            float* r1 = band->detectRowsA + kRow;
            for (int k = 0; k < m; ++k) r1[k] = r0[k] * g + r1[k] * (1.0f - x);
        }
        for (int c = 0; c < C; ++c)
            for (int b = 0; b < bandCount; ++b) {
                Compressor2* band = compressor2Bands[b];
                if (!(forceAllBands || bandEnabled[b]) || !band) continue;
                band->RunBands(band->detectRowsA, band->detectRowsB, c, GateRow(c), 0, 1.0f, N);
                band->ChannelStep(c);
                FinishBand(c, b);
            }
        return;
    }
    // Both channels on this thread, and BandJobA has nothing to do for the bands: the two
    // channels' loops go together.
    const bool together = C == 2 && !type1 && !spectralBalance;
    if (!threaded) {
        if (type1 && C == 2) {
            BothChannelsCompressorJobs(split, combine);
        } else if (combine) {
            for (int c = 0; c < C; ++c) BandJobB(c, 0);
            CombineStep(C);
        } else if (together) {
            BothChannelsBandJobs(split);
        } else {
            for (int c = 0; c < C; ++c) {
                BandJobB(c, split);
                BandJobA(c);
            }
        }
        return;
    }
    if (C == 1) {
        BandJobB(0, split);
        if (combine) CombineStep(1);
        else BandJobA(0);
        return;
    }
    // Without a job thread to take it (the low-latency chain's short frames have none), channel 1
    // runs after channel 0 on this thread, as HandOff would run it.
    if ((together || type1) && !job_slot_ready(jobSlots ? &jobSlots[1] : nullptr)) {
        // One fallback for each hand-off the channels would have taken (the combine form has two).
        jobFallbacks.fetch_add(combine ? 2 : 1, std::memory_order_relaxed);
        if (type1) BothChannelsCompressorJobs(split, combine);
        else BothChannelsBandJobs(split);
        return;
    }
    // Channel 0 runs the same job code on this thread as channel 1 on its job thread: the
    // combine form has no final stage in its first stage (split is 0 exactly when combining).
    HandOff(jobCodeBase + (combine ? 1 : 3));
    if (combine) CombineStep(C);
}

void Multiband3::Process(const ScratchRecord* work, const Multiband3JobSlot* slots, ChainContext* context,
                         float* samples, int channelCount, float* bandIn, float* bandOut) {
    TakeResetBands();
    if (bandMissing || !settings || !context || !samples) return;
    MultibandSection& s = *settings;
    const int C = std::clamp(channelCount, 1, 2);

    // Per-block copies.
    jobSlots = slots;
    AttachContext(work);
    AttachScratch(work);
    externalBandSignals = nullptr;
    abruptChangeProtection = s.sudden_jump_protection_on;
    const int type = s.Type12;
    compressorType.store(type, std::memory_order_relaxed);
    spectralBalance = s.spectral_balance_on;
    windowVariant = context->halfOverlap;
    blockFrame = context->frameSize;
    blockHop = context->hop >= 0 ? context->hop : context->frameSize - context->overlap;
    blockOverlap = std::max(context->overlap, 0);
    sampleRate = context->sampleRate;
    if (context->fftOrder >= 1 && context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    shownSampleRate.store(sampleRate, std::memory_order_relaxed);
    shownFftSize.store(fft_size, std::memory_order_relaxed);
    // A size the band tables do not take, or a type whose band kind the block does not own,
    // passes the block through.
    if (context->fftOrder < 1 || !BandTablesFit()) return;
    if (type == 1 ? !(bandKinds & MultibandSection::kFlagDynamics) : !(bandKinds & MultibandSection::kFlagCompressor2))
        return;
    inputSignal = bandIn ? nullptr : samples;
    if (s.agcRecord) {
        linkA = linkB = s.link_1_0;
    } else {
        const float v = s.voice_link * speechAmount;
        linkA = (1.0f - s.link_1_0) * (v - 1.0f) + 1.0f;
        linkB = std::pow(s.linkBase, 1.0f - v);
    }

    PlanBands();
    UpdateBandTables(context);
    pool = static_cast<ScratchPool*>(context->scratchPool);
    if (!PrepareBands(work, context)) {
        claimFailures.fetch_add(1, std::memory_order_relaxed);
        ReleaseBlock();
        pool = nullptr;
        return;
    }
    NoteHighWater();

    // Mid/side.
    const int N = std::min(fft_size, kRow);
    const int frames = std::clamp(context->frameSize, 0, kRow);
    float* x0 = samples;
    float* x1 = samples + kRow;
    float msScale = 1.0f;
    midSideActive = 0;
    if (type != 1 && C == 2 && compressor2Bands[0] && compressor2Bands[0]->settingsCopy.switch4) {
        const Compressor2Settings& cs = compressor2Bands[0]->settingsCopy;
        // One floored scale for both ends of the block, so the pair is an exact inverse.
        msScale = std::max(cs.speedupValues[2], 0.01f);
        const float k = 0.5f * cs.speedupValues[1] / msScale;
        for (int j = 0; j < frames; ++j) {
            const float l = x0[j], r = x1[j];
            x1[j] = (l - r) * k;
            x0[j] = (l + r) * 0.5f;
        }
        midSideActive = 1;
    }

    // Drive of the caller's band signals.
    if (bandIn && s.Drive != 1.0f) {
        for (int b = 0; b < bandCount; ++b) {
            if (!(forceAllBands || bandEnabled[b])) continue;
            for (int c = 0; c < C; ++c) {
                float* r = bandIn + (b * 2 + c) * kRow;
                for (int k = 0; k < N; ++k) r[k] *= s.Drive;
            }
        }
    }

    // Release-gate table.
    if (useBandBinTable) {
        float sum = 0.0f;
        for (int b = 0; b < bandCount; ++b)
            if ((forceAllBands || bandEnabled[b]) && compressor2Bands[b]) sum += compressor2Bands[b]->releaseScale[0];
        const float r = sum / static_cast<float>(std::max(bandCount, 1));
        const float p = std::pow(s.gate_speed, 1.0f - r);
        GateTable(context, samples, 0, C, p);
    }

    // Channel work.
    externalBandSignals = bandIn;
    ChannelWork(C);
    auto give = [this](float*& r) {
        if (r) release_ss(pool, r);
        r = nullptr;
    };
    give(bandBinTable);
    give(bandSpectrumScratch);

    // Gain post-processing, Auto EQ, synthesis.
    PostProcessGains(C);
    SynthesizeBands(samples, C, bandOut, context);

    // Release, flat band tops, mid/side back.
    ReleaseBlock();
    FlatTopsOutput(samples, C);
    if (midSideActive) {
        for (int j = 0; j < frames; ++j) {
            const float m = x0[j], d = x1[j];
            x0[j] = m + d * msScale;
            x1[j] = m - d * msScale;
        }
    }
    externalBandSignals = nullptr;
    pool = nullptr;
}
