/*
 * Sets up the dynamic-text slots and reports which segment is on air. RdsTextSlots creates the
 * slots and points them all at its one shared word and buffer, so it must outlive them. Slots 4
 * and 5 also allocate a large table of their own; if that fails the object still exists, but
 * Usable() returns false and has to be asked first. Segment lists are borrowed and not freed here.
 */
#include "engine/multiplex/rds_dynamic_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fmrds/rds.h"

RdsDynamicText::RdsDynamicText(int32_t type_, RdsSegmentList* segments_, int32_t* sharedState_, char* sharedBuffer_)
    : segmentList(segments_), sharedState(sharedState_), sharedBuffer(sharedBuffer_), type(type_) {
    for (int32_t& v : index20) v = -1;
    std::memset(work, 0xCD, sizeof(work));
    std::memset(text, 0, sizeof(text));
    if (type == 4) {
        type4Table = static_cast<uint8_t*>(aligned_alloc_or_report(kType4TableSize, 64));
        if (!type4Table) {
            usable = false;
        } else {
            std::memset(type4Table, 0, kType4TableSize);
            // The last eight bytes, from offset 1049144, hold two indexes that start at -1, while
            // the rest of the table starts at zero.
            int32_t* tail = reinterpret_cast<int32_t*>(type4Table + kType4TableSize - 8);
            tail[0] = -1;
            tail[1] = -1;
        }
    } else if (type == 5) {
        type5Area = static_cast<uint8_t*>(std::calloc(1, kType5AreaSize));
        if (!type5Area) {
            std::fprintf(stderr, "Memory allocation of size %d failed.\n", kType5AreaSize);
            usable = false;
        } else {
            int32_t* indexes = reinterpret_cast<int32_t*>(type5Area);
            for (int i = 0; i < kType5Indexes; ++i) indexes[i] = -1;
            // The flags follow the 4096 four-byte indexes, so they fill bytes 16384 to 20479;
            // calloc has already zeroed what lies beyond.
            std::memset(type5Area + kType5Indexes * sizeof(int32_t), 1, kType5Flags);
        }
    }
}

RdsDynamicText::~RdsDynamicText() {
    aligned_free(type4Table);
    std::free(type5Area);
}

const char* RdsDynamicText::CurrentText(int* width, bool* changedOut) {
    // The exchange reads and clears in one step, so a change posted meanwhile is not lost. This
    // happens even when null is returned below, in which case width stays unwritten.
    if (changedOut) *changedOut = changed.exchange(0, std::memory_order_acq_rel) != 0;
    const int32_t current = currentSegment.load(std::memory_order_acquire);
    if (current < 0 || !segmentList || current >= static_cast<int32_t>(segmentList->count)) return nullptr;
    if (width) *width = segmentList->segmentLength > 0 ? segmentList->segmentLength : (type == 0 ? 8 : 64);
    return segmentList->Segment(current);
}

RdsTextSlots::RdsTextSlots(RdsSegmentList* const* lists) {
    for (int i = 0; i < RdsDynamicText::kSlots; ++i) {
        RdsSegmentList* list = nullptr;
        if (lists && (i == 0 || i == 1 || i == 3)) list = lists[i];
        slots[i] = new RdsDynamicText(i, list, &sharedState, sharedBuffer);
    }
}

RdsTextSlots::~RdsTextSlots() {
    for (RdsDynamicText*& s : slots) {
        delete s;
        s = nullptr;
    }
}
