#pragma once
// The live RDS encoder of an engine: group sources, segmented display texts, the other-networks
// table, the free-format group rings, the group sequence and the scheduler that hands the
// modulator one data bit at a time.
//
// Threads: the setters run on the settings threads (parameter passes, remote-control workers);
// NextBit and everything below it run on the one thread that drives the modulator. Values that
// both sides touch are Relaxed atomics; texts cross through SharedText or the text sources'
// hand-off, never as plain shared memory.
#include <cstdint>
#include <mutex>

#include "platform/aligned.h"
#include "fmrds/rds_shared.h"

enum RdsGroupClass : int {
    GroupPs = 0,
    GroupRadioText = 1,
    GroupClockTime = 2,
    GroupPtyn = 3,
    GroupFree = 4,
    GroupEon = 5,
    GroupProgrammeItem = 6,
    GroupFastTuning = 7,
};
constexpr int kRdsClassCount = 8;
constexpr int kRdsGroupCodes = 32;
constexpr int kRdsAfEntries = 25;
constexpr int kRdsAfTablePairs = 1024;
constexpr int kRdsAfBLists = 21;
constexpr int kRdsAfBCodes = 206;
constexpr int kRdsTagTypes = 64;
// Seconds that one group of 104 bits lasts at 1187.5 bit/s.
constexpr double kRdsGroupSeconds = 0.08757894486;

// Wall-clock time in seconds since the epoch. Tests inject a fixed or stepped clock.
using RdsClockFn = int64_t (*)(void* context);
struct RdsClock {
    RdsClockFn now = nullptr;  // null: the system clock
    void* context = nullptr;
    int64_t Now() const;
};

// Receives every TA change of the encoder (the TA time-out included).
class RdsTaListener {
public:
    virtual void OnTaChanged(int ta, const void* caller) = 0;
    virtual ~RdsTaListener() = default;
};

// One RadioText+ tag, indexed by its content type 0-63.
struct RdsTagEntry {
    int start = -1;
    int length = -1;
    uint8_t changed = 0;
    uint8_t present = 0;
    char text[65] = {};
};

// A character buffer that stays NUL-terminated. Its storage is either owned (Reserve) or borrowed
// inline storage (Borrow); it never grows once reserved, so the chain thread never allocates.
struct TextBuffer {
    char* chars = nullptr;
    int length = 0;
    int capacity = 0;
    uint8_t borrowed = 0;

    bool Reserve(int cap);
    void Borrow(char* storage, int cap);
    void Clear();
    // Appends up to n characters (fewer when full); returns how many were added.
    int Append(const char* s, int n);
    int AppendChar(char c) { return Append(&c, 1); }
    void Release();
    // A text of 7 or more characters stays; a shorter one gets (8 - length) / 2 leading spaces.
    void CenterInEight();
};

// The display segments of one text class, back to back, with their scroll indexes and timings.
// Reserved at construction for the longest item, so building a list never allocates.
struct RdsSegmentList {
    static constexpr int kMaxSegments = 8200;

    TextBuffer text;
    int* scroll = nullptr;  // 0: stands alone; 1..n: n-th step of a scrolled text
    int segmentLength = 8;
    uint8_t ps = 0;
    Relaxed<int> count;  // read by settings threads (RDS::SetText)
    float* minTime = nullptr;  // seconds, -1 = none
    int* minRepeats = nullptr;  // complete transmissions, -1 = none
    int capacity = 0;
    uint8_t hasTags = 0;
    RdsTagEntry tags[kRdsTagTypes];

    bool Init(int segLength, bool psFlag);
    void Free();
    void Clear();
    const char* Segment(int i) const { return text.chars + i * segmentLength; }
    // Appends one segment: the text, then spaces up to the segment length. False when full.
    bool Append(const char* s, int length, int scrollIndex);
    void AddScrolled(const char* s, int length, int step);
    void ApplyTiming(const char* timing, int first, int last);
};

struct EonTable {
    static constexpr int kEntries = 266;
    static constexpr int kPlaces = 267;
    static constexpr int kAfItems = 267;
    static constexpr int kSlots = 10;

    Relaxed<int> slotMap[kSlots];
    Relaxed<uint8_t> slotsOnly;
    Relaxed<uint8_t> slotEnabled[kSlots];
    Relaxed<char> ps[kPlaces][9];
    Relaxed<int> pi[kPlaces];
    Relaxed<uint8_t> tp[kPlaces], ta[kPlaces];
    Relaxed<int> pty[kPlaces], pin[kPlaces], linkage[kPlaces];
    Relaxed<uint8_t> sendPs[kPlaces], sendAf[kPlaces], sendLinkage[kPlaces], sendPty[kPlaces],
        sendPin[kPlaces], taSwitching[kPlaces];
    Relaxed<int> af[kPlaces][kAfItems][3];  // variant 4-9, first code, second code
    Relaxed<int> afCount[kPlaces];
    int afCursor[kPlaces] = {};
    // Scheduler state (chain thread), except the burst count and entry that RDS::SetEonTa starts.
    int currentEntry = 0;
    int currentVariant = -1;
    Relaxed<int> burstCount;
    Relaxed<int> burstEntry;
    uint8_t flag14B = 0;

    void Init();
    // Entry of an address: 0 = configured slot, 1 = entry number, other = entry 256. -1 when
    // the index is out of range.
    int Resolve(int addressing, int index) const;
    bool MaySend(int entry) const;
    bool NextVariant();
};

struct FreeGroupRings {
    static constexpr int kRingSize = 1024;
    // One entry packed into 64 bits so that a reader never sees half of a write:
    // bits 0-15 word D, 16-31 word C, 32-36 word B, 40-55 kind, 63 valid.
    std::atomic<uint64_t> ring[kRdsGroupCodes][kRingSize];
    Relaxed<int> writeIndex[kRdsGroupCodes];
    int readIndex[kRdsGroupCodes];
    int repeat[kRdsGroupCodes][kRingSize][3];
    int repeatLength[kRdsGroupCodes];
    int repeatCursor[kRdsGroupCodes];
    // The free group chosen last: set by the scheduler, sent and cleared by the encoder.
    int current = 0;
    int curType = 0, curVersion = 0, curB = 0, curC = 0, curD = 0;
    int lastCode = -1;
    std::mutex writeLock;  // several remote-control workers may queue at once; never the chain

    void Clear();
};

class RDS;

struct RdsGroupSource {
    SharedText<64> description;
    Relaxed<uint8_t> descriptionChanged;
    int completed = 0;
    Relaxed<int> pi;
    Relaxed<uint8_t> tp, ta;
    Relaxed<int> pty;
    Relaxed<int> af[kRdsAfEntries];
    Relaxed<uint8_t> diStereo, ms, diArtificialHead, diCompressed, diDynamicPty;
    Relaxed<uint8_t> convert;
    FreeGroupRings* rings = nullptr;
    Relaxed<uint8_t> eonEnabled;
    EonTable* eon = nullptr;
    // programme item
    Relaxed<uint8_t> linkageActuator;
    Relaxed<int> pin;
    Relaxed<int> fastRepeat;
    Relaxed<int> slowLabel[8];
    int variant = -1;
    // fast tuning
    Relaxed<uint8_t> burst;
    Relaxed<int> burstCount;
    // PS: alternative frequencies
    Relaxed<int> afMethod;
    Relaxed<int> afBTuning[kRdsAfBLists];
    Relaxed<uint8_t> afBFlags[kRdsAfBLists][2][kRdsAfBCodes];
    int afBList = 0;
    int afLength = 0, afPosition = 0;
    int afTable[kRdsAfTablePairs][2] = {};
    Relaxed<uint8_t> rawAf;
    Relaxed<uint8_t> rawAfTable[kRdsAfTablePairs * 2];
    // clock time
    Relaxed<uint8_t> manualOffset, fixedTestTime;
    Relaxed<double> extraSeconds;
    Relaxed<int> localOffset;

    RDS* encoder = nullptr;
    int* groupCounter = nullptr;
    RdsSegmentList* list = nullptr;
    int cls = 0;
    int segmentIndex = -1;
    int charPos = 99999;
    int rtPlusState = 0;
    uint8_t rtPlusAnnounced = 0;
    int itemToggle = 0;
    char lastText[129] = {};
    int segmentEndGroup = 0;
    int segmentStartGroup = 0;
    Relaxed<uint8_t> textChanged;
    SharedText<64> liveText;
    Relaxed<uint8_t> liveValid;
    int rtAb = 1;
    char lastPtyn[9] = {};
    int ptynAb = 0;
    char lastRt[65] = {};
    std::atomic<uint64_t>* groupCounts = nullptr;

    // Returns false when allocation of its own table failed.
    bool Init(RdsGroupClass c, RdsSegmentList* segments, int* counter, std::atomic<uint64_t>* counts, RDS* owner);
    void Free();
    // Fills the four 26-bit blocks; false when a text source has sent its whole segment.
    bool EncodeGroup(int* blocks, int mode);
    bool NextSlowLabel();
    void BuildAfTable();
    // A 0A group of the last PS text seen (spaces when none) at the given segment address.
    void EncodeFallbackPs(int* blocks, int address);
    // Writes the on-air segment for GetLiveText.
    void PublishSegment(const char* seg, int length);
};

struct RdsTextSource;
struct RdsTextEnvironment;

class RDS : public AlignedNew<RDS> {
public:
    RDS();
    ~RDS();
    RDS(const RDS&) = delete;
    RDS& operator=(const RDS&) = delete;

    RdsSegmentList* currentList = nullptr;
    RdsSegmentList* lists[kRdsClassCount] = {};
    RdsGroupSource* sources[kRdsClassCount] = {};
    RdsTextSource* texts[kRdsClassCount] = {};
    std::atomic<uint64_t> groupCounts[kRdsGroupCodes];
    Relaxed<uint8_t> restart[kRdsClassCount];
    Relaxed<int> textModes[kRdsClassCount];
    // The mode of a text restart whose first item was not ready at its turn (-1: none); the
    // scheduler's own (chain thread).
    int deferredMode[kRdsClassCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    Relaxed<uint8_t> clockTimeOn{1}, radioTextOn{1}, ptynOn{0};
    Relaxed<float> taTimeout{120.0f};
    Relaxed<uint8_t> taTimeoutOn{1};  // off: TA stays on until it is switched off
    Relaxed<int> taCountdown;
    std::atomic<RdsTaListener*> taListener{nullptr};
    Relaxed<int> sequence[1024];
    Relaxed<int> sequenceLength;
    Relaxed<int> substitution[kRdsGroupCodes][kRdsGroupCodes];
    Relaxed<int> substitutionLength[kRdsGroupCodes];
    Relaxed<uint8_t> sequenceOn;
    int block[4] = {-1, -1, -1, -1};
    int blockIndex = 9999;
    int bitIndex = 0;
    int groupCounter = 0;
    int psRun = 0, ptynSpacing = 0, lastMinute = -1, freeSpacing = 0, eonSpacing = 0, itemSpacing = 0;
    int sequencePos = 0, sequenceSteps = 0, substitutionPos = -1;
    // Groups sent in place of nothing when neither scheduling attempt made a group.
    int fallbackSegment = 0;
    RdsClock clock;
    RdsTextEnvironment* environment = nullptr;

    // Creates the lists, sources and text sources in class order. threads = false expands the
    // scripts on the calling thread (tests, tools). False when an allocation failed.
    bool Construct(const RdsClock& clockSource, const char* scriptRoot, bool threads);
    // Stops the decode threads and frees what Construct made.
    void Destroy();
    // Sets a text source up; with thread starts its decode thread. False when the thread could
    // not be started (the source then expands on the caller's thread).
    static bool Init(RdsTextSource* source, int cls, bool rtPlus, bool thread, RdsTextEnvironment* env);
    // Stops and joins a text source's decode thread and releases its outputs (idempotent).
    static void Shutdown(RdsTextSource* source);
    // The decode thread's loop: waits for requests and expands one item each, until stopped.
    static void DecodeLoop(RdsTextSource* source);

    // setters (settings threads)
    void SetPi(int pi);
    void SetTp(int flag);
    void SetPty(int pty);
    void SetMs(int flag);
    void SetDiStereo(int flag);
    void SetDiArtificialHead(int flag);
    void SetDiCompressed(int flag);
    void SetDiDynamicPty(int flag);
    void SetAf(int index, int code);
    void SetTa(int flag, const void* caller);
    void SetPin(int pin);
    void SetSlowLabel(int variant, int data);
    void SetLinkageActuator(int flag);
    void SetClockTimeMode(int manual, int fixedTest, int localOffsetHalfHours, double extraSeconds);
    void SetText(int cls, const char* text, int restartFlag, int mode);
    void SetEonEnabled(int flag);
    void SetEonSlotsOnly(int flag);
    void SetEonSlotEnabled(int slot, int flag);
    void SetEonSlotEntry(int slot, int entry);
    void SetEonPs(int addressing, int index, const char* text);
    void SetEonPi(int addressing, int index, int value);
    void SetEonTp(int addressing, int index, int value);
    void SetEonPty(int addressing, int index, int value);
    void SetEonPin(int addressing, int index, int value);
    void SetEonLinkage(int addressing, int index, int value);
    void SetEonTa(int addressing, int index, int flag);
    void SetEonLinkageOn(int addressing, int index, int flag);
    void SetEonPinOn(int addressing, int index, int flag);
    void SetEonTaSwitching(int addressing, int index, int flag);
    void SetEonSendFlags(int entry, int ps, int af, int linkage, int pty, int pin, int taSwitching);
    void SetEonAfCount(int addressing, int index, int count);
    void SetEonAfItem(int addressing, int index, int item, int variant, int code1, int code2);
    void QueueFreeGroup(int type, int version, int kind, int wordB, int wordC, int wordD);
    void SetClockTimeOn(int flag) { clockTimeOn = flag ? 1 : 0; }
    void SetRadioTextOn(int flag) { radioTextOn = flag ? 1 : 0; }
    void SetPtynOn(int flag) { ptynOn = flag ? 1 : 0; }
    void SetTaTimeout(float seconds) { taTimeout = seconds; }
    void SetTaTimeoutOn(int flag) { taTimeoutOn = flag ? 1 : 0; }
    void SetTaListener(RdsTaListener* listener) { taListener.store(listener, std::memory_order_release); }
    void SetDecodeLatin(int flag);
    void SetAfMethod(int method);
    void SetAfBTuning(int list, int code);
    void SetAfBFlag(int list, int regional, int code, int flag);
    void SetRawAf(int flag);
    void SetRawAfByte(int index, int value);
    void SetGroupSequence(const int* codes, int length);
    void SetGroupSubstitution(int code, const int* codes, int length);
    void SetGroupSequenceOn(int flag) { sequenceOn = flag ? 1 : 0; }

    // queries (any thread)
    // Copies the segment on air into out (65 bytes); returns its length, 0 while none is current.
    int GetLiveText(int cls, char* out, int* changed);
    uint64_t GetGroupCount(int type, int version) const;
    void ClearGroupCounters();

    // bit stream (modulator thread)
    int NextBit(int* bit);
    int NextGroup(int* bit);
    bool BuildGroup(int cls, int mode);

private:
    int DecideClass(int* mode, bool* restarted);
    bool CodeAvailable(int code, int* cls);
    bool TakeFreeGroup(int code, bool ringOnly);
    bool TakeRepeat(int code);
    void EndTaBurst();
    void BuildFallbackGroup();
};

// Check word of a 16-bit information word (without offset).
int rds_check_word(int info);
// One 26-bit block: 16 information bits, then the check word XORed with the offset.
int rds_block(int info, int offset);
constexpr int kRdsOffsetA = 0x0FC, kRdsOffsetB = 0x198, kRdsOffsetC = 0x168, kRdsOffsetCPrime = 0x350,
              kRdsOffsetD = 0x1B4;
// Windows-1252 character to the RDS character set.
unsigned char rds_convert_char(unsigned char c);
// Modified Julian Date of a UTC date (year from 1900, month 1-12).
int rds_mjd(int yearFrom1900, int month, int day);
