// Group encoding: one RDS group of four blocks from the state of one group source.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "fmrds/rds.h"

namespace {

// Long enough for a 64-character RadioText segment; PS and PTYN use its first eight blanks.
const char kSpaces[65] = "                                                                ";

// Builds the upper eleven bits of block B and leaves the low five to the group. Type 2, version 0,
// TP on and PTY 10 give 0x2540.
int header(int type, int version, const RdsGroupSource& s) {
    return (type << 12) | (version << 11) | ((s.tp ? 1 : 0) << 10) | ((s.pty & 31) << 5);
}

// One DI flag per segment address, so a receiver needs all four addresses to collect the set.
int di_bit(const RdsGroupSource& s, int segment) {
    switch (segment & 3) {
        case 0: return s.diDynamicPty ? 1 : 0;
        case 1: return s.diCompressed ? 1 : 0;
        case 2: return s.diArtificialHead ? 1 : 0;
        default: return s.diStereo ? 1 : 0;
    }
}

// Packs two characters into one block, the first in the high byte: "Hi" is 0x4869 without
// conversion. Conversion happens here, at sending time, so the stored and published segments keep
// their original characters.
int char_pair(const RdsGroupSource& s, const char* text) {
    unsigned char a = static_cast<unsigned char>(text[0]);
    unsigned char b = static_cast<unsigned char>(text[1]);
    if (s.convert) {
        a = rds_convert_char(a);
        b = rds_convert_char(b);
    }
    return (a << 8) | b;
}

}  // namespace

// Rebuilds the AF pairs that the PS groups carry in block C. EncodeGroup calls it when a pass
// begins, so AF changes take effect at the next pass. Every path must leave at least one pair,
// because the caller reads the table without testing its length.
void RdsGroupSource::BuildAfTable() {
    afLength = 0;
    afPosition = 0;
    if (rawAf) {
        for (int k = 0; k < kRdsAfTablePairs; ++k) {
            int a = rawAfTable[2 * k], b = rawAfTable[2 * k + 1];
            if (a == 0 || b == 0) break;
            afTable[afLength][0] = a;
            afTable[afLength][1] = b;
            ++afLength;
        }
    } else if (afMethod == 0) {
        int codes[2 * kRdsAfEntries + 2];
        // Position 0 is kept free for the count, which is known only after the loop.
        int n = 1, used = 0;
        for (int i = 0; i < kRdsAfEntries; ++i) {
            int v = af[i];
            if (v == -1) continue;
            ++used;
            if (v < 205) {
                codes[n++] = v & 255;
            } else {
                codes[n++] = 250;
                // Codes from 205 up take a 250 marker plus a second byte that restarts at 1: 205
                // becomes 250, 1.
                codes[n++] = (v + 52) % 256;
            }
        }
        // The count covers frequencies, not bytes, so a marked code still counts once.
        codes[0] = 224 + used;
        // An odd number of bytes is filled up with 205 to complete the last pair. Codes 10 and 20
        // give 226, 10, 20, 205.
        if (n & 1) codes[n++] = 205;
        for (int i = 0; i < n; i += 2) {
            afTable[afLength][0] = codes[i];
            afTable[afLength][1] = codes[i + 1];
            ++afLength;
        }
    } else {
        int list = 0;
        if (afMethod >= 2) {
            list = -1;
            for (int k = 1; k <= 10; ++k) {
                // The search starts behind the list used last and wraps from 10 to 1. After list 3
                // it tries 4 to 10, then 1 and 2, and finally 3 again, so a single tuned list
                // keeps repeating.
                int candidate = (afBList + k - 1) % 10 + 1;
                if (afBTuning[candidate] > 0) {
                    list = candidate;
                    break;
                }
            }
            if (list < 0) {
                // No list has a tuning, so one placeholder pair is sent and afBList stays where it
                // was.
                afTable[0][0] = 224;
                afTable[0][1] = 224;
                afLength = 1;
                return;
            }
            afBList = list;
        }
        const int tuning = afBTuning[list];
        int pairs[2 * kRdsAfBCodes][2];
        int count = 0;
        for (int half = 0; half < 2; ++half) {
            for (int code = 0; code < kRdsAfBCodes; ++code) {
                // The tuning frequency is not paired with itself.
                if (code == tuning || !afBFlags[list][half][code]) continue;
                // Each pair joins a code with the tuning, and the order tells the halves apart.
                // With tuning 50 and code 30, the first half gives 30, 50 and the regional half
                // 50, 30.
                int lo = code < tuning ? code : tuning, hi = code < tuning ? tuning : code;
                pairs[count][0] = half == 0 ? lo : hi;
                pairs[count][1] = half == 0 ? hi : lo;
                ++count;
            }
        }
        // Pairs are split into blocks of at most 12, each led by a row that repeats the tuning: 30
        // pairs become blocks of 12, 12 and 6, or 33 rows. Both loops stop once the table reaches
        // 1022 rows.
        for (int i = 0; i < count && afLength < 1022; i += 12) {
            int inBlock = count - i < 12 ? count - i : 12;
            afTable[afLength][0] = 224 + inBlock;
            afTable[afLength][1] = tuning & 255;
            ++afLength;
            for (int k = 0; k < inBlock && afLength < 1022; ++k) {
                afTable[afLength][0] = pairs[i + k][0] & 255;
                afTable[afLength][1] = pairs[i + k][1] & 255;
                ++afLength;
            }
        }
    }
    // Reached when the raw table starts with a zero, or when a method B list has no flagged codes.
    if (afLength == 0) {
        afTable[0][0] = 224;
        afTable[0][1] = 205;
        afLength = 1;
    }
}

// Each case works out the last three blocks and advances its own position; the common end adds PI
// and the offsets and counts the group. False means there is nothing to send now, for instance
// because the segment is finished, and then no counter moves.
bool RdsGroupSource::EncodeGroup(int* blocks, int mode) {
    // Set before anything can fail, so a false return leaves four blocks of 26 one bits.
    for (int i = 0; i < 4; ++i) blocks[i] = 0x3FFFFFF;
    const int ownPi = pi & 0xFFFF;
    int b = 0, c = 0, d = 0;
    // The version B cases below that repeat PI in block C replace this with C'.
    int cOffset = kRdsOffsetC;
    int dOffset = kRdsOffsetD;

    // The segment of a text class, or null when the segment is used up.
    auto segment = [this](int length) -> const char* {
        const char* seg;
        if (segmentIndex == -1) {
            seg = kSpaces;
        } else if (!list || segmentIndex < 0 || segmentIndex >= list->count) {
            return nullptr;
        } else {
            seg = list->Segment(segmentIndex);
        }
        // Only a segment that differs from the last one sent is published and flagged as changed,
        // so repeats leave the live text alone.
        if (std::memcmp(seg, lastText, static_cast<size_t>(length)) != 0 || lastText[length] != 0) {
            std::memcpy(lastText, seg, static_cast<size_t>(length));
            lastText[length] = 0;
            completed = 0;
            textChanged = 1;
            PublishSegment(seg, length);
        }
        return seg;
    };

    switch (cls) {
        case GroupPs: {
            // PS advances two characters per group, so positions 0, 2, 4 and 6 make four groups,
            // and 8 means the segment is done.
            if (charPos < 0 || charPos >= 8) return false;
            const char* seg = segment(8);
            if (!seg) return false;
            int address = charPos / 2;
            b = header(0, 0, *this) | ((ta ? 1 : 0) << 4) | ((ms ? 1 : 0) << 3) | (di_bit(*this, address) << 2) | address;
            if (afPosition == 0) BuildAfTable();
            c = (afTable[afPosition][0] << 8) | afTable[afPosition][1];
            // The AF position runs independently of the text. Returning to 0 causes the rebuild
            // above on the next PS group.
            afPosition = afPosition + 1 >= afLength ? 0 : afPosition + 1;
            d = char_pair(*this, seg + 2 * address);
            charPos += 2;
            break;
        }
        case GroupRadioText: {
            // After the sixteenth text group the state goes to -2. It then steps through -2 for a
            // 3A group, -1 for the 12A group with the tags, and back to 0 for text. Once
            // announced, the pair is sent even without tags, so the 12A group then carries empty
            // ones.
            if (rtPlusState < 0) {
                if ((list && list->hasTags) || rtPlusAnnounced) {
                    if (rtPlusState == -2) {
                        b = header(3, 0, *this) | 0x18;
                        c = 0x0000;
                        d = 0x4BD7;
                        rtPlusAnnounced = 1;
                        rtPlusState = -1;
                    } else {
                        int t1 = -1, t2 = -1;
                        bool changed = false;
                        if (list && list->hasTags) {
                            for (int type = 0; type < kRdsTagTypes; ++type) {
                                RdsTagEntry& tag = list->tags[type];
                                // Change marks are consumed for absent types too, so a tag that
                                // has just disappeared also flips the toggle.
                                if (tag.changed) {
                                    changed = true;
                                    tag.changed = 0;
                                }
                                if (!tag.present) continue;
                                // The two lowest present types are sent; further ones are ignored.
                                if (t1 < 0) t1 = type;
                                else if (t2 < 0) t2 = type;
                            }
                        }
                        // Flipped at most once per group, however many tags changed.
                        if (changed) itemToggle ^= 1;
                        int type1 = 0, start1 = 0, len1 = 0, type2 = 0, start2 = 0, len2 = 0;
                        if (t1 >= 0) {
                            type1 = t1;
                            start1 = list->tags[t1].start;
                            // Lengths are sent less one: a five-character tag goes out as 4. An
                            // empty tag would give -1 and is raised to 0 below.
                            len1 = list->tags[t1].length - 1;
                        }
                        if (t2 >= 0) {
                            type2 = t2;
                            start2 = list->tags[t2].start;
                            len2 = list->tags[t2].length - 1;
                        }
                        if (len1 < 0) len1 = 0;
                        if (len2 < 0) len2 = 0;
                        // The second length field has five bits, the first has six, so the longer
                        // tag moves to the front: 10 and 40 become 40 and 10. If both exceed 31,
                        // the second is cut to 31.
                        if (len2 > 31) {
                            if (len1 < len2) {
                                std::swap(type1, type2);
                                std::swap(start1, start2);
                                std::swap(len1, len2);
                            }
                            if (len2 > 31) len2 = 31;
                        }
                        // The six-bit types cross block borders. The first puts its upper three
                        // bits in B and the lower three in C; the second puts its top bit in C and
                        // the other five in D, so type 33 is split into 1 and 1 there.
                        b = header(12, 0, *this) | ((itemToggle & 1) << 4) | ((t1 >= 0 ? 1 : 0) << 3) | ((type1 >> 3) & 7);
                        c = ((type1 & 7) << 13) | ((start1 & 63) << 7) | ((len1 & 63) << 1) | ((type2 >> 5) & 1);
                        d = ((type2 & 31) << 11) | ((start2 & 63) << 5) | (len2 & 31);
                        rtPlusState = 0;
                    }
                    break;
                }
                // No tags and nothing announced: the state returns to text, and false reports the
                // finished segment.
                rtPlusState = 0;
                return false;
            }
            if (charPos < 0 || charPos >= 64) return false;
            const char* seg = segment(64);
            if (!seg) return false;
            // The A/B flag is settled at the first group only, so all sixteen groups of a segment
            // carry the same value. Mode 2 flips it every time, mode 1 keeps it, and otherwise it
            // flips when the text differs.
            if (charPos == 0) {
                bool differs = std::memcmp(seg, lastRt, 64) != 0;
                if (mode == 2 || (differs && mode != 1)) rtAb ^= 1;
                std::memcpy(lastRt, seg, 64);
                lastRt[64] = 0;
            }
            int address = charPos / 4;
            b = header(2, 0, *this) | ((rtAb & 1) << 4) | address;
            c = char_pair(*this, seg + 4 * address);
            d = char_pair(*this, seg + 4 * address + 2);
            charPos += 4;
            if (charPos >= 64) rtPlusState = -2;
            break;
        }
        case GroupClockTime: {
            const int64_t now = encoder ? encoder->clock.Now() : static_cast<int64_t>(std::time(nullptr));
            const bool manual = manualOffset != 0;
            b = header(4, 0, *this);
            if (manual && fixedTestTime) {
                c = 0x4766;
                d = 0;
                const char text[] = "fixed test time";
                description.Write(text, static_cast<int>(sizeof text) - 1);
                descriptionChanged = 1;
                break;
            }
            // Half a minute is added so that dropping the seconds rounds to the nearest minute:
            // 12:34:40 is sent as 12:35. In manual mode the extra seconds are rounded too, so 2.7
            // adds 33 in all.
            time_t t = static_cast<time_t>(now + (manual ? static_cast<int>(30.5 + extraSeconds.load()) : 30));
            struct tm utc;
            gmtime_r(&t, &utc);
            int offset;
            if (manual) {
                offset = localOffset;
            } else {
                // Local offset by UTC arithmetic: the local broken-down time read as UTC, minus
                // the instant itself, is exact across daylight-saving changes.
                struct tm local;
                localtime_r(&t, &local);
                long diff = static_cast<long>(timegm(&local) - t);
                // Rounds to half hours symmetrically around zero: 19800 s gives 11, and -3600 s
                // gives -2.
                offset = diff > 0 ? static_cast<int>((diff + 450) / 1800)
                                  : diff < 0 ? static_cast<int>((diff - 450) / 1800) : 0;
            }
            // The day number has 17 bits, two in B and fifteen in C. The hour is split as well: 18
            // puts a 1 at the end of C and 2 at the top of D.
            int mjd = rds_mjd(utc.tm_year, utc.tm_mon + 1, utc.tm_mday);
            int negative = offset < 0 ? 1 : 0;
            int magnitude = std::abs(offset) & 31;
            b |= (mjd >> 15) & 3;
            c = ((mjd & 0x7FFF) << 1) | ((utc.tm_hour >> 4) & 1);
            // The offset is sent as sign and magnitude, so -7 becomes the sign bit and 7.
            d = ((utc.tm_hour & 15) << 12) | ((utc.tm_min & 63) << 6) | (negative << 5) | magnitude;
            char text[96];
            int n = std::snprintf(text, sizeof text, "%4d/%02d/%02d  %2d:%02d %s %02d:%02d", utc.tm_year + 1900,
                                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, negative ? "-" : "+",
                                  magnitude / 2, (magnitude % 2) * 30);
            description.Write(text, n < 64 ? n : 64);
            descriptionChanged = 1;
            break;
        }
        case GroupPtyn: {
            if (charPos < 0 || charPos >= 8) return false;
            const char* seg = segment(8);
            if (!seg) return false;
            // As with RadioText, the flag may change only at the first of the two groups, or the
            // halves of one name would disagree.
            if (charPos == 0) {
                if (std::memcmp(seg, lastPtyn, 8) != 0) ptynAb ^= 1;
                std::memcpy(lastPtyn, seg, 8);
                lastPtyn[8] = 0;
            }
            int address = charPos / 4;
            b = header(10, 0, *this) | ((ptynAb & 1) << 4) | address;
            c = char_pair(*this, seg + 4 * address);
            d = char_pair(*this, seg + 4 * address + 2);
            charPos += 4;
            break;
        }
        case GroupFree: {
            // The current group is chosen beforehand and cleared once encoded, so each choice is
            // sent once.
            if (!rings || !rings->current) return false;
            const int version = rings->curVersion & 1;
            b = ((rings->curType & 15) << 12) | (version << 11) | ((tp ? 1 : 0) << 10) | ((pty & 31) << 5) |
                (rings->curB & 31);
            // A version B group repeats the own PI in block C, so the queued C word is not used.
            if (version) {
                c = ownPi;
                cOffset = kRdsOffsetCPrime;
            } else {
                c = rings->curC & 0xFFFF;
            }
            d = rings->curD & 0xFFFF;
            rings->current = 0;
            break;
        }
        case GroupEon: {
            if (!eon) return false;
            EonTable& t = *eon;
            // A pending 14B takes precedence over the normal 14A variants. It carries only the
            // other network's TP, TA and PI.
            if (t.flag14B) {
                int e = t.burstEntry;
                if (e < 0 || e >= EonTable::kPlaces) return false;
                b = header(14, 1, *this) | ((t.tp[e] ? 1 : 0) << 4) | ((t.ta[e] ? 1 : 0) << 3);
                c = ownPi;
                cOffset = kRdsOffsetCPrime;
                d = t.pi[e] & 0xFFFF;
                break;
            }
            int e = t.currentEntry, v = t.currentVariant;
            if (e < 0 || e >= EonTable::kPlaces || v < 0) return false;
            int field = v;
            if (v >= 0 && v <= 3) {
                char a = t.ps[e][2 * v], z = t.ps[e][2 * v + 1];
                c = ((static_cast<unsigned char>(a ? a : ' ')) << 8) | static_cast<unsigned char>(z ? z : ' ');
            } else if (v == 4) {
                int count = t.afCount[e];
                if (count > EonTable::kAfItems) count = EonTable::kAfItems;
                int k = t.afCursor[e];
                // The count may have been lowered since the last AF group, so a cursor outside the
                // list starts over.
                if (k >= count || k < 0) k = 0;
                // The item brings its own variant number, which replaces 4 in block B.
                field = t.af[e][k][0] & 15;
                c = ((t.af[e][k][1] & 255) << 8) | (t.af[e][k][2] & 255);
                t.afCursor[e] = count > 0 ? (k + 1) % count : 0;
            } else if (v == 12) {
                c = t.linkage[e] & 0xFFFF;
            } else if (v == 13) {
                c = ((t.sendPty[e] && t.pty[e] > 0 ? (t.pty[e] & 31) : 0) << 11) | (t.ta[e] ? 1 : 0);
            } else if (v == 14) {
                c = t.pin[e] & 0xFFFF;
            } else {
                // Variants without a case of their own fill block C with ones.
                c = 0xFFFF;
            }
            b = header(14, 0, *this) | ((t.tp[e] ? 1 : 0) << 4) | (field & 15);
            d = t.pi[e] & 0xFFFF;
            break;
        }
        case GroupProgrammeItem: {
            int v = variant < 0 ? 0 : variant & 7;
            int data = slowLabel[v];
            if (data < 1) data = 0;
            b = header(1, 0, *this);
            c = ((linkageActuator ? 1 : 0) << 15) | (v << 12) | (data & 4095);
            int p = pin;
            d = p < 0 ? 0 : p & 0xFFFF;
            break;
        }
        case GroupFastTuning: {
            int count = burstCount;
            // Blocks B and D carry two neighbouring segments. A burst of four sends 0 and 1, 2 and
            // 3, 0 and 1, 2 and 3, so every DI flag goes out twice before the burst ends.
            int first = (count % 2 == 0) ? 0 : 2;
            auto word = [this](int seg) {
                return header(15, 1, *this) | ((ta ? 1 : 0) << 4) | ((ms ? 1 : 0) << 3) | (di_bit(*this, seg) << 2) | seg;
            };
            b = word(first);
            c = ownPi;
            cOffset = kRdsOffsetCPrime;
            d = word(first + 1);
            --count;
            if (count <= 0) {
                burstCount = 0;
                burst = 0;
            } else {
                burstCount = count;
            }
            break;
        }
        default:
            return false;
    }
    blocks[0] = rds_block(ownPi, kRdsOffsetA);
    blocks[1] = rds_block(b, kRdsOffsetB);
    blocks[2] = rds_block(c, cOffset);
    blocks[3] = rds_block(d, dOffset);
    if (groupCounter) ++*groupCounter;
    // The index is taken from the finished block B, so free groups are counted under their real
    // type: 4A is 8.
    if (groupCounts) groupCounts[((b >> 12) & 15) * 2 + ((b >> 11) & 1)].fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Makes a PS group without touching the text or AF position. It uses the last segment sent, or
// blanks if there is no full one, and unlike EncodeGroup it cannot fail.
void RdsGroupSource::EncodeFallbackPs(int* blocks, int address) {
    address &= 3;
    const char* text = (lastText[0] && std::strlen(lastText) >= 8) ? lastText : kSpaces;
    int b = header(0, 0, *this) | ((ta ? 1 : 0) << 4) | ((ms ? 1 : 0) << 3) | (di_bit(*this, address) << 2) | address;
    blocks[0] = rds_block(pi & 0xFFFF, kRdsOffsetA);
    blocks[1] = rds_block(b, kRdsOffsetB);
    // The bytes 224 and 205, the pair BuildAfTable uses for an empty list.
    blocks[2] = rds_block(0xE0CD, kRdsOffsetC);
    blocks[3] = rds_block(char_pair(*this, text + 2 * address), kRdsOffsetD);
    if (groupCounter) ++*groupCounter;
    if (groupCounts) groupCounts[0].fetch_add(1, std::memory_order_relaxed);
}
