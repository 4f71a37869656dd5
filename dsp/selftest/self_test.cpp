#include "dsp/selftest/self_test.h"

#include <cstring>

SelfTest::SelfTest() {
    buffer = static_cast<float*>(aligned_alloc_or_report(int32_t(2 * kPlaneFloats * sizeof(float)), 64));
    if (buffer) std::memset(buffer, 0, 2 * kPlaneFloats * sizeof(float));
    Reset();
}

SelfTest::~SelfTest() {
    aligned_free(buffer);
    buffer = nullptr;
}

void SelfTest::Reset() {
    Audio::Reset();
    active.store(0, std::memory_order_relaxed);
}

void SelfTest::Process(void*, const ChainContext*, const ChainContext*, const ChainContext*, int, const float*) {
    active.store(1, std::memory_order_relaxed);
    measured.fetch_add(1, std::memory_order_relaxed);
}
