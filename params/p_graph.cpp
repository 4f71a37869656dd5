/*
 * Turns audio held in sample rings into graph data for web views: waveforms, two-channel point
 * plots and windowed blocks for a spectrum. RefreshFromEngine decides whether enough has changed,
 * places the window in time through FetchEnvelope and marks the view changed; WriteWebUpdate later
 * encodes the graph, and the fetch methods copy samples from the place chosen earlier. A linked
 * wave takes its zoom and time offset from the root of its chain, so the root is refreshed first.
 * Positive zoom values are seconds, negative ones a fixed number of samples. Window positions and
 * scroll counts are kept separately for each scope.
 */
#include "params/p_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dsp/kernels/blackman_harris.h"
#include "engine/analysis/old_samples.h"
#include "params/graph_encoders.h"
#include "params/param_owner.h"
#include "params/view_accessors.h"
#include "params/web_client.h"

namespace {

// In seconds. Below this zoom FetchEnvelope looks for a peak to align to, and RefreshFromEngine
// waits for more than a whole window of new samples before it redraws.
constexpr float kStillZoom = 0.06f;
// Natural logarithm of the zoom factor for one input step, so steps multiply: 21 steps give
// exp(0.6886), about 1.99.
constexpr float kZoomStepScale = 0.03278979205930277f;

// The % operator keeps the sign of p, so a negative remainder needs size added: -1156 in a ring of
// 65536 becomes 64380. An empty ring yields 0 instead of dividing by zero.
long long wrap_position(long long p, long long size) {
    if (size <= 0) return 0;
    p %= size;
    return p < 0 ? p + size : p;
}

}  // namespace

// Limits a size sent by the browser to what the caller can draw. A height below 1 also forces the
// width to 0, so 500 x 0 is stored as 0 x 0 and testing the width alone detects an empty graph.
void store_graph_size(WebUpdateState& state, int32_t width, int32_t height, int maxWidth, int maxHeight) {
    const int32_t h = std::clamp(height, 0, maxHeight);
    int32_t w = std::clamp(width, 0, maxWidth);
    if (height < 1 || width < 0) w = 0;
    state.width = w;
    state.height = h;
}

// ---------------------------------------------------------------- PWave

float PWave::RingRate(const OldSamples* ring) {
    // The scaled rate wins once it is positive; until then the nominal rate is used. A missing
    // ring gives 0, so callers that divide by the result have to guard against it.
    if (!ring) return 0.0f;
    const float r = ring->scaledRate.load(std::memory_order_relaxed);
    return r > 0.0f ? r : static_cast<float>(ring->NominalRate());
}

// Never below 1, because the result is used as a step, a gain and a divisor.
int PWave::RingFactor(const OldSamples* ring) { return ring ? std::max(1, ring->factor) : 1; }

PWave::PWave(ParamOwner* model_, char* textPool_, int32_t id_, int32_t typeCode_, OldSamples* source_,
             float zoomDefault, OldSamples* secondRing_, PWave* link_, bool hasBufferB_, bool activeOption_,
             bool triggerDelay_, const ParamNames& altNames_, const ParamNames& longNames_, const ParamLabels& labels_,
             const ParamKey& key_)
    : ValueParam<float>(model_, textPool_, id_, typeCode_, labels_, key_, altNames_, longNames_, zoomDefault),
      hasBufferB(hasBufferB_), source(source_), secondRing(secondRing_), activeOption(activeOption_),
      link(link_), triggerDelay(triggerDelay_) {
    // A follower beyond kWaveMaxFollowers still reads its root through link, but it is not in the
    // list that RefreshFromEngine uses to flag followers for a redraw.
    if (link && link->followerCount < kWaveMaxFollowers) link->followers[link->followerCount++] = this;
    for (int s = 0; s < kScopeCount; ++s) {
        // -1 means no position has been seen yet, which makes the first refresh count as a full
        // window of new samples.
        lastEnd[s].store(-1);
        startOffset[s].store(0.0f);
        lastZoom[s].store(-1.0f);
        movedCount[s].store(0);
        state[s].scope = s;
        state[s].owner = this;
    }
    webHeight = 100;
    // Only a wave with a settings key is saved; one without a key also returns an empty setting
    // text.
    const bool hasKey = key_.key[0] != '\0';
    saved.store(hasKey);
    skippedInPartialSave.store(hasKey);
}

// The buffers come from calloc in PrepareBuffers, so they must be released with free, not delete.
PWave::~PWave() {
    for (int s = 0; s < kScopeCount; ++s) {
        std::free(bufferA[s]);
        std::free(bufferB[s]);
    }
}

PWave* PWave::Root() {
    PWave* w = this;
    // The limit of 64 hops ends the walk even if links were ever to form a loop.
    for (int guard = 0; w->link && guard < 64; ++guard) w = w->link;
    return w;
}

// A linked wave reports the root's zoom; the value stored in the follower itself is not consulted.
float PWave::GetValue(int kind) {
    if (link) return Root()->GetValue(kind);
    return ValueParam<float>::GetValue(kind);
}

bool PWave::SetValue(float v) {
    if (ValuesEqual(value.load(), v) || !changeable.load()) return false;
    return ApplyValue(v);
}

std::string PWave::GetSettingValueText(int) {
    if (key.key[0] == '\0') return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(GetValue(kValueCurrent)));
    return text;
}

std::string PWave::GetDisplayText() {
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", static_cast<double>(GetValue(kValueCurrent)));
    return text;
}

float PWave::GetSliderPosition() { return GetValue(kValueCurrent) / 1024.0f; }

// Inverse of GetSliderPosition within the zoom limits: a zoom of 8 is position 0.0078125, and
// positions beyond the limits are clamped.
float PWave::SliderPositionToValue(float position) {
    return std::clamp(position * 1024.0f, kWaveZoomMin, kWaveZoomMax);
}

// Null or non-numeric text parses as 0 and therefore ends up at kWaveZoomMin rather than being
// rejected.
float PWave::ParseValueText(int, const char* text) {
    const double v = text ? std::strtod(text, nullptr) : 0.0;
    return std::clamp(static_cast<float>(v), kWaveZoomMin, kWaveZoomMax);
}

bool PWave::IsOwnType() { return typeCode == TYPE_WAVE || typeCode == TYPE_MPX || typeCode == TYPE_GONIO; }

// Builds the label in the scope's text slot and returns that slot, so the text lasts only until
// the slot is reused. The label is copied first and the state appended in the space that remains;
// bypass takes precedence over the zoom texts.
const char* PWave::FormatLabel(int scope, int index, float) {
    char* slot = TextSlot(scope);
    if (!slot || index < 0) return nullptr;
    std::lock_guard<std::mutex> lock(labelsMutex);
    if (index >= labels.count) return nullptr;
    copy_bounded(slot, labels.labels[index], kLabelLength);
    const size_t used = std::strlen(slot);
    const size_t room = kLabelSlotSize - used;
    if (tracksBypass.load() && bypassed.load())
        std::snprintf(slot + used, room, "Bypass is on");
    else if (Root()->value.load() <= 0.0025025f)
        std::snprintf(slot + used, room, "Disabled by zoom factor");
    else
        std::snprintf(slot + used, room, "%.2g sec", static_cast<double>(Root()->value.load()));
    return slot;
}

// Zooming a follower changes its root, and with it the whole group. Spectrum waves refuse, since
// their value is a sample count and not a duration.
bool PWave::ZoomBy(float factor) {
    if (typeCode == TYPE_MPX) return false;
    if (link) {
        if (Root()->typeCode == TYPE_MPX) return false;
        return Root()->ZoomRoot(factor);
    }
    return ZoomRoot(factor);
}

bool PWave::ZoomRoot(float factor) {
    float next = value.load() * factor;
    // Written as a negated comparison so that NaN also lands on 10. A zoom of 8 times 1.5 would be
    // 12 and is held at 10.
    if (!(next < 10.0f)) {
        next = 10.0f;
    } else {
        if (typeCode != TYPE_MPX && next < kWaveZoomMin) next = kWaveZoomMin;
        // Results close to 5 jump to 6.4: a zoom of 4 times 1.25 gives 5 and is stored as 6.4.
        if (next > 4.9f && next < 5.1f) next = 6.4f;
        if (next < kWaveZoomMin || next >= 12.5f) return false;
    }
    // The popup, change signal and redraw happen only if the value really changed; SetValue
    // returns false for an equal or locked value.
    if (!IsValidValue(next) || !SetValue(next)) return false;
    if (model) {
        const int popup = popupId.load();
        if (popup != -1) model->ShowPopup(popup, true);
        model->SignalChange(1);
    }
    SetRedrawFlags();
    return true;
}

// One input is a zoom step in request[1]; two are a width and height; three or more are the size
// followed by the zoom step in request[3]. The size is stored even when no zoom follows, and the
// result tells only whether the zoom changed.
bool PWave::HandleWebInput(WebClient&, const int32_t* request, int inputCount, WebUpdateState& st) {
    if (!request || inputCount < 1) return false;
    int zoomWord = 1;
    if (inputCount >= 2) {
        store_graph_size(st, request[1], request[2], 2048, 2047);
        if (inputCount < 3) return false;
        zoomWord = 3;
    }
    // Steps arrive offset by 32768 so that they fit an unsigned range: 32768 gives factor 1,
    // larger numbers lengthen the window and smaller ones shorten it.
    const float factor = std::exp(static_cast<float>(request[zoomWord] - 32768) * kZoomStepScale);
    return ZoomBy(factor);
}

// Window length in samples. A zoom of -8192 means 8192 samples at any rate, while 0.003 s at 48000
// Hz gives 144. The limit is applied in floating point, before the conversion to int could
// overflow.
int PWave::GetEffectiveZoom() {
    const float zoom = ZoomForView();
    if (zoom < 0.0f) return static_cast<int>(-zoom);
    if (!source) return 0;
    const double w = static_cast<double>(zoom) * RingRate(source);
    return static_cast<int>(std::min(w, static_cast<double>(kWaveMaxWindow)));
}

float PWave::ZoomForView() { return Root()->value.load(); }

// Asks the rings to hold enough history for the window, and returns false if they can't yet. The
// delay counts only for windows up to 0.1 s, because FetchEnvelope shows longer ones without an
// offset. At 48000 Hz and factor 1, a window of 2400 with a delay of 0.5 s needs 2400 + 24000 +
// 65536 = 91936 samples.
bool PWave::HasHistoryFor(int, int window, float delay) {
    if (!source) return false;
    const float rate = RingRate(source);
    long long need = window > 0.1f * rate ? window : window + static_cast<long long>(delay * rate);
    need += 65536LL * RingFactor(source);
    need = std::min<long long>(need, kOldSamplesMaxCount);
    if (!source->RequestLength(static_cast<int>(need))) return false;
    if (hasBufferB && secondRing) {
        const float rate2 = RingRate(secondRing);
        // The window is counted in samples of the first ring, so it is rescaled to cover the same
        // time in the second.
        const double scale = rate > 0.0f ? rate2 / rate : 0.0;
        long long need2 = static_cast<long long>(window * scale);
        if (!(window > 0.1f * rate)) need2 += static_cast<long long>(delay * rate2);
        need2 += 65536LL * RingFactor(secondRing);
        need2 = std::min<long long>(need2, kOldSamplesMaxCount);
        return secondRing->RequestLength(static_cast<int>(need2));
    }
    return true;
}

// Returns how many samples the window advanced since the last call, or -1 if the graph must be
// redrawn completely. A count of 0 also gives -1. Taking the count resets it, so it can be used by
// one caller only.
int PWave::TakeScrollCount(int scope) {
    const int count = movedCount[scope].exchange(0);
    if (count > 0 && !fullRedraw.load()) return count;
    fullRedraw.store(0);
    return -1;
}

// True if the first ring runs at 1, 2 or 4 times the rate of the second, within 0.001. Such ratios
// let a sample index be converted by a bit shift.
bool PWave::GetRingRatio() {
    if (!secondRing) return false;
    const double ratio = RingRate(source) / std::max(1.0f, RingRate(secondRing));
    return std::fabs(ratio - 1.0) < 0.001 || std::fabs(ratio - 2.0) < 0.001 || std::fabs(ratio - 4.0) < 0.001;
}

bool PWave::IsActive() {
    if (link) return Root()->IsActive();
    if (!activeOption || !source) return false;
    const float zoom = value.load();
    const int window = GetEffectiveZoom();
    // Both limits must hold. For a negative zoom the second is met automatically, so the sample
    // count decides: 8192 samples pass at 192000 Hz, where 0.1 s is 19200, but not at 48000 Hz.
    return window <= 0.1f * RingRate(source) && zoom <= kStillZoom;
}

// Zeroes both buffers if the length changed or a clear was requested; otherwise their contents
// stay, so that scrolling can reuse them. The lock is recursive because PrepareBuffers calls this
// while holding it.
void PWave::ClearBufferA(int scope, int len) {
    std::lock_guard<std::recursive_mutex> lock(scopeMutex[scope]);
    len = std::clamp(len, 0, capacity[scope]);
    if (len != length[scope] || clearBuffers.load()) {
        length[scope] = len;
        if (bufferA[scope]) std::memset(bufferA[scope], 0, sizeof(float) * static_cast<size_t>(len));
        if (hasBufferB && bufferB[scope]) std::memset(bufferB[scope], 0, sizeof(float) * static_cast<size_t>(len));
        fullRedraw.store(1);
    }
    clearBuffers.store(0);
}

void PWave::PrepareBuffers(int scope, int len) {
    std::lock_guard<std::recursive_mutex> lock(scopeMutex[scope]);
    len = std::clamp(len, 0, kWaveMaxWindow);
    // Buffers only grow. Growing discards the old contents, and calloc supplies zeroes, so no
    // separate clear is needed.
    if (capacity[scope] < len) {
        std::free(bufferA[scope]);
        std::free(bufferB[scope]);
        bufferA[scope] = static_cast<float*>(std::calloc(static_cast<size_t>(len), sizeof(float)));
        bufferB[scope] = hasBufferB ? static_cast<float*>(std::calloc(static_cast<size_t>(len), sizeof(float))) : nullptr;
        const bool ok = bufferA[scope] && (!hasBufferB || bufferB[scope]);
        capacity[scope] = ok ? len : 0;
        // Both buffers succeed or neither is kept. With capacity back at 0, the next call tries
        // the allocation again.
        if (!ok) {
            std::free(bufferA[scope]);
            std::free(bufferB[scope]);
            bufferA[scope] = bufferB[scope] = nullptr;
            length[scope] = 0;
            return;
        }
        length[scope] = len;
        return;
    }
    ClearBufferA(scope, len);
}

// Copies count samples, step apart, from a window that ends back samples before the scope's end,
// and multiplies them by scale. It returns false and leaves out untouched if the ring is empty, on
// hold or shorter than count * step.
bool PWave::CopyRing(OldSamples* ring, int scope, long long back, int count, int step, float scale, float* out,
                     int first) {
    if (!ring || count <= 0 || !out) return false;
    // Set before the read guard is taken and cleared after it is released, so the flag covers the
    // whole read.
    ring->scopeBusy[scope].store(1);
    bool ok = false;
    {
        OldSamples::ReadGuard guard(*ring, scope);
        const long long size = guard.length();
        if (guard.samples() && size > 0 && !ring->Hold() && static_cast<long long>(count) * step <= size) {
            const long long end = ring->scopeEnd[scope].load(std::memory_order_acquire);
            // With end 100, back 256, count 1000 and step 1 the start is -1156, which wraps to
            // 64380 in a ring of 65536.
            long long idx = wrap_position(end - back - static_cast<long long>(count) * step, size);
            // Entries before first are kept from an earlier copy, except the one just before it,
            // which is read again.
            const int from = std::max(0, first - 1);
            idx = wrap_position(idx + static_cast<long long>(from) * step, size);
            for (int i = from; i < count; ++i) {
                out[i] = guard.At(static_cast<int>(idx)) * scale;
                idx = wrap_position(idx + step, size);
            }
            ok = true;
        }
    }
    ring->scopeBusy[scope].store(0);
    return ok;
}

// Copies the window chosen by FetchEnvelope, so startOffset must be set first. Returns the last
// sample of the second ring if that was copied, otherwise that of the first, or 0 on failure.
// Entries below first are left to the caller's earlier data.
float PWave::FetchSamples(int scope, float* outA, float* outB, int count, int* shift, int first) {
    if (!source || scope < 0 || scope >= kScopeCount || count <= 0) return 0.0f;
    const int k = RingFactor(source);
    const float rate = RingRate(source);
    const float offset = startOffset[scope].load();
    long long back = static_cast<long long>(offset * rate);
    // Without an offset the window stays 256 samples times the factor behind the scope's end.
    if (offset == 0.0f) back += 256LL * k;
    if (!CopyRing(source, scope, back, count, 1, static_cast<float>(k), outA, first)) return 0.0f;
    float last = outA[count - 1];
    if (outB && secondRing) {
        // The rate ratio becomes a shift: 96000 against 48000 Hz gives 2, so shift 1, and 1000
        // samples of A match 500 of B. For other ratios the caller's shift is kept.
        const int r = static_cast<int>(std::lround(rate / std::max(1.0f, RingRate(secondRing))));
        int s = shift ? *shift : 0;
        if (r == 2) s = 1;
        if (r == 4) s = 2;
        if (r == 8) s = 3;
        if (shift) *shift = s;
        const int k2 = RingFactor(secondRing);
        // The offset is stored in seconds and converted with each ring's own rate, so both copies
        // end at the same moment.
        long long back2 = static_cast<long long>(offset * RingRate(secondRing));
        if (offset == 0.0f) back2 += 256LL * k2;
        const int count2 = count >> s;
        if (count2 > 0 && CopyRing(secondRing, scope, back2, count2, 1, static_cast<float>(k2), outB, first >> s))
            last = outB[count2 - 1];
    }
    return last;
}

// Chooses where the window lies and records how far it moved. Linked waves copy the root's offset,
// windows over 0.1 s follow the newest samples, and shorter ones are centred on a peak of the
// smoothed signal so that a repeating waveform appears to stand still.
void PWave::FetchEnvelope(int scope, int window, int* shift, float delay) {
    if (shift) *shift = 0;
    if (!source) return;
    const long long size = source->Length();
    if (size <= 0) return;
    const int end = source->scopeEnd[scope].load(std::memory_order_acquire);
    const int k = RingFactor(source);
    const float rate = RingRate(source);
    long long t = 0;  // samples between the window's end and the scope's end
    if (link) {
        // Relies on the root having been refreshed for this scope already; RefreshFromEngine does
        // that before it gets here.
        startOffset[scope].store(Root()->startOffset[scope].load());
        t = static_cast<long long>(startOffset[scope].load() * rate);
    } else if (window == 0) {
        startOffset[scope].store(0.0f);
        return;
    } else if (window > 0.1f * rate) {
        smoother[scope] = 0.0f;
        startOffset[scope].store(0.0f);
        t = 0;
    } else {
        source->scopeBusy[scope].store(1);
        {
            OldSamples::ReadGuard guard(*source, scope);
            const long long len = guard.length();
            const long long s = triggerDelay ? static_cast<long long>(0.1f * rate) : static_cast<long long>(delay * rate);
            // The search stops far enough back that a window centred on its last position still
            // ends before the newest samples. At 48000 Hz, factor 1, window 480 and delay 0.0625
            // s, an end of 100000 gives 100000 - 3000 - 256 = 96744.
            const long long searchA = wrap_position(end - std::max<long long>(window, s) - 256LL * k, size);
            // Candidates start a quarter window after the end of the previous search.
            const long long w = wrap_position(searchEnd[scope] + window / 4, size);
            long long centre = searchEnd[scope];
            // In a ring, a forward distance over half its size means that searchA lies behind w,
            // so there is nothing to search. The loops below step until they are equal and would
            // otherwise run almost all the way round.
            if (guard.samples() && len == size && wrap_position(searchA - w, size) <= size / 2 &&
                ZoomForView() < kStillZoom) {
                // Shorter windows get less smoothing: 480 samples give about 0.117, and below 225
                // samples the limit of 0.25 applies.
                const float c = std::min(56.25f / static_cast<float>(window), 0.25f);
                float y = smoother[scope];
                // Carries the filter through the skipped quarter window without looking for a
                // peak, so that y continues smoothly from the last call.
                for (long long i = searchEnd[scope]; i != w; i = wrap_position(i + 1, size))
                    y = y * (1.0f - c) + guard.At(static_cast<int>(i)) * c;
                float best = 0.0f;
                for (long long i = w; i != searchA; i = wrap_position(i + 1, size)) {
                    y = y * (1.0f - c) + guard.At(static_cast<int>(i)) * c;
                    // Equal peaks resolve to the latest one. Since best starts at 0, a stretch
                    // that stays negative leaves centre at the previous search end.
                    if (y >= best) {
                        best = y;
                        centre = i;
                    }
                }
                smoother[scope] = y;
            } else if (wrap_position(searchA - w, size) > size / 2) {
                centre = searchA;
            }
            searchEnd[scope] = static_cast<int32_t>(searchA);
            // Puts centre in the middle of the window: with end 100000, centre 96500 and window
            // 480, the window ends 3260 samples back, stored as about 0.068 s.
            t = wrap_position(end - centre - window / 2, size);
        }
        source->scopeBusy[scope].store(0);
        startOffset[scope].store(static_cast<float>(t) / std::max(rate, 1.0f));
    }
    // Scroll accounting.
    const int wraps = source->scopeWrap[scope].load(std::memory_order_acquire);
    const long long windowEnd = wrap_position(end - t, size);
    // The wrap count makes positions comparable across the ring's end: in a ring of 1000, moving
    // from 990 to 15 with one wrap is 25 samples.
    const long long written =
        static_cast<long long>(wraps - lastWrap[scope]) * size + (windowEnd - lastWindowEnd[scope]);
    // A first call or a jump of more than half the ring can't be scrolled. The -1 then persists
    // through later calls until TakeScrollCount resets it.
    if (!scrollStarted[scope] || written > size / 2) {
        movedCount[scope].store(-1);
    } else {
        const int before = movedCount[scope].load();
        if (written < 0 || before < 0)
            movedCount[scope].store(-1);
        else
            movedCount[scope].store(static_cast<int>(std::min<long long>(before + written, 0x7FFFFFFF)));
    }
    scrollStarted[scope] = true;
    lastWrap[scope] = wraps;
    lastWindowEnd[scope] = static_cast<int32_t>(windowEnd);
}

// Run this before drawing a scope. It returns early if neither the zoom nor enough samples have
// changed; otherwise it updates the window and marks the scope changed.
void PWave::RefreshFromEngine(int scope, float displayDelay) {
    if (!source || scope < 0 || scope >= kScopeCount) return;
    source->watch.MarkRead();
    if (secondRing) secondRing->watch.MarkRead();
    // The root must place its window first, since this wave copies the offset. Its refresh also
    // sets refreshPending on its followers, which is how a linked wave learns of new samples.
    if (link) link->RefreshFromEngine(scope, displayDelay);
    WaveScopeState& st = state[scope];
    const float zoom = ZoomForView();
    if (!link) {
        const int size = source->Length();
        const int end = source->scopeEnd[scope].load(std::memory_order_acquire);
        const int needed = zoom < kStillZoom ? std::max(1, GetEffectiveZoom()) : 1;
        const int previous = lastEnd[scope].load();
        // Without an earlier position the distance is set just above needed, which forces the
        // first refresh.
        const long long moved = previous < 0 ? static_cast<long long>(needed) + 1 : wrap_position(end - previous, size);
        if (moved > needed) {
            lastEnd[scope].store(end);
            st.refreshPending.store(1);
        }
    }
    if (lastZoom[scope].load() != zoom) {
        lastZoom[scope].store(zoom);
        SetRedrawFlags();
    } else if (!st.refreshPending.load()) {
        return;
    }
    st.refreshPending.store(0);
    float offset = displayDelay;
    // Window and delay together may not exceed 10 s: a zoom of 8 with a delay of 3 leaves an
    // offset of 2.
    if (zoom + offset > 10.0f) offset = std::max(0.0f, 10.0f - zoom);
    st.timeOffset.store(offset);
    const int window = std::min(GetEffectiveZoom(), kWaveMaxWindow);
    st.windowLength.store(window);
    if (typeCode != TYPE_MPX && window > 0) {
        if (HasHistoryFor(scope, window, offset)) {
            st.secondRingUsable.store(GetRingRatio() ? 1 : 0);
            int shift = 0;
            st.bufferBShift.store(0);
            FetchEnvelope(scope, window, &shift, offset);
        }
        const int count = TakeScrollCount(scope);
        st.scrollCount.store(count);
        if (count < 0) st.scrollUnknown.store(1);
    }
    // Done after the window is placed, so that followers pick up the new offset.
    for (int i = 0; i < followerCount; ++i) followers[i]->state[scope].refreshPending.store(1);
    MarkChanged(scope, 1);
}

// The size is written even if the gate then refuses to draw, in which case those two words are the
// whole update.
void PWave::WriteWebUpdate(WebClient& client, WebUpdateState& st, uint16_t* out, int& pos) {
    out[pos++] = static_cast<uint16_t>(st.width);
    out[pos++] = static_cast<uint16_t>(st.height);
    if (!graph_display_gate(*this, client, st.width)) return;
    const int scope = st.viewScope;
    changed.Take(scope);  // this view is drawn now
    const float delay = model ? model->GetDisplayDelay(scope) : 0.0f;
    GraphWorkArea& area = graph_work_area();
    encode_wave_graph(area, scope, st.width, st.height, *this, st.forced, delay);
    out[pos++] = IsActive() ? 1 : 0;
    out[pos++] = static_cast<uint16_t>(area.scroll);
    out[pos++] = static_cast<uint16_t>(area.firstColumn);
    // Zoom in units of 1/2048 s, rounded and sent low word first: 0.5 s is sent as 1024.
    const uint32_t seconds = static_cast<uint32_t>(Root()->GetValue(kValueCurrent) * 2048.0f + 0.5f);
    out[pos++] = static_cast<uint16_t>(seconds & 0xFFFFu);
    out[pos++] = static_cast<uint16_t>(seconds >> 16);
    write_marker_columns(area, area.firstColumn, st.width, out, pos);
}

// ---------------------------------------------------------------- PGonio

PGonio::PGonio(ParamOwner* model_, char* textPool_, int32_t id_, OldSamples* source_, OldSamples* secondChannel_,
               bool activeOption_)
    : PWave(model_, textPool_, id_, TYPE_GONIO, source_, 0.003f, nullptr, nullptr, true, activeOption_, false,
            ParamNames{}, ParamNames{}, ParamLabels{}, ParamKey{}),
      secondChannel(secondChannel_) {}

const char* PGonio::FormatLabel(int scope, int index, float) { return CopyLabelToSlot(scope, index); }

// The base class marks only source and secondRing as read, so the second channel is marked here.
// Both lengths are requested before the results are combined, so a failure of the first doesn't
// delay the request to the second.
bool PGonio::HasHistoryFor(int, int window, float delay) {
    if (!source || !secondChannel) return false;
    secondChannel->watch.MarkRead();
    const float rate = RingRate(source);
    long long need = window > 0.1f * rate ? window : window + static_cast<long long>(delay * rate);
    need = std::min<long long>(need + 65536LL * RingFactor(source), kOldSamplesMaxCount);
    const bool a = source->RequestLength(static_cast<int>(need));
    const bool b = secondChannel->RequestLength(static_cast<int>(need));
    return a && b;
}

// Both channels use the offset, rate and factor of source, so x and y of a point come from the
// same ring position. After false, outX may already be filled while outY is not.
bool PGonio::FetchPoints(int scope, float* outX, float* outY, int count, int first) {
    if (!source || !secondChannel || scope < 0 || scope >= kScopeCount) return false;
    const float offset = startOffset[scope].load();
    const int k = RingFactor(source);
    long long back = static_cast<long long>(offset * RingRate(source));
    if (offset == 0.0f) back += 256LL * k;
    const bool x = CopyRing(source, scope, back, count, 1, static_cast<float>(k), outX, first);
    const bool y = CopyRing(secondChannel, scope, back, count, 1, static_cast<float>(k), outY, first);
    return x && y;
}

// ---------------------------------------------------------------- PMpx

PMpx::PMpx(ParamOwner* model_, char* textPool_, int32_t id_, OldSamples* source_, int topFrequency_, bool activeOption_)
    : PWave(model_, textPool_, id_, TYPE_MPX, source_, -8192.0f, nullptr, nullptr, true, activeOption_, false,
            ParamNames{}, ParamNames{}, ParamLabels{}, ParamKey{}),
      topFrequency(topFrequency_), analyser(new BlackmanHarris()) {}

PMpx::~PMpx() { delete analyser; }

const char* PMpx::FormatLabel(int scope, int index, float) { return CopyLabelToSlot(scope, index); }

// Only the size is taken; the zoom is ignored and the result is false, as no setting changes.
bool PMpx::HandleWebInput(WebClient&, const int32_t* request, int inputCount, WebUpdateState& st) {
    if (request && inputCount >= 2) store_graph_size(st, request[1], request[2], 1024, 1023);
    return false;
}

void PMpx::WriteWebUpdate(WebClient& client, WebUpdateState& st, uint16_t* out, int& pos) {
    const int scope = st.viewScope;
    if (!graph_display_gate(*this, client, st.width) || scope < 0 || scope >= kScopeCount) {
        out[pos++] = static_cast<uint16_t>(st.width);
        out[pos++] = static_cast<uint16_t>(st.height);
        return;
    }
    changed.Take(scope);  // this view is drawn now
    const float delay = model ? model->GetDisplayDelay(scope) : 0.0f;
    GraphWorkArea& area = graph_work_area();
    const int cols = encode_mpx_graph(area, scope, st.width, st.height, *this, delay);
    // Sends the number of columns actually encoded, which tells the reader how many span codes
    // follow.
    out[pos++] = static_cast<uint16_t>(cols);
    out[pos++] = static_cast<uint16_t>(st.height);
    for (int c = 0; c < cols; ++c) write_span_code(area, c, false, out, pos);
}

// Reads one sample in k, which lowers the rate to rate / k, and then applies the analyser to the
// block. The ring must hold count * k samples. Returns 0 on failure, otherwise the analyser's
// result.
int PMpx::FetchSamples(int scope, float* out, int count, int capacity, bool magnitudes, float delay) {
    if (!source || !analyser || scope < 0 || scope >= kScopeCount || count <= 0 || count > capacity) return 0;
    const int k = RingFactor(source);
    long long back = static_cast<long long>(delay * RingRate(source));
    if (delay == 0.0f) back += 256LL * k;
    if (!CopyRing(source, scope, back, count, k, static_cast<float>(k), out, 0)) return 0;
    // The scopes share one analyser, so its use is serialised; the ring has been copied by then
    // and isn't held up by the wait.
    std::lock_guard<std::mutex> lock(analyserMutex);
    return analyser->ApplyWindow(out, count, capacity, magnitudes);
}

// Index of the transform bin for the top frequency, limited to half the reduced rate. With 60000
// Hz, a rate of 192000, factor 1 and 8192 points it is 0.3125 * 8192 = 2560.
int PMpx::GetTimeScale(int fftSize) {
    const float rate = RingRate(source);
    const float k = static_cast<float>(RingFactor(source));
    const float fraction = std::min(static_cast<float>(topFrequency) / std::max(rate / k, 1.0f), 0.5f);
    return static_cast<int>(fraction * static_cast<float>(fftSize) + 0.5f);
}
