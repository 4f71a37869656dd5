#pragma once
// Dynamic texts of PS, RadioText and PTYN: scripts expanded item by item on a decode thread.
//
// Hand-off: the modulator thread posts a request and never waits; the decode thread owns the
// working copy, the expansion and the outputs while busy, and publishes the end of a pass with a
// release store of busy = 0. The script itself is shared with the settings threads under a lock
// that only those two non-real-time sides take.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/semaphore.h"
#include "fmrds/rds.h"

constexpr int kRdsScriptSize = 8192;
constexpr int kRdsTimingSize = 256;
// Files included as script within one pass; beyond this the include is refused.
constexpr int kRdsMaxIncludes = 16;

// Where the script's files are found and what time it is.
struct RdsTextEnvironment {
    std::string scriptRoot;  // file names in scripts are relative to this folder
    RdsClock clock;
};

class RdsDecodeThread;

struct RdsTextSource {
    // shared with the settings threads
    std::mutex scriptLock;
    char script[kRdsScriptSize + 1] = {};
    uint32_t scriptGeneration = 0;            // under scriptLock
    std::atomic<uint32_t> publishedGeneration{0};  // script generation, readable without the lock
    std::atomic<uint32_t> workingGeneration{0};    // generation the working copy was made from
    Relaxed<uint8_t> resetRequest;
    Relaxed<uint8_t> restartRequest;  // the next pass starts again from the script
    Relaxed<uint8_t> atStart;         // parse position 0
    Relaxed<uint8_t> atEnd;           // parse position at the end of the working copy
    Relaxed<uint8_t> itemFlagShared;  // the script holds item separators

    // owned by the decode pass
    uint8_t singleItem = 0;
    char working[kRdsScriptSize + 1] = {};
    char expansion[kRdsScriptSize + 1] = {};
    char fileBuffer[kRdsScriptSize] = {};
    char includeBuffer[kRdsScriptSize + 1] = {};
    int parsePos = 0;
    uint8_t itemFlag = 0;
    uint8_t rtPlus = 0;
    RdsTagEntry currentTags[kRdsTagTypes];
    RdsTagEntry newTags[kRdsTagTypes];
    uint8_t tagsValid = 0;
    int scrollStep = 0;
    int displayMode = 0;
    char timingStore[kRdsTimingSize] = {};
    char textStore[kRdsScriptSize] = {};
    TextBuffer timing;
    TextBuffer text;

    // thread hand-off
    uint8_t hasThread = 0;
    RdsDecodeThread* thread = nullptr;
    Semaphore request;
    uint8_t semaphoreMade = 0;
    std::atomic<uint8_t> stop{0};
    std::atomic<uint8_t> busy{0};
    uint8_t resultPending = 0;  // modulator thread only
    std::atomic<uint8_t> running{0};

    // scratch of the modulator thread's layout
    char timingOut[kRdsTimingSize] = {};
    char itemOut[kRdsScriptSize] = {};
    char wordStore[kRdsScriptSize + 1] = {};

    RdsTextEnvironment* env = nullptr;
    int cls = 0;
};

// Setting a source up, its shutdown and its thread's loop are the statics RDS::Init,
// RDS::Shutdown and RDS::DecodeLoop (fmrds/rds.h).
// The modulator's side of the hand-off: 1 with a new item; 0 with timing "!!" while the decode
// thread is at work (never waits); 0 with an empty timing when the script is used up.
int rds_text_next_item(RdsTextSource* source, char* timing, char* item, int* step, int* mode,
                       RdsSegmentList* tagTarget);
// Starts the script again from its beginning at the next pass.
void rds_text_restart(RdsTextSource* source);
// One decode pass over the working copy (the body of the decode thread's loop).
void rds_text_decode_pass(RdsTextSource* source);
// True while the decode thread is expanding (tests wait on it from their own thread).
bool rds_text_busy(const RdsTextSource* source);
// Reads a text file for a script: at most 8192 bytes, byte-order mark skipped, bytes below 32
// dropped. Returns the number of bytes kept, -1 when the file cannot be opened or the name is
// refused (absolute, or leaving the root folder).
int rds_read_script_file(const std::string& root, const char* name, int nameLength, char* out, int outSize);

// Fetches the next item of class cls and lays it out into the class's segment list. restarting:
// the class starts its new script (the scheduler's text restart); when the decode thread has not
// expanded its first item yet, the list is left empty instead of sending its last segment once
// more, which would put the old text on air again. Returns whether the list holds a new item.
bool rds_refill_segments(RDS* rds, int cls, bool restarting = false);
