/*
 * Turns level histories into meter positions for each view scope and packs them for web clients.
 * RefreshFromEngine reads a history through read_meter_history, compares values with those last
 * drawn and marks the scope changed; WriteWebUpdate sends marked or forced displays, after
 * ReadLevels has checked and scaled the values. Negative levels are markers, with -1 for no value,
 * and pass the scaling untouched. The current values are atomics shared by both paths, while the
 * texts are guarded by mutexes.
 */
#include "params/p_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio_io/routes/engine_io.h"
#include "dsp/loudness/r128.h"
#include "engine/analysis/analysis_block.h"
#include "params/view_accessors.h"
#include "params/web_client.h"
#include "platform/thread_failure.h"

namespace {

// The natural logarithm of 1e-11, the same floor that BarForm and PlainForm put under their
// argument.
constexpr float kNoReduction = -25.328436f;

int wrap_entry(long long i) {
    // The C++ remainder keeps the sign of the dividend, so -1 has to be brought round to the last
    // entry, kEntries - 1.
    const long long n = MeterHistory::kEntries;
    i %= n;
    return static_cast<int>(i < 0 ? i + n : i);
}

float history_at(const MeterHistory& track, int h, int entry) {
    // atomic_ref<float> takes a non-const reference, hence the cast; the load changes nothing.
    return std::atomic_ref<float>(const_cast<float&>(track.history[h][entry])).load(std::memory_order_relaxed);
}

// The codes of the values seen out of range, kept to 191 characters for the whole process.
std::mutex g_nanMutex;
std::string g_nanCodes;

void record_nan(const char* code, int32_t id) {
    std::lock_guard<std::mutex> lock(g_nanMutex);
    char entry[48];
    std::snprintf(entry, sizeof entry, "%s%d ", code, id);
    if (g_nanCodes.size() + std::strlen(entry) <= 191) g_nanCodes += entry;
    const std::string text =
        "GUI: Saw NAN.\n\nThis is not a serious problem but it should not happen.\n\n" + g_nanCodes;
    record_last_error(text.c_str());
}

void write_word32(uint16_t* out, int& pos, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    out[pos++] = static_cast<uint16_t>(u & 0xFFFFu);
    out[pos++] = static_cast<uint16_t>(u >> 16);
}

}  // namespace

// ---------------------------------------------------------------- scale

ParamScaled::ParamScaled(int32_t scaleType_, int32_t range_, int32_t start_, int32_t primaryStep, int32_t secondaryStep)
    : scaleType(scaleType_), range(range_), start(start_), primary_step(primaryStep), secondary_step(secondaryStep),
      dbFactor(range_ != 0 ? 0.43429446f / static_cast<float>(std::abs(range_)) : 1.0f) {}

float ParamScaled::BarForm(float v) const {
    const float l = std::log(std::max(v, 1e-11f));
    return l * dbFactor >= -0.05f ? l * dbFactor * 20.0f + 1.0f : 0.0f;
}

// Has no lower stop: with a range of 60, 0.0001 is -80 dB and gives -0.333, which meter_fraction
// then sends as no value.
float ParamScaled::PlainForm(float v) const { return std::log(std::max(v, 1e-11f)) * dbFactor * 20.0f + 1.0f; }

// v is the part taken away: 0.5 leaves half, about -6.02 dB, and gives 0.1 on a range of 60. The
// sign is turned so that more reduction gives a larger result.
float ParamScaled::ReductionForm(float v) const {
    // A full reduction (v of 1 or more) takes the floor of the logarithm rather than infinity.
    const float l = v >= 1.0f ? kNoReduction : std::log(1.0f - v);
    return -(20.0f * dbFactor * l);
}

void ParamScaled::WriteScaleWords(uint16_t* out, int& pos) const {
    write_word32(out, pos, scaleType);
    write_word32(out, pos, range);
    write_word32(out, pos, start);
    write_word32(out, pos, primary_step);
    write_word32(out, pos, secondary_step);
}

// ---------------------------------------------------------------- shared helpers

MeterValues read_meter_history(MeterHistory& track, int scope, float delay, bool peakMode) {
    MeterValues r;
    const int newest = wrap_entry(static_cast<long long>(track.writeIndex.Observe()) - 1);
    const float time = track.entryInterval.load(std::memory_order_relaxed);
    if (time < 0.0f) {
        r.v[kActual] = history_at(track, 0, newest);
        r.v[kGray] = history_at(track, 1, newest);
        r.v[kBlack] = history_at(track, 2, newest);
        r.v[kGate] = history_at(track, 3, newest);
        r.v[kPeak] = -1.0f;
    } else {
        const double per = std::max(static_cast<double>(time), 1e-10);
        // The delay is turned into entries: 0.5 at an interval of 0.0625 is 8 entries behind the
        // newest. The cap at 1500 comes before the conversion to int, which a tiny interval could
        // otherwise overflow.
        const int n = static_cast<int>(std::min(static_cast<double>(delay) / per, 1500.0));
        const int end = wrap_entry(static_cast<long long>(newest) - n);
        // Reading goes on from where this scope stopped last time and folds the entries up to end,
        // so a short peak between two refreshes is not lost. When nothing new has arrived, i
        // equals end and the old entry is shown again. The guard stops the walk after one round of
        // the ring.
        int i = wrap_entry(track.readPositions[scope].Peek());
        for (int h = 0; h < 4; ++h) r.v[kActual + h] = history_at(track, h, i);
        for (int guard = 0; i != end && guard < MeterHistory::kEntries; ++guard) {
            i = wrap_entry(i + 1);
            for (int h = 0; h < 4; ++h) {
                const float x = history_at(track, h, i);
                float& v = r.v[kActual + h];
                v = peakMode ? std::max(v, x) : std::min(v, x);
            }
        }
        // The peak looks back one unit of the interval's time from end, 16 steps at 0.0625, or
        // less when the delay has used up most of the 1500 entries.
        const int span = static_cast<int>(std::min(1.0 / per, static_cast<double>(std::max(1500 - n, 1))));
        float peak = peakMode ? -1.0f : 1e30f;
        bool any = false;
        for (int k = span; k >= 0; --k) {
            const int e = wrap_entry(static_cast<long long>(end) - k);
            const float a = history_at(track, 0, e), g = history_at(track, 1, e);
            if (peakMode) {
                peak = std::max(peak, std::max(a, g));
            } else {
                // A negative second value is a marker, not a level, and would win the minimum, so
                // it is left out.
                peak = std::min(peak, g < 0.0f ? a : std::min(a, g));
            }
            any = true;
        }
        r.v[kPeak] = any ? peak : -1.0f;
        track.readPositions[scope].Move(end);
    }
    r.v[kMedian] = track.displayValue.load(std::memory_order_relaxed);
    return r;
}

// Small moves near either end count too, where the absolute step alone would miss them. For scope
// 0, 0.996 to 0.998 is under 0.0025, but the distance to full falls from 0.004 to 0.002, less than
// three quarters, and so it counts. Equal values or a NaN give false.
bool meter_changed_visibly(float oldValue, float newValue, int scope) {
    if (!(oldValue < newValue) && !(oldValue > newValue)) return false;
    const bool near = scope == 0 || scope == 1;
    const float d = near ? 0.0025f : 0.00025f;
    const float w = near ? 1.0f : 0.1f;
    return std::fabs(newValue - oldValue) > d || newValue < 0.75f * oldValue * w ||
           (1.0f - oldValue) * 0.75f * w > 1.0f - newValue;
}

// 1.0 becomes 16384 and 0.5 becomes 8192; no level from 0 up can give 0xFFFF, so it is free to
// mark a negative value.
uint16_t meter_fraction(float v) {
    if (v < 0.0f) return 0xFFFF;
    return static_cast<uint16_t>(std::lround(std::min(v, 1.0f) * 16384.0f));
}

// NaN needs its own test, since comparisons with it are false; infinities fall under the size
// test. Both are reported and shown as 0, not as a missing value.
float check_meter_value(float v, const char* code, int32_t id) {
    if (std::isnan(v) || std::fabs(v) >= 4e11f) {
        record_nan(code, id);
        return 0.0f;
    }
    return std::max(v, -3.9e11f);
}

// ---------------------------------------------------------------- PDisplayOne

PDisplayOne::PDisplayOne(ParamOwner* model_, char* textPool_, int32_t id_, int32_t scaleType_, int32_t range_,
                         int32_t start_, int32_t primaryStep, int32_t secondaryStep, MeterHistory* source_,
                         uint8_t displayOption_, bool peakMode_, int32_t color_, const IoStatusBlock* ioList_,
                         int ioEntry_, bool labelShowsValue_, const ParamLabels& labels_)
    : Param(model_, textPool_, id_, TYPE_DISPLAYONE, labels_),
      ParamScaled(scaleType_, range_, start_, primaryStep, secondaryStep), labelShowsValue(labelShowsValue_),
      source(source_), displayOption(displayOption_), peakMode(peakMode_), color(color_), ioList(ioList_),
      ioEntry(ioEntry_) {
    for (int s = 0; s < kScopeCount; ++s)
        for (int v = 0; v < kMeterValues; ++v) {
            current[s][v].store(-1.0f);
            lastDrawn[s][v] = -1.0f;
        }
}

MeterValues PDisplayOne::CurrentValues(int scope) const {
    MeterValues r;
    for (int v = 0; v < kMeterValues; ++v) r.v[v] = current[scope][v].load();
    return r;
}

MeterValues PDisplayOne::ReadLevels(int scope) {
    MeterValues r = CurrentValues(scope);
    static const char* const codes[kMeterValues] = {"1m", "1a", "1g", "1bl", "1bg", nullptr};
    for (int v = 0; v < kMeterValues; ++v)
        if (codes[v]) r.v[v] = check_meter_value(r.v[v], codes[v], id);
    if (scaleType == SCALE_DECIBEL) {
        // Values scaled with BarForm stop at 0 and are still sent as a level, while those scaled
        // with PlainForm may drop below 0. Negative markers are skipped, as the logarithm's floor
        // would turn them into ordinary numbers.
        for (int v : {kActual, kGray})
            if (r.v[v] >= 0.0f) r.v[v] = BarForm(r.v[v]);
        for (int v : {kBlack, kGate, kMedian})
            if (r.v[v] >= 0.0f) r.v[v] = PlainForm(r.v[v]);
    }
    return r;
}

const char* PDisplayOne::GetLabelText(int scope, int index) {
    if (index != 0) return nullptr;
    if (!labelShowsValue) return CopyLabelToSlot(scope, 0);
    char* slot = TextSlot(scope);
    if (!slot) return nullptr;
    char format[kLabelLength + 2];
    {
        std::lock_guard<std::mutex> lock(labelsMutex);
        if (labels.count < 1) return nullptr;
        copy_bounded(format, labels.labels[0], kLabelLength);
    }
    const float actual = current[scope][kActual].load();
    if (actual >= 0.0f) {
        const double shown = scaleType == SCALE_PERCENT ? actual * 100.0 : actual;
        // The declared label holds one floating conversion.
        if (format_conversions_match(format, "%f"))
            std::snprintf(slot, kLabelSlotSize, format, shown);
        else
            copy_bounded(slot, format, kLabelLength);
    } else {
        // Without a level only the part up to the bar sign is shown: "Level|%f" becomes "Level|",
        // and a label with no such sign gets one at its end.
        char* bar = std::strchr(format, '|');
        if (bar) {
            bar[1] = '\0';
        } else {
            const size_t n = std::strlen(format);
            format[n] = '|';
            format[n + 1] = '\0';
        }
        copy_bounded(slot, format, kLabelLength + 1);
    }
    return slot;
}

void PDisplayOne::UpdateErrorText() {
    if (!ioList) return;
    char text[160] = {};
    io_error_text(*ioList, ioEntry, text);
    text[127] = '\0';
    bool differs;
    {
        std::lock_guard<std::mutex> lock(errorMutex);
        differs = std::strncmp(text, errorText, 127) != 0;
        if (differs) copy_bounded(errorText, text, 127);
    }
    // Marked only on a new text, since RefreshFromEngine takes this mark right after the call and
    // would otherwise redraw each time.
    if (differs) redraw.MarkScopes();
}

void PDisplayOne::RefreshFromEngine(int scope, float displayDelay) {
    if (scope < 0 || scope >= kScopeCount) return;
    UpdateErrorText();
    bool redrawNow = redraw.Take(scope);
    const int32_t c = color.load();
    if (c != lastColor.load()) redrawNow = true;
    float before[kMeterValues];
    for (int v = 0; v < kMeterValues; ++v) before[v] = current[scope][v].load();
    if (source) {
        const MeterValues r = read_meter_history(*source, scope, displayDelay, peakMode);
        for (int v = 0; v < kMeterValues; ++v) current[scope][v].store(r.v[v]);
    }
    for (int v = 0; v < kMeterValues; ++v)
        if (meter_changed_visibly(lastDrawn[scope][v], before[v], scope)) redrawNow = true;
    if (labelShowsValue) {
        const float a = current[scope][kActual].load();
        // The printed value needs a finer test than the bar: 0.5004 and 0.5006 round to 500 and
        // 501 thousandths and cause a redraw. Without a level, now or before, it redraws on each
        // refresh.
        if (std::lround(a * 1000.0f) != std::lround(before[kActual] * 1000.0f) || a == -1.0f ||
            before[kActual] == -1.0f)
            redrawNow = true;
    }
    if (!redrawNow) return;
    // Only a redraw moves lastDrawn, so a slow drift adds up until it passes the visible step.
    for (int v = 0; v < kMeterValues; ++v) lastDrawn[scope][v] = current[scope][v].load();
    lastColor.store(c);
    MarkChanged(scope, 1);
}

void PDisplayOne::WriteWebSetup(uint16_t* out, int& pos) {
    out[pos++] = color.load() == 27 ? 0x2000 : 0;
    WriteScaleWords(out, pos);
}

void PDisplayOne::WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) {
    // The gate is asked before Take, so a pending change is left in place while the gate holds the
    // display back.
    if (!graph_display_gate(*this, client, 0, false)) return;
    const bool changedNow = changed.Take(state.viewScope);
    if (!changedNow && !state.forced) return;
    const MeterValues r = ReadLevels(state.viewScope);
    const int actualPos = pos;
    out[pos++] = meter_fraction(r.v[kActual]);
    out[pos++] = meter_fraction(r.v[kGray]);
    out[pos++] = meter_fraction(r.v[kBlack]);
    out[pos++] = meter_fraction(r.v[kMedian]);
    int32_t style = color.load();
    // With a colour of -1 the gray value carries the style: whole numbers from -1 to -8 give
    // styles 1 to 8, and 0 gives 0. Style 3 also overwrites the level written above with a full
    // one. Anything else stays -1 and is sent as 0xFFFF.
    if (style == -1) {
        const float gray = r.v[kGray];
        if (gray == 0.0f) {
            style = 0;
        } else if (gray <= -1.0f && gray >= -8.0f && gray == std::floor(gray)) {
            style = static_cast<int32_t>(-gray);
            if (style == 3) out[actualPos] = 16384;
        } else {
            style = -1;
        }
    }
    out[pos++] = static_cast<uint16_t>(style);
    char text[128];
    {
        std::lock_guard<std::mutex> lock(errorMutex);
        copy_bounded(text, errorText, 127);
    }
    const int n = static_cast<int>(std::strlen(text));
    out[pos++] = static_cast<uint16_t>(n);
    // Two characters go into each word, the first in the high byte, and an odd last one is padded
    // with zero: "abc" is sent as 3, 0x6162, 0x6300.
    for (int i = 0; i < n; i += 2) {
        const uint8_t hi = static_cast<uint8_t>(text[i]);
        const uint8_t lo = i + 1 < n ? static_cast<uint8_t>(text[i + 1]) : 0;
        out[pos++] = static_cast<uint16_t>((hi << 8) | lo);
    }
}

bool PDisplayOne::HasCaption() {
    if (!ioList) return false;
    std::lock_guard<std::mutex> lock(errorMutex);
    return errorText[0] != '\0';
}

// out needs room for 128 bytes. It is emptied first, so the caller has a valid string even when
// false is returned.
bool PDisplayOne::CopyCaption(char* out) {
    out[0] = '\0';
    if (!ioList) return false;
    std::lock_guard<std::mutex> lock(errorMutex);
    copy_bounded(out, errorText, 127);
    return out[0] != '\0';
}

// ---------------------------------------------------------------- PDisplayTwo

PDisplayTwo::PDisplayTwo(ParamOwner* model_, char* textPool_, int32_t id_, int32_t scaleType_, int32_t range_,
                         int32_t start_, int32_t primaryStep, int32_t secondaryStep, MeterHistory* trackA_,
                         MeterHistory* trackB_, uint8_t mode_, bool peakMode_, int32_t color_, const char* shortText_,
                         int32_t extra)
    : Param(model_, textPool_, id_, TYPE_DISPLAYTWO),
      ParamScaled(scaleType_, range_, start_, primaryStep, secondaryStep), trackA(trackA_), trackB(trackB_),
      mode(mode_), peakMode(peakMode_), color(color_) {
    copy_bounded(shortText, shortText_, 9);
    ints[2] = extra;
    for (int s = 0; s < kScopeCount; ++s) {
        // Makes the first refresh of each scope a redraw, though its values still equal lastDrawn.
        refreshForced[s].store(1);
        for (int c = 0; c < 2; ++c)
            for (int v = 0; v < kMeterValues; ++v) {
                current[s][c][v].store(-1.0f);
                lastDrawn[s][c][v] = -1.0f;
            }
    }
    flashTimer[0].store(0.0f);
    flashTimer[1].store(0.0f);
}

PDisplayTwo::PDisplayTwo(int32_t id_)
    : PDisplayTwo(nullptr, nullptr, id_, SCALE_NONE, 0, 0, -1, -1, nullptr, nullptr, 0, true, 0, "", 4) {}

const char* PDisplayTwo::GetLabelText(int scope, int index) {
    char* slot = TextSlot(scope);
    if (!slot || index != 0) return nullptr;
    copy_bounded(slot, "Metering", kLabelLength);
    return slot;
}

void PDisplayTwo::SetNumber(const char* format, int32_t number) {
    // Same size as shortText, so a number that was cut short is compared in its cut form. The
    // format must take exactly one int.
    char text[sizeof shortText] = {};
    // A number prints alike in every locale.
    std::snprintf(text, sizeof text, format ? format : "%d", number);
    {
        std::lock_guard<std::mutex> lock(shortTextMutex);
        if (std::strcmp(text, shortText) == 0) return;
        copy_bounded(shortText, text, sizeof shortText - 1);
    }
    MarkChangedAllScopes();
}

std::string PDisplayTwo::UnitText() {
    std::lock_guard<std::mutex> lock(shortTextMutex);
    return shortText;
}

// Mode 1 starts the flash timers near full level and mode 2 above overloadThreshold, both in
// RefreshFromEngine; the style is the one returned while a timer runs.
void PDisplayTwo::SetRange(int flashMode_, int flashStyle_) {
    flashMode.store(flashMode_);
    flashStyle.store(flashStyle_);
}

void PDisplayTwo::SetAlert(bool on) {
    if (alert.exchange(on) != on) MarkChangedAllScopes();
}

// A running flash wins over the alert, and the alert over the plain colour. The timers are only
// read here, whereas StepStyle also moves them on.
int32_t PDisplayTwo::StyleOf(int channel) const {
    if (flashTimer[channel].load() > 0.0f) return flashStyle.load();
    if (alert.load()) return alertStyle.load();
    return color;
}

// Returns the state before the step: from 30 with frames = 2, each call takes off 0.5 and 60 calls
// return true. Frames of 0 or less leave the timer as it is, which also avoids a division by zero.
bool PDisplayTwo::StepTimer(int timer, float frames) {
    const float before = flashTimer[timer].load();
    if (frames > 0.0f) flashTimer[timer].store(before - 1.0f / frames);
    return before > 0.0f;
}

int32_t PDisplayTwo::StepStyle(int timer, float frames) {
    if (StepTimer(timer, frames)) return flashStyle.load();
    if (alert.load()) return alertStyle.load();
    return color;
}

int32_t PDisplayTwo::AdvanceFlash(float frames) {
    if (StepTimer(0, frames) || StepTimer(1, frames)) return flashStyle.load();
    if (alert.load()) return alertStyle.load();
    return color;
}

MeterValues PDisplayTwo::CurrentValues(int scope, int channel) const {
    MeterValues r;
    for (int v = 0; v < kMeterValues; ++v) r.v[v] = current[scope][channel][v].load();
    return r;
}

void PDisplayTwo::ReadLevels(int scope, MeterValues& a, MeterValues& b) {
    static const char* const codes[kMeterValues] = {"2m", "2a", "2g", "2bl", "2bg", nullptr};
    MeterValues* ch[2] = {&a, &b};
    for (int c = 0; c < 2; ++c) {
        *ch[c] = CurrentValues(scope, c);
        for (int v = 0; v < kMeterValues; ++v)
            if (codes[v]) ch[c]->v[v] = check_meter_value(ch[c]->v[v], codes[v], id);
    }
    if (scaleType != SCALE_DECIBEL) return;
    for (int c = 0; c < 2; ++c) {
        float* v = ch[c]->v;
        for (int k : {kActual, kGray})
            if (v[k] >= 0.0f) v[k] = BarForm(v[k]);
        if (v[kBlack] >= 0.0f && (c == 0 || flagCopy.load() == 0)) v[kBlack] = ReductionForm(v[kBlack]);
        if (v[kMedian] >= 0.0f) v[kMedian] = PlainForm(v[kMedian]);
    }
}

void PDisplayTwo::RefreshFromEngine(int scope, float displayDelay) {
    if (scope < 0 || scope >= kScopeCount) return;
    bool redrawNow = refreshForced[scope].exchange(0) != 0;
    MeterHistory* tracks[2] = {trackA, trackB};
    if (trackA) flagCopy.store(trackA->flag.load(std::memory_order_relaxed));
    for (int c = 0; c < 2; ++c) {
        float before[kMeterValues];
        for (int v = 0; v < kMeterValues; ++v) before[v] = current[scope][c][v].load();
        if (tracks[c]) {
            const MeterValues r = read_meter_history(*tracks[c], scope, displayDelay, peakMode);
            for (int v = 0; v < kMeterValues; ++v) current[scope][c][v].store(r.v[v]);
        }
        for (int v = 0; v < kMeterValues; ++v)
            if (meter_changed_visibly(lastDrawn[scope][c][v], before[v], scope)) redrawNow = true;
    }
    const int fm = flashMode.load();
    const float threshold = overloadThreshold.load();
    for (int c = 0; c < 2; ++c) {
        const float actual = current[scope][c][kActual].load();
        const float gray = current[scope][c][kGray].load();
        float t = flashTimer[c].load();
        if (fm == 1 && current[scope][0][kBlack].load() != -2.0f && actual >= 0.9999542f) t = std::max(t, 30.0f);
        if (fm == 2) {
            // The excess over the threshold is counted in steps of 1/32768 and sets the timer
            // directly: 10 steps give 10, and 30 or more give 30. The maximum keeps a timer that
            // has longer to run.
            const float e = std::max(actual, gray) - threshold;
            t = e < 30.0f / 32768.0f ? std::max(t, e * 32768.0f) : std::max(t, 30.0f);
        }
        flashTimer[c].store(t);
        // timerRunning is still set from the last redraw when the timer runs out, which gives one
        // more redraw to take the flash away.
        if (t > 0.0f || timerRunning[c]) redrawNow = true;
    }
    if (!redrawNow) return;
    for (int c = 0; c < 2; ++c) {
        timerRunning[c] = flashTimer[c].load() > 0.0f;
        for (int v = 0; v < kMeterValues; ++v) lastDrawn[scope][c][v] = current[scope][c][v].load();
    }
    MarkChanged(scope, 1);
}

void PDisplayTwo::WriteWebSetup(uint16_t* out, int& pos) {
    out[pos++] = color == 27 ? 0x2000 : 0;
    WriteScaleWords(out, pos);
}

void PDisplayTwo::WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) {
    if (!graph_display_gate(*this, client, 0, false)) return;
    const bool changedNow = changed.Take(state.viewScope);
    if (!changedNow && !state.forced) return;
    MeterValues a, b;
    ReadLevels(state.viewScope, a, b);
    out[pos++] = meter_fraction(a.v[kActual]);
    out[pos++] = meter_fraction(b.v[kActual]);
    out[pos++] = meter_fraction(a.v[kGray]);
    out[pos++] = meter_fraction(b.v[kGray]);
    // The gate values replace the black ones when their sum is larger, for instance 0.5 and 0.5
    // against -1 and -1, and a later word tells the reader which pair it got.
    const bool gateMode = a.v[kBlack] + b.v[kBlack] < a.v[kGate] + b.v[kGate];
    out[pos++] = meter_fraction(gateMode ? a.v[kGate] : a.v[kBlack]);
    out[pos++] = meter_fraction(gateMode ? b.v[kGate] : b.v[kBlack]);
    out[pos++] = meter_fraction(a.v[kMedian]);
    out[pos++] = meter_fraction(b.v[kMedian]);
    out[pos++] = gateMode ? 1 : 0;
    out[pos++] = StyleOf(0) == 16 ? 1 : 0;
    out[pos++] = StyleOf(1) == 16 ? 1 : 0;
    // RefreshFromEngine marks the display changed while a timer is above zero, so updates and this
    // countdown carry on even when the levels stand still.
    for (auto& t : flashTimer) t.store(t.load() - 1.0f);
}

bool PDisplayOne::OnClick() {
    if (id != kR128NormalLevelId) return false;
    R128* meter = loudnessMeter.load();
    if (!meter) return false;
    gui_reset_loudness_meter(meter);
    return true;
}

char PDisplayTwo::OnClick() const {
    struct Range {
        int32_t first;
        char block;
    };
    static const Range ranges[] = {{11219, 'a'}, {11115, 'b'}, {10806, 'c'}, {11333, 'd'}, {10464, 'e'}};
    // A block covers ten ids from its first, so 11219 to 11228 give 'a'. The ranges do not
    // overlap, so their order does not matter, and an id outside them gives 0.
    for (const Range& r : ranges)
        if (id >= r.first && id <= r.first + 9) return r.block;
    return 0;
}

// ---------------------------------------------------------------- PDisplayDbs

PDisplayDbs::PDisplayDbs(ParamOwner* model_, char* textPool_, int32_t id_, int32_t range_, int32_t start_,
                         int32_t primaryStep, int32_t secondaryStep, int32_t extra_)
    : Param(model_, textPool_, id_, TYPE_DISPLAYDBS),
      ParamScaled(SCALE_DECIBEL, range_, start_, primaryStep, secondaryStep), extra(extra_) {
    webWidth = 0;
    webColumnWidth = 7;
}

// The constructor hands no labels to Param, so index 0 gets a fixed text and other indexes null.
const char* PDisplayDbs::GetLabelText(int scope, int index) {
    char* slot = TextSlot(scope);
    if (!slot || index != 0) return nullptr;
    copy_bounded(slot, "Metering", kLabelLength);
    return slot;
}
