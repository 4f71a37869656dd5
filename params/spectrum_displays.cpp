/*
 * Feeds three graphs to web clients: spectra from a ring of history frames, analyser curves with a
 * peak hold, and multiband curves with a live overlay. RefreshFromEngine compares engine counters
 * or ring ends with the copies kept here and marks views changed when they differ. WriteWebUpdate
 * then takes the view's flag and appends the encoded graph. The graph size has to be stored by
 * HandleWebInput beforehand, because the update both sends it and draws with it. Spectrum and
 * overlay progress is kept per scope, while the analyser graph has one counter for all.
 */
#include "params/spectrum_displays.h"

#include <algorithm>
#include <atomic>

#include "dsp/common/spectrum_record.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/analysis/old_samples.h"
#include "engine/analysis/rf.h"
#include "params/graph_encoders.h"
#include "params/p_graph.h"
#include "params/param_owner.h"
#include "params/view_accessors.h"
#include "params/web_client.h"

namespace {

int wrap_frame(long long i) {
    const long long n = spectrum_history_frames;
    // The remainder keeps the sign of i, so a negative index needs n added: -1 becomes n - 1, the
    // last frame. The wide type lets callers subtract from a 32-bit counter without overflow.
    i %= n;
    return static_cast<int>(i < 0 ? i + n : i);
}

// Distance a ring's end moved since last (modulo its length).
int ring_moved(const OldSamples* ring, int scope, int last) {
    const int size = ring->Length();
    if (size <= 0) return 0;
    // An end that wrapped gives a negative difference: with size 1000, last 900 and end 100 it is
    // -800, corrected to 200. A move by exactly one full length looks like no move.
    int d = (ring->scopeEnd[scope].load(std::memory_order_acquire) - last) % size;
    return d < 0 ? d + size : d;
}

void append_run(const GraphRun& run, uint16_t* out, int& pos) {
    for (int i = 0; i < run.count; ++i) out[pos++] = run.words[i];
}

}  // namespace

// ---------------------------------------------------------------- PSpectrum

PSpectrum::PSpectrum(ParamOwner* model_, char* textPool_, int32_t id_, SpectrumRecord* record_, int side_)
    : Param(model_, textPool_, id_, TYPE_SPECTRUM), record(record_), side(side_) {
    for (int s = 0; s < kScopeCount; ++s) {
        lastSeen[s].store(0);
        lastTaken[s].store(0);
        // No reader kind is recorded yet, so the first TakeNewFrames with a kind other than -1
        // reports the whole history.
        lastKind[s].store(-1);
    }
}

bool PSpectrum::HandleWebInput(WebClient&, const int32_t* request, int inputCount, WebUpdateState& st) {
    if (request && inputCount >= 2) store_graph_size(st, request[1], request[2], 1024, 256);
    return false;
}

void PSpectrum::WriteWebUpdate(WebClient& client, WebUpdateState& st, uint16_t* out, int& pos) {
    out[pos++] = static_cast<uint16_t>(st.width);
    out[pos++] = static_cast<uint16_t>(st.height);
    // When the gate refuses, the record holds the size alone and the changed flag stays set, so
    // the drawing is still due.
    if (!graph_display_gate(*this, client, st.width)) return;
    changed.Take(st.viewScope);  // this view is drawn now
    append_run(encode_spectrum_graph(graph_work_area(), st.viewScope, st.width, st.height, *this), out, pos);
}

void PSpectrum::RefreshFromEngine(int scope, float) {
    SpectrumRecord* r = record.load(std::memory_order_acquire);
    if (!r || scope < 0 || scope >= kScopeCount) return;
    r->watch.MarkRead();
    const int32_t counter = r->frameCounter.load(std::memory_order_acquire);
    if (counter != lastSeen[scope].load()) {
        // This copy is also the anchor from which GetFrame and ReadBand count back, so a view
        // keeps addressing the same frames until its next refresh.
        lastSeen[scope].store(counter);
        MarkChanged(scope, 1);
    }
}

const float* PSpectrum::GetFrame(int scope, int group, int member, int age, int* counter) {
    SpectrumRecord* r = record.load(std::memory_order_acquire);
    const int ring = group * 2 + member;
    if (!r || scope < 0 || scope >= kScopeCount || ring < 0 || ring >= SpectrumRecord::kRings) return nullptr;
    // Frames are counted back from the last refresh: with lastSeen at 10, age 0 is frame 9 and age
    // 2 is frame 7, before wrapping.
    const int frame = wrap_frame(static_cast<long long>(lastSeen[scope].load()) - age - 1);
    // The last float of a frame holds its counter value, not a point of the curve.
    if (counter) *counter = static_cast<int>(r->FrameValue(ring, frame, SpectrumRecord::kFrameFloats - 1));
    return r->frames[ring][frame];
}

float PSpectrum::ReadBand(int scope, int group, int frames) {
    SpectrumRecord* r = record.load(std::memory_order_acquire);
    float best = 1.0f;
    if (!r || scope < 0 || scope >= kScopeCount || group < 0 || group >= SpectrumRecord::kGroups) return best;
    // One frame more than asked is searched, so frames 0 reads the newest one and frames 3 reads
    // four. The result never drops below the starting value of 1.
    const int n = std::clamp(frames + 1, 1, spectrum_history_frames);
    const long long seen = lastSeen[scope].load();
    for (int k = 1; k <= n; ++k) best = std::max(best, r->Peak(group, wrap_frame(seen - k)));
    return best;
}

int PSpectrum::TakeNewFrames(int scope, int kind) {
    SpectrumRecord* r = record.load(std::memory_order_acquire);
    if (!r || scope < 0 || scope >= kScopeCount) return 0;
    const int32_t counter = r->frameCounter.load(std::memory_order_acquire);
    // The counter is stored before the kind is compared, so after a change of kind the following
    // call counts only frames that arrived since this one.
    const int32_t before = lastTaken[scope].exchange(counter);
    if (lastKind[scope].exchange(kind) != kind) return spectrum_history_frames;
    // A counter that went backwards gives 0, and a long pause gives no more than the history
    // holds.
    return std::clamp(counter - before, 0, spectrum_history_frames);
}

void PSpectrum::SetEngineData(SpectrumRecord* r) {
    // Each reader loads the pointer once and works with it to its end, so the old record must
    // outlive the calls already running when it is replaced.
    if (record.exchange(r) != r) std::atomic_thread_fence(std::memory_order_seq_cst);
}

// ---------------------------------------------------------------- PRf

PRf::PRf(ParamOwner* model_, char* textPool_, int32_t id_, Rf* analyser_, int sizeSetting)
    : Param(model_, textPool_, id_, TYPE_RF), analyser(analyser_) {
    webHeight = sizeSetting >= 3 ? 50 : 100;
}

bool PRf::HandleWebInput(WebClient&, const int32_t* request, int inputCount, WebUpdateState& st) {
    if (!request || inputCount < 1) return false;
    // The command's place depends on the request's length: a single value is the command itself,
    // two values are a size without a command, and from three values on the command follows the
    // size in word 3.
    int commandWord = 1;
    if (inputCount >= 2) {
        store_graph_size(st, request[1], request[2], 1024, 1023);
        if (inputCount < 3) return false;
        commandWord = 3;
    }
    if (request[commandWord] != 1) return false;
    ResetPeakHold();
    return true;
}

void PRf::WriteWebUpdate(WebClient& client, WebUpdateState& st, uint16_t* out, int& pos) {
    out[pos++] = static_cast<uint16_t>(st.width);
    out[pos++] = static_cast<uint16_t>(st.height);
    if (!graph_display_gate(*this, client, st.width)) return;
    changed.Take(st.viewScope);  // this view is drawn now
    append_run(encode_rf_graph(graph_work_area(), st.width, st.height, *this), out, pos);
}

void PRf::RefreshFromEngine(int, float) {
    if (!analyser) return;
    analyser->watch.MarkRead();
    const int32_t counter = analyser->Spectra();
    if (counter != lastCounter.load()) {
        lastCounter.store(counter);
        // There is one counter for all views, so the first refresh that sees a new spectrum must
        // mark every scope; the others will find no difference.
        MarkChangedAllScopes();
    }
}

float PRf::GetCurveA(int i) const { return analyser && i >= 0 && i < Rf::kCurve ? analyser->CurveA(i) : 0.0f; }
float PRf::GetCurveB(int i) const { return analyser && i >= 0 && i < Rf::kCurve ? analyser->CurveB(i) : 0.0f; }
float PRf::TakeCurveA(int i) { return analyser && i >= 0 && i < Rf::kCurve ? analyser->TakeCurveA(i) : 0.0f; }

void PRf::ClearPeakHold() {
    if (!analyser) return;
    for (int i = Rf::kFirstPoint; i < Rf::kFirstPoint + Rf::kPoints; ++i)
        analyser->curveB[i].store(0.0f, std::memory_order_relaxed);
}

void PRf::ResetPeakHold() {
    if (!analyser) return;
    analyser->ResetPeakHold();
    // Moving the copy back makes it differ from the analyser's counter, so the graph is redrawn
    // even if no new spectrum has arrived.
    lastCounter.fetch_sub(2);  // the next refresh redraws
}

// ---------------------------------------------------------------- PMbBands

PMbBands::PMbBands(ParamOwner* model_, char* textPool_, int32_t id_, Multiband3* block_, OldSamples* ringA_,
                   OldSamples* ringB_)
    : Param(model_, textPool_, id_, TYPE_MBBANDS), block(block_), ringA(ringA_), ringB(ringB_) {
    webHeight = 250;
    for (int s = 0; s < kScopeCount; ++s) {
        lastEndA[s].store(0);
        lastEndB[s].store(0);
        liveChanged[s].store(0);
    }
}

bool PMbBands::HandleWebInput(WebClient&, const int32_t* request, int inputCount, WebUpdateState& st) {
    if (request && inputCount >= 2) store_graph_size(st, request[1], request[2], 1024, 1024);
    return false;
}

void PMbBands::WriteWebUpdate(WebClient& client, WebUpdateState& st, uint16_t* out, int& pos) {
    out[pos++] = static_cast<uint16_t>(st.width);
    out[pos++] = static_cast<uint16_t>(st.height);
    if (!graph_display_gate(*this, client, st.width)) return;
    const int scope = st.viewScope;
    // Take stands left of the test for a forced request so that it runs either way; the other
    // order would leave the flag set and draw the same curves again.
    const bool curveChanged = changed.Take(scope) || st.forced;
    const bool liveChanged = TakeContentChanged(scope) || st.forced;
    const float delay = model ? model->GetDisplayDelay(scope) : 0.0f;
    append_run(
        encode_mb_bands_graph(graph_work_area(), scope, st.width, st.height, *this, curveChanged, liveChanged, delay),
        out, pos);
}

void PMbBands::RefreshFromEngine(int scope, float) {
    if (block) {
        bool differed = block->bandsChanged.exchange(0) != 0;
        const int32_t count = GetBandCount();
        if (bandCountCopy.exchange(count) != count) differed = true;
        // The loop does not stop at the first difference, because every copy has to be brought up
        // to date; one left behind would report a change again at the next refresh.
        for (int b = 0; b < count; ++b) {
            const uint8_t f = GetBandFlag(b);
            if (flagCopies[b].exchange(f) != f) differed = true;
        }
        if (differed) MarkChangedAllScopes();
    }
    // The band check above serves every scope; the overlay needs both rings and a scope from 1 up.
    if (scope <= 0 || scope >= kScopeCount || !ringA || !ringB) return;
    // The compressor taps the overlay draws run while a band graph is shown.
    ringA->watch.MarkRead();
    ringB->watch.MarkRead();
    // The overlay is marked only after either ring has moved more than 256 places, which limits
    // how often it is redrawn. Both ends are then stored together, so the next distances start
    // from the same moment.
    if (ring_moved(ringA, scope, lastEndA[scope].load()) > 256 || ring_moved(ringB, scope, lastEndB[scope].load()) > 256) {
        lastEndA[scope].store(ringA->scopeEnd[scope].load(std::memory_order_acquire));
        lastEndB[scope].store(ringB->scopeEnd[scope].load(std::memory_order_acquire));
        MarkContentChangedFor(scope);
    }
}

void PMbBands::MarkContentChangedFor(int scope) {
    if (scope == -1) {
        for (int s = 0; s < 30; ++s) liveChanged[s].store(1);
    } else if (scope >= 0 && scope < 30) {
        // The whole view group is marked, so scope 4 sets 3 and 4.
        for (int s = scope_group_first(scope); s <= scope_group_last(scope); ++s) liveChanged[s].store(1);
    }
    QueueAtModel();
}

bool PMbBands::TakeContentChanged(int scope) {
    if (scope < 0 || scope >= kScopeCount) return false;
    const bool was = liveChanged[scope].exchange(0) != 0;
    // The ring ends move up to the present as the mark is taken, so samples that arrived before
    // this drawing do not count towards the next mark.
    if (was && ringA && ringB) {
        lastEndA[scope].store(ringA->scopeEnd[scope].load(std::memory_order_acquire));
        lastEndB[scope].store(ringB->scopeEnd[scope].load(std::memory_order_acquire));
    }
    return was;
}

bool PMbBands::IsContentChanged(int scope) {
    return scope >= 0 && scope < kScopeCount && liveChanged[scope].load() != 0;
}

namespace {
template <class T>
T engine_value(T& field) {
    // The settings are plain fields, so atomic_ref makes this read atomic against writers that
    // also access them atomically. Relaxed order gives no guarantee about other fields: two
    // settings read in a row may come from different changes.
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}
}  // namespace

int PMbBands::GetBandCount() const {
    if (!block || !block->settings) return 0;
    // The clamp keeps loops over the bands within kMaxBands, whatever count the settings hold at
    // that moment.
    return std::clamp(engine_value(block->settings->Bands), 0, kMaxBands);
}

uint8_t PMbBands::GetBandFlag(int band) const {
    if (!block || !block->settings || band < 0 || band >= kMaxBands) return 0;
    return engine_value(block->settings->monitor[band]);
}

bool PMbBands::AnyBandMonitored() const {
    const int count = GetBandCount();
    for (int b = 0; b < count; ++b)
        if (GetBandFlag(b) != 0) return true;
    return false;
}

float PMbBands::GetFloatSetting() const {
    return block && block->settings ? engine_value(block->settings->Drive) : 1.0f;
}

float PMbBands::GetSampleRate() const { return block ? block->shownSampleRate.load(std::memory_order_relaxed) : 48000.0f; }
int PMbBands::GetFftSize() const { return block ? block->shownFftSize.load(std::memory_order_relaxed) : 0; }
bool PMbBands::IsFlatResponseOn() const {
    return block && block->shownFlatResponse.load(std::memory_order_relaxed) > 0.0f;
}

bool PMbBands::CopyBandCurves(int band, float* a, float* b, int count) const {
    if (!block || band < 0 || band >= kMaxBands) return false;
    count = std::clamp(count, 0, kCurveRow);
    // Either target may be null to skip it. Each copy call stands left of the && so that the
    // second runs even if the first failed; the result is true only if no requested copy failed.
    bool whole = true;
    if (a) whole = block->CopyBandWeights(band, a, count) && whole;
    if (b) whole = block->CopyBandFlatGains(band, b, count) && whole;
    return whole;
}
