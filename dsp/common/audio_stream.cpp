// Streaming front end of the block base and the stereo transforms.
#include <cassert>
#include <cstring>

#include "dsp/common/audio.h"
#include "dsp/common/block_helpers.h"
#include "dsp/common/scratch_record.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

float Audio::StreamSample(float* sample) {
    // Geometry that does not fit the buffers (or no buffers) passes the sample through rather
    // than reading or writing outside them.
    if (!frame_in || !out_ring || frame_length < 1 || frame_length > stream_capacity || ring_length < 1 ||
        ring_length > stream_capacity)
        return *sample;
    if (frame_fill < 0 || frame_fill >= frame_length) frame_fill = 0;
    if (ring_read < 0 || ring_read >= ring_length) ring_read = 0;
    frame_in[frame_fill] = *sample;
    ++frame_fill;
    int step = ring_step;
    if (frame_fill >= frame_length) {
        if (!buffers_cleared) {
            buffers_cleared = 1;
            const int clear = 2 * fft_size < stream_capacity ? 2 * fft_size : stream_capacity;
            std::memset(frame_in, 0, sizeof(float) * size_t(clear));
            std::memset(out_ring, 0, sizeof(float) * size_t(clear));
        }
        ProcessFrame();
        frame_fill = 0;
        ring_step = 1;
        step = 1;
    }
    const float out = out_ring[ring_read];
    *sample = out;
    ring_read += step;
    if (ring_read >= ring_length) ring_read = 0;
    return out;
}

namespace {

// True when [p, p + floats) shares a float with [channel, channel + kScratchChannelFloats).
bool overlaps_channel(const void* p, size_t floats, const float* channel) {
    if (!channel) return false;
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto c = reinterpret_cast<uintptr_t>(channel);
    return a < c + sizeof(float) * kScratchChannelFloats && c < a + sizeof(float) * floats;
}


// True when a stereo transform of 2^order frames may use these buffers: neither is null, the
// order is in the table, and neither shares memory with the block's own channel scratch, where
// the transform works (asserted in debug builds).
bool stereo_fft_buffers_ok(const void* spectrum, const void* pairs, int order, const float* left,
                           const float* right) {
    if (!spectrum || !pairs) return false;
    if (order < kFftMinOrder || order > kFftMaxOrder) return false;
    const size_t n = size_t(1) << order;
    const size_t spectrumFloats = 2 * n + 4;
    const bool ownScratch = overlaps_channel(spectrum, spectrumFloats, left) ||
                            overlaps_channel(spectrum, spectrumFloats, right) ||
                            overlaps_channel(pairs, 2 * n, left) || overlaps_channel(pairs, 2 * n, right);
    assert(!ownScratch && "stereo transform on the block's own channel scratch");
    return !ownScratch;
}

}  // namespace

bool Audio::ForwardFftStereo(float* spectrum, int order, const float* pairs) {
    if (!stereo_fft_buffers_ok(spectrum, pairs, order, scratch_left, scratch_right)) return false;
    const int N = 1 << order;
    const FftSpec* plan = fft_specs[order - 1];
    if (!scratch_left || !scratch_right || !plan) {
        std::memset(spectrum, 0, sizeof(float) * size_t(2 * N + 4));
        return false;
    }
    deinterleave2(scratch_left, scratch_right, pairs, N);
    if (fft_forward_inplace(plan, scratch_left, fft_work) != kFftOk ||
        fft_forward_inplace(plan, scratch_right, fft_work) != kFftOk) {
        std::memset(spectrum, 0, sizeof(float) * size_t(2 * N + 4));
        return false;
    }
    merge_stereo_spectrum(scratch_left, scratch_right, spectrum, N);
    return true;
}

bool Audio::InverseFftStereo(const float* spectrum, int order, float* pairs) {
    if (!stereo_fft_buffers_ok(spectrum, pairs, order, scratch_left, scratch_right)) return false;
    const int N = 1 << order;
    const FftSpec* plan = fft_specs[order - 1];
    if (!scratch_left || !scratch_right || !plan) {
        std::memset(pairs, 0, sizeof(float) * size_t(2 * N));
        return false;
    }
    split_stereo_spectrum(scratch_left, scratch_right, spectrum, N);
    if (fft_inverse_inplace(plan, scratch_left, fft_work) != kFftOk ||
        fft_inverse_inplace(plan, scratch_right, fft_work) != kFftOk) {
        std::memset(pairs, 0, sizeof(float) * size_t(2 * N));
        return false;
    }
    interleave2(scratch_left, scratch_right, pairs, N);
    return true;
}
