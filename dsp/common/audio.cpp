/*
 * Copies frames into a circular output buffer and keeps the sizes, positions and scratch pointers
 * around it. AllocateStreamBuffers supplies the arrays, SetFftOrderStreaming derives the lengths
 * and rewinds the positions, and BuildCrossfadeWindow needs both, since it fills one entry per
 * overlap sample. The allocated order must not be smaller than the streaming one, because the copy
 * is bounded by the lengths and not by the capacity.
 */
#include "dsp/common/audio.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsp/common/scratch_record.h"

Audio::Audio() {
    Audio::Reset();
    frame_fill = 0;
    ring_write = 0;
    ring_step = 0;
    ring_read = ring_length - 1;
}

Audio::~Audio() { aligned_free(stream_store_); }

void Audio::Reset() {
    frame_ready = 0;
    crossfade_count = 0;
}

void Audio::NoOp() {}

void Audio::ProcessFrame() {
    if (!frame_in || !out_ring || ring_length < 1) return;
    int pos = ring_write;
    if (pos < 0 || pos >= ring_length) pos = 0;
    for (int i = 0; i < frame_length; ++i) {
        out_ring[pos] = frame_in[i];
        if (++pos >= ring_length) pos = 0;
    }
    ring_write = pos;
}

void Audio::SetFftOrder(int order) {
    if (order < 1) order = 1;
    if (order > 16) order = 16;
    fft_order = order;
    fft_size = 1 << order;
    fft_mask = fft_size - 1;
    half_size = fft_size >> 1;
    half_mask = half_size - 1;
}

void Audio::SetFftOrderStreaming(int order) {
    SetFftOrder(order);
    int shift = overlap_shift;
    if (shift < 0) shift = 0;
    if (shift > 30) shift = 30;
    overlap = half_size >> shift;
    // With order 10 and shift 1, overlap is 256, d is 1536, the ring 1538 and pass_offset 1024.
    // The ring's two extra slots make each full frame start two places before the previous one.
    const int32_t d = 2 * (fft_size - overlap);
    frame_length = d;
    ring_length = d + 2;
    ring_read = d + 1;
    pass_offset = d - 2 * overlap;
    frame_fill = 0;
    ring_write = 0;
    ring_step = 0;
}

void Audio::SetFftOrderWithHop(int order) {
    SetFftOrder(order);
    overlap = half_size;
}

void Audio::SetFftOrderIfChanged(int order) {
    // An unchanged order also keeps the overlap, even one that SetFftOrderStreaming set.
    if (order != fft_order) SetFftOrderWithHop(order);
}

void Audio::AttachScratch(void* arena, void* fftWork) {
    float* a = static_cast<float*>(arena);
    scratch_pairs = a;
    scratch_left = a ? a + kScratchLeftOffset : nullptr;
    scratch_right = a ? a + kScratchRightOffset : nullptr;
    fft_work = fftWork;
}

void Audio::AttachScratch(const ScratchRecord* record) {
    if (!record) {
        AttachScratch(nullptr, nullptr);
        return;
    }
    AttachScratch(record->arena, record->fft_work);
}

void Audio::AttachContext(const ScratchRecord* record) {
    fft_work_a = record ? record->fft_work : nullptr;
    fft_work_b = record ? record->fft_work_b : nullptr;
}

void Audio::BuildCrossfadeWindow() {
    const int L = overlap;
    if (!crossfade_window || L < 1) return;
    const float s = 0.1f * float(L);
    const float w = 0.8f * float(L);
    const float inv = 1.0f / w;
    for (int i = 0; i < L; ++i) {
        // The first and last tenths stay flat at 0 and 1. For L = 512 the ramp runs from 51.2 to
        // 460.8, so i = 256 gives x = 0.5 and a weight of 0.5.
        float x = (float(i) - s) * inv;
        x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
        crossfade_window[i] = 0.5f * (1.0f - std::cos(3.1415927f * x));
    }
}

bool Audio::AllocateStreamBuffers(int order) {
    if (order < 1 || order > 16) return false;
    const size_t N = size_t(1) << order;
    // frame_in and out_ring 2N + 8, crossfade_window N/2 + 8, crossfade_tail 2N + 8; every
    // array starts on a 64-byte boundary.
    auto round16 = [](size_t f) { return (f + 15) / 16 * 16; };
    const size_t sizes[4] = {2 * N + 8, 2 * N + 8, N / 2 + 8, 2 * N + 8};
    size_t total = 0;
    for (size_t s : sizes) total += round16(s);
    auto* store = static_cast<float*>(aligned_alloc_or_report_large(total * sizeof(float), 64));
    if (!store) return false;
    std::memset(store, 0, total * sizeof(float));
    // The old block is freed only once the new one exists, so a failed allocation leaves the
    // earlier arrays in place. All four are slices of one block and must not be freed singly.
    aligned_free(stream_store_);
    stream_store_ = store;
    float** slots[4] = {&frame_in, &out_ring, &crossfade_window, &crossfade_tail};
    for (int i = 0; i < 4; ++i) {
        *slots[i] = store;
        store += round16(sizes[i]);
    }
    stream_capacity = int32_t(2 * N + 8);
    return true;
}
