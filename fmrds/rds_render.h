#pragma once
// Standalone rendering of the pilot and the RDS subcarrier, locked to the pilot, for checks and
// measurements outside the processing chain.
#include <cstdint>
#include <vector>

class RdsSettings;
struct RdsModulatorSample;

class RdsMpxRenderer {
public:
    // levels in percent of full scale (1.0)
    RdsMpxRenderer(RdsSettings* settings, float pilotPercent, float rdsPercent);
    ~RdsMpxRenderer();
    RdsMpxRenderer(const RdsMpxRenderer&) = delete;
    RdsMpxRenderer& operator=(const RdsMpxRenderer&) = delete;

    // Writes n samples of pilot + RDS (no audio) into out.
    void Render(float* out, int n);
    // Every data bit the modulator fetched since the start, in order (plain data bits).
    const std::vector<uint8_t>& Bits() const { return bits_; }
    void KeepBits(bool keep) { keepBits_ = keep; }

private:
    RdsSettings* settings_;
    float pilotLevel_;
    float rdsLevel_;
    RdsModulatorSample* scratch_;
    std::vector<uint8_t> bits_;
    bool keepBits_ = true;
};

// Mono 32-bit float WAV file.
bool rds_write_wav(const char* path, const float* samples, int n, int rate);
// Data bits as the characters '0' and '1'.
bool rds_write_bits(const char* path, const std::vector<uint8_t>& bits);
