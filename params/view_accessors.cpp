/*
 * Gives graph encoders growable 64-byte aligned float storage, places a scope's window over a
 * wave's buffer, and decides whether a parameter's picture may be sent. The three share no state.
 * The storage takes no lock, so concurrent callers must not share one instance.
 */
#include "params/view_accessors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "params/p_graph.h"
#include "params/web_client.h"
#include "platform/aligned.h"

namespace {

// The byte count fits 32 bits because Reserve caps count at kSampleBufferMax, about 30.7 million
// bytes.
float* allocate_floats(int count) {
    void* p = aligned_alloc_or_report(static_cast<int32_t>(static_cast<size_t>(count) * sizeof(float)), 64);
    return static_cast<float*>(p);
}

}  // namespace

SampleBuffer::~SampleBuffer() {
    aligned_free(bufferA);
    aligned_free(bufferB);
}

bool SampleBuffer::Reserve(int n, bool withB, bool quarter) {
    ++reserveCount;
    if (n < 0 || n > kSampleBufferMax) return false;
    // Headroom spares a reallocation at each small growth: 48000 gives 80768.
    int count = n <= 262151 ? n + 32768 : n + n / 8;
    if (count > kSampleBufferMax) count = kSampleBufferMax;
    if (capacityA < n) {
        // Growth frees first, so old samples are lost and earlier pointers dangle.
        aligned_free(bufferA);
        bufferA = allocate_floats(count);
        // Zero after a failure makes the next positive request try again.
        capacityA = bufferA ? count : 0;
    }
    if (!withB) return bufferA != nullptr;
    const int needB = quarter ? n / 4 : n;
    if (capacityB < needB) {
        aligned_free(bufferB);
        const int countB = quarter ? count / 4 : count;
        bufferB = allocate_floats(countB);
        capacityB = bufferB ? countB : 0;
    }
    return bufferA != nullptr && bufferB != nullptr;
}

WaveDisplayOffset wave_display_offset(const WaveScopeState& state, int width) {
    WaveDisplayOffset r;
    if (width <= 0) return r;
    const int window = std::max(1, state.windowLength.load());
    // A single column shows the whole window in one step.
    const double perColumn = width > 1 ? 3.0 / (width - 1) : 3.0;
    // About three columns of samples: window 48000 at width 301 gives 480.
    r.step = static_cast<int>(std::lround(window * perColumn));
    int offset;
    if (state.owner && state.owner->IsActive()) {
        offset = -r.step;
    } else {
        const int scroll = state.scrollCount.load();
        // Continuing that example, scroll 12000 gives 48000 - 12000 - 480 = 35520.
        offset = ((scroll > 0 && scroll < window) ? window - scroll : 0) - r.step;
    }
    r.offset = std::max(0, offset);
    return r;
}

bool graph_display_gate(Param& param, const WebClient& client, int width, bool checkWidth) {
    if (checkWidth && width < 1) return false;
    if (!param.enabled.load() || !param.active.load() || !param.overrideShown.load()) return false;
    if (param.tracksBypass.load() && param.bypassed.load()) return false;
    const int scope = client.scope;
    // A scope out of range skips the membership test instead of failing it.
    if (scope >= 0 && scope < kScopeCount && !param.member[scope].load()) return false;
    if (param.deprecated.load() && !param.showDeprecated.load() && param.IsAtDefault()) return false;
    return true;
}
