#include "dsp/multiband/band_loop/band_loop.h"

#include <cstring>

#include "dsp/multiband/band_loop/band_loop_impl.h"

namespace band_loop {

TablePosition LogRatePosition(float x) {
    if (!(x >= 1.0f)) return {0, 0.0f};
    uint32_t bits, one;
    const float unit = 1.0f;
    std::memcpy(&bits, &x, sizeof(bits));
    std::memcpy(&one, &unit, sizeof(one));
    const uint32_t n = bits - one;
    const uint32_t index = n >> 17;
    if (index >= static_cast<uint32_t>(Compressor2::kChangeTable)) return {Compressor2::kChangeTable - 1, 0.0f};
    return {static_cast<int>(index), static_cast<float>(n & 0x1ffffu) * (1.0f / 131072.0f)};
}

template struct BandLoop<false, false, ExactMath>;

}  // namespace band_loop

void Compressor2::BandLoopUnlimitedAttack(const float* levelRows, int channel, const float* releaseRow,
                                          int startPosition, int endPosition, float releaseFactor, int band,
                                          int parameterBand, bool externalReleaseRow) {
    band_loop::BandLoop<false, false>::Run(*this, {levelRows, channel, releaseRow, startPosition, endPosition,
                                                   releaseFactor, band, parameterBand, externalReleaseRow});
}
