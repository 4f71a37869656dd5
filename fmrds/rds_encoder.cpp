// The RDS encoder's construction, its setters and its queries.
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/aligned.h"
#include "fmrds/rds.h"
#include "fmrds/rds_text.h"

namespace {

// The object is built in place with value-initialization on a 64-byte boundary. When the
// allocation gives null, null is passed on and no constructor runs, so callers test the pointer.
template <class T>
T* make_aligned() {
    void* p = aligned_alloc_or_report_large(sizeof(T), 64);
    if (!p) return nullptr;
    return new (p) T();
}

// Counterpart of make_aligned: placement new means the destructor has to be run by hand before the
// raw memory goes back. Null is accepted, so teardown can pass members that were not allocated.
template <class T>
void free_aligned(T* p) {
    if (!p) return;
    p->~T();
    aligned_free(p);
}

}  // namespace

// Puts the table into its "nothing configured" state: no slot mapped or enabled, PI, PTY and PIN
// at -1 for unset, and the send flags on. The AF items themselves are left alone, because a count
// of 0 already keeps them out of use.
void EonTable::Init() {
    for (int i = 0; i < kSlots; ++i) {
        slotMap[i] = -1;
        slotEnabled[i] = 0;
    }
    slotsOnly = 0;
    for (int e = 0; e < kPlaces; ++e) {
        for (int k = 0; k < 9; ++k) ps[e][k] = 0;
        pi[e] = -1;
        pty[e] = -1;
        pin[e] = -1;
        linkage[e] = 0;
        tp[e] = 0;
        ta[e] = 0;
        sendPs[e] = 1;
        sendAf[e] = 1;
        sendLinkage[e] = 1;
        sendPty[e] = 1;
        sendPin[e] = 1;
        taSwitching[e] = 1;
        afCount[e] = 0;
        afCursor[e] = 0;
    }
    currentEntry = 0;
    // A negative variant makes EncodeGroup refuse the EON class until an entry and a variant have
    // been chosen.
    currentVariant = -1;
    burstCount = 0;
    burstEntry = -1;
    flag14B = 0;
}

// Turns the caller's way of addressing into a place in the arrays. With addressing 0 the index is
// a slot: slot 2 mapped to entry 7 gives 7, while an unmapped slot 2 gives its own place, 258.
// With 1 the index is the entry itself. Other values give place 256 whatever the index. -1 means
// out of range, and the setters then do nothing.
int EonTable::Resolve(int addressing, int index) const {
    if (addressing == 0) {
        if (index < 0 || index >= kSlots) return -1;
        int e = slotMap[index];
        return (e >= 0 && e <= 255) ? e : 256 + index;
    }
    if (addressing == 1) return (index >= 0 && index < kEntries) ? index : -1;
    return 256;
}

// An entry may be sent when an enabled slot maps to it, when it is an ordinary entry and slotsOnly
// is off, or when it is the own place of an enabled slot. Place 258, for example, needs slot 2
// enabled.
bool EonTable::MaySend(int entry) const {
    for (int i = 0; i < kSlots; ++i)
        if (slotEnabled[i] && slotMap[i] == entry) return true;
    if (entry >= 0 && entry <= 255 && !slotsOnly) return true;
    if (entry >= 256 && entry < 256 + kSlots && slotEnabled[entry - 256]) return true;
    return false;
}

// Zero marks an empty ring position. QueueFreeGroup sets bit 63 in what it stores, so even a group
// whose words are all zero differs from an empty one.
void FreeGroupRings::Clear() {
    for (int c = 0; c < kRdsGroupCodes; ++c) {
        for (int i = 0; i < kRingSize; ++i) ring[c][i].store(0, std::memory_order_relaxed);
        writeIndex[c] = 0;
        readIndex[c] = 0;
        repeatLength[c] = 0;
        repeatCursor[c] = 0;
    }
    current = 0;
    lastCode = -1;
}

// Binds the source to its class and to the list and counters that it shares with the encoder but
// does not own. Only the free-group and EON classes allocate something of their own. A failed
// allocation returns before the fields below are set, so such a source must not be used for
// encoding.
bool RdsGroupSource::Init(RdsGroupClass c, RdsSegmentList* segments, int* counter, std::atomic<uint64_t>* counts,
                          RDS* owner) {
    cls = c;
    list = segments;
    groupCounter = counter;
    groupCounts = counts;
    encoder = owner;
    if (c == GroupFree) {
        rings = make_aligned<FreeGroupRings>();
        if (!rings) return false;
        rings->Clear();
    }
    if (c == GroupEon) {
        eon = make_aligned<EonTable>();
        if (!eon) return false;
        eon->Init();
    }
    // Index -1 makes EncodeGroup take blanks as the segment, and the position past any text makes
    // it report the segment as used up until a new one is started.
    segmentIndex = -1;
    charPos = 99999;
    completed = 0;
    textChanged = 0;
    // A first text that differs from the empty lastRt flips this flag before it is sent, so that
    // text goes out with 0. The PTYN flag starts at 0 and goes out with 1 in the same way.
    rtAb = 1;
    ptynAb = 0;
    rtPlusState = 0;
    rtPlusAnnounced = 0;
    lastText[0] = lastPtyn[0] = lastRt[0] = 0;
    manualOffset = 0;
    fixedTestTime = 0;
    localOffset = 0;
    extraSeconds = 0.0;
    // A negative PIN is sent as an all-zero block D.
    pin = -1;
    fastRepeat = 0;
    linkageActuator = 0;
    for (auto& w : slowLabel) w = 0;
    variant = -1;
    burst = 0;
    burstCount = 0;
    afMethod = 0;
    // Only tunings above 0 count when BuildAfTable looks for the next list, so -1 keeps a list out
    // of the rotation.
    for (auto& t : afBTuning) t = -1;
    afLength = 0;
    afPosition = 0;
    rawAf = 0;
    for (auto& b : rawAfTable) b = 0;
    for (auto& a : af) a = -1;
    ta = 0;
    pi = 0xFFFF;
    return true;
}

// Both pointers are cleared after release, so a repeated call finds nothing to free. The list
// belongs to the encoder and is left alone.
void RdsGroupSource::Free() {
    free_aligned(rings);
    rings = nullptr;
    free_aligned(eon);
    eon = nullptr;
}

// The text is written before the valid flag goes up, because GetLiveText reads the text only once
// it has seen the flag.
void RdsGroupSource::PublishSegment(const char* seg, int length) {
    liveText.Write(seg, length);
    liveValid = 1;
}

// -1 marks the unused positions of the sequence and substitution tables, the same filler their
// setters write behind the last code.
RDS::RDS() {
    for (auto& c : groupCounts) c.store(0, std::memory_order_relaxed);
    for (auto& s : sequence) s = -1;
    for (auto& list : substitution)
        for (auto& s : list) s = -1;
    for (auto& n : substitutionLength) n = 0;
}

RDS::~RDS() { Destroy(); }

// Builds the sources class by class. After the environment exists, a failure does not end the
// loop: it only makes the result false, and whatever was made stays in the arrays for Destroy to
// release.
bool RDS::Construct(const RdsClock& clockSource, const char* scriptRoot, bool threads) {
    clock = clockSource;
    environment = new (std::nothrow) RdsTextEnvironment;
    if (!environment) return false;
    environment->clock = clockSource;
    environment->scriptRoot = scriptRoot ? scriptRoot : "";
    groupCounter = 0;
    lastMinute = -1;
    blockIndex = 9999;
    ClearGroupCounters();
    bool ok = true;
    for (int c = 0; c < kRdsClassCount; ++c) {
        restart[c] = 0;
        textModes[c] = 0;
        if (c == GroupPs || c == GroupRadioText || c == GroupPtyn) {
            lists[c] = make_aligned<RdsSegmentList>();
            // RadioText works with segments of 64 characters, PS and PTYN with 8. The list has to
            // exist before the source below, which keeps a pointer to it.
            if (!lists[c] || !lists[c]->Init(c == GroupRadioText ? 64 : 8, c == GroupPs)) ok = false;
        }
        sources[c] = make_aligned<RdsGroupSource>();
        if (!sources[c] || !sources[c]->Init(static_cast<RdsGroupClass>(c), lists[c], &groupCounter, groupCounts, this))
            ok = false;
        texts[c] = make_aligned<RdsTextSource>();
        if (!texts[c]) {
            ok = false;
            // The text source could not be made, so the Init call below must be skipped for this
            // class.
            continue;
        }
        // Only the three classes with a segment list can get a decode thread. The others are set
        // up without one even when threads are asked for.
        bool thread = threads && (c == GroupPs || c == GroupRadioText || c == GroupPtyn);
        Init(texts[c], c, c == GroupRadioText, thread, environment);
    }
    clockTimeOn = 1;
    radioTextOn = 1;
    ptynOn = 0;
    taTimeout = 120.0f;
    return ok;
}

// Copes with a partly built encoder, since each pointer is tested first, and a second call finds
// only nulls.
void RDS::Destroy() {
    // Text sources go first, in a loop of their own: their decode threads must have ended before
    // the sources, the lists and the environment they were set up with disappear.
    for (int c = 0; c < kRdsClassCount; ++c) {
        if (texts[c]) {
            Shutdown(texts[c]);
            free_aligned(texts[c]);
            texts[c] = nullptr;
        }
    }
    for (int c = 0; c < kRdsClassCount; ++c) {
        if (sources[c]) {
            sources[c]->Free();
            free_aligned(sources[c]);
            sources[c] = nullptr;
        }
        if (lists[c]) {
            lists[c]->Free();
            free_aligned(lists[c]);
            lists[c] = nullptr;
        }
    }
    delete environment;
    environment = nullptr;
}

// ---- setters of the basic fields (all eight sources) ----

#define RDS_FOR_SOURCES(stmt)                      \
    for (int c_ = 0; c_ < kRdsClassCount; ++c_) {  \
        RdsGroupSource* s_ = sources[c_];          \
        if (s_) { stmt; }                          \
    }

// Each source encodes from its own copy of PI, TP, PTY and the flags, so a change has to reach all
// of them or groups of different classes would disagree.
void RDS::SetPi(int value) { RDS_FOR_SOURCES(s_->pi = value & 0xFFFF) }
void RDS::SetTp(int flag) { RDS_FOR_SOURCES(s_->tp = flag ? 1 : 0) }
// PTY has five bits; anything above would spill into TP and the group type.
void RDS::SetPty(int value) { RDS_FOR_SOURCES(s_->pty = value & 31) }
void RDS::SetMs(int flag) { RDS_FOR_SOURCES(s_->ms = flag ? 1 : 0) }
// The four DI flags share one bit position in the PS and fast-tuning groups. The segment address
// tells which one is sent: stereo travels with address 3, artificial head with 2, compression with
// 1 and dynamic PTY with 0.
void RDS::SetDiStereo(int flag) { RDS_FOR_SOURCES(s_->diStereo = flag ? 1 : 0) }
void RDS::SetDiArtificialHead(int flag) { RDS_FOR_SOURCES(s_->diArtificialHead = flag ? 1 : 0) }
void RDS::SetDiCompressed(int flag) { RDS_FOR_SOURCES(s_->diCompressed = flag ? 1 : 0) }
void RDS::SetDiDynamicPty(int flag) { RDS_FOR_SOURCES(s_->diDynamicPty = flag ? 1 : 0) }

// A code of -1 leaves the entry out of the AF list. Codes below 205 are sent as one byte, higher
// ones as two, see BuildAfTable.
void RDS::SetAf(int index, int code) {
    if (index < 0 || index >= kRdsAfEntries) return;
    RDS_FOR_SOURCES(s_->af[index] = code)
}

// Stores the new TA state everywhere and starts a fast-tuning burst on a real change, in either
// direction. Repeating the current state starts no burst, but it does set the countdown again and
// notify the listener.
void RDS::SetTa(int flag, const void* caller) {
    flag = flag ? 1 : 0;
    RdsGroupSource* ft = sources[GroupFastTuning];
    // This comparison needs the old flag, so it must come before the loop that overwrites ta in
    // all sources.
    if (ft && ft->ta != flag) {
        ft->burstCount = 4;
        ft->burst = 1;
    }
    // The time-out is counted in bits at the RDS rate of 1187.5 per second: 120 s gives 142500.
    // Switching TA off, or having the time-out disabled, sets it to 0.
    taCountdown = flag && taTimeoutOn ? static_cast<int>(1187.5 * static_cast<double>(taTimeout.load()) + 0.5) : 0;
    RDS_FOR_SOURCES(s_->ta = static_cast<uint8_t>(flag))
    RdsTaListener* listener = taListener.load(std::memory_order_acquire);
    // The object that made the change is not called back about it, which would otherwise let a
    // listener that calls SetTa trigger itself.
    if (listener && listener != caller) listener->OnTaChanged(flag, caller);
}

// A new value arms four fast repeats. The comparison must precede the assignment, and sending the
// same PIN again arms nothing.
void RDS::SetPin(int value) {
    RdsGroupSource* s = sources[GroupProgrammeItem];
    if (!s) return;
    if (s->pin != value) s->fastRepeat = 4;
    s->pin = value;
}

// Stores one of the eight slow-label variants. EncodeGroup keeps the low 12 bits and sends values
// below 1 as 0.
void RDS::SetSlowLabel(int variantIndex, int data) {
    if (variantIndex < 0 || variantIndex >= 8 || !sources[GroupProgrammeItem]) return;
    sources[GroupProgrammeItem]->slowLabel[variantIndex] = data;
}

void RDS::SetLinkageActuator(int flag) {
    if (sources[GroupProgrammeItem]) sources[GroupProgrammeItem]->linkageActuator = flag ? 1 : 0;
}

// The offset counts half hours, so 11 means 5:30. In automatic mode the other three arguments are
// ignored and the stored ones stay, which does no harm because EncodeGroup reads them only in
// manual mode.
void RDS::SetClockTimeMode(int manual, int fixedTest, int localOffsetHalfHours, double extra) {
    RdsGroupSource* s = sources[GroupClockTime];
    if (!s) return;
    s->manualOffset = manual ? 1 : 0;
    if (manual) {
        s->fixedTestTime = fixedTest ? 1 : 0;
        s->localOffset = localOffsetHalfHours;
        s->extraSeconds = extra;
    }
}

// Character conversion is switched for PS and RadioText only; PTYN keeps its setting.
void RDS::SetDecodeLatin(int flag) {
    if (sources[GroupPs]) sources[GroupPs]->convert = flag ? 1 : 0;
    if (sources[GroupRadioText]) sources[GroupRadioText]->convert = flag ? 1 : 0;
}

// 0 builds one list from the af entries, 1 uses method B list 0, and 2 or more rotates through
// method B lists 1 to 10.
void RDS::SetAfMethod(int method) {
    if (sources[GroupPs]) sources[GroupPs]->afMethod = method;
}

// The tuning code is the frequency that appears in every pair of its list. A change shows up when
// BuildAfTable next runs, at the start of a new pass through the table.
void RDS::SetAfBTuning(int list, int code) {
    if (list < 0 || list >= kRdsAfBLists || !sources[GroupPs]) return;
    sources[GroupPs]->afBTuning[list] = code;
}

// The regional flag picks the second half of the flags, whose pairs are sent with the higher code
// first instead of the lower.
void RDS::SetAfBFlag(int list, int regional, int code, int flag) {
    if (list < 0 || list >= kRdsAfBLists || code < 0 || code >= kRdsAfBCodes || !sources[GroupPs]) return;
    sources[GroupPs]->afBFlags[list][regional ? 1 : 0][code] = flag ? 1 : 0;
}

// While set, the raw bytes take precedence over whatever AF method is chosen.
void RDS::SetRawAf(int flag) {
    if (sources[GroupPs]) sources[GroupPs]->rawAf = flag ? 1 : 0;
}

// Bytes past the raw table are refused.
void RDS::SetRawAfByte(int index, int value) {
    if (index < 0 || index >= kRdsAfTablePairs * 2 || !sources[GroupPs]) return;
    // A zero byte ends the raw table at its pair, so later pairs are not sent.
    sources[GroupPs]->rawAfTable[index] = static_cast<uint8_t>(value);
}

// Replaces the script of one text class and decides whether its display has to start over. The
// generation number lets the decoding side notice new text, so it moves only when the script
// really differs.
void RDS::SetText(int cls, const char* text, int restartFlag, int mode) {
    if (cls < 0 || cls >= kRdsClassCount || !texts[cls]) return;
    RdsTextSource* s = texts[cls];
    bool separators = false;
    {
        std::lock_guard<std::mutex> lock(s->scriptLock);
        // The extra byte holds the terminator. Longer text is cut at kRdsScriptSize characters,
        // and null or empty text becomes a single space.
        char fresh[kRdsScriptSize + 1];
        size_t n = text ? strnlen(text, kRdsScriptSize) : 0;
        if (n == 0) {
            fresh[0] = ' ';
            n = 1;
        } else {
            std::memcpy(fresh, text, n);
        }
        fresh[n] = 0;
        if (std::strcmp(fresh, s->script) != 0) {
            std::memcpy(s->script, fresh, n + 1);
            ++s->scriptGeneration;
            s->publishedGeneration.store(s->scriptGeneration, std::memory_order_relaxed);
        }
        separators = std::strchr(s->script, '/') != nullptr;
    }
    // The exchange stands first so that a pending reset request is consumed even when atStart
    // alone would ask for the restart.
    if (s->resetRequest.exchange(0) || s->atStart) s->restartRequest = 1;
    if (cls == GroupRadioText && lists[cls]) {
        bool differs = s->workingGeneration.load(std::memory_order_relaxed) !=
                       s->publishedGeneration.load(std::memory_order_relaxed);
        // A one-segment RadioText has no next segment to bring in the new script. It is restarted
        // at once, unless the script contains a '/' separator.
        if (differs && lists[cls]->count == 1 && !separators) restart[cls] = 1;
    }
    if (restartFlag) restart[cls] = 1;
    textModes[cls] = mode;
}

// ---- other networks ----

void RDS::SetEonEnabled(int flag) {
    if (sources[GroupEon]) sources[GroupEon]->eonEnabled = flag ? 1 : 0;
}

// Shared opening of the EON setters. It relies on the enclosing method's parameters being called
// addressing and index, returns from that method when the place is invalid, and leaves t and e
// declared for the statement that follows.
#define RDS_EON_ENTRY()                                       \
    RdsGroupSource* src_ = sources[GroupEon];                 \
    if (!src_ || !src_->eon) return;                          \
    EonTable& t = *src_->eon;                                 \
    int e = t.Resolve(addressing, index);                     \
    if (e < 0) return;

// With this set, MaySend refuses an ordinary entry unless an enabled slot maps to it.
void RDS::SetEonSlotsOnly(int flag) {
    if (sources[GroupEon] && sources[GroupEon]->eon) sources[GroupEon]->eon->slotsOnly = flag ? 1 : 0;
}

void RDS::SetEonSlotEnabled(int slot, int flag) {
    if (slot < 0 || slot >= EonTable::kSlots || !sources[GroupEon] || !sources[GroupEon]->eon) return;
    sources[GroupEon]->eon->slotEnabled[slot] = flag ? 1 : 0;
}

// The value is stored unchecked: Resolve treats anything outside 0 to 255 as unmapped and falls
// back to the slot's own place. Data already stored under the former place does not move along.
void RDS::SetEonSlotEntry(int slot, int entry) {
    if (slot < 0 || slot >= EonTable::kSlots || !sources[GroupEon] || !sources[GroupEon]->eon) return;
    sources[GroupEon]->eon->slotMap[slot] = entry;
}

void RDS::SetEonPs(int addressing, int index, const char* text) {
    RDS_EON_ENTRY()
    size_t n = text ? strnlen(text, 8) : 0;
    // All nine bytes are rewritten so nothing of a longer old name remains. "ABC" is followed by
    // zeros, which EncodeGroup sends as spaces.
    for (size_t k = 0; k < 9; ++k) t.ps[e][k] = k < n ? text[k] : 0;
}

void RDS::SetEonPi(int addressing, int index, int value) {
    RDS_EON_ENTRY()
    t.pi[e] = value;
}

void RDS::SetEonTp(int addressing, int index, int value) {
    RDS_EON_ENTRY()
    t.tp[e] = value ? 1 : 0;
}

void RDS::SetEonPty(int addressing, int index, int value) {
    RDS_EON_ENTRY()
    t.pty[e] = value;
}

void RDS::SetEonPin(int addressing, int index, int value) {
    RDS_EON_ENTRY()
    t.pin[e] = value;
}

void RDS::SetEonLinkage(int addressing, int index, int value) {
    RDS_EON_ENTRY()
    t.linkage[e] = value;
}

// Works on the edge: only a change from off to on can start a burst, and it also needs TA
// switching on, a PI of at least 1 and permission from MaySend. There is one burst for the whole
// table, so a later network takes it over from an earlier one.
void RDS::SetEonTa(int addressing, int index, int flag) {
    RDS_EON_ENTRY()
    flag = flag ? 1 : 0;
    if (t.ta[e] == flag) return;
    t.ta[e] = static_cast<uint8_t>(flag);
    if (flag && t.taSwitching[e] && t.pi[e] >= 1 && t.MaySend(e)) {
        t.burstEntry = e;
        t.burstCount = 8;
    }
}

void RDS::SetEonLinkageOn(int addressing, int index, int flag) {
    RDS_EON_ENTRY()
    t.sendLinkage[e] = flag ? 1 : 0;
}

void RDS::SetEonPinOn(int addressing, int index, int flag) {
    RDS_EON_ENTRY()
    t.sendPin[e] = flag ? 1 : 0;
}

void RDS::SetEonTaSwitching(int addressing, int index, int flag) {
    RDS_EON_ENTRY()
    t.taSwitching[e] = flag ? 1 : 0;
}

// Takes the entry number directly, without Resolve, so the slot mapping plays no part here.
void RDS::SetEonSendFlags(int entry, int ps, int afFlag, int linkage, int pty, int pinFlag, int taSwitch) {
    if (!sources[GroupEon] || !sources[GroupEon]->eon || entry < 0 || entry >= EonTable::kEntries) return;
    EonTable& t = *sources[GroupEon]->eon;
    t.sendPs[entry] = ps ? 1 : 0;
    t.sendAf[entry] = afFlag ? 1 : 0;
    t.sendLinkage[entry] = linkage ? 1 : 0;
    t.sendPty[entry] = pty ? 1 : 0;
    t.sendPin[entry] = pinFlag ? 1 : 0;
    t.taSwitching[entry] = taSwitch ? 1 : 0;
}

// An entry holds 267 AF items; counts are bounded to that and items past it refused.
void RDS::SetEonAfCount(int addressing, int index, int count) {
    RDS_EON_ENTRY()
    if (count < 0) count = 0;
    if (count > EonTable::kAfItems) count = EonTable::kAfItems;
    // Items beyond a lowered count stay stored and come back when the count is raised.
    t.afCount[e] = count;
}

void RDS::SetEonAfItem(int addressing, int index, int item, int variantNumber, int code1, int code2) {
    RDS_EON_ENTRY()
    if (item < 0 || item >= EonTable::kAfItems) return;
    // The first value is the variant number sent in block B with this pair of codes. Writing an
    // item does not raise the count; SetEonAfCount has to cover it.
    t.af[e][item][0] = variantNumber;
    t.af[e][item][1] = code1;
    t.af[e][item][2] = code2;
}

// Packs one group into a single 64-bit word so that it can be stored atomically as a whole in the
// ring of its group code.
void RDS::QueueFreeGroup(int type, int version, int kind, int wordB, int wordC, int wordD) {
    RdsGroupSource* s = sources[GroupFree];
    if (!s || !s->rings) return;
    FreeGroupRings& r = *s->rings;
    // Type and version form one code: 3A is 6 and 3B is 7.
    int code = (type & 15) * 2 + (version & 1);
    // Block D takes bits 0 to 15, C bits 16 to 31, the five free bits of B bits 32 to 36, and kind
    // bits 40 to 55. Bit 63 marks the position as filled.
    uint64_t packed = (static_cast<uint64_t>(wordD & 0xFFFF)) | (static_cast<uint64_t>(wordC & 0xFFFF) << 16) |
                      (static_cast<uint64_t>(wordB & 31) << 32) | (static_cast<uint64_t>(kind & 0xFFFF) << 40) |
                      (1ull << 63);
    // The lock keeps two writers from taking the same position.
    std::lock_guard<std::mutex> lock(r.writeLock);
    int w = r.writeIndex[code];
    r.ring[code][w].store(packed, std::memory_order_release);
    r.writeIndex[code] = (w + 1) % FreeGroupRings::kRingSize;
}

void RDS::SetGroupSequence(const int* codes, int length) {
    if (length < 0) length = 0;
    if (length > 1024) length = 1024;
    // The length is 0 while the entries change and is set last, so the half-written table counts
    // as empty.
    sequenceLength = 0;
    for (int i = 0; i < 1024; ++i) sequence[i] = i < length ? codes[i] : -1;
    sequenceLength = length;
}

// Holds the replacement codes for one group code, written in the same order as the sequence:
// length to 0, entries, then the new length.
void RDS::SetGroupSubstitution(int code, const int* codes, int length) {
    if (code < 0 || code >= kRdsGroupCodes) return;
    if (length < 0) length = 0;
    if (length > kRdsGroupCodes) length = kRdsGroupCodes;
    substitutionLength[code] = 0;
    for (int i = 0; i < kRdsGroupCodes; ++i) substitution[code][i] = i < length ? codes[i] : -1;
    substitutionLength[code] = length;
}

// ---- queries ----

int RDS::GetLiveText(int cls, char* out, int* changed) {
    out[0] = 0;
    if ((cls != GroupPs && cls != GroupRadioText && cls != GroupPtyn) || !sources[cls]) return 0;
    RdsGroupSource* s = sources[cls];
    // Reading clears the flag, so each change is reported once, even if there is no live text to
    // return yet.
    if (changed) *changed = s->textChanged.exchange(0);
    if (!s->liveValid) return 0;
    return s->liveText.Read(out);
}

uint64_t RDS::GetGroupCount(int type, int version) const {
    if (type < 0 || type > 15) return 0;
    // Uses the index EncodeGroup counts with, type times two plus version.
    return groupCounts[type * 2 + (version & 1)].load(std::memory_order_relaxed);
}

void RDS::ClearGroupCounters() {
    for (auto& c : groupCounts) c.store(0, std::memory_order_relaxed);
}
