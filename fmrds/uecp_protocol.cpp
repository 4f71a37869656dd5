// The remote-control command protocols: ASCII command lines and UECP frames. Every command ends
// in RdsSettings setters with remote 1, so remote changes reach the live encoder only.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "fmrds/rds_settings.h"
#include "fmrds/uecp_config.h"
#include "fmrds/uecp_server.h"

namespace {

// The backslash belongs to the set itself, so a backslash in plain text is escaped too and cannot
// combine with the character after it into a script command.
bool is_escaped_char(char c) { return c == '/' || c == ':' || c == '<' || c == '>' || c == '\\' || c == '|'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_value_separator(char c) { return c == ' ' || c == ',' || c == ';'; }

// Works on the character code: '0' is 0x30 and gives 0, '1' is 0x31 and gives 1. An empty value
// gives 0, because its terminator is read.
int lowest_bit(const char* value) { return value[0] & 1; }

// First n characters of value (fewer when it ends earlier).
int prefix_length(const char* value, int n) { return static_cast<int>(strnlen(value, static_cast<size_t>(n))); }

}  // namespace

// Compares without regard to case and demands a separator right behind the keyword, so "PS" does
// not match "PS_TEXT=abc" and "RT" does not match "RT+=4". That is why ExecuteLine may test short
// keywords before longer ones. *offset is written only on a match and then points at the first
// character of the value.
bool match_command_keyword(const char* line, int* offset, const char* keyword) {
    int k = 0;
    for (; keyword[k]; ++k) {
        if (!line[k] || lower(line[k]) != lower(keyword[k])) return false;
    }
    const char next = line[k];
    if (next == '=' || next == ' ' || next == ':') {
        *offset = k + 1;
        return true;
    }
    // ParseAscii leaves a line feed inside the line when '=' follows it, so "TEXT\n=abc" arrives
    // here whole; both characters are skipped to reach the value.
    if (next == '\n' && line[k + 1] == '=') {
        *offset = k + 2;
        return true;
    }
    return false;
}

// Stops at n characters or at the terminator, whichever comes first, and returns the escaped
// length. Each input character can become two, so out needs 2 * n + 1 bytes: 17 for an
// eight-character name, 129 for 64 characters.
int escape_rds_text(const char* in, int n, char* out) {
    int w = 0;
    for (int i = 0; i < n && in[i]; ++i) {
        if (is_escaped_char(in[i])) out[w++] = '\\';
        out[w++] = in[i];
    }
    out[w] = 0;
    return w;
}

// tags holds two triples of type, start and length, where start + length is the index of the last
// tagged character. With {4, 0, 4} and "Queen live" the result is "\+04Queen\- live". A triple of
// zeros counts as absent, and one of -1 never equals a position, so neither leaves a mark.
// Positions count characters before escaping. The worst case is 128 bytes of text, 12 of marks and
// the terminator.
void format_rtplus_text(char* out, const char* text, const int* tags) {
    const bool present1 = tags[0] != 0 || tags[1] != 0 || tags[2] != 0;
    const bool present2 = tags[3] != 0 || tags[4] != 0 || tags[5] != 0;
    const int length = prefix_length(text, 64);
    int w = 0;
    // The mask keeps the type within two digits, so an opening mark takes exactly four characters.
    auto open = [&](int type) { w += std::snprintf(out + w, 8, "\\+%02d", type & 63); };
    for (int j = 0;; ++j) {
        if (present1 && tags[1] == j) open(tags[0]);
        if (present2 && tags[4] == j) open(tags[3]);
        if (j >= length) break;
        if (is_escaped_char(text[j])) out[w++] = '\\';
        out[w++] = text[j];
        if (present1 && tags[1] + tags[2] == j) {
            out[w++] = '\\';
            out[w++] = '-';
        }
        if (present2 && tags[4] + tags[5] == j) {
            out[w++] = '\\';
            out[w++] = '-';
        }
    }
    out[w] = 0;
}

// The result is second minus first, positive when second is later: 12:00:00 and 12:00:05 with
// fraction 0.25 give 5.25. Both dates are read as UTC. Copies are used because timegm normalises
// the struct it is given.
double seconds_between_dates(const struct tm& first, double fraction, const struct tm& second) {
    struct tm a = first, b = second;
    a.tm_isdst = 0;
    b.tm_isdst = 0;
    return static_cast<double>(timegm(&b) - timegm(&a)) + fraction;
}

// Removes the commands \R and \F in either case, with an optional D and a quoted name behind them:
// 'Hi \R"a.txt" you' becomes 'Hi  you'. The output is never longer than the input, so n + 1 bytes
// are enough for out.
int strip_script_file_commands(const char* in, int n, char* out) {
    int w = 0;
    int i = 0;
    while (i < n && in[i]) {
        if (in[i] != '\\' || i + 1 >= n || !in[i + 1]) {
            out[w++] = in[i++];
            continue;
        }
        const char d = in[i + 1];
        if (d == 'R' || d == 'r' || d == 'F' || d == 'f') {
            int q = i + 2;
            if (q < n && (in[q] == 'D' || in[q] == 'd')) ++q;
            if (q < n && in[q] == '"') {
                // Without a closing quote the name is taken to run to the end, so the rest of the
                // input is dropped with the command.
                const void* close = std::memchr(in + q + 1, '"', static_cast<size_t>(n - q - 1));
                q = close ? static_cast<int>(static_cast<const char*>(close) - in) + 1 : n;
            }
            i = q;
            continue;
        }
        // Any other escape is copied as a pair. Stepping over both characters keeps the second
        // backslash of "\\R" from being read as the start of a file command.
        out[w++] = in[i];
        out[w++] = d;
        i += 2;
    }
    out[w] = 0;
    return w;
}

// CRC with polynomial 0x1021, start value 0xFFFF, high bit first, inverted at the end; the ASCII
// digits "123456789" give 0xD64E. The casts cut the int arithmetic back to 16 bits after each
// shift.
uint16_t uecp_crc16(const uint8_t* data, int length) {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
        for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

// ---- ASCII commands ----

void UecpServer::ResetParser() {
    parseFlag = 0;
    lastRadioText[0] = 0;
    // -1 stands for "no tag": it matches no text position in format_rtplus_text.
    for (int& v : rtPlus) v = -1;
    radioTextFromAscii = 0;
    packetCounter = 0;
    for (int& c : elementCounters) c = 0;
}

// The block is per server slot and covers the text commands; switches and codes such as TA, PI or
// PTY do not ask for it. Without a config nothing is blocked.
bool UecpServer::TextsBlocked() const { return config && config->blockTexts[slot] != 0; }

// Counts one per ASCII line and one per UECP element. The member holds the running number, and
// config receives a copy of it for the slot.
void UecpServer::CountPacket() {
    ++packetCounter;
    if (config) config->packetCount[slot] = packetCounter;
}

// Splits the buffer in place by writing terminators over the line ends, so text must be writable
// and needs one byte of room behind length. "TA=1\rTP=1\r\n" runs as "TA=1" and "TP=1". A CR LF
// pair in the middle produces an empty line, which is counted but matches no keyword.
void UecpServer::ParseAscii(char* text, int length) {
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
    if (length <= 0) return;
    text[length] = 0;
    int p = 0;
    while (p < length) {
        while (p < length && text[p] == ' ') ++p;
        int start = p;
        while (p < length) {
            const char c = text[p];
            if (c == '\r' || c == 0x1A || c == 0) break;
            // A line feed directly before '=' belongs to the command and does not end the line;
            // match_command_keyword takes the pair as its separator.
            if (c == '\n' && !(p + 1 < length && text[p + 1] == '=')) break;
            ++p;
        }
        const bool more = p < length;
        text[p] = 0;
        CountPacket();
        ExecuteLine(text + start);
        if (!more) break;
        ++p;
    }
}

void UecpServer::ApplyRadioText(const char* value) {
    char first[65];
    const int n = prefix_length(value, 64);
    std::memcpy(first, value, static_cast<size_t>(n));
    first[n] = 0;
    // A repeat of the same first 64 characters ends here, before any setter is called.
    if (std::strcmp(first, lastRadioText) == 0) return;
    // The text is remembered unescaped, because the RT+ positions refer to plain characters and
    // format_rtplus_text does its own escaping.
    std::memcpy(lastRadioText, first, static_cast<size_t>(n) + 1);
    char escaped[130];
    escape_rds_text(first, n, escaped);
    if (settings) {
        settings->SetRadioText(escaped, 1, 1, 0);
        settings->SetRadioTextEnabled(1, 1);
    }
    radioTextFromAscii = 1;
}

void UecpServer::ApplyDynamicPs(const char* value) {
    char escaped[132];
    int w = 0;
    // This '<' goes in unescaped, while a '<' inside the value gets a backslash. The buffer holds
    // it plus 64 escaped characters and the terminator, 130 bytes.
    if (parseFlag) escaped[w++] = '<';
    escape_rds_text(value, prefix_length(value, 64), escaped + w);
    if (settings) settings->SetPsText(escaped, 0, 1);
}

// Builds the whole text anew from the remembered plain text and the current tags. With all tags at
// -1 it sends the text without marks, which is how RTPRUN takes them off again.
void UecpServer::SendTaggedRadioText() {
    char tagged[200];
    format_rtplus_text(tagged, lastRadioText, rtPlus);
    if (settings) settings->SetRadioText(tagged, 1, 1, 0);
}

// The first matching keyword wins, and match leaves the start of the value in at. A line that
// matches none is ignored.
void UecpServer::ExecuteLine(const char* line) {
    int at = 0;
    auto match = [&](std::initializer_list<const char*> keywords) {
        for (const char* k : keywords)
            if (match_command_keyword(line, &at, k)) return true;
        return false;
    };
    RdsSettings* s = settings;
    // Keeps 8 KB off the stack, with one buffer per thread so that servers on different threads do
    // not overwrite each other. The size fits the 8192 characters that the script commands take at
    // most, plus the terminator.
    static thread_local char scratch[8192 + 1];

    if (match({"PS"})) {
        if (TextsBlocked() || !s) return;
        char escaped[17];
        escape_rds_text(line + at, prefix_length(line + at, 8), escaped);
        s->SetPsText(escaped, 1, 1);
    } else if (match({"PTYN"})) {
        if (TextsBlocked() || !s) return;
        char escaped[17];
        int n = escape_rds_text(line + at, prefix_length(line + at, 8), escaped);
        s->SetPtynText(escaped, 1);
        // An empty value switches PTYN off, so "PTYN=" is the way to end it.
        s->SetPtynEnabled(n > 0 ? 1 : 0, 1);
    } else if (match({"VARNOKPS"})) {
        if (TextsBlocked() || !s) return;
        // A script from the network may not read files.
        strip_script_file_commands(line + at, prefix_length(line + at, 8192), scratch);
        s->SetPsText(scratch, 0, 1);
    } else if (match({"DPS", "PS_TEXT", "DYNPS", "DPS1"})) {
        if (TextsBlocked()) return;
        ApplyDynamicPs(line + at);
    } else if (match({"PARSE"})) {
        // Only stored here; it takes effect with the next dynamic PS text, not on the one already
        // set.
        parseFlag = static_cast<uint8_t>(lowest_bit(line + at));
    } else if (match({"TEXT", "RT", "RT_TEXT", "DYNRT", "RT1", "NEWS"})) {
        if (TextsBlocked()) return;
        ApplyRadioText(line + at);
    } else if (match({"DPSTEXT"})) {
        // ApplyRadioText skips an unchanged text, but the PS text is set every time.
        if (TextsBlocked()) return;
        ApplyRadioText(line + at);
        ApplyDynamicPs(line + at);
    } else if (match({"RT+", "RTP", "RTPLUS"})) {
        if (TextsBlocked()) return;
        // Cleared first, so a shorter list leaves the remaining numbers at -1. For "Queen - Song"
        // the command "RT+=4,0,4,1,8,3" tags "Queen" with type 4 and "Song" with type 1.
        for (int& v : rtPlus) v = -1;
        const char* v = line + at;
        for (int i = 0; i < 6; ++i) {
            if (*v < '0' || *v > '9') break;
            int number = 0;
            while (*v >= '0' && *v <= '9') {
                // Further digits are read over but no longer added, which keeps the number below
                // 1000000 and the sum of start and length far from overflow.
                if (number < 100000) number = number * 10 + (*v - '0');
                ++v;
            }
            rtPlus[i] = number;
            // Just one separator is skipped. After "4,,5" the second field starts with a comma,
            // which ends the list with only the first number set.
            if (is_value_separator(*v)) ++v;
        }
        for (int t = 0; t < 2; ++t) {
            int* tag = rtPlus + 3 * t;
            // A triple is kept or dropped as a whole. One that was cut short still has -1 as its
            // length and is dropped here.
            if (tag[0] > 63 || tag[1] > 63 || tag[1] + tag[2] > 64 || tag[2] < 0) tag[0] = tag[1] = tag[2] = -1;
        }
        // TEXT sends its text plain, so the marks go out with the RT+ that follows it. If the
        // current RadioText did not come from an ASCII text command, the tags are only stored.
        if (radioTextFromAscii) SendTaggedRadioText();
    } else if (match({"AFCH"})) {
        if (!s) return;
        const char* v = line + at;
        for (int entry = 0; entry < 25; ++entry) {
            int number = 0;
            bool digits = false;
            for (;; ++v) {
                int d;
                if (*v >= '0' && *v <= '9') d = *v - '0';
                else if (*v >= 'a' && *v <= 'f') d = *v - 'a' + 10;
                else if (*v >= 'A' && *v <= 'F') d = *v - 'A' + 10;
                else break;
                if (number < 100000) number = number * 10 + d;
                digits = true;
            }
            if (!digits) {
                // The first field without a digit ends the list, and the remaining entries are set
                // to -1 so that none of a longer earlier list survive. The shared counter also
                // ends the outer loop.
                for (; entry < 25; ++entry) s->SetAfEntryA(entry, -1, 1);
                break;
            }
            if (is_value_separator(*v)) ++v;
            s->SetAfEntryA(entry, number, 1);
        }
    } else if (match({"VARNOKAFA"})) {
        if (!s) return;
        const char* v = line + at;
        for (int entry = 0; entry < 25; ++entry) {
            double mhz = 0.0;
            bool digits = false;
            while (*v >= '0' && *v <= '9') {
                // The bound keeps the later conversion to int within range however many digits
                // arrive.
                if (mhz < 1e6) mhz = mhz * 10.0 + (*v - '0');
                digits = true;
                ++v;
            }
            if (*v == '.') {
                ++v;
                double scale = 0.1;
                while (*v >= '0' && *v <= '9') {
                    mhz += (*v - '0') * scale;
                    scale *= 0.1;
                    digits = true;
                    ++v;
                }
            }
            if (!digits) {
                for (; entry < 25; ++entry) s->SetAfEntryA(entry, -1, 1);
                break;
            }
            if (is_value_separator(*v)) ++v;
            // Converts MHz to steps of 0.1 above 87.5: 98.3 gives 10.8 * 10 + 0.5 = 108.5 and so
            // 108. Adding 0.5 is needed because decimal fractions are inexact in binary and could
            // otherwise truncate to the step below.
            s->SetAfEntryA(entry, static_cast<int>((mhz - 87.5) * 10.0 + 0.5), 1);
        }
        // A list in MHz also selects method 0, while the three B list commands select method 1.
        // AFCH leaves the method as it is.
        s->SetAfMethod(0, 1);
    } else if (match({"VARNOKAFBMAIN", "VARNOKAFB0MAIN"})) {
        if (!s) return;
        // The second argument selects the list: 0 main, 1 same, 2 regional.
        s->SetAfBListText(0, 0, line + at);
        s->SetAfMethod(1, 1);
    } else if (match({"VARNOKAFBSAME", "VARNOKAFB0SAME"})) {
        if (!s) return;
        s->SetAfBListText(0, 1, line + at);
        s->SetAfMethod(1, 1);
    } else if (match({"VARNOKAFBREGIO", "VARNOKAFBREGIONAL", "VARNOKAFB0REGIO", "VARNOKAFB0REGIONAL"})) {
        if (!s) return;
        s->SetAfBListText(0, 2, line + at);
        s->SetAfMethod(1, 1);
    } else if (match({"VARNOKRT"})) {
        if (TextsBlocked() || !s) return;
        strip_script_file_commands(line + at, prefix_length(line + at, 8192), scratch);
        s->SetRadioText(scratch, 0, 1, 0);
        s->SetRadioTextEnabled(1, 1);
        // The script now replaces the plain text, so a later RT+ or RTPRUN must not send
        // lastRadioText over it.
        radioTextFromAscii = 0;
    } else if (match({"RTPRUN"})) {
        for (int& v : rtPlus) v = -1;
        if (radioTextFromAscii) SendTaggedRadioText();
    } else if (match({"DI"})) {
        if (s) s->SetStereo(lowest_bit(line + at), 1);
    } else if (match({"MS"})) {
        if (s) s->SetMusic(lowest_bit(line + at), 1);
    } else if (match({"PI"})) {
        int pi = 0;
        // Characters that are not hex digits are skipped and the last four digits count: "0xD3C2"
        // gives 0xD3C2, and "12345" gives 0x2345.
        for (const char* v = line + at; *v; ++v) {
            int d;
            if (*v >= '0' && *v <= '9') d = *v - '0';
            else if (*v >= 'a' && *v <= 'f') d = *v - 'a' + 10;
            else if (*v >= 'A' && *v <= 'F') d = *v - 'A' + 10;
            else continue;
            pi = ((pi << 4) | d) & 0xFFFF;
        }
        if (s) s->SetPi(pi, 1);
    } else if (match({"TA"})) {
        if (s) s->SetTa(lowest_bit(line + at), 1);
    } else if (match({"TP"})) {
        if (s) s->SetTp(lowest_bit(line + at), 1);
    } else if (match({"PTY"})) {
        int pty = 0;
        // Digits are collected from the whole value, whatever stands between them; a value without
        // digits gives 0.
        for (const char* v = line + at; *v; ++v)
            if (*v >= '0' && *v <= '9' && pty < 100000) pty = pty * 10 + (*v - '0');
        if (s) s->SetPty(pty, 1);
    }
}

// ---- UECP frames ----

int UecpServer::ParseUecp(uint8_t* buf, int length) {
    // Works through the complete frames, each from 0xFE to 0xFF, and returns how many bytes of an
    // unfinished frame now lie at the front of buf. The caller has to append the next received
    // bytes behind them.
    int pos = 0;
    for (;;) {
        const uint8_t* start = static_cast<const uint8_t*>(std::memchr(buf + pos, 0xFE, static_cast<size_t>(length - pos)));
        if (!start) return 0;  // nothing of a frame is left
        const int s = static_cast<int>(start - buf);
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(buf + s + 1, 0xFF, static_cast<size_t>(length - s - 1)));
        if (!end) {
            const int kept = length - s;
            // The regions may overlap, hence memmove. Bytes in front of the start mark are
            // dropped.
            std::memmove(buf, buf + s, static_cast<size_t>(kept));
            return kept;
        }
        const int e = static_cast<int>(end - buf);
        pos = e + 1;
        // Nothing between the marks. If this was the end of the buffer, the next search covers
        // zero bytes and finds no start, which ends the loop.
        if (e == s + 1) continue;
        uint8_t frame[kUecpFrameBody];
        int n = 0;
        for (int i = s + 1; i < e && n < kUecpFrameBody; ++i) {
            uint8_t b = buf[i];
            // Undoes the byte stuffing: FD 00 stands for 0xFD, FD 01 for 0xFE and FD 02 for 0xFF.
            // It has to come after the search for the end mark, since a restored 0xFF would
            // otherwise look like one.
            if (b == 0xFD && i + 1 < e) b = static_cast<uint8_t>(0xFD + buf[++i]);
            frame[n++] = b;
        }
        ProcessFrame(frame, n);
        if (pos >= length) return 0;
    }
}

// The upper ten bits are the site and the lower six the encoder: 0x0105 is site 4, encoder 5. Both
// parts must pass their own filter list.
bool UecpServer::AddressPasses(int address) const {
    if (!config || !config->specific) return true;
    const int site = (address >> 6) & 0x3FF;
    const int encoder = address & 0x3F;
    auto passes = [](const Relaxed<uint8_t>* on, const Relaxed<int32_t>* addresses, int value) {
        bool any = false;
        for (int i = 0; i < kUecpFilters; ++i) {
            if (!on[i]) continue;
            any = true;
            const int a = addresses[i];
            // Zero is a wildcard on either side, in the filter and in the frame.
            if (a == 0 || value == 0 || value == a) return true;
        }
        // A list with no filter switched on lets every address through.
        return !any;
    };
    return passes(config->siteFilterOn, config->siteAddress, site) &&
           passes(config->encoderFilterOn, config->encoderAddress, encoder);
}

namespace {

// Length of the element at e (avail bytes left in the message field); 0 for an unknown code,
// -1 when the bytes that give its length are missing.
int element_length(const uint8_t* e, int avail) {
    // at yields -1 for a byte beyond the field, and plus passes that on instead of adding it, so a
    // truncated element is told apart from one with length 0.
    auto at = [&](int i) { return i < avail ? e[i] : -1; };
    auto plus = [&](int base, int i) { return at(i) < 0 ? -1 : base + at(i); };
    switch (e[0]) {
        case 0x01: case 0x06: return 5;
        case 0x02: case 0x3E: return 11;
        case 0x03: case 0x04: case 0x05: case 0x07: return 4;
        // The length byte is at index 3 and counts what follows it: a value of 11 makes an element
        // of 15 bytes.
        case 0x0A: case 0x13: return plus(4, 3);
        case 0x0D: return 9;
        case 0x19: return 2;
        case 0x1A: return 4;
        case 0x24: case 0x25: return 7;
        case 0x2B: return 6;
        case 0x2E: return 5;
        case 0x30: return plus(2, 1);
        // The top bit of the fourth byte announces one more byte.
        case 0x3F: return at(3) < 0 ? -1 : (at(3) & 0x80 ? 5 : 4);
        case 0x40: return 8;
        // read over without effect
        case 0x09: case 0x0E: case 0x12: case 0x15: case 0x18: case 0x22: case 0x27: case 0x2A: case 0x3B:
        case 0x3C: case 0x3D: case 0x44: return 3;
        case 0x1C: case 0x1D: case 0x1E: case 0x2C: return 2;
        case 0x0C: case 0x23: case 0x3A: return 4;
        case 0x32: case 0x45: case 0x47: return 5;
        case 0x31: return 7;
        case 0x42: return 8;
        case 0x08: case 0x10: return 9;
        case 0x11: case 0x20: return 13;
        case 0x14: return plus(4, 3);
        case 0x0B: case 0x16: case 0x28: case 0x29: case 0x38: case 0x41: return plus(3, 2);
        case 0x17: case 0x1B: case 0x26: case 0x2D: case 0x33: case 0x34: case 0x35: case 0x43: case 0x46:
        case 0x48: case 0xAA: case 0xDA: return plus(2, 1);
        default: return 0;
    }
}

}  // namespace

void UecpServer::ProcessFrame(const uint8_t* d, int n) {
    // The smallest frame has two address bytes, one byte that is not evaluated here, the field
    // length and two CRC bytes.
    if (n < 6) return;
    const int before = n - 2;
    const uint16_t crc = static_cast<uint16_t>((d[before] << 8) | d[before + 1]);
    if (uecp_crc16(d, before) != crc) return;
    const int mfl = d[3];
    // The length byte has to agree with what was received: a field of 5 bytes needs 5 + 4 = 9
    // bytes before the CRC.
    if (mfl + 4 != before) return;
    if (!AddressPasses((d[0] << 8) | d[1])) return;
    const uint8_t* m = d + 4;
    const bool specific = config && config->specific;
    // Read once per frame, so all its elements are judged by the same numbers even if a settings
    // pass changes them meanwhile.
    const int ownDsn = config ? static_cast<int>(config->dsn) : 0;
    const int ownPsn = config ? static_cast<int>(config->psn) : 0;
    for (int p = 0; p < mfl;) {
        const uint8_t* e = m + p;
        CountPacket();
        // Counted before the length is known, so unknown and cut-off elements are included. The
        // index is the raw code byte, 0 to 255.
        ++elementCounters[e[0]];
        const int length = element_length(e, mfl - p);
        // An unknown code ends the frame, and so does an element that overruns the field.
        if (length <= 0 || p + length > mfl) return;
        // Not every element carries these two numbers. For the clock, for example, they are date
        // bytes, and the branches for such elements do not look at main, eon or psn.
        const int dsn = length > 1 ? e[1] : 0;
        const int psn = length > 2 ? e[2] : 0;
        const bool dsnMatch = dsn == 0 || ownDsn == 0 || dsn == ownDsn;
        bool main = true, eon = false;
        // With filtering off, each element goes to the main programme. With it on, a foreign DSN
        // leaves both flags off, while a matching DSN with another PSN goes to the EON data of
        // that PSN: own PSN 2 and element PSN 5 address EON entry 5.
        if (specific) {
            if (!dsnMatch) {
                main = false;
            } else if (!(psn == 0 || ownPsn == 0 || psn == ownPsn)) {
                main = false;
                eon = true;
            }
        }
        ApplyElement(e, length, main, eon, dsnMatch, psn);
        p += length;
    }
}

// Reads e at fixed offsets without checking them, relying on ProcessFrame having verified that the
// whole element lies inside the message field.
void UecpServer::ApplyElement(const uint8_t* e, int length, bool main, bool eon, bool dsnMatch, int psn) {
    RdsSettings* s = settings;
    if (!s) return;
    // Two bytes, high byte first.
    auto word = [&](int i) { return (e[i] << 8) | e[i + 1]; };
    switch (e[0]) {
        case 0x01:
            if (main) s->SetPi(word(3), 1);
            else if (eon) s->SetEonPiRemote(psn, word(3));
            break;
        case 0x02: {
            if (TextsBlocked()) break;
            char raw[9];
            int n = 0;
            while (n < 8 && e[3 + n]) {
                raw[n] = static_cast<char>(e[3 + n]);
                ++n;
            }
            raw[n] = 0;
            if (main) {
                char escaped[17];
                escape_rds_text(raw, n, escaped);
                s->SetPsText(escaped, 1, 1);
            } else if (eon) {
                // The EON name is handed over as all eight bytes without escaping, unlike the main
                // PS, which goes through the script text.
                char all[9];
                std::memcpy(all, e + 3, 8);
                all[8] = 0;
                s->SetEonPsRemote(psn, all);
            }
            break;
        }
        case 0x03:
            if (main) {
                s->SetTa(e[3] & 1, 1);
                s->SetTp((e[3] >> 1) & 1, 1);
            } else if (eon) {
                s->SetEonTaRemote(psn, e[3] & 1);
                s->SetEonTpRemote(psn, (e[3] >> 1) & 1);
            }
            break;
        case 0x04:
            if (main) {
                s->SetStereo(e[3] & 1, 1);
                s->SetArtificialHead((e[3] >> 1) & 1, 1);
                s->SetCompressed((e[3] >> 2) & 1, 1);
                s->SetDynamicPty((e[3] >> 3) & 1, 1);
            }
            break;
        case 0x05:
            if (main) s->SetMusic(e[3] & 1, 1);
            break;
        case 0x06:
            if (main) s->SetPin(word(3), 1);
            else if (eon) s->SetEonPinRemote(psn, word(3));
            break;
        case 0x07:
            // A larger value is dropped and not masked, so 32 does not turn into 0.
            if (e[3] > 31) break;
            if (main) s->SetPty(e[3], 1);
            else if (eon) s->SetEonPtyRemote(psn, e[3]);
            break;
        case 0x0A: {
            if (!main || TextsBlocked()) break;
            const int mel = e[3];
            // MEL counts the configuration byte; an empty RadioText has no characters at all.
            int chars = mel > 1 ? mel - 1 : 0;
            // Keeps the text within raw, and its escaped form within the 130 bytes below.
            if (chars > 64) chars = 64;
            const int configuration = mel >= 1 ? e[4] : 0;
            char raw[65];
            int n = 0;
            for (; n < chars && e[5 + n]; ++n) raw[n] = static_cast<char>(e[5 + n]);
            raw[n] = 0;
            char escaped[130];
            escape_rds_text(raw, n, escaped);
            s->SetRadioText(escaped, 1, 1, configuration & 1 ? 2 : 1);
            // A length of 0 switches RadioText off. A length of 1, the configuration byte alone,
            // sets an empty text and leaves it switched on.
            s->SetRadioTextEnabled(mel != 0 ? 1 : 0, 1);
            break;
        }
        case 0x0D: {
            struct tm remote = {};
            // The year byte counts from 2000, while tm_year counts from 1900 and tm_mon from 0.
            remote.tm_year = 2000 + e[1] - 1900;
            remote.tm_mon = e[2] - 1;
            remote.tm_mday = e[3];
            remote.tm_hour = e[4];
            remote.tm_min = e[5];
            remote.tm_sec = e[6];
            const int hundredths = e[7];
            const int offsetByte = e[8];
            const time_t now = std::time(nullptr);
            struct tm system;
            gmtime_r(&now, &system);
            // The received time is compared with the system's UTC time; a sender 5 seconds ahead
            // with 50 hundredths gives 5.5.
            const double difference = seconds_between_dates(system, hundredths / 100.0, remote);
            const bool fixed = !e[1] && !e[2] && !e[3] && !e[4] && !e[5] && !e[6] && !e[7];
            // Bit 5 is the sign and the low five bits are the amount: 0x22 gives -2 and 0x04 gives
            // 4.
            const int offset = (offsetByte & 0x20) ? -(offsetByte & 0x1F) : (offsetByte & 0x1F);
            s->SetClockTime(fixed ? 1 : 0, offset, difference);
            break;
        }
        case 0x13: {
            if (!main) break;
            const int mel = e[3];
            if (mel >= 2) {
                // The length covers the two-byte start index, so a length of 5 writes three
                // entries from start on. Below 2 there is no index, and only the remote list is
                // marked active.
                const int start = word(4);
                for (int i = 0; i < mel - 2; ++i) s->SetAfEntry(start + i, e[6 + i]);
            }
            s->SetRemoteAfActive(1);
            break;
        }
        case 0x19:
            s->SetClockTimeEnabled(e[1] & 1, 1);
            break;
        case 0x1A: {
            // Tested directly and not through main, because the third byte holds variant and code
            // bits here and no PSN.
            if (!dsnMatch) break;
            const int variant = (e[2] >> 4) & 7;
            // Twelve bits spread over two bytes: 0x3A 0x5C is variant 3 with code 0xA5C.
            const int code = ((e[2] & 15) << 8) | e[3];
            if ((variant == 0 || variant == 7) && config && config->blockSlowLabelling) break;
            s->SetSlowLabellingCode(variant, code);
            break;
        }
        case 0x24:
        case 0x25: {
            // 0x24 carries the group type in bits 1 to 4 and the version in bit 0, so 0x17 is type
            // 11, version 1. For 0x25 the type is always 6 and only the version bit is used.
            const int type = e[0] == 0x25 ? 6 : (e[1] >> 1) & 15;
            s->QueueGroupData(type, e[1] & 1, (e[2] >> 5) & 3, e[2] & 31, word(3), word(5));
            break;
        }
        case 0x2B:
            // Type and version are fixed, so there is no byte for them and the data starts one
            // byte earlier than in 0x24.
            s->QueueGroupData(9, 0, (e[1] >> 5) & 3, e[1] & 31, word(2), word(4));
            break;
        case 0x2E:
            if (main) s->SetLinkageActuator((e[3] >> 7) & 1);
            else if (eon) s->SetEonLinkageRemote(psn, (e[3] >> 7) & 1, word(3));
            break;
        case 0x30: {
            const int mel = e[1];
            const int repetitions = (e[2] >> 1) & 15;
            const int kind = (e[2] >> 5) & 3;
            // The length includes the control byte, and each record takes five bytes: 11 gives two
            // records, and an incomplete last one is left out.
            const int records = mel >= 1 ? (mel - 1) / 5 : 0;
            // The whole set is queued in turn for each repetition, so two records sent twice go
            // out as 1, 2, 1, 2. A repetition count of 0 queues nothing.
            for (int r = 0; r < repetitions; ++r)
                for (int k = 0; k < records; ++k) {
                    const uint8_t* rec = e + 3 + 5 * k;
                    s->QueueGroupData(8, 0, kind, rec[0] & 31, (rec[1] << 8) | rec[2], (rec[3] << 8) | rec[4]);
                }
            break;
        }
        case 0x3E: {
            if (!main || TextsBlocked()) break;
            char raw[9];
            int n = 0;
            while (n < 8 && e[3 + n]) {
                raw[n] = static_cast<char>(e[3 + n]);
                ++n;
            }
            char escaped[17];
            escape_rds_text(raw, n, escaped);
            s->SetPtynText(escaped, 1);
            // Switched on even when the name is empty, unlike the ASCII command PTYN.
            s->SetPtynEnabled(1, 1);
            break;
        }
        case 0x3F:
            if (main)
                s->SetEonFlagsRemote(psn, e[3] & 1, (e[3] >> 1) & 1, (e[3] >> 2) & 1, (e[3] >> 3) & 1,
                                     (e[3] >> 4) & 1, (e[3] >> 6) & 1);
            break;
        case 0x40:
            s->ConfigureOda(e[1], word(2), e[4], word(5));
            break;
        default:
            break;  // read over
    }
    (void)length;
}
