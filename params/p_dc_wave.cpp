/*
 * Tracks when a new audio capture is due for display and hands windows of it to renderers and the
 * web encoder. RefreshFromEngine consumes the engine's flag, updates the per-view state and marks
 * the view changed; WriteWebUpdate then encodes the graph, and FetchTrace copies samples straight
 * from the engine's traces. Linked displays share one flag: the one at the root takes it and
 * passes the news on through refreshPending. The traces stay the engine's memory, while the
 * per-view buffers are allocated and freed here.
 */
#include "params/p_dc_wave.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "params/graph_encoders.h"
#include "params/p_graph.h"
#include "params/param_owner.h"
#include "params/view_accessors.h"
#include "params/web_client.h"

PDcWave::PDcWave(ParamOwner* model_, char* textPool_, int32_t id_, std::atomic<uint8_t>* newCapture_,
                 const std::atomic<int32_t>* capturedLength_, const int32_t* peakTrace_, const int32_t* trace1_,
                 const int32_t* trace2_, const int32_t* markerTrace_, const int32_t* fourthTrace_, PDcWave* link_,
                 bool hasThirdBuffer_, uint8_t webFlag_, uint8_t thirdOption_)
    : Param(model_, textPool_, id_, TYPE_DCWAVE), newCapture(newCapture_), capturedLength(capturedLength_),
      peakTrace(peakTrace_), trace1(trace1_), trace2(trace2_), markerTrace(markerTrace_), fourthTrace(fourthTrace_),
      hasThirdBuffer(hasThirdBuffer_), webFlag(webFlag_), thirdOption(thirdOption_), link(link_) {
    // Registers with the linked display, which keeps a plain pointer to this one. A follower
    // beyond kDcWaveMaxFollowers is not recorded and gets no refreshPending from it.
    if (link && link->followerCount < kDcWaveMaxFollowers) link->followers[link->followerCount++] = this;
    for (int s = 0; s < kScopeCount; ++s) {
        state[s].scope = s;
        state[s].owner = this;
    }
}

PDcWave::~PDcWave() {
    for (auto& set : buffers)
        for (int32_t* b : set) std::free(b);
}

PDcWave* PDcWave::Root() {
    PDcWave* w = this;
    // The guard ends the walk after 64 steps, even if links form a ring.
    for (int guard = 0; w->link && guard < 64; ++guard) w = w->link;
    return w;
}

int PDcWave::CapturedLength() const {
    // Acquire keeps the trace reads that follow from moving ahead of the length they depend on.
    return capturedLength ? std::max(0, capturedLength->load(std::memory_order_acquire)) : 0;
}

int PDcWave::ClampToLength(int index) const { return std::min(index, CapturedLength()); }

int32_t PDcWave::ReadTrace(const int32_t* trace, int i) {
    // atomic_ref needs a non-const object, hence the cast; the trace is only loaded. Relaxed order
    // gives whole values but no order between samples.
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(trace[i])).load(std::memory_order_relaxed);
}

void PDcWave::PrepareBuffers(int scope, int lengthBytes) {
    if (!ValidScope(scope) || lengthBytes < 0) return;
    std::lock_guard<std::recursive_mutex> lock(scopeMutex[scope]);
    const int sets = hasThirdBuffer ? 3 : 2;
    // Large enough buffers are kept, so pointers handed out earlier stay valid; bytes past
    // lengthBytes keep their old content.
    if (capacity[scope] >= lengthBytes) {
        for (int b = 0; b < sets; ++b)
            if (buffers[scope][b]) std::memset(buffers[scope][b], 0, static_cast<size_t>(lengthBytes));
        return;
    }
    // Whole ints: a length that is not a multiple of four still gets room for its last byte.
    const size_t bytes = (static_cast<size_t>(lengthBytes) + 3) & ~static_cast<size_t>(3);
    bool ok = true;
    for (int b = 0; b < 3; ++b) {
        std::free(buffers[scope][b]);
        buffers[scope][b] = nullptr;
        if (b < sets) {
            buffers[scope][b] = static_cast<int32_t*>(std::calloc(bytes, 1));
            ok = ok && buffers[scope][b];
        }
    }
    // All or nothing: if one allocation fails, the whole set is freed and capacity 0 makes the
    // next non-empty request try again.
    if (!ok) {
        for (int32_t*& p : buffers[scope]) {
            std::free(p);
            p = nullptr;
        }
        capacity[scope] = 0;
        return;
    }
    capacity[scope] = lengthBytes;
}

int PDcWave::FetchTrace(int32_t* out1, int32_t* out2, int32_t* outMarkers, int32_t* outFourth, int count) {
    if (count <= 0) return 0;
    const int length = CapturedLength();
    int centre = length / 2;
    if (length > count && peakTrace) {
        int32_t best = -100000;
        // The search range keeps the window inside the capture: with length 1000 and count 100, i
        // runs from 50 to 949, so the window starts between 0 and 899. On equal peaks the first
        // wins.
        for (int i = count / 2; i < length - count / 2; ++i) {
            const int32_t v = ReadTrace(peakTrace, i);
            if (v > best) {
                best = v;
                centre = i;
            }
        }
    }
    // Negative for a short capture: length 60 and count 100 give 30 - 50 = -20, so out[0] to
    // out[19] are 0 and out[20] holds sample 0.
    const int first = centre - count / 2;
    const auto copy = [&](const int32_t* trace, int32_t* out) {
        if (!out) return;
        for (int j = 0; j < count; ++j) {
            const int i = first + j;
            out[j] = trace && i >= 0 && i < length ? ReadTrace(trace, i) : 0;
        }
    };
    copy(trace1, out1);
    copy(trace2, out2);
    if (hasThirdBuffer) {
        copy(markerTrace, outMarkers);
        copy(fourthTrace, outFourth);
    }
    return first;
}

void PDcWave::RefreshFromEngine(int scope, float displayDelay) {
    if (!ValidScope(scope)) return;
    DcWaveScopeState& st = state[scope];
    if (link) {
        // The linked display refreshes first, because its pass is what sets refreshPending here;
        // without that mark there is nothing new to show.
        link->RefreshFromEngine(scope, displayDelay);
        if (!st.refreshPending.load()) return;
    } else {
        const bool captured = newCapture && newCapture[scope].exchange(0) != 0;
        if (!captured && !st.refreshPending.load()) return;
    }
    // Cleared before the length is read, so a mark set during this pass survives for the next one.
    st.refreshPending.store(0);
    st.timeOffset.store(std::min(displayDelay, 10.0f));
    const int length = CapturedLength();
    st.windowLength.store(std::min(length, kDcWaveMaxWindow));
    if (length > 0) {
        st.redraw.store(1);
        st.counterA.store(0);
        st.counterB.store(0);
    }
    for (int i = 0; i < followerCount; ++i) followers[i]->state[scope].refreshPending.store(1);
    MarkChanged(scope, 1);
}

bool PDcWave::HandleWebInput(WebClient&, const int32_t* request, int inputCount, WebUpdateState& st) {
    // Stores the client's graph size in its update state; no value changes, so the result is
    // false.
    if (request && inputCount >= 2) store_graph_size(st, request[1], request[2], 2048, 2047);
    return false;
}

void PDcWave::WriteWebUpdate(WebClient& client, WebUpdateState& st, uint16_t* out, int& pos) {
    out[pos++] = static_cast<uint16_t>(st.width);
    out[pos++] = static_cast<uint16_t>(st.height);
    if (!graph_display_gate(*this, client, st.width)) return;
    // Taken after the gate, so a view that draws nothing now keeps its pending change.
    changed.Take(st.viewScope);  // this view is drawn now
    const float delay = model ? model->GetDisplayDelay(st.viewScope) : 0.0f;
    GraphWorkArea& area = graph_work_area();
    encode_dc_wave_graph(area, st.width, st.height, *this, delay);
    out[pos++] = webFlag;
    out[pos++] = static_cast<uint16_t>(area.scroll);
    out[pos++] = static_cast<uint16_t>(area.firstColumn);
    out[pos++] = 0;
    out[pos++] = 0;
    write_marker_columns(area, area.firstColumn, st.width, out, pos);
}
