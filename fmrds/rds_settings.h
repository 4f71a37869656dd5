#pragma once
// The engine's FM and RDS settings object: the live encoder it feeds, the modulator's rate tables
// and running state, and the stored RDS values that a reset gives the encoder.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/aligned.h"
#include "fmrds/rds_shared.h"

class RDS;

constexpr int kRdsTableSize = 192000;
constexpr int kRdsShapeSize = 512;

// One set of modulator tables for a (rate, reference, phase).
struct RdsRateTables {
    int rate = 0;  // 0: not made
    double exactRate = 0.0;
    int reference = 0;
    float phase = -1.0f;
    float phaseStep = 0.0f;  // reference / rate, cycles per sample
    int period = 0;          // samples per table period, 0 = no tables
    int bitSamples = 0;      // N of the bit shape
    int* marks = nullptr;
    float* pilot = nullptr;
    float* stereoSin = nullptr;
    float* stereoCos = nullptr;
    float* carrier = nullptr;
    float shape[kRdsShapeSize] = {};
};

// Generator fields. Two table sets: the chain reads the active one while a new one is built into
// the other; the builder never writes a set the reader has announced (inUse).
struct ModulatorTables {
    uint8_t mode = 0;
    float phaseAccumulator = 0.0f;
    float rate = 192000.0f;
    float rateReciprocal = 1.0f / 192000.0f;
    int periodCounter = 0;
    uint8_t previousSymbol = 0;
    int bitSample = 0;
    int tablePos = 0;
    int shapePos = 0;
    float symbol = 0.0f;
    RdsRateTables sets[2];
    std::atomic<RdsRateTables*> active{nullptr};
    std::atomic<RdsRateTables*> inUse{nullptr};
};

class RdsSettings : public AlignedNew<RdsSettings> {
public:
    RdsSettings() = default;
    ~RdsSettings();
    RdsSettings(const RdsSettings&) = delete;
    RdsSettings& operator=(const RdsSettings&) = delete;

    RDS* rds = nullptr;
    ModulatorTables mod;

    // Points at the encoder and allocates the table sets. False when an allocation failed.
    bool Init(RDS* encoder);
    // Clears the modulator's running state and gives the encoder its reset values.
    void Reset();

    void SetQuadrature(int quadrature, int second);
    int GetQuadrature() const { return quadratureChoice; }
    void SelectBaseFrequency(int flag31250);
    int GetReference() const { return referenceInt; }
    // Recomputes the tables when rate, reference or phase changed.
    void SetSampleRate(double rate);
    int GetHostSyncActive() const { return hostSyncActive.load(std::memory_order_relaxed); }
    void SetHostSyncActive(int active) { hostSyncActive.store(active ? 1 : 0, std::memory_order_relaxed); }
    int GetDiStereo() const { return diStereo; }
    void ClearGroupCountersOf();
    uint64_t GetGroupCount(int type, int version) const;

    // Reader side of the tables (the thread that runs the modulator).
    const RdsRateTables* AcquireTables();
    void ReleaseTables();

private:
    void BuildTables(RdsRateTables& t, int rate, int reference, float phase, double exactRate);

    Relaxed<uint8_t> quadrature, quadratureChoice;
    Relaxed<float> subcarrierPhase;
    Relaxed<uint8_t> base31250;
    Relaxed<int> referenceInt{19000};
    Relaxed<float> referenceFloat{19000.0f};
    Relaxed<double> referenceDouble{19000.0};
    std::atomic<int> hostSyncActive{0};
    std::mutex planLock;  // planning threads only
    // stored values that a reset gives the encoder
    Relaxed<int> pi{0xFFFF};
    Relaxed<uint8_t> diStereo{1}, diArtificialHead, diCompressed{1}, diDynamicPty, ta, tp, ms{1};
    Relaxed<int> pty;
    Relaxed<int> af[25];
    Relaxed<float> taTimeout{120.0f};
    Relaxed<uint8_t> afBFlags[21][2][206];
};

// Output of one modulator sample: pilot, RDS carrier, and the band-unlimited biphase wave.
struct RdsModulatorSample {
    float pilot;
    float carrier;
    float wave;
};

// Advances the modulator by n samples from the given tables (null: phase accumulator only),
// fetching one data bit from the encoder every 16 reference periods.
// When bitLog is given, every data bit fetched is appended to it (up to capacity, counted in *bitCount).
void rds_modulator_run(RdsSettings* settings, const RdsRateTables* tables, RdsModulatorSample* out, int n,
                       uint8_t* bitLog = nullptr, int bitLogCapacity = 0, int* bitCount = nullptr);
