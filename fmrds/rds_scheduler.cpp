// The group scheduler and the bit stream of the RDS encoder.
#include <ctime>

#include "fmrds/rds.h"
#include "fmrds/rds_text.h"

bool EonTable::NextVariant() {
    int pending = burstCount;
    if (pending > 0) {
        burstCount.compare_exchange(pending, pending - 1);
        flag14B = 1;
        return true;
    }
    flag14B = 0;
    for (int n = 0; n < kEntries; ++n) {
        int e = currentEntry;
        if (e < 0 || e >= kEntries) e = currentEntry = 0;
        if (pi[e] >= 1 && MaySend(e)) {
            for (int v = currentVariant + 1; v <= 14; ++v) {
                bool ok = false;
                if (v <= 3) ok = sendPs[e] && ps[e][0] != 0;
                else if (v == 4) ok = sendAf[e] && afCount[e] > 0;
                else if (v == 12) ok = sendLinkage[e] != 0;
                else if (v == 13) ok = true;
                else if (v == 14) ok = sendPin[e] && pin[e] > 0;
                if (ok) {
                    currentVariant = v;
                    return true;
                }
            }
        }
        currentVariant = -1;
        currentEntry = (e + 1) % kEntries;
    }
    return false;
}

bool RdsGroupSource::NextSlowLabel() {
    bool any = pin >= 1;
    for (int v = 0; v < 8 && !any; ++v) any = slowLabel[v] >= 1;
    if (!any) return false;
    for (int k = 1; k <= 8; ++k) {
        int v = ((variant + k) % 8 + 8) % 8;
        if (slowLabel[v] >= 1) {
            variant = v;
            return true;
        }
    }
    variant = 3;
    return true;
}

void RDS::EndTaBurst() {
    RdsGroupSource* ft = sources[GroupFastTuning];
    if (ft && ft->ta) {
        ft->burstCount = 4;
        ft->burst = 1;
    }
    for (int c = 0; c < kRdsClassCount; ++c)
        if (sources[c]) sources[c]->ta = 0;
    RdsTaListener* listener = taListener.load(std::memory_order_acquire);
    if (listener) listener->OnTaChanged(0, nullptr);
}

int RDS::NextBit(int* bit) {
    int countdown = taCountdown;
    while (countdown > 0) {
        if (taCountdown.compare_exchange(countdown, countdown - 1)) {
            if (countdown - 1 == 0) EndTaBurst();
            break;
        }
    }
    if (blockIndex > 3) return NextGroup(bit);
    *bit = (block[blockIndex] >> (25 - bitIndex)) & 1;
    if (++bitIndex > 25) {
        bitIndex = 0;
        ++blockIndex;
    }
    return 1;
}

bool RDS::TakeRepeat(int code) {
    FreeGroupRings& r = *sources[GroupFree]->rings;
    int length = r.repeatLength[code];
    if (length <= 0) return false;
    int k = r.repeatCursor[code] % length;
    r.curType = code / 2;
    r.curVersion = code % 2;
    r.curB = r.repeat[code][k][0];
    r.curC = r.repeat[code][k][1];
    r.curD = r.repeat[code][k][2];
    r.current = 1;
    r.repeatCursor[code] = (k + 1) % length;
    r.lastCode = code;
    return true;
}

bool RDS::TakeFreeGroup(int code, bool ringOnly) {
    RdsGroupSource* src = sources[GroupFree];
    if (!src || !src->rings) return false;
    FreeGroupRings& r = *src->rings;
    std::atomic<uint64_t>& slot = r.ring[code][r.readIndex[code]];
    uint64_t e = slot.load(std::memory_order_acquire);
    if (e >> 63) e = slot.exchange(0, std::memory_order_acq_rel);
    if (e >> 63) {
        r.readIndex[code] = (r.readIndex[code] + 1) % FreeGroupRings::kRingSize;
        int kind = static_cast<int>((e >> 40) & 0xFFFF);
        int wordB = static_cast<int>((e >> 32) & 31), wordC = static_cast<int>((e >> 16) & 0xFFFF),
            wordD = static_cast<int>(e & 0xFFFF);
        if (kind == 3) {
            r.repeatLength[code] = 0;
            r.repeatCursor[code] = 0;
            return false;
        }
        if (kind == 0 || kind == 2) {
            r.curType = code / 2;
            r.curVersion = code % 2;
            r.curB = wordB;
            r.curC = wordC;
            r.curD = wordD;
            r.current = 1;
            r.lastCode = code;
            if (kind == 2 && r.repeatLength[code] < FreeGroupRings::kRingSize) {
                int n = r.repeatLength[code];
                r.repeat[code][n][0] = wordB;
                r.repeat[code][n][1] = wordC;
                r.repeat[code][n][2] = wordD;
                r.repeatLength[code] = n + 1;
            }
            return true;
        }
    } else if (ringOnly) {
        return false;
    }
    return TakeRepeat(code);
}

bool RDS::CodeAvailable(int code, int* cls) {
    switch (code) {
        case 0: *cls = GroupPs; return true;
        case 2: *cls = GroupProgrammeItem; return sources[GroupProgrammeItem]->NextSlowLabel();
        case 4: *cls = GroupRadioText; return radioTextOn != 0;
        case 6: case 10: case 12: case 14: case 16: case 18: case 22: case 24: case 26:
            *cls = GroupFree;
            return TakeFreeGroup(code, false);
        case 20: *cls = GroupPtyn; return ptynOn != 0;
        case 28: {
            *cls = GroupEon;
            RdsGroupSource* e = sources[GroupEon];
            return e->eonEnabled && e->eon && e->eon->NextVariant();
        }
        default: return false;
    }
}

int RDS::DecideClass(int* mode, bool* restarted) {
    *mode = 0;
    *restarted = false;
    RdsGroupSource* ps = sources[GroupPs];
    const int runLength = ps->completed <= 2 ? 8 : ps->completed <= 5 ? 4 : 2;
    int b = -1;

    if (clockTimeOn) {
        RdsGroupSource* ct = sources[GroupClockTime];
        int64_t now = clock.Now();
        if (ct->manualOffset) now += static_cast<int>(ct->extraSeconds.load() + 0.5);
        time_t t = static_cast<time_t>(now);
        struct tm local;
        localtime_r(&t, &local);
        if (local.tm_sec == 0 && local.tm_min != lastMinute) {
            lastMinute = local.tm_min;
            b = GroupClockTime;
        }
    }
    RdsGroupSource* eonSource = sources[GroupEon];
    if (b < 0) {
        if (sources[GroupFastTuning]->burst) {
            b = GroupFastTuning;
        } else if (eonSource->eon && eonSource->eon->flag14B && eonSource->eonEnabled && eonSource->eon->NextVariant()) {
            b = GroupEon;
        }
    }
    const int length = sequenceLength;
    if (b < 0 && sequenceOn && length > 0) {
        if (sequencePos >= length || sequencePos < 0) sequencePos = 0;
        sequenceSteps = 0;
        while (sequenceSteps < length) {
            int main = sequence[sequencePos];
            if (main < 0 || main >= kRdsGroupCodes) break;
            int code = substitutionPos >= 0 ? static_cast<int>(substitution[main][substitutionPos]) : main;
            if (code < 0) break;
            int cls = -1;
            if (CodeAvailable(code, &cls)) {
                substitutionPos = -1;
                ++sequenceSteps;
                sequencePos = sequencePos + 1 >= length ? 0 : sequencePos + 1;
                b = cls;
                break;
            }
            ++substitutionPos;
            if (substitutionPos < substitutionLength[main] && substitutionPos < kRdsGroupCodes) continue;
            substitutionPos = -1;
            sequencePos = sequencePos + 1 >= length ? 0 : sequencePos + 1;
            ++sequenceSteps;
        }
    }
    if (b < 0) {
        RdsGroupSource* item = sources[GroupProgrammeItem];
        int repeats = item->fastRepeat;
        itemSpacing = (itemSpacing + 1) % (repeats > 0 ? 4 : 9);
        if (itemSpacing == 0) {
            if (repeats > 0) item->fastRepeat = repeats - 1;
            if (item->NextSlowLabel()) b = GroupProgrammeItem;
        }
    }
    if (b < 0) {
        freeSpacing = (freeSpacing + 1) % 3;
        if (freeSpacing == 0) {
            FreeGroupRings* r = sources[GroupFree]->rings;
            bool found = false;
            if (r) {
                int start = r->lastCode;
                for (int k = 1; k <= kRdsGroupCodes && !found; ++k) {
                    int code = ((start + k) % kRdsGroupCodes + kRdsGroupCodes) % kRdsGroupCodes;
                    if (r->ring[code][r->readIndex[code]].load(std::memory_order_acquire) >> 63)
                        found = TakeFreeGroup(code, true);
                }
                for (int k = 1; k <= kRdsGroupCodes && !found; ++k) {
                    int code = ((start + k) % kRdsGroupCodes + kRdsGroupCodes) % kRdsGroupCodes;
                    if (r->repeatLength[code] > 0) found = TakeRepeat(code);
                }
            }
            if (found) b = GroupFree;
            else freeSpacing = -1;
        }
    }
    if (b < 0) {
        eonSpacing = (eonSpacing + 1) % 5;
        if (eonSpacing == 0 && eonSource->eonEnabled && eonSource->eon && eonSource->eon->NextVariant()) {
            b = GroupEon;
        } else if (++ptynSpacing, ptynOn && ptynSpacing > 8) {
            ptynSpacing = 0;
            b = GroupPtyn;
        } else if (++psRun < runLength) {
            b = GroupPs;
        } else {
            psRun = 0;
            b = radioTextOn ? GroupRadioText : GroupPs;
        }
    }
    if (restart[b] && lists[b]) {
        RdsGroupSource* src = sources[b];
        int end = lists[b]->segmentLength;
        if (src->charPos <= 0 || src->charPos >= end) {
            restart[b] = 0;
            rds_text_restart(texts[b]);
            src->segmentIndex = -1;
            src->charPos = 99999;
            int m = textModes[b];
            if (m == 2) textModes[b] = 1;
            *mode = m;
            *restarted = true;
        }
    }
    return b;
}

bool RDS::BuildGroup(int cls, int mode) {
    RdsGroupSource* src = sources[cls];
    currentList = lists[cls];
    blockIndex = 0;
    if (src->EncodeGroup(block, mode)) return true;
    ++src->completed;
    src->charPos = 0;
    src->segmentEndGroup = groupCounter;
    RdsSegmentList* list = lists[cls];
    if (!list) return false;
    const int n = src->segmentIndex;
    const int count = list->count;
    if (n >= 0 && n < count) {
        if (list->minRepeats[n] > 0 && src->completed < list->minRepeats[n]) return src->EncodeGroup(block, mode);
        int elapsed = groupCounter - src->segmentStartGroup;
        if (elapsed < 0) elapsed = 0;
        if (list->minTime[n] > 0.0f && (elapsed + 1) * kRdsGroupSeconds < list->minTime[n])
            return src->EncodeGroup(block, mode);
    }
    src->segmentStartGroup = groupCounter;
    if (n + 1 < count) {
        src->segmentIndex = n + 1;
        return src->EncodeGroup(block, mode);
    }
    src->segmentIndex = 0;
    return false;
}

int RDS::NextGroup(int* bit) {
    bool made = false;
    for (int attempt = 0; attempt < 2 && !made; ++attempt) {
        int mode = 0;
        bool restarted = false;
        int b = DecideClass(&mode, &restarted);
        if (!restarted) made = BuildGroup(b, 0);
        if (!made && (b == GroupPs || b == GroupRadioText || b == GroupPtyn)) {
            // A restart whose first item is not expanded yet makes no group of its class now (the
            // second attempt takes another class); its mode waits for the item's first group.
            const bool filled = rds_refill_segments(this, b, restarted);
            if (restarted && !filled) {
                deferredMode[b] = mode;
            } else if (!restarted && filled && deferredMode[b] >= 0) {
                mode = deferredMode[b];
                deferredMode[b] = -1;
            }
            made = BuildGroup(b, mode);
        }
    }
    // Never four blocks of ones: a 0A group of the last PS text keeps receivers in step.
    if (!made) {
        blockIndex = 0;
        sources[GroupPs]->EncodeFallbackPs(block, fallbackSegment);
        fallbackSegment = (fallbackSegment + 1) & 3;
    }
    currentList = nullptr;
    blockIndex = 0;
    bitIndex = 0;
    *bit = (block[0] >> 25) & 1;
    bitIndex = 1;
    return 1;
}
