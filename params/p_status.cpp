#include "params/p_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/loudness/bs412.h"
#include "dsp/phase/phase_rotation.h"
#include "dsp/stereo/azimuth_record.h"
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
    char ps[kTextLength + 1] = {}, rt[kTextLength + 1] = {}, text[kTextLength + 1] = {};
    int n1 = 0, n2 = 0, n3 = 0, c1 = 0, c2 = 0, c3 = 0;
    rds->GetLivePs(ps, &n1, &c1);
    rds->GetLiveRadioText(rt, &n2, &c2);
    rds->GetLiveText(text, &n3, &c3);
    if (!c1 && !c2 && !c3) return;
    {
        std::lock_guard<std::mutex> lock(textMutex);
        texts[0].assign(text, strnlen(text, kTextLength));
        texts[1].assign(rt, strnlen(rt, kTextLength));
        texts[2].assign(ps, strnlen(ps, kTextLength));
    }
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
    const int kind = peakKind && !powerKind ? BS412::kHistoryPeak : BS412::kHistoryPower;
    if (block->history_changed[kind].exchange(0, std::memory_order_acquire) != 0) MarkChangedAllScopes();
}

bool PBs412::HasData() const {
    return block && block->history_ready.load(std::memory_order_acquire) != 0 && block->history[0] != nullptr;
}

int PBs412::GetWriteIndex() const {
    if (!block) return 0;
    return std::clamp(block->history_index.load(std::memory_order_relaxed), 0, kRingLength - 1);
}

int PBs412::GetFilledCount() const {
    if (!block) return 0;
    return std::clamp(block->history_filled.load(std::memory_order_relaxed), 0, kRingLength);
}

const float* PBs412::Ring(int a) const { return HasData() ? block->history[a] : nullptr; }

// ---------------------------------------------------------------- PAzimuth

PAzimuth::PAzimuth(ParamOwner* model_, char* textPool_, int32_t id_, AzimuthRecord* record_)
    : Param(model_, textPool_, id_, TYPE_AZIMUTH), record(record_) {
    webHeight = 250;
}

void PAzimuth::RefreshFromEngine(int, float) {
    if (record && record->changed.exchange(0) != 0) MarkChangedAllScopes();
}

bool PAzimuth::GetBin(int bin, float& value) const {
    value = 0.0f;
    if (!record || bin < 0 || bin >= AzimuthRecord::kBins) return false;
    value = record->values[bin].load(std::memory_order_relaxed) /
            std::max(record->referenceLevel.load(std::memory_order_relaxed), 1e-12f);
    return record->valid[bin].load(std::memory_order_relaxed) != 0;
}

float PAzimuth::GetReferenceLevel() const { return record ? record->referenceLevel.load() : 0.0f; }

// ---------------------------------------------------------------- PPhaseRotator

PPhaseRotator::PPhaseRotator(ParamOwner* model_, char* textPool_, int32_t id_, PhaseRotation* block_)
    : Param(model_, textPool_, id_, TYPE_PHASEROTATOR), block(block_) {
    webHeight = 200;
}

void PPhaseRotator::RefreshFromEngine(int, float) {
    if (!block) return;
    block->UpdateResponse();
    if (block->TakeChanged()) MarkChangedAllScopes();
}

const float* PPhaseRotator::FetchData(int& count) {
    count = 0;
    if (!block) return nullptr;
    block->UpdateResponse();
    count = block->Count();
    return block->Table();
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
        copy_bounded(label, labels.labels[index], kLabelLength);
    }
    const int lo = low.load(), hi = high.load();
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
    print_int_label(text, sizeof text, label, 20000, 20000, 20000, 20000);
    const char* bar = std::strchr(text, '|');
    return bar ? static_cast<int>(bar - text) + 1 : static_cast<int>(std::strlen(text));
}

void PBandpassMini::SetState(int low_, int high_, int limit) {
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

// ---------------------------------------------------------------- PResample

PResample::PResample(ParamOwner* model_, char* textPool_, int32_t id_, PFloat* threshold_, PFloat* adjustment_,
                     bool warning)
    : Param(model_, textPool_, id_, TYPE_RESAMPLE), warningEnabled(warning), threshold(threshold_),
      adjustment(adjustment_) {
    for (auto& s : status) s.store(1.0f);
    for (auto& s : slotStatus) s.store(1.0f);
    webHeight = 100;
    if (model) hookId = model->AddPeriodicHook([this] { ApplyPendingStatus(); });
}

PResample::~PResample() {
    if (model && hookId >= 0) model->RemovePeriodicHook(hookId);
}

void PResample::SetStatus(bool locked_, const float values[kStatusCount]) {
    const uint32_t seq = slotSequence.load(std::memory_order_relaxed);
    slotSequence.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slotLocked.store(locked_, std::memory_order_relaxed);
    for (int i = 0; i < kStatusCount; ++i) slotStatus[i].store(values[i], std::memory_order_relaxed);
    slotSequence.store(seq + 2, std::memory_order_release);
    slotPending.store(true, std::memory_order_release);
}

bool PResample::ApplyPendingStatus() {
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
    if (!limit) return status[0].load() != 1.0f;
    return std::fabs(status[2].load() - 1.0f) > limit->GetValue(kValueCurrent);
}
