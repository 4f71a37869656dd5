/*
 * Keeps an equalizer curve as a parameter that can be edited, saved point by point and drawn in
 * web views. It works on its own four copies of the engine's record, so an edit reaches the engine
 * only when CopyCurve or CopyCurveIfChanged writes the points across. An edit stores the points
 * and raises the record's change counter under recordMutex, then marks the scopes changed after
 * the lock is released. That mutex is not recursive, so code holding it must not call the methods
 * here that take it. Separate per-scope flags follow the ring of live samples behind the curve, so
 * a view can learn that the signal moved while the curve did not.
 */
#include "params/p_eq_curve.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"
#include "engine/analysis/old_samples.h"
#include "params/graph_encoders.h"
#include "params/number_text.h"
#include "params/p_graph.h"
#include "params/param_owner.h"
#include "params/view_accessors.h"
#include "params/web_client.h"

namespace {

// Returns a new record that the caller must delete. Only the fields listed here are taken over and
// the rest keep the defaults of a new peq_data; a null engine record gives a record of defaults.
peq_data* copy_of(const peq_data* engine) {
    peq_data* r = new peq_data();
    if (r && engine) {
        r->table = engine->table;
        r->combineMode = engine->combineMode;
        r->intC = engine->intC;  // the editor's graph range
        r->valueCount = engine->valueCount;
        r->changeCounter = engine->changeCounter;
        std::memcpy(r->values, engine->values, sizeof r->values);
    }
    return r;
}

// Limits the count to the length of the values array, because valueCount bounds the loops and
// index checks over that array.
int bounded_count(int n) { return n < 0 ? 0 : (n > peq_data::kValues ? peq_data::kValues : n); }

}  // namespace

// Spaces the points evenly on a logarithmic scale: 2.3025851 is ln 10 and 7.7832236 is ln 2400, so
// index 0 gives 10 Hz and index == count would give 24000 Hz. With 256 points, point 128 lies near
// 490 Hz. The last two factors multiply to about 1 and matter only for single-precision rounding,
// on which the setting names depend.
float PPeq::PointFrequencyExact(int index, int count) {
    if (count <= 0) return 0.0f;
    const float e = (7.7832236f * static_cast<float>(index) / static_cast<float>(count) + 2.3025851f) * 0.43429446f *
                    2.3025851f;
    return std::exp(e);
}

int PPeq::PointFrequency(int index, int count) {
    if (count <= 0) return 0;
    int f = static_cast<int>(std::lroundf(PointFrequencyExact(index, count)));
    // With 256 points, point 212 falls at about 6298.5 Hz, right between two whole numbers.
    // Settling on 6298 gives it one setting name whichever way the float rounds.
    if (f == 6299) f = 6298;
    return f;
}

namespace {
// The atomic increment gives parameters built on different threads different numbers; the first
// one is 1.
uint64_t next_serial() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1) + 1;
}
}  // namespace

PPeq::PPeq(ParamOwner* model_, char* textPool_, int32_t id_, int curveMode_, peq_data* engineRecord,
           OldSamples* engineRing, const ParamKey& key_, const ParamNames& altNames_, const ParamNames& longNames_,
           const ParamLabels& labels_)
    : ValueParam<peq_data*>(model_, textPool_, id_, TYPE_PEQ, labels_, key_, altNames_, longNames_, nullptr),
      valueCount(bounded_count(engineRecord ? engineRecord->valueCount : peq_data::kValues)),
      serial(next_serial()), ring(engineRing),
      curveMode(curveMode_) {
    // Four separate allocations, because each stored value is edited on its own and the destructor
    // deletes each one.
    value.store(copy_of(engineRecord));
    factoryValue.store(copy_of(engineRecord));
    loadedValue.store(copy_of(engineRecord));
    referenceValue.store(copy_of(engineRecord));
    for (int s = 0; s < kScopeCount; ++s) {
        lastEnd[s].store(0);
        contentChanged[s].store(0);
    }
    // Each point is named by its frequency in whole hertz. Below about 32 Hz neighbouring points
    // round to one whole hertz; those points are named with a tenth of a hertz instead, so that
    // every name of the curve is its own, and remember the shared name earlier files wrote them
    // under (read back by position).
    settingNames.reserve(static_cast<size_t>(valueCount));
    olderNames.assign(static_cast<size_t>(valueCount), std::string());
    for (int i = 0; i < valueCount; ++i) {
        const int f = PointFrequency(i, valueCount);
        // Frequencies rise with the index, so comparing the two neighbours finds every shared
        // name. With 256 points, points 0 and 1 (10.0 and 10.3 Hz) both round to 10; they are
        // named "10.0 Hz" and "10.3 Hz" and both remember "10 Hz".
        const bool shared = (i > 0 && PointFrequency(i - 1, valueCount) == f) ||
                            (i + 1 < valueCount && PointFrequency(i + 1, valueCount) == f);
        char name[kNameLength + 32];
        std::snprintf(name, sizeof name, "%s %d Hz", settingName, f);
        if (shared) {
            // Must be saved before the next call overwrites the buffer with the finer name.
            olderNames[static_cast<size_t>(i)] = name;
            std::snprintf(name, sizeof name, "%s %.1f Hz", settingName,
                          static_cast<double>(PointFrequencyExact(i, valueCount)));
        }
        settingNames.emplace_back(name);
    }
}

PPeq::~PPeq() {
    delete value.load();
    delete factoryValue.load();
    delete loadedValue.load();
    delete referenceValue.load();
}

const char* PPeq::GetLabelText(int scope, int index) { return CopyLabelToSlot(scope, index); }
const char* PPeq::FormatLabel(int scope, int index, peq_data*) { return CopyLabelToSlot(scope, index); }

// Compares the points only, not the mode, offset or range. Two null pointers are equal, a null and
// a record are not. A NaN point counts as equal to anything, since both comparisons are false.
bool PPeq::ValuesEqual(peq_data* a, peq_data* b) {
    if (!a || !b) return a == b;
    std::lock_guard<std::mutex> lock(recordMutex);
    for (int i = 0; i < valueCount; ++i)
        if (a->values[i] < b->values[i] || a->values[i] > b->values[i]) return false;
    return true;
}

// Copies the contents into the record the target already holds and leaves the pointer alone, so
// ownership never moves. The graph range and the floor level of the target stay as they were.
void PPeq::StoreValue(std::atomic<peq_data*>* target, peq_data* x) {
    peq_data* t = target->load();
    if (!t || !x || t == x) return;
    std::lock_guard<std::mutex> lock(recordMutex);
    t->table = x->table;
    t->combineMode = x->combineMode;
    t->valueCount = x->valueCount;
    t->changeCounter = x->changeCounter;
    std::memcpy(t->values, x->values, sizeof(float) * static_cast<size_t>(valueCount));
}

// The callers take the listed and shown states before the change and end in UpdateAfterValueChange.
void PPeq::ChangeTail() { MarkChangedAllScopes(); }

// Copies the points that differ into the current record; the caller keeps its own record. The
// counter rises once per changed point, but the change is announced once for the whole curve.
bool PPeq::SetValue(peq_data* record) {
    peq_data* v = value.load();
    if (!record || !v || record == v) return false;
    const bool listedBefore = IsListedNow();
    const bool shownBefore = AreWidgetsShownNow();
    bool any = false;
    {
        // The lock covers only the copying, so that the notifications below may read the curve
        // through methods that lock again.
        std::lock_guard<std::mutex> lock(recordMutex);
        for (int i = 0; i < valueCount; ++i) {
            if (v->values[i] < record->values[i] || v->values[i] > record->values[i]) {
                v->values[i] = record->values[i];
                ++v->changeCounter;
                any = true;
            }
        }
    }
    if (!any) return false;
    ChangeTail();
    UpdateAfterValueChange(listedBefore, shownBefore);
    return true;
}

float PPeq::GetBandValue(int index) {
    if (index < 0 || index >= valueCount) return 0.0f;
    std::lock_guard<std::mutex> lock(recordMutex);
    return value.load()->values[index];
}

bool PPeq::ChangeOne(int index, float x) {
    if (index < 0 || index >= valueCount) return false;
    const bool listedBefore = IsListedNow();
    const bool shownBefore = AreWidgetsShownNow();
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        peq_data* v = value.load();
        // Also true when x is NaN, so a NaN never replaces a point.
        if (!(v->values[index] < x) && !(v->values[index] > x)) return false;
        v->values[index] = x;
        ++v->changeCounter;
    }
    ChangeTail();
    UpdateAfterValueChange(listedBefore, shownBefore);
    return true;
}

// Inverse of GetPointSliderPosition: 0.5 sets a gain of 16 and -0.25 sets -8.
bool PPeq::SetPointSliderPosition(int index, float position) { return ChangeOne(index, position * 32.0f); }

// The names are fixed at construction, so the returned pointer stays valid as long as the
// parameter lives.
const char* PPeq::GetSettingName(int index) {
    if (index < 0 || index >= static_cast<int>(settingNames.size())) return "";
    return settingNames[static_cast<size_t>(index)].c_str();
}

const char* PPeq::GetOlderSettingName(int index) {
    if (index < 0 || index >= static_cast<int>(olderNames.size()) || olderNames[static_cast<size_t>(index)].empty())
        return nullptr;
    return olderNames[static_cast<size_t>(index)].c_str();
}

std::string PPeq::GetSettingValueText(int index) {
    const float v = GetBandValue(index);
    // Negative zero compares equal to 0 as well, so it is written without a sign.
    return v == 0.0f ? std::string("0") : float_setting_text(v);
}

bool PPeq::TakesSettingText(int, const char* text) { return leads_with_finite_number(text); }

// Sets both the current and the reference value of the point, so a later reset to the reference
// returns to the text's value. The result is true when either of them changed.
bool PPeq::SetFromSettingText(int index, const char* text) {
    if (!text || !text[0] || index < 0 || index >= valueCount) return false;
    float x = parse_leading_float(text);
    // The bounds of a point: what the web editor can set (its coded range); NaN and the
    // infinities take the factory curve's point.
    bool bounded = true;
    // A text of 70 becomes 64 and -70 becomes -64, while a non-finite number takes the factory
    // point. Each replacement is reported with the value used instead.
    if (!std::isfinite(x)) {
        std::lock_guard<std::mutex> lock(recordMutex);
        x = factoryValue.load()->values[index];
    } else if (x < -kPointLimit) {
        x = -kPointLimit;
    } else if (x > kPointLimit) {
        x = kPointLimit;
    } else {
        bounded = false;
    }
    if (bounded) ReportOutOfBounds(index, text, x == 0.0f ? std::string("0") : float_setting_text(x));
    bool stored = false;
    const float current = GetBandValue(index);
    float reference;
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        reference = referenceValue.load()->values[index];
    }
    const bool differsFromReference = reference < x || reference > x;
    if (current < x || current > x) {
        stored = ChangeOne(index, x);
        if (differsFromReference) {
            std::lock_guard<std::mutex> lock(recordMutex);
            referenceValue.load()->values[index] = x;
        }
    } else if (differsFromReference) {
        {
            std::lock_guard<std::mutex> lock(recordMutex);
            referenceValue.load()->values[index] = x;
        }
        // ChangeOne did not run here because the current point already matched, so the changed
        // reference has to be marked and queued by hand.
        changed.MarkAll();
        QueueAtModel();
        stored = true;
    }
    changeKind.store(2);
    return stored;
}

bool PPeq::HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& st) {
    if (!request || inputCount < 1) return false;
    int command = 1;
    // inputCount counts the words after request[0]. A single word is a bare command in request[1];
    // otherwise words 1 and 2 are the view's size and the command follows in word 3. Exactly two
    // words carry a size alone.
    if (inputCount >= 2) {
        store_graph_size(st, request[1], request[2], 2048, 1024);
        if (inputCount < 3) return false;
        command = 3;
    }
    // The curve's values change only where the scope may change them (its size is the view's).
    if (!IsIncluded(client.scope)) return false;
    switch (request[command]) {
        case 1: {
            bool any = false;
            // Reads pairs of point index and coded gain. The last valid word is
            // request[inputCount], hence the <=; an incomplete pair at the end is ignored.
            for (int w = command + 1; w + 1 <= inputCount; w += 2) {
                const int index = request[w];
                if (index < 0 || index >= valueCount) continue;
                // The coded gain has 512 steps per unit around 32768: 35840 gives 6.0 and 0 gives
                // -64.0.
                const float x = static_cast<float>(request[w + 1] - 32768) / 512.0f;
                if (ChangeOne(index, x)) any = true;
            }
            // Signalled once after all pairs, however many points moved.
            if (any && model) model->SignalChange(1);
            return any;
        }
        case 2: {
            const bool r = ResetValue(kValueReference, false);
            changeKind.store(2);
            return r;
        }
        case 3: {
            const bool r = ResetValue(kValueFactoryReset, false);
            changeKind.store(1);
            return r;
        }
        default:
            return false;
    }
}

void PPeq::WriteWebUpdate(WebClient& client, WebUpdateState& st, uint16_t* out, int& pos) {
    // The size goes out even when the gate below stops the graph, so pos always advances by at
    // least two words.
    out[pos++] = static_cast<uint16_t>(st.width);
    out[pos++] = static_cast<uint16_t>(st.height);
    if (!graph_display_gate(*this, client, st.width)) return;
    const int scope = st.viewScope;
    // Take stands before the || so that it runs on forced updates too. The other way round, a
    // forced draw would leave the flag set and the same curve would be sent again.
    const bool curveChanged = changed.Take(scope) || st.forced;
    const bool liveChanged = TakeContentChanged(scope) || st.forced;
    const float delay = model ? model->GetDisplayDelay(scope) : 0.0f;
    const GraphRun run =
        encode_peq_graph(graph_work_area(), scope, *this, curveChanged, liveChanged, delay, kCurveFftSize);
    for (int i = 0; i < run.count; ++i) out[pos++] = run.words[i];
}

float PPeq::EngineSampleRate() const {
    const float rate = ring ? PWave::RingRate(ring) : 0.0f;
    return rate > 0.0f ? rate : kDefaultSampleRate;
}

// Reads and clears the flag in one atomic step, so a mark set by another thread meanwhile is not
// lost. It also moves lastEnd to the ring's present end, from which RefreshFromEngine then
// measures.
bool PPeq::TakeContentChanged(int scope) {
    if (scope < 0 || scope >= kScopeCount) return false;
    const bool was = contentChanged[scope].exchange(0) != 0;
    if (was && ring) {
        const int end = ring->scopeEnd[scope].load(std::memory_order_acquire);
        if (end != lastEnd[scope].load()) lastEnd[scope].store(end);
    }
    return was;
}

bool PPeq::IsContentChanged(int scope) {
    return scope >= 0 && scope < kScopeCount && contentChanged[scope].load() != 0;
}

// -1 marks scopes 0 to 29, a scope below 30 marks its whole group, and other numbers mark nothing;
// the parameter is queued in each case.
void PPeq::MarkContentChangedFor(int scope) {
    if (scope == -1) {
        for (int s = 0; s < 30; ++s) contentChanged[s].store(1);
    } else if (scope >= 0 && scope < 30) {
        for (int s = scope_group_first(scope); s <= scope_group_last(scope); ++s) contentChanged[s].store(1);
    }
    QueueAtModel();
}

void PPeq::RefreshFromEngine(int scope, float) {
    if (!ring || scope < 0 || scope >= kScopeCount) return;
    ring->watch.MarkRead();  // the overlay's ring runs while the curve is shown
    const int size = ring->Length();
    if (size <= 0) return;
    const int end = ring->scopeEnd[scope].load(std::memory_order_acquire);
    // The end position wraps round the ring. With a size of 8192, going from 8000 to 2000 gives
    // -6000, which becomes 2192 samples once the size is added.
    int moved = (end - lastEnd[scope].load()) % size;
    if (moved < 0) moved += size;
    // Asks for a redraw only after more than 2048 new samples; until then lastEnd stays put, so
    // small advances add up over several calls.
    if (moved > 2048) {
        lastEnd[scope].store(end);
        MarkContentChangedFor(scope);
    }
}

// Changes the floor level and no point, so ValuesEqual and CopyCurveIfChanged do not notice it;
// the raised counter and the marked scopes carry the change.
void PPeq::SetCurveOffset(float x) {
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        peq_data* v = value.load();
        if (!(v->floorLevel < x) && !(v->floorLevel > x)) return;
        v->floorLevel = x;
        ++v->changeCounter;
    }
    MarkChangedAllScopes();
}

// Takes recordMutex first and the destination's lock inside it; code that needs both must keep
// this order.
void PPeq::CopyCurve(peq_data* destination) {
    if (!destination) return;
    std::lock_guard<std::mutex> lock(recordMutex);
    // Processing threads read the destination meanwhile: the write takes its curve lock and
    // raises its change counter, so every consumer's next call takes the new points.
    peq_write_curve(destination, value.load()->values);
}

bool PPeq::CopyCurveIfChanged(peq_data* destination) {
    static_assert(kCopiedPoints == peq_data::kValues, "the copy snapshot holds every point");
    if (!destination) return false;
    std::lock_guard<std::mutex> lock(recordMutex);
    const float* points = value.load()->values;
    // copiedOnce is needed because the snapshot starts as all zeros and would match a flat curve,
    // which would then never be sent. There is one snapshot per parameter, not per destination, so
    // a second destination would miss points already copied to the first.
    if (copiedOnce && std::memcmp(copiedPoints, points, sizeof copiedPoints) == 0) return false;
    std::memcpy(copiedPoints, points, sizeof copiedPoints);
    copiedOnce = true;
    peq_write_curve(destination, points);
    return true;
}

// An index outside the curve gives an empty long name, because GetSettingName returns an empty
// string for it.
ParamNames PPeq::GetLongNames(int index) {
    ParamNames names = longNames;
    copy_bounded(names.names[0], GetSettingName(index), kNameLength);
    names.names[1][0] = '\0';
    return names;
}

bool PPeq::UpdateResponse(float sampleRate, float* out, int fftSize, int slot, bool force) {
    bool written, recomputed;
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        peq_data* v = value.load();
        // The counter is compared across the call to tell a real recomputation from a mere redraw;
        // holding the lock throughout keeps edits from raising it in between.
        const int32_t before = v->changeCounter;
        written = peq_update_curve(v, fftSize, out, curveMode, slot, force, sampleRate);
        recomputed = v->changeCounter != before;
    }
    // A recomputed curve, or a new picture on a consumer's slot (not a forced redraw of an
    // unchanged curve), is a change the web views have not drawn yet.
    if (recomputed || (written && !force)) {
        MarkAllChanged();
    }
    return written;
}

// Fills curveCache with 4096 / 2 + 1 = 2049 values, which must fit in kCurveCacheSize. The stored
// Nyquist frequency is cut to whole hertz: a rate of 11025 stores 5512 but returns 5512.5.
float PPeq::GetCurve(float sampleRate) {
    UpdateResponse(sampleRate, curveCache, kCurveFftSize, kPeqEditorSlot, false);
    nyquist.store(static_cast<int>(sampleRate * 0.5f));
    return sampleRate * 0.5f;
}

bool PPeq::ComputeResponse(float sampleRate, float* out, int fftSize, int slot, bool force) {
    return UpdateResponse(sampleRate, out, fftSize, slot, force);
}

int32_t PPeq::ChangeCounter() {
    std::lock_guard<std::mutex> lock(recordMutex);
    return value.load()->changeCounter;
}

// Falls back to 12 when the record holds no positive range. SetValue and StoreValue leave the
// range alone, so it stays the one copied at construction.
int PPeq::EditorRange() {
    std::lock_guard<std::mutex> lock(recordMutex);
    const int r = value.load()->intC;
    return r > 0 ? r : 12;
}
