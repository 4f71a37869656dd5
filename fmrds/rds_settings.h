#pragma once
// The engine's FM and RDS settings object: the live encoder it feeds, the modulator's rate tables
// and running state, and the stored RDS values that a reset gives the encoder.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/aligned.h"
#include "platform/spsc_ring.h"
#include "fmrds/rds.h"
#include "fmrds/rds_shared.h"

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
    // Where the samples come from (0 phase accumulator, 1 tables, 2 sync rings): written by the
    // modulator on the chain thread and by the rate planner on the settings thread.
    std::atomic<uint8_t> mode{0};
    // Cycles of the reference. Kept in double: a float phase drifts from the tables by 1e-4 of
    // the carrier's amplitude within a few milliseconds.
    double phaseAccumulator = 0.0;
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

constexpr int kRdsTextField = 8192;
constexpr int kRdsSequenceField = 1024;
constexpr int kRdsAfBListTexts = 20;
constexpr int kRdsAfBTextField = 1440;
constexpr int kRdsEonSlots = 10;
constexpr int kRdsEonAfField = 3072;
constexpr int kRdsRemoteAfBytes = 8192;
// The traffic announcement timeout a new encoder starts with, in seconds.
constexpr float kRdsFactoryTaTimeout = 120.0f;
// The programme item number of a day of the month (1 to 31), an hour and a minute: the day in
// bits 11 to 15, the hour in bits 6 to 10, the minute in bits 0 to 5.
constexpr int rds_programme_item_number(int day, int hour, int minute) { return day * 2048 + hour * 64 + minute; }

// Frequency list "87.6, 88.1 ..." into units of 100 kHz. Returns the count (at most capacity - 1),
// or the bitwise complement of the index of the offending character.
int parse_af_frequency_list(const char* text, int* out, int capacity);
// Group type list "0A 2A 14B" into codes 2 x type + version; with allowSlash a "/" stores -1.
// Returns the count (at most capacity - 1) or the complement of the error index.
int parse_group_type_list(const char* text, int* out, int capacity, bool allowSlash);

// The engine's FM/RDS settings object. Stored values are what the operator set (and the settings
// files keep); every setter also pushes its value into the live encoder. A setter with a remote
// argument of 1 (a remote-control command) changes the live encoder only, so that the stored
// value survives and ReapplyStored can bring it back.
//
// Threads: setters run on the settings thread and on the remote-control workers; the stored
// scalars are relaxed atomics, the stored texts are copied under textLock (never taken by the
// thread that drives the modulator).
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
    // Clears the modulator's running state, gives the encoder its reset values and sets every
    // stored value to its default.
    void Reset();

    void SetQuadrature(int quadrature, int second);
    // The configured choice, and the mode the modulator runs (off while a codec encoder carries
    // the RDS).
    int GetQuadrature() const { return quadratureChoice; }
    int GetEffectiveQuadrature() const { return quadrature; }
    void SelectBaseFrequency(int flag31250);
    int GetReference() const { return referenceInt; }
    // Recomputes the tables when rate, reference or phase changed.
    void SetSampleRate(double rate);
    int GetHostSyncActive() const { return hostSyncActive.load(std::memory_order_relaxed); }
    void SetHostSyncActive(int active) { hostSyncActive.store(active ? 1 : 0, std::memory_order_relaxed); }
    // Whether the encoder follows an external MPX signal (the same flag as the host sync).
    void SetMpxSyncActive(int active) { SetHostSyncActive(active); }
    int GetDiStereo() const { return diStereo; }
    void ClearGroupCountersOf();
    uint64_t GetGroupCount(int type, int version) const;

    // Reader side of the tables (the thread that runs the modulator).
    const RdsRateTables* AcquireTables();
    void ReleaseTables();

    // ---- getters of the stored values (copy getters: buffers of the field size plus one) ----
    void GetPsText(char* out) const;
    void GetRadioText(char* out) const;
    void GetPtynText(char* out) const;
    int GetRadioTextEnabled() const { return radioTextEnabled; }
    int GetClockTimeEnabled() const { return clockTimeEnabled; }
    int GetPtynEnabled() const { return ptynEnabled; }
    int GetTa() const { return ta; }
    int GetTp() const { return tp; }
    int GetMusic() const { return ms; }
    int GetDynamicPty() const { return diDynamicPty; }
    int GetCompressed() const { return diCompressed; }
    int GetArtificialHead() const { return diArtificialHead; }
    int GetPi() const { return pi; }
    int GetPty() const { return pty; }
    int GetPin() const { return pin; }
    int GetAfMethod() const { return afMethod; }
    int GetAfBTuningFrequency() const { return afBTuning; }
    float GetTaTimeout() const { return taTimeout; }
    int GetTaTimeoutOn() const { return taTimeoutOn; }
    int GetAfEntryA(int i) const { return i >= 0 && i < 25 ? af[i].load() : 0; }
    int GetGroupSequenceEnabled() const { return groupSequenceOn; }
    void GetGroupSequence(char* out) const;
    void GetExtendedGroupSequence(char* out) const;
    int GetEonPsnSelectionOn() const { return eonOn; }
    int GetEonFilterPsn() const { return eonFilterPsn; }
    int GetEonEnabled(int i) const { return eonEnabled[i]; }
    int GetEonPsn(int i) const { return eonPsn[i]; }
    int GetEonPi(int i) const { return eonPi[i]; }
    int GetEonPty(int i) const { return eonPty[i]; }
    int GetEonPin(int i) const { return eonPin[i]; }
    int GetEonTa(int i) const { return eonTa[i]; }
    int GetEonTp(int i) const { return eonTp[i]; }
    int GetEonLinkage(int i) const { return eonLinkage[i]; }
    int GetEonPinOn(int i) const { return eonPinOn[i]; }
    int GetEon14bBurstOn(int i) const { return eon14bBurstOn[i]; }
    int GetEonLinkageOn(int i) const { return eonLinkageOn[i]; }
    void GetEonPs(int i, char* out) const;      // 9 bytes
    void GetEonAfText(int i, char* out) const;  // 3073 bytes
    int GetAfBFlag(int half, int code) const;
    void GetAfBListText(int list, int which, char* out) const;  // 1441 bytes
    int GetDecodeLatin() const;
    bool IsTaTimeoutRunning() const;
    int GetLivePi() const;
    // The texts on air (65 bytes), their length and changed flag (read and cleared).
    void GetLivePs(char* out, int* length, int* changed);
    void GetLiveRadioText(char* out, int* length, int* changed);
    // The latest clock-time text (65 bytes).
    void GetLiveText(char* out, int* length, int* changed);

    // ---- setters ----
    void SetPsText(const char* text, int restartFlag, int remote);
    void SetRadioText(const char* text, int restartFlag, int remote, int mode);
    void SetPtynText(const char* text, int remote);
    void SetRadioTextEnabled(int flag, int remote);
    void SetClockTimeEnabled(int flag, int remote);
    void SetPtynEnabled(int flag, int remote);
    void SetTaTimeout(int remote, float seconds);
    void SetTaTimeoutOn(int flag, int remote);
    void SetPi(int value, int remote);
    void SetPty(int value, int remote);
    void SetTp(int flag, int remote);
    void SetMusic(int flag, int remote);
    void SetStereo(int flag, int remote);
    void SetArtificialHead(int flag, int remote);
    void SetCompressed(int flag, int remote);
    void SetDynamicPty(int flag, int remote);
    void SetTa(int flag, int remote);
    void SetPin(int value, int remote);
    void SetAfEntryA(int index, int code, int remote);
    void SetAfMethod(int method, int remote);
    void SetAfBTuningFrequency(int code, int remote);
    void SetAfBFlag(int half, int code, int flag, int remote);
    void SetAfBListText(int list, int which, const char* text);
    void SetGroupSequenceEnabled(int flag);
    void SetGroupSequence(const char* text);
    void SetExtendedGroupSequence(const char* text);
    void SetEonPsnSelectionOn(int flag);
    void SetEonFilterPsn(int flag);
    void SetEonEnabled(int slot, int flag);
    void SetEonPsn(int slot, int psn, int remote);
    void SetEonPi(int slot, int value);
    void SetEonPty(int slot, int value);
    void SetEonTp(int slot, int value);
    void SetEonTa(int slot, int value);
    void SetEonPin(int slot, int value);
    void SetEonLinkage(int slot, int value);
    void SetEonPs(int slot, const char* text);
    void SetEonPinOn(int slot, int flag);
    void SetEon14bBurstOn(int slot, int flag);
    void SetEonLinkageOn(int slot, int flag);
    void SetEonAfText(int slot, const char* text);
    // Parses the slot's stored AF text into its table entry; the number of values parsed, or
    // 0 or a negative code (-3073 missing value, -3074 bad number, -3075 not a frequency).
    int ApplyEonAfText(int slot);
    void SetEonPiRemote(int psn, int value);
    void SetEonPtyRemote(int psn, int value);
    void SetEonTpRemote(int psn, int value);
    void SetEonTaRemote(int psn, int value);
    void SetEonPinRemote(int psn, int value);
    void SetEonPsRemote(int psn, const char* text);
    void SetEonLinkageRemote(int psn, int actuator, int linkage);
    void SetEonFlagsRemote(int psn, int ps, int afFlag, int linkage, int ptyFlag, int pinFlag, int taSwitching);
    void SetLinkageActuator(int flag);
    void SetSlowLabellingCode(int variant, int code);
    void SetClockTime(int fixedTestTime, int localOffset, double difference);
    void SetRemoteAfActive(int flag);
    void SetAfEntry(int index, int code);
    void ConfigureOda(int groupType, int aid, int kind, int message);
    void QueueGroupData(int type, int version, int kind, int blockB, int blockC, int blockD);
    void SetDecodeLatin(int flag);

    // Pushes the stored values back into the encoder (after remote control ended).
    void ReapplyStored();

private:
    void BuildTables(RdsRateTables& t, int rate, int reference, float phase, double exactRate);
    void ResetStored();
    void FillEonEntry(int slot, int addressing, int index);

    Relaxed<uint8_t> quadrature, quadratureChoice;
    Relaxed<float> subcarrierPhase;
    Relaxed<uint8_t> base31250;
    Relaxed<int> referenceInt{19000};
    Relaxed<float> referenceFloat{19000.0f};
    Relaxed<double> referenceDouble{19000.0};
    std::atomic<int> hostSyncActive{0};
    std::mutex planLock;  // planning threads only

    // ---- stored values ----
    mutable std::mutex textLock;  // the stored texts; settings and remote-control threads only
    char psText[kRdsTextField + 1] = {};
    char radioText[kRdsTextField + 1] = {};
    char ptynText[kRdsTextField + 1] = {};
    Relaxed<uint8_t> radioTextEnabled{1}, clockTimeEnabled{1}, ptynEnabled{0};
    Relaxed<int> pin{-1};
    Relaxed<float> taTimeout{kRdsFactoryTaTimeout};
    Relaxed<uint8_t> taTimeoutOn{0};
    Relaxed<int> afMethod{0}, afBTuning{-1};
    Relaxed<int> pi{0xFFFF};
    Relaxed<uint8_t> diStereo{1}, diArtificialHead, diCompressed{1}, diDynamicPty, ta, tp, ms{1};
    Relaxed<int> pty;
    Relaxed<int> af[25];
    Relaxed<uint8_t> groupSequenceOn;
    char groupSequence[kRdsSequenceField + 1] = {};
    char extendedGroupSequence[kRdsSequenceField + 1] = {};
    Relaxed<uint8_t> eonOn, eonFilterPsn;
    Relaxed<uint8_t> eonEnabled[kRdsEonSlots];
    Relaxed<int> eonPsn[kRdsEonSlots], eonPi[kRdsEonSlots], eonPty[kRdsEonSlots], eonPin[kRdsEonSlots],
        eonLinkage[kRdsEonSlots];
    Relaxed<uint8_t> eonTa[kRdsEonSlots], eonTp[kRdsEonSlots];
    char eonPs[kRdsEonSlots][9] = {};
    char eonAfText[kRdsEonSlots][kRdsEonAfField + 1] = {};
    char afBText[kRdsAfBListTexts][3][kRdsAfBTextField + 1] = {};
    Relaxed<uint8_t> eonLinkageOn[kRdsEonSlots], eon14bBurstOn[kRdsEonSlots], eonPinOn[kRdsEonSlots];
    Relaxed<uint8_t> afBFlags[2][kRdsAfBCodes];
};

// The application's name for the settings object when it passes it around as the RDS state.
using RdsState = RdsSettings;

// Output of one modulator sample: pilot, RDS carrier, the band-unlimited biphase wave and the
// stereo subcarrier with its quadrature.
struct RdsModulatorSample {
    float pilot;
    float carrier;
    float wave;
    float stereoSin = 0.0f;
    float stereoCos = 0.0f;
};

// Reader of references that another thread locks onto an incoming multiplex: six rings (pilot,
// subcarrier sine and cosine, RDS carrier, RDS wave, pilot phase) of size entries (a power of
// two), written up to writeIndex (the next entry, published after the entry). The reader keeps
// its own index. While the rings hold samples they override the tables and the accumulator.
struct RdsSyncRings {
    const float* rings[6] = {};
    const RingPosition<>* writeIndex = nullptr;
    int32_t size = 0;
    int32_t readIndex = 0;
};

// Advances the modulator by n samples from the given tables (null: phase accumulator only),
// fetching one data bit from the encoder every 16 reference periods. With a table of one period
// the values come from the tables (mode 1); otherwise from the phase accumulator (mode 0), whose
// wave is sin(2 pi k / K) with K the samples of one bit (no wave while K is 0); while sync holds
// samples, from its rings (mode 2). With rdsEnabled clear the carrier and the wave are 0.
// When bitLog is given, every data bit fetched is appended to it (up to capacity, counted in *bitCount).
void rds_modulator_run(RdsSettings* settings, const RdsRateTables* tables, RdsModulatorSample* out, int n,
                       uint8_t* bitLog = nullptr, int bitLogCapacity = 0, int* bitCount = nullptr,
                       RdsSyncRings* sync = nullptr, bool rdsEnabled = true);
