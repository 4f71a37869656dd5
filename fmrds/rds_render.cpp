// Standalone rendering of the pilot and the RDS subcarrier.
#include "fmrds/rds_render.h"

#include <cstdio>
#include <cstring>

#include "fmrds/rds.h"
#include "fmrds/rds_settings.h"

namespace {

constexpr int kChunk = 1024;

}  // namespace

RdsMpxRenderer::RdsMpxRenderer(RdsSettings* settings, float pilotPercent, float rdsPercent)
    : settings_(settings),
      pilotLevel_(pilotPercent / 100.0f),
      rdsLevel_(rdsPercent / 100.0f),
      scratch_(new RdsModulatorSample[kChunk]) {}

RdsMpxRenderer::~RdsMpxRenderer() { delete[] scratch_; }

void RdsMpxRenderer::Render(float* out, int n) {
    while (n > 0) {
        int count = n < kChunk ? n : kChunk;
        const RdsRateTables* tables = settings_->AcquireTables();
        if (keepBits_) {
            uint8_t fetched[kChunk];
            int count_bits = 0;
            rds_modulator_run(settings_, tables, scratch_, count, fetched, kChunk, &count_bits);
            bits_.insert(bits_.end(), fetched, fetched + count_bits);
        } else {
            rds_modulator_run(settings_, tables, scratch_, count);
        }
        settings_->ReleaseTables();
        for (int i = 0; i < count; ++i)
            out[i] = pilotLevel_ * scratch_[i].pilot + rdsLevel_ * scratch_[i].wave * scratch_[i].carrier;
        out += count;
        n -= count;
    }
}

bool rds_write_wav(const char* path, const float* samples, int n, int rate) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    auto u32 = [f](uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [f](uint16_t v) {
        unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    const uint32_t dataBytes = static_cast<uint32_t>(n) * 4u;
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(3);  // IEEE float
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 4u);
    u16(4);
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (int i = 0; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, &samples[i], 4);
        u32(v);
    }
    return std::fclose(f) == 0;
}

bool rds_write_bits(const char* path, const std::vector<uint8_t>& bits) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    for (uint8_t b : bits) std::fputc(b ? '1' : '0', f);
    std::fputc('\n', f);
    return std::fclose(f) == 0;
}
