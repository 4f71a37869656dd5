// Dynamic texts: script expansion, the hand-off with the decode thread, and the layout of an
// item into display segments.
#include "fmrds/rds_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/thread_failure.h"
#include "fmrds/rds_decode_thread.h"

namespace {

// One flag for the whole process, so the include-limit message shares a single print_once state
// across the text sources, while record_last_error still runs at each refusal.
PrintOnce g_include_warned;

const char kWarnText[] = "ERROR: CURRENT TRACK INFORMATION IS NOT AVAILABLE IN THIS EDITION";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Content type of a RadioText+ tag from its two characters, -1 when none.
int tag_type(char a, char b) {
    if (is_digit(a) && is_digit(b)) return (a - '0') * 10 + (b - '0');
    char x = to_lower(a), y = to_lower(b);
    if ((x == 'w' && y == 'w') || (x == 'u' && y == 'r')) return 29;
    if (x == 'a' && y == 'r') return 4;
    if (x == 't' && y == 'i') return 1;
    return -1;
}

// A date or time field; appends its text to out.
void append_field(TextBuffer& out, bool date, bool zero, int width, char letter, const struct tm& t) {
    int value = -1;
    if (date) {
        switch (letter) {
            case 'Y': case 'y': value = t.tm_year + 1900; break;
            case 'M': case 'm': value = t.tm_mon + 1; break;
            case 'D': case 'd': value = t.tm_mday; break;
            default: break;
        }
    } else {
        switch (letter) {
            case 'H': case 'h': value = t.tm_hour; break;
            case 'M': case 'm': value = t.tm_min; break;
            case 'S': case 's': value = t.tm_sec; break;
            // Twelve-hour form: hours 0 and 12 both print as 12, and hour 13 prints as 1.
            case 'U': case 'u': value = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12; break;
            // The half-day letter is one character and returns at once, so width and zero fill do
            // not apply to it.
            case 'A': out.AppendChar(t.tm_hour < 12 ? 'A' : 'P'); return;
            case 'a': out.AppendChar(t.tm_hour < 12 ? 'a' : 'p'); return;
            default: break;
        }
    }
    if (value < 0) {
        out.AppendChar('-');
        return;
    }
    // A value too wide for its field keeps its last digits. Year 2005 with width 2 has limit 100
    // and leaves 5, and forcing zero fill makes that "05" instead of " 5". Widths of 10 and more
    // skip this, since the power of ten would no longer fit an int.
    if (width > 0 && width < 10) {
        int limit = 1;
        for (int i = 0; i < width; ++i) limit *= 10;
        if (value >= limit) {
            value %= limit;
            zero = true;
        }
    }
    char format[16];
    // Builds the printf format itself: zero fill with width 2 gives "%02d". The decode pass caps
    // width at 64, which keeps the result inside text.
    std::snprintf(format, sizeof format, "%%%s%dd", zero ? "0" : "", width);
    char text[80];
    int n = std::snprintf(text, sizeof text, format, value);
    if (n > 0) out.Append(text, n < static_cast<int>(sizeof text) ? n : static_cast<int>(sizeof text) - 1);
}

void upper_case(char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
}

// Takes the decode pass's results (the decode thread is idle).
void take_result(RdsTextSource* s, char* timing, char* item, int* step, int* mode, RdsSegmentList* tagTarget) {
    int n = s->timing.length < kRdsTimingSize - 1 ? s->timing.length : kRdsTimingSize - 1;
    std::memcpy(timing, s->timing.chars, static_cast<size_t>(n));
    timing[n] = 0;
    n = s->text.length < kRdsScriptSize - 1 ? s->text.length : kRdsScriptSize - 1;
    std::memcpy(item, s->text.chars, static_cast<size_t>(n));
    item[n] = 0;
    *step = s->scrollStep;
    *mode = s->displayMode;
    if (tagTarget) {
        if (s->tagsValid && s->rtPlus) {
            for (int i = 0; i < kRdsTagTypes; ++i) {
                tagTarget->tags[i] = s->currentTags[i];
                // Clearing the mark here means a change is handed over once. If a result is
                // dropped because of a restart, the mark stays set in currentTags until a later
                // result is taken.
                s->currentTags[i].changed = 0;
            }
            tagTarget->hasTags = 1;
        } else {
            tagTarget->hasTags = 0;
        }
    }
}

}  // namespace

int64_t RdsClock::Now() const {
    if (now) return now(context);
    return static_cast<int64_t>(std::time(nullptr));
}

// Returns the number of bytes stored, 0 for a file with nothing usable, or -1 when the name is
// refused or the file cannot be opened. The output is not terminated, so callers must use the
// count.
int rds_read_script_file(const std::string& root, const char* name, int nameLength, char* out, int outSize) {
    if (nameLength <= 0 || name[0] == '/') return -1;
    std::string relative(name, static_cast<size_t>(nameLength));
    // The C file call stops at a zero byte, so a name holding one would open a different path from
    // the one checked below.
    if (relative.find('\0') != std::string::npos) return -1;
    // Refuse names that leave the root folder.
    size_t start = 0;
    // Compares whole path components, so "a/../b" is refused while "a..b" passes. The end of the
    // string counts as the last separator, which makes the final component checked too.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0) return -1;
        start = end + 1;
    }
    std::string path = root.empty() ? relative : root + "/" + relative;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    unsigned char raw[kRdsScriptSize];
    size_t size = std::fread(raw, 1, sizeof raw, f);
    std::fclose(f);
    // Skips a leading byte order mark of three, two or four bytes, so that it does not reach the
    // text.
    size_t skip = 0;
    if (size >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF) skip = 3;
    else if (size >= 2 && ((raw[0] == 0xFF && raw[1] == 0xFE) || (raw[0] == 0xFE && raw[1] == 0xFF))) skip = 2;
    else if (size >= 4 && raw[0] == 0 && raw[1] == 0 &&
             ((raw[2] == 0xFE && raw[3] == 0xFF) || (raw[2] == 0xFF && raw[3] == 0xFE)))
        skip = 4;
    int n = 0;
    // Bytes below 32 are dropped, which joins the lines of a file without a gap. It also removes
    // the zero bytes of two-byte or four-byte encodings, so plain ASCII text in those files comes
    // out as single bytes.
    for (size_t i = skip; i < size && n < outSize; ++i)
        if (raw[i] >= 32) out[n++] = static_cast<char>(raw[i]);
    return n;
}

// Prepares the source with a one-blank script, and on request starts the decode thread. A false
// return means only that the thread did not start; the error path removes it and texts are then
// expanded by the caller.
bool RDS::Init(RdsTextSource* s, int cls, bool rtPlus, bool thread, RdsTextEnvironment* env) {
    s->cls = cls;
    s->env = env;
    s->parsePos = 0;
    s->resetRequest = 1;
    for (auto& t : s->currentTags) t = RdsTagEntry{};
    std::strcpy(s->script, " ");
    s->scriptGeneration = 1;
    s->publishedGeneration.store(1);
    s->timing.Borrow(s->timingStore, kRdsTimingSize);
    s->text.Borrow(s->textStore, kRdsScriptSize);
    s->rtPlus = rtPlus ? 1 : 0;
    std::strcpy(s->working, s->script);
    s->workingGeneration.store(1);
    s->itemFlag = 0;
    s->atStart = 1;
    s->atEnd = 0;
    s->restartRequest = 0;
    bool ok = true;
    if (thread) {
        // The count must be zero before the thread begins, so that its loop waits until the first
        // request is posted.
        s->request.Reset(0);
        s->semaphoreMade = 1;
        s->thread = new RdsDecodeThread(s);
        if (s->thread->Begin()) {
            s->hasThread = 1;
        } else {
            delete s->thread;
            s->thread = nullptr;
            ok = false;
        }
        if (!ok) {
            static PrintOnce warned;
            print_once(warned, "RDS: the text decode thread could not be started; texts are expanded in line.\n");
            record_last_error("RDS::RunDecodeThread");
        }
    }
    return ok;
}

// Accepts null. The thread is stopped before its object is deleted and before the buffers are
// released, because a running pass writes into timing and text.
void RDS::Shutdown(RdsTextSource* s) {
    if (!s) return;
    if (s->thread) {
        s->thread->Stop();
        delete s->thread;
        s->thread = nullptr;
    }
    s->hasThread = 0;
    if (s->semaphoreMade) {
        s->semaphoreMade = 0;
    }
    s->timing.Release();
    s->text.Release();
}

// Only raises a flag; the script is copied at the start of the next decode pass. Until then the
// flag also overrides the end-of-script state in rds_text_next_item.
void rds_text_restart(RdsTextSource* s) { s->restartRequest = 1; }

// The acquire load pairs with the release store in DecodeLoop: whoever reads 0 here also sees what
// the finished pass wrote.
bool rds_text_busy(const RdsTextSource* s) { return s->busy.load(std::memory_order_acquire) != 0; }

// Expands one item of the working script, from parsePos up to the next unescaped '/' or the end.
// It runs on the decode thread or directly in the caller, but not both at once, as busy and
// resultPending keep the two apart.
void rds_text_decode_pass(RdsTextSource* s) {
    // The exchange clears the request before the script is copied. A restart raised during the
    // pass therefore stays set, and rds_text_next_item drops this pass's result.
    if (s->restartRequest.exchange(0)) {
        uint32_t generation;
        {
            // The lock covers just the copy and its generation number, so the two belong together;
            // parsing then works on private buffers.
            std::lock_guard<std::mutex> lock(s->scriptLock);
            std::memcpy(s->working, s->script, sizeof s->working);
            generation = s->scriptGeneration;
        }
        s->workingGeneration.store(generation, std::memory_order_relaxed);
        s->parsePos = 0;
        s->itemFlag = 0;
    }
    s->timing.Clear();
    s->text.Clear();
    // The time is taken once per pass, so date and time fields in the same item agree with each
    // other.
    time_t now = static_cast<time_t>(s->env ? s->env->clock.Now() : std::time(nullptr));
    struct tm local;
    localtime_r(&now, &local);
    std::memcpy(s->expansion, s->working, sizeof s->expansion);
    s->scrollStep = 0;
    s->displayMode = 0;
    if (s->rtPlus)
        for (auto& t : s->newTags) t = RdsTagEntry{};
    // A provisional answer: only an item starting at the beginning can be the sole one. File and
    // warning escapes, or script left over after the item, set it back to 0 below.
    s->singleItem = s->parsePos == 0 ? 1 : 0;

    TextBuffer& out = s->text;
    char* buf = s->expansion;
    int length = static_cast<int>(strnlen(buf, kRdsScriptSize));
    int p = s->parsePos;
    bool colonSeen = false;
    bool tagOpen = false;
    int tagType = 0, tagStart = 0;
    bool closedTag = false;
    int includes = 0;
    const std::string root = s->env ? s->env->scriptRoot : std::string();

    while (p < length) {
        char c = buf[p];
        // The separator is consumed, so the next pass begins behind it. For "a/b" the first pass
        // yields "a" and leaves parsePos at 2, the second yields "b" and reaches the end.
        if (c == '/') {
            ++p;
            s->itemFlag = 1;
            break;
        }
        // What was collected before the first colon becomes the timing and the text starts afresh:
        // "5t:Hello" gives timing "5t" and text "Hello". Further plain colons are dropped; "\:"
        // prints one.
        if (c == ':') {
            if (!colonSeen) {
                colonSeen = true;
                s->timing.Clear();
                s->timing.Append(out.chars, out.length);
                out.Clear();
            }
            ++p;
            continue;
        }
        // These marks add up over the item and leave no text: "<<" gives a step of 2, "<>" cancels
        // to 0, and each '|' raises the display mode by one.
        if (c == '<' || c == '>' || c == '|') {
            if (c == '<') ++s->scrollStep;
            if (c == '>') --s->scrollStep;
            if (c == '|') ++s->displayMode;
            ++p;
            continue;
        }
        if (c != '\\') {
            out.AppendChar(c);
            ++p;
            continue;
        }
        // escape
        if (p + 1 >= length) {
            ++p;
            continue;
        }
        char d = buf[p + 1];
        if (d == 'D' || d == 'd' || d == 'T' || d == 't') {
            bool date = d == 'D' || d == 'd';
            int q = p + 2;
            bool zero = false;
            // The first 0 selects zero fill and the digits after it form the width. In "\T02H" at
            // seven in the morning, width is 2 and the output is "07".
            if (q < length && buf[q] == '0') {
                zero = true;
                ++q;
            }
            int width = 0;
            while (q < length && is_digit(buf[q])) {
                // Stops growing near 10000, so a long run of digits cannot overflow; all digits
                // are still consumed.
                if (width < 1000) width = width * 10 + (buf[q] - '0');
                ++q;
            }
            if (width > 64) width = 64;
            char letter = q < length ? buf[q] : 0;
            if (q < length) ++q;
            append_field(out, date, zero, width, letter, local);
            p = q;
            continue;
        }
        if (d == 'R' || d == 'r' || d == 'F' || d == 'f' || d == 'W' || d == 'w') {
            // Text that depends on a file or the warning is not treated as a fixed single item, so
            // rds_refill_segments gives it the default time instead of 0.
            s->singleItem = 0;
            int q = p + 2;
            if (q < length && (buf[q] == 'D' || buf[q] == 'd')) {
                ++q;
                if (d == 'W' || d == 'w') {
                    p = q;
                    continue;
                }
            }
            if (q >= length || buf[q] != '"') {
                p = q < length ? q + 1 : q;
                continue;
            }
            // With no closing quote only the opening one is skipped, and the rest is parsed as
            // ordinary script.
            const char* close = static_cast<const char*>(std::memchr(buf + q + 1, '"', static_cast<size_t>(length - q - 1)));
            if (!close) {
                p = q + 1;
                continue;
            }
            int nameStart = q + 1;
            int nameLength = static_cast<int>(close - buf) - nameStart;
            int after = static_cast<int>(close - buf) + 1;
            if (d == 'W' || d == 'w') {
                out.Append(kWarnText, static_cast<int>(sizeof kWarnText) - 1);
                p = after;
                continue;
            }
            int n = rds_read_script_file(root, buf + nameStart, nameLength, s->fileBuffer, kRdsScriptSize);
            // This form inserts the file as finished text: separators, colons and backslashes in
            // it are not interpreted. The capital letter also converts a to z to upper case, and
            // an unreadable file adds nothing.
            if (d == 'R' || d == 'r') {
                if (n > 0) {
                    if (d == 'R') upper_case(s->fileBuffer, n);
                    out.Append(s->fileBuffer, n);
                }
                p = after;
                continue;
            }
            // include as script
            if (++includes > kRdsMaxIncludes) {
                char message[160];
                std::snprintf(message, sizeof message,
                              "RDS script: more than %d file includes in one item, include refused.\n",
                              kRdsMaxIncludes);
                print_once(g_include_warned, message);
                record_last_error("RDS script: file include limit reached");
                p = after;
                continue;
            }
            if (n < 0) n = 0;
            if (d == 'F') upper_case(s->fileBuffer, n);
            // The file's content replaces everything up to the end of the escape, and the unparsed
            // rest follows it. If both do not fit in kRdsScriptSize, the tail of the rest is cut.
            // Text already collected in out is kept.
            int restLength = length - after;
            if (n + restLength > kRdsScriptSize) restLength = kRdsScriptSize - n;
            if (restLength < 0) restLength = 0;
            std::memcpy(s->includeBuffer, s->fileBuffer, static_cast<size_t>(n));
            std::memcpy(s->includeBuffer + n, buf + after, static_cast<size_t>(restLength));
            length = n + restLength;
            s->includeBuffer[length] = 0;
            std::memcpy(buf, s->includeBuffer, static_cast<size_t>(length) + 1);
            // The working script must change along with the expansion, because parsePos will be an
            // offset into the spliced text. A restart copies the original script back, so the file
            // is then read again.
            std::memcpy(s->working, s->includeBuffer, static_cast<size_t>(length) + 1);
            p = 0;
            continue;
        }
        // While a tag is open, a second "\+" falls through to the end of the loop and prints a
        // plain '+'. An unknown type opens no tag, but its two characters are still consumed.
        if (d == '+' && s->rtPlus && !tagOpen) {
            if (p + 3 < length) {
                int type = tag_type(buf[p + 2], buf[p + 3]);
                if (type >= 0 && type < kRdsTagTypes) {
                    tagOpen = true;
                    tagType = type;
                    tagStart = out.length;
                }
                p += 4;
            } else {
                p = length;
            }
            continue;
        }
        if (d == '-' && tagOpen) {
            int tagLength = out.length - tagStart;
            if (tagLength > 64) tagLength = 64;
            // A colon inside an open tag empties out, which can leave tagStart beyond its end. In
            // "ab\+01c:x\-" the start is 2 but the length only 1, so the difference of -1 becomes
            // 0.
            if (tagLength < 0) tagLength = 0;
            RdsTagEntry& cur = s->currentTags[tagType];
            RdsTagEntry& fresh = s->newTags[tagType];
            // Start, length and text must all match for the tag to count as unchanged; the
            // terminator test stops a shorter new text from matching a longer old one.
            bool same = cur.start == tagStart && cur.length == tagLength &&
                        std::strncmp(cur.text, out.chars + tagStart, static_cast<size_t>(tagLength)) == 0 &&
                        cur.text[tagLength] == 0;
            if (!same) {
                fresh.start = tagStart;
                fresh.length = tagLength;
                std::memcpy(fresh.text, out.chars + tagStart, static_cast<size_t>(tagLength));
                fresh.text[tagLength] = 0;
                fresh.changed = 1;
            }
            fresh.present = 1;
            tagOpen = false;
            closedTag = true;
            p += 2;
            continue;
        }
        // Any other escaped character stands for itself, which is how a script prints '/', ':',
        // '<', '|' or a backslash.
        out.AppendChar(d);
        p += 2;
    }
    s->parsePos = p;
    // Measured again here because an include may have replaced the working script during this
    // pass.
    int workingLength = static_cast<int>(strnlen(s->working, kRdsScriptSize));
    if (s->parsePos < workingLength) s->singleItem = 0;
    s->tagsValid = closedTag ? 1 : 0;
    if (s->rtPlus) {
        // A changed tag replaces the stored one whole. Otherwise only its presence is updated, so
        // the stored text remains for comparison in later passes.
        for (int i = 0; i < kRdsTagTypes; ++i) {
            if (s->newTags[i].changed) s->currentTags[i] = s->newTags[i];
            else s->currentTags[i].present = s->newTags[i].present;
        }
    }
    s->atStart = s->parsePos == 0 ? 1 : 0;
    s->atEnd = s->parsePos >= workingLength ? 1 : 0;
    s->itemFlagShared = s->itemFlag;
}

void RDS::DecodeLoop(RdsTextSource* s) {
    for (;;) {
        while (s->request.WaitOnce() != 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", errno);
        }
        // Tested right after waking, so a wake-up meant for stopping does not run a pass.
        if (s->stop.load(std::memory_order_acquire)) return;
        rds_text_decode_pass(s);
        // Must follow the pass: the release store publishes its results to the thread that reads
        // busy with acquire.
        s->busy.store(0, std::memory_order_release);
        if (s->stop.load(std::memory_order_acquire)) return;
    }
}

// Returns 1 with an item. A 0 has two meanings told apart by timing: "!!" means the decode thread
// is still working, an empty string means the script has ended and needs a restart.
int rds_text_next_item(RdsTextSource* s, char* timing, char* item, int* step, int* mode, RdsSegmentList* tagTarget) {
    timing[0] = 0;
    item[0] = 0;
    *step = 0;
    *mode = 0;
    if (s->hasThread) {
        if (s->resultPending) {
            if (s->busy.load(std::memory_order_acquire)) {
                std::strcpy(timing, "!!");
                return 0;
            }
            s->resultPending = 0;
            // A result made before a restart is dropped; the request below starts the new script.
            if (!s->restartRequest.load()) {
                take_result(s, timing, item, step, mode, tagTarget);
                return 1;
            }
        }
        if (!s->restartRequest.load() && s->atEnd.load()) return 0;
        s->thread->LendPriority();
        // Set before the post; otherwise a quick pass could clear busy first and this store would
        // then leave it at 1 with no work running.
        s->busy.store(1, std::memory_order_relaxed);
        s->resultPending = 1;
        s->request.Post();
        std::strcpy(timing, "!!");
        return 0;
    }
    if (!s->restartRequest.load() && s->atEnd.load()) return 0;
    rds_text_decode_pass(s);
    take_result(s, timing, item, step, mode, tagTarget);
    return 1;
}

namespace {

// Lays out words into segments of eight characters.
void word_layout(RdsSegmentList* list, const char* item, int length, int step, bool fill, bool center, bool split,
                 TextBuffer& word) {
    word.Clear();
    bool splitRest = false;
    // Emits the collected word, if there is one. The remainder of a split word is not centred, so
    // it stays at the left as a continuation.
    auto flush = [&]() {
        if (word.length == 0) return;
        if (center && !splitRest) word.CenterInEight();
        list->AddScrolled(word.chars, word.length, step);
        word.Clear();
    };
    for (int i = 0; i < length; ++i) {
        char c = item[i];
        if (c == ' ') {
            if (fill) {
                int j = i + 1;
                while (j < length && item[j] != ' ') ++j;
                int next = j - (i + 1);
                // The blank is kept only if the whole next word fits as well. In "THE BEST HITS",
                // 3 + 1 + 4 is 8, so "THE BEST" shares a segment; 8 + 1 + 4 is too long and "HITS"
                // starts a new one.
                if (word.length + 1 + next <= 8) {
                    word.AppendChar(' ');
                } else {
                    flush();
                }
            } else {
                flush();
            }
            // Reset after the flush above, so that a split remainder ended by this blank is still
            // emitted uncentred.
            splitRest = false;
            continue;
        }
        // Cuts overlong words at eight characters: "BROADCASTING" becomes "BROADCAS" and "TING".
        if (split && word.length >= 8) {
            flush();
            splitRest = true;
        }
        word.AppendChar(c);
    }
    flush();
}

}  // namespace

// Fetches the next item and rebuilds the class's segment list from it. True means a new item was
// taken, even if it is empty; false means the list was cleared or holds a repeat.
bool rds_refill_segments(RDS* rds, int cls, bool restarting) {
    RdsTextSource* s = rds->texts[cls];
    RdsSegmentList* list = rds->lists[cls];
    if (!s || !list) return false;
    char* timing = s->timingOut;
    char* item = s->itemOut;
    int step = 0, mode = 0;
    int r = rds_text_next_item(s, timing, item, &step, &mode, list);
    // The script has ended, so it starts over at once. With a decode thread the second call only
    // posts the request and reports "!!".
    if (r == 0 && std::strcmp(timing, "!!") != 0) {
        rds_text_restart(s);
        r = rds_text_next_item(s, timing, item, &step, &mode, list);
    }
    // An empty item is passed over once, so a second empty one in a row is accepted and leaves the
    // list empty.
    if (r == 1 && item[0] == 0) r = rds_text_next_item(s, timing, item, &step, &mode, list);
    if (r == 0) {
        if (std::strcmp(timing, "!!") == 0 && restarting) {
            // A new script whose first item is still being expanded: nothing of the old one goes
            // out again; the class sends its new item at its next turn.
            list->Clear();
            return false;
        }
        if (std::strcmp(timing, "!!") == 0 && list->count > 0) {
            // Repeat path: the last segment goes out once more.
            int last = list->count - 1;
            if (last > 0)
                std::memmove(list->text.chars, list->Segment(last), static_cast<size_t>(list->segmentLength));
            list->text.length = list->segmentLength;
            list->text.chars[list->text.length] = 0;
            list->scroll[0] = 0;
            list->count = 1;
            list->ApplyTiming("1t", 0, 0);
            return false;
        }
        list->Clear();
        return false;
    }
    // A result of 1 leaves no request outstanding, so the decode thread is idle and the source's
    // fields can be read here without a lock.
    const bool single = s->singleItem != 0;
    list->Clear();
    if (s->tagsValid && s->rtPlus) list->hasTags = 1;
    int length = static_cast<int>(strnlen(item, kRdsScriptSize));
    if (length == 0) return true;
    TextBuffer word;
    word.Borrow(s->wordStore, kRdsScriptSize + 1);
    if (mode == 1) {
        word_layout(list, item, length, step, true, false, false, word);
    } else if (mode == 2) {
        word_layout(list, item, length, step, false, false, false, word);
    } else if (step != 0 || mode >= 3) {
        list->AddScrolled(item, length, step);
    } else if (cls != GroupPs) {
        list->AddScrolled(item, length, 0);
    } else {
        while (length > 8 && item[length - 1] == ' ') --length;
        // Default layout for GroupPs: short words share a segment, are centred, and words beyond
        // eight characters are split.
        word_layout(list, item, length, step, true, true, true, word);
    }
    const int count = list->count;
    const float defaultTime = cls == GroupRadioText ? 30.0f : 3.0f;
    for (int i = 0; i < count; ++i) {
        // Scrolling segments are governed by two repeats and the others by time; -1 marks the
        // unused limit. A lone segment of a single-item script gets time 0.
        if (list->scroll[i] > 0) {
            list->minTime[i] = -1.0f;
            list->minRepeats[i] = 2;
        } else {
            list->minRepeats[i] = -1;
            list->minTime[i] = (single && count == 1) ? 0.0f : defaultTime;
        }
    }
    if (timing[0]) {
        int i = 0;
        while (i < count) {
            int j = i;
            // Segments numbered 1, 2, 3 belong to one scrolled text and receive the timing as a
            // group. Scroll values 1, 2, 3, 0 give the ranges 0 to 2 and 3 to 3. This runs after
            // the defaults so that they do not overwrite the script's timing.
            if (list->scroll[i] == 1)
                while (j + 1 < count && list->scroll[j + 1] > 1) ++j;
            list->ApplyTiming(timing, i, j);
            i = j + 1;
        }
    }
    return true;
}
