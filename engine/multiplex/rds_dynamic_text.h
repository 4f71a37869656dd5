#pragma once
// One dynamic-text slot of the RDS state: what the text formatter and the group scheduler need
// to turn a text script into the text on air. Eight slots (0 to 7) pair with the RDS encoder's
// text classes; slots 0 and 3 work on 8-character segments, slot 1 on 64-character ones.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"

struct RdsSegmentList;

struct RdsDynamicText : AlignedNew<RdsDynamicText> {
    static constexpr int kSlots = 8;
    static constexpr int32_t kType4TableSize = 1049152;
    static constexpr int32_t kType5AreaSize = 1651472;
    // Layout of the type-5 area: index tables first, then flag tables, then zeroed work space.
    static constexpr int kType5Indexes = 4096;
    static constexpr int kType5Flags = 4096;

    struct LineRecord {
        int32_t start = 0, length = 0, segment = 0, flags = 0;
    };
    struct SegmentRecord {
        int32_t start = 0, length = 0, repeats = 0, time = 0;
    };

    // type: the slot number. segments may be null (a slot without a script).
    RdsDynamicText(int32_t type, RdsSegmentList* segments, int32_t* sharedState, char* sharedBuffer);
    ~RdsDynamicText();
    RdsDynamicText(const RdsDynamicText&) = delete;
    RdsDynamicText& operator=(const RdsDynamicText&) = delete;

    // The text on air and its width (the segment list's, else 8 for slot 0 and 64 for the
    // others); null when nothing is on air. Hands over and clears the changed flag.
    const char* CurrentText(int* width, bool* changedOut);
    // False when the slot's own table could not be allocated; such a slot is not used.
    bool Usable() const { return usable; }

    RdsSegmentList* segmentList = nullptr;
    int32_t* sharedState = nullptr;
    char* sharedBuffer = nullptr;
    int32_t type = 0;
    std::atomic<int32_t> currentSegment{-1};  // -1: nothing on air
    int32_t countdown = 99999;
    int32_t builtinText = 0;  // 0: the script; n: the n-th built-in text
    std::atomic<uint8_t> changed{0};
    int32_t displayCounter = 0;
    uint8_t options[2] = {1, 1};
    int32_t index9[9] = {0, 0, 0, 0, 0, 0, 0, 0, -1};
    int32_t index20[20];
    uint8_t work[2048];
    char text[8192];
    LineRecord lines[21];
    SegmentRecord segments[21];
    int32_t counters[8] = {};
    uint8_t ready = 1;
    uint8_t* type4Table = nullptr;  // type 4 only: 64-byte aligned
    uint8_t* type5Area = nullptr;   // type 5 only

private:
    bool usable = true;
};

// The eight slots of an engine with their shared word and buffer.
struct RdsTextSlots {
    static constexpr int kSharedBuffer = 8192;
    int32_t sharedState = 0;
    char sharedBuffer[kSharedBuffer] = {};
    RdsDynamicText* slots[RdsDynamicText::kSlots] = {};

    // lists: the encoder's segment lists by text class (may be null); slots 0 and 3 take the
    // lists of classes 0 and 3 (8 characters), slot 1 that of class 1 (64 characters).
    explicit RdsTextSlots(RdsSegmentList* const* lists);
    ~RdsTextSlots();
    RdsTextSlots(const RdsTextSlots&) = delete;
    RdsTextSlots& operator=(const RdsTextSlots&) = delete;
};
