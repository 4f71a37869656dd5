#pragma once
// What the job thread's entry of the clipper's column step reads of its clipper: the two channel
// engines and the four per-column arrays (column c at 4,224 x c floats each). The clipper block
// fills it before it posts the job; the job thread touches only column 1's engine and slices.
#include <atomic>
#include <cstdint>

class Clip1Ch;

struct ClipColumns {
    static constexpr int kColumnFloats = 4224;
    Clip1Ch* channels[2] = {nullptr, nullptr};
    float* spectrum = nullptr;   // column spectra
    float* frames = nullptr;     // column frames handed to the analysis
    float* references = nullptr; // column reference frames handed to the analysis
    float* outputs = nullptr;    // column outputs
    uint8_t oversampled = 0;
    // 40 for the clipper with a two-channel engine, 42 for the one without, -1 when it never posts.
    std::atomic<int32_t> job_code{-1};
    int32_t result[2] = {0, 0};  // ColumnStep's result per column
};
