/*
 * Brings engine state into parameters that the window draws, across threads. Live displays pull: a
 * refresh takes a block's change flag, or compares its published key or texts, and marks the
 * parameter changed for all scopes. The band-pass, buffer and resampler parameters are pushed to:
 * a setter compares new values with the stored ones and marks only on a difference. The window
 * then reads through the getters, which see either atomics or mutex-guarded copies. The resampler
 * adds a stage, a slot filled by one thread and emptied by a periodic hook of the model.
 */
#include "params/p_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/loudness/bs412.h"
#include "dsp/phase/phase_rotation.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/stereo/stereo_settings.h"
#include "fmrds/rds_settings.h"
#include "params/p_float.h"
#include "params/param_owner.h"

// ---------------------------------------------------------------- PRds

PRds::PRds(ParamOwner* model_, char* textPool_, int32_t id_, RdsSettings* rds_, int displayMode)
    : Param(model_, textPool_, id_, TYPE_RDS), rds(rds_), mode(displayMode) {
    webHeight = displayMode == 2 ? 50 : 25;
}

void PRds::RefreshFromEngine(int, float) {
    if (!rds) return;
    // One byte beyond kTextLength and the zero fill keep each buffer terminated, so strnlen below
    // finds the length itself and the counts in n1 to n3 go unused.
    char ps[kTextLength + 1] = {}, rt[kTextLength + 1] = {}, text[kTextLength + 1] = {};
    int n1 = 0, n2 = 0, n3 = 0, c1 = 0, c2 = 0, c3 = 0;
    rds->GetLivePs(ps, &n1, &c1);
    rds->GetLiveRadioText(rt, &n2, &c2);
    rds->GetLiveText(text, &n3, &c3);
    // One changed text is enough to store all three; with none changed, the old texts and the
    // views stay untouched.
    if (!c1 && !c2 && !c3) return;
    {
        std::lock_guard<std::mutex> lock(textMutex);
        texts[0].assign(text, strnlen(text, kTextLength));
        texts[1].assign(rt, strnlen(rt, kTextLength));
        texts[2].assign(ps, strnlen(ps, kTextLength));
    }
    // Set after the texts are stored. Relaxed order is enough because the texts themselves are
    // read under textMutex.
    received.store(true, std::memory_order_relaxed);
    MarkChangedAllScopes();
}

std::string PRds::GetTextA() {
    std::lock_guard<std::mutex> lock(textMutex);
    return texts[0];
}
std::string PRds::GetTextB() {
    std::lock_guard<std::mutex> lock(textMutex);
    return texts[1];
}
std::string PRds::GetTextC() {
    std::lock_guard<std::mutex> lock(textMutex);
    return texts[2];
}
void PRds::SetTexts(const std::string& a, const std::string& b, const std::string& c) {
    {
        std::lock_guard<std::mutex> lock(textMutex);
        texts[0] = a;
        texts[1] = b;
        texts[2] = c;
    }
    received.store(true, std::memory_order_relaxed);
    MarkChangedAllScopes();
}

// ---------------------------------------------------------------- PBs412

static_assert(PBs412::kRingLength == BS412::kHistoryLength);

PBs412::PBs412(ParamOwner* model_, char* textPool_, int32_t id_, BS412* block_, bool powerKind_, bool peakKind_,
               int historySeconds_, float rangeDb_)
    : Param(model_, textPool_, id_, TYPE_BS412), block(block_), powerKind(powerKind_), peakKind(peakKind_),
      historySeconds(historySeconds_), rangeDb(rangeDb_) {
    webHeight = 100;
}

void PBs412::RefreshFromEngine(int, float) {
    if (!block) return;
    // The peak flag is taken only by a display that is peak and not power; one with both kinds or
    // neither follows the power history.
    const int kind = peakKind && !powerKind ? BS412::kHistoryPeak : BS412::kHistoryPower;
    // The exchange reads and clears the flag in one step, so an update arriving in between is not
    // lost but seen at the next refresh.
    if (block->history_changed[kind].exchange(0, std::memory_order_acquire) != 0) MarkChangedAllScopes();
}

bool PBs412::HasData() const {
    // The ready flag is loaded with acquire before the ring pointer is looked at, so the order of
    // these tests matters. Only the first ring's pointer is checked; it stands for the whole set.
    return block && block->history_ready.load(std::memory_order_acquire) != 0 && block->history[0] != nullptr;
}

int PBs412::GetWriteIndex() const {
    if (!block) return 0;
    // Clamped so that the result can index a ring directly, whatever the block holds at that
    // moment.
    return std::clamp(block->history_index.load(std::memory_order_relaxed), 0, kRingLength - 1);
}

int PBs412::GetFilledCount() const {
    if (!block) return 0;
    // The upper bound is kRingLength itself, since this is a count and a full ring has that many
    // entries.
    return std::clamp(block->history_filled.load(std::memory_order_relaxed), 0, kRingLength);
}

const float* PBs412::Ring(int a) const { return HasData() ? block->history[a] : nullptr; }

// ---------------------------------------------------------------- PAzimuth

PAzimuth::PAzimuth(ParamOwner* model_, char* textPool_, int32_t id_, Stereo* block_)
    : Param(model_, textPool_, id_, TYPE_AZIMUTH), block(block_) {
    webHeight = 250;
}

void PAzimuth::RefreshFromEngine(int, float) {
    if (block && block->historyUpdated.exchange(0) != 0) MarkChangedAllScopes();
}

// Divisor for the history getters, which must check block first. The floor of 1e-12 keeps a zero
// limit from causing a division by zero. With a limit of 50, an estimate of 25 is reported as 0.5.
float PAzimuth::Reference() const {
    return std::max(block->shownAzimuthLimit.load(std::memory_order_relaxed), 1e-12f);
}

bool PAzimuth::GetMeasurement(int i, float* out) const {
    if (!block || !out || i < 0 || i >= kEntries) return false;
    // An entry without a valid estimate returns false and leaves the caller's output unchanged.
    if (block->foundHistory[i].load(std::memory_order_relaxed) == 0) return false;
    *out = block->estimateHistory[i].load(std::memory_order_relaxed) / Reference();
    return true;
}

float PAzimuth::GetCorrection(int i) const {
    if (!block || i < 0 || i >= kEntries) return -10000.0f;
    return block->appliedHistory[i].load(std::memory_order_relaxed) / Reference();
}

float PAzimuth::GetLimit() const {
    if (!block || !block->settings) return 0.0f;
    // The setting is a plain float that may be written elsewhere while the window reads it, hence
    // the atomic_ref.
    return std::atomic_ref<float>(block->settings->limitAzimuth).load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------- PPhaseRotator

namespace {
// A key compared by bit patterns, so that a setting that is not a number compares equal to itself.
void key_words(const PhaseRotationKey& k, int64_t out[6]) {
    const float f[5] = {k.rate, k.start, k.speed, k.smooth, k.rotations};
    for (int i = 0; i < 5; ++i) {
        uint32_t w = 0;
        std::memcpy(&w, &f[i], sizeof w);
        // Each 32-bit pattern is widened without sign into its own 64-bit word, so 1.0f becomes
        // 0x3F800000. The array has no padding, which lets callers compare keys with memcmp; 0.0
        // and -0.0 count as different.
        out[i] = w;
    }
    out[5] = k.fftSize;
}
}  // namespace

PPhaseRotator::PPhaseRotator(ParamOwner* model_, char* textPool_, int32_t id_, PhaseRotation* block_)
    : Param(model_, textPool_, id_, TYPE_PHASEROTATOR), block(block_) {
    webHeight = 200;
}

void PPhaseRotator::RefreshFromEngine(int, float) {
    if (!block) return;
    int64_t now[6];
    key_words(block->ShownKey(), now);
    bool differs = false;
    {
        std::lock_guard<std::mutex> lock(keyMutex);
        // Without the seen flag, a first key equal to the all-zero initial seenKey would pass as
        // unchanged and the views would not be marked.
        if (!seen || std::memcmp(now, seenKey, sizeof now) != 0) {
            std::memcpy(seenKey, now, sizeof now);
            seen = true;
            differs = true;
        }
    }
    // Marking happens after keyMutex is released, so the lock covers just the comparison and copy.
    if (differs) MarkChangedAllScopes();
}

const float* PPhaseRotator::FetchData(int& count) {
    count = 0;
    if (!block) return nullptr;
    // The block's settings, rate 0 as 44.1 kHz, at the display's own order 12.
    PhaseRotationKey key = block->ShownKey();
    // Replacing the block's own size before the key is compared means that a change of FFT size
    // alone does not rebuild the table. Half of 4096 gives the 2048 entries of kTable.
    key.fftSize = 4096;
    int64_t words[6];
    key_words(key, words);
    std::lock_guard<std::mutex> lock(keyMutex);
    // The table is rebuilt only when the adjusted key differs from the one it was built with;
    // otherwise the cached table and count are returned. The pointer leads into this object, so a
    // later rebuild overwrites what it shows.
    if (!built || std::memcmp(words, builtKey, sizeof words) != 0) {
        phase_rotation_table(key, table, nullptr, nullptr);
        builtCount = phase_rotation_display_count(key);
        std::memcpy(builtKey, words, sizeof words);
        built = true;
    }
    count = builtCount;
    return table;
}

// ---------------------------------------------------------------- PBandpassMini

PBandpassMini::PBandpassMini(ParamOwner* model_, char* textPool_, int32_t id_, const ParamLabels& labels_)
    : Param(model_, textPool_, id_, TYPE_BANDPASSMINI, labels_) {
    webHeight = 100;
}

namespace {

// Prints a declared label with up to four integer arguments; a label whose conversions are not
// integers is copied as it stands.
void print_int_label(char* out, size_t size, const char* label, int a, int b, int c, int d) {
    // The label is used as a format string only if its conversions are none to four %d, because
    // any other conversion would read the integer arguments wrongly.
    if (format_conversions_match(label, "") || format_conversions_match(label, "%d") ||
        format_conversions_match(label, "%d%d") || format_conversions_match(label, "%d%d%d") ||
        format_conversions_match(label, "%d%d%d%d"))
        std::snprintf(out, size, label, a, b, c, d);
    else
        std::snprintf(out, size, "%s", label);
}

}  // namespace

const char* PBandpassMini::GetLabelText(int scope, int index) {
    char* slot = TextSlot(scope);
    if (!slot || index < 0) return nullptr;
    char label[kLabelLength + 1];
    {
        std::lock_guard<std::mutex> lock(labelsMutex);
        if (index >= labels.count) return nullptr;
        // The label is copied so that labelsMutex is not held during formatting.
        copy_bounded(label, labels.labels[index], kLabelLength);
    }
    const int lo = low.load(), hi = high.load();
    // The second number is the upper limit that takes effect: with high 15000 and a transmitter
    // limit of 10000 it prints 10000, with a limit of 17000 it prints 15000.
    print_int_label(slot, kLabelSlotSize, label, lo, std::min(hi, transmitterLimit.load()), hi, lo);
    return slot;
}

int PBandpassMini::CaptionLength(int) {
    char label[kLabelLength + 1];
    {
        std::lock_guard<std::mutex> lock(labelsMutex);
        if (labels.count < 1) return 0;
        copy_bounded(label, labels.labels[0], kLabelLength);
    }
    char text[512];
    // Five-digit sample numbers give a length that does not vary with the current frequencies. The
    // caption ends with the first '|', which is counted: "%d Hz|x" becomes "20000 Hz|x" and yields
    // 9.
    print_int_label(text, sizeof text, label, 20000, 20000, 20000, 20000);
    const char* bar = std::strchr(text, '|');
    return bar ? static_cast<int>(bar - text) + 1 : static_cast<int>(std::strlen(text));
}

void PBandpassMini::SetState(int low_, int high_, int limit) {
    // Repeated reports of the same state stop here, so they cause no redraw.
    if (low.load() == low_ && high.load() == high_ && transmitterLimit.load() == limit) return;
    low.store(low_);
    high.store(high_);
    transmitterLimit.store(limit);
    MarkChangedAllScopes();
}

void PBandpassMini::SetFrequencies(int info_, int transmitter) {
    if (infoKind.load() == info_ && transmitterKind.load() == transmitter) return;
    infoKind.store(info_);
    transmitterKind.store(transmitter);
    MarkChangedAllScopes();
    // The line follows the filter settings: its own change is no change to save.
    if (model) model->SetPendingChange(1);
}

std::string PBandpassMini::UpdateText() {
    std::lock_guard<std::mutex> lock(textMutex);
    // The text is written only for info kind 1; for other kinds the buffer keeps its last content,
    // empty at first. The frequency comes from SetState, the kinds from SetFrequencies, so the
    // text depends on both.
    if (infoKind.load() == 1) {
        const int kind = transmitterKind.load();
        if (kind == 0)
            std::snprintf(info, sizeof info, "Error: the lowpass frequency comes from an unknown transmitter");
        else
            std::snprintf(info, sizeof info, "%s transmitter is removing audio above %d Hz", kind == 1 ? "AM" : "FM",
                          transmitterLimit.load());
    }
    return info;
}

// ---------------------------------------------------------------- PAsioBufferInfo

PAsioBufferInfo::PAsioBufferInfo(ParamOwner* model_, char* textPool_, int32_t id_)
    : Param(model_, textPool_, id_, TYPE_ASIOBUFFERINFO) {}

void PAsioBufferInfo::SetInfo(float period, int32_t g, int32_t processing, float buffering) {
    if (samplePeriod.load() == period && granularity.load() == g && processingDelay.load() == processing &&
        bufferingDelay.load() == buffering)
        return;
    samplePeriod.store(period);
    granularity.store(g);
    processingDelay.store(processing);
    bufferingDelay.store(buffering);
    MarkChangedAllScopes();
}

// ---------------------------------------------------------------- PResample

PResample::PResample(ParamOwner* model_, char* textPool_, int32_t id_, PFloat* threshold_, PFloat* adjustment_,
                     bool warning)
    : Param(model_, textPool_, id_, TYPE_RESAMPLE), warningEnabled(warning), threshold(threshold_),
      adjustment(adjustment_) {
    // A ratio of 1 means no deviation, so no rate warning shows before the first report. The slot
    // starts with the same values.
    for (auto& s : status) s.store(1.0f);
    for (auto& s : slotStatus) s.store(1.0f);
    webHeight = 100;
    // The hook captures this, so the destructor must remove it before the object goes away.
    if (model) hookId = model->AddPeriodicHook([this] { ApplyPendingStatus(); });
}

PResample::~PResample() {
    if (model && hookId >= 0) model->RemovePeriodicHook(hookId);
}

// Single writer only: the count is read and advanced without a read-modify-write. It goes from,
// say, 4 to 5 while the values are being stored and to 6 when they are complete.
void PResample::SetStatus(bool locked_, const float values[kStatusCount]) {
    const uint32_t seq = slotSequence.load(std::memory_order_relaxed);
    slotSequence.store(seq + 1, std::memory_order_relaxed);
    // Keeps the odd count ahead of the value stores, so a reader that sees a new value also finds
    // that the count has moved.
    std::atomic_thread_fence(std::memory_order_release);
    slotLocked.store(locked_, std::memory_order_relaxed);
    for (int i = 0; i < kStatusCount; ++i) slotStatus[i].store(values[i], std::memory_order_relaxed);
    slotSequence.store(seq + 2, std::memory_order_release);
    // Raised last, so that whoever takes the flag finds a finished report in the slot.
    slotPending.store(true, std::memory_order_release);
}

bool PResample::ApplyPendingStatus() {
    // The flag is cleared before the slot is read; a report published during the read raises it
    // again and is picked up by the next call.
    if (!slotPending.exchange(false, std::memory_order_acq_rel)) return false;
    bool l = false;
    float v[kStatusCount];
    bool whole = false;
    for (int attempt = 0; attempt < 16 && !whole; ++attempt) {
        const uint32_t before = slotSequence.load(std::memory_order_acquire);
        if (before & 1u) continue;
        l = slotLocked.load(std::memory_order_relaxed);
        for (int i = 0; i < kStatusCount; ++i) v[i] = slotStatus[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // The copy counts only if the count is even and unchanged around it. Reading 4 before and
        // 6 after means values of two reports may be mixed, so the attempt is repeated, up to 16
        // times.
        whole = slotSequence.load(std::memory_order_relaxed) == before;
    }
    if (!whole) {
        // The writer kept refilling the slot: take it at the next update.
        slotPending.store(true, std::memory_order_release);
        return false;
    }
    bool differs = locked.load() != l;
    for (int i = 0; i < kStatusCount; ++i) differs = differs || status[i].load() != v[i];
    if (!differs) return false;
    locked.store(l);
    for (int i = 0; i < kStatusCount; ++i) status[i].store(v[i]);
    stateChanged.MarkAll();
    MarkChangedAllScopes();
    return true;
}

bool PResample::IsRateWarning() {
    if (!warningEnabled.load()) return false;
    PFloat* limit = threshold ? threshold : adjustment;
    // With no limit parameter at all, the first status value decides, and exactly 1 means no
    // warning.
    if (!limit) return status[0].load() != 1.0f;
    // Deviation in either direction counts, and one equal to the limit does not warn. With a limit
    // of 0.0002, a ratio of 1.0003 warns and 1.0001 does not.
    return std::fabs(status[2].load() - 1.0f) > limit->GetValue(kValueCurrent);
}
