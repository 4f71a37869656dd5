#include "web/server/http_request.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/sha.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }
bool ends_path(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool starts_with_nocase(const char* text, const char* word) {
    for (; *word; ++text, ++word)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*word)))
            return false;
    return true;
}

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The value of a header line "name: value" (name in any case), ending at the line end, or also
// at a space or tab when `word`.
std::string_view header_value(const char* headers, const char* end, const char* name, bool word) {
    const size_t n = std::strlen(name);
    const char* line = headers;
    while (line < end) {
        const char* next = line;
        while (next < end && *next != '\n' && *next != '\0') ++next;
        if (static_cast<size_t>(next - line) > n && starts_with_nocase(line, name) && line[n] == ':') {
            const char* v = line + n;
            while (v < next && (*v == ':' || is_space_or_tab(*v))) ++v;
            const char* e = v;
            while (e < next && *e != '\r' && !(word && is_space_or_tab(*e))) ++e;
            if (!word)
                while (e > v && is_space_or_tab(e[-1])) --e;
            return std::string_view(v, static_cast<size_t>(e - v));
        }
        if (next >= end || *next == '\0') break;
        line = next + 1;
    }
    return {};
}

}  // namespace

int find_header_end(const char* buffer, int from, int length) {
    int i = from > 3 ? from - 3 : 0;
    for (; i < length; ++i) {
        if (buffer[i] != '\r') continue;
        if (i + 3 < length && buffer[i + 1] == '\n' && buffer[i + 2] == '\r' && buffer[i + 3] == '\n') return i + 4;
        if (i + 1 < length && buffer[i + 1] == '\r') return i + 2;
    }
    return -1;
}

bool parse_request_head(char* buffer, int length, RequestHead& out) {
    out = RequestHead{};
    if (!buffer || length < 3) return false;
    char* p = buffer;
    if (starts_with_nocase(p, "GET") && is_space_or_tab(p[3])) {
        p += 4;
    } else if (starts_with_nocase(p, "POST") && is_space_or_tab(p[4])) {
        out.post = true;
        p += 5;
    } else {
        return false;
    }
    while (is_space_or_tab(*p)) ++p;
    // "/orlavex" in the request line (never in a later header) moves the path behind it.
    char* lineEnd = p;
    while (*lineEnd && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
    const std::string_view line(p, static_cast<size_t>(lineEnd - p));
    // Only as a whole path segment: "/image/orlavex.png" (the empty page's logo) stays as it is.
    for (size_t at = line.find("/orlavex"); at != std::string_view::npos; at = line.find("/orlavex", at + 1)) {
        const char next = at + 8 < line.size() ? line[at + 8] : '\0';
        if (next == '/' || next == '?' || ends_path(next)) {
            p += at + 8;
            break;
        }
    }
    char* e = p;
    while (!ends_path(*e)) ++e;

    const char* end = buffer + length;
    const char* headers = *lineEnd ? lineEnd + 1 : lineEnd;
    out.webSocketKey = header_value(headers, end, "Sec-WebSocket-Key", true);
    out.origin = header_value(headers, end, "Origin", false);
    out.host = header_value(headers, end, "Host", false);
    out.fetchSite = header_value(headers, end, "Sec-Fetch-Site", false);
    const std::string_view bodyLength = header_value(headers, end, "Content-Length", true);
    if (!bodyLength.empty() && bodyLength.size() <= 18 &&
        bodyLength.find_first_not_of("0123456789") == std::string_view::npos)
        out.contentLength = std::stoll(std::string(bodyLength));

    *e = '\0';  // after the headers were read: the path's end may be the request line's end
    out.path = p;
    out.pathLength = static_cast<int>(e - p);
    out.fakeWebSocket = std::strncmp(p, "FAKEWEBSOCKET", 13) == 0;
    return true;
}

bool is_cross_site(const RequestHead& head) {
    // "same-site" is a page of the same host under another port (or scheme): another origin too.
    if (equal_nocase(head.fetchSite, "cross-site") || equal_nocase(head.fetchSite, "same-site")) return true;
    if (head.origin.empty()) return false;
    std::string_view authority = head.origin;
    const size_t scheme = authority.find("://");
    if (scheme == std::string_view::npos) return true;  // "null" and anything without a host
    authority.remove_prefix(scheme + 3);
    while (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);
    return head.host.empty() || !equal_nocase(authority, head.host);
}

const char* strip_instance_prefix(const char* path) {
    if (std::strncmp(path, "/instance", 9) != 0) return path;
    path += 9;
    while (*path >= '0' && *path <= '9') ++path;
    return path;
}

void websocket_accept_value(std::string_view key, char* out) {
    std::string text(key);
    text += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    CryptoPP::byte digest[CryptoPP::SHA1::DIGESTSIZE];
    CryptoPP::SHA1().CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
    std::string encoded;
    CryptoPP::StringSource(digest, sizeof digest, true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(encoded), false));
    std::memset(out, 0, 29);
    std::memcpy(out, encoded.data(), encoded.size() < 28 ? encoded.size() : 28);
}

Frame read_frame(ByteSource& source, bool fakeStream, uint8_t* payload, int capacity, void (*onFirstByte)(void*),
                 void* context) {
    Frame f;
    uint8_t header[14];
    if (!source.Read(header, 1)) return f;
    if (onFirstByte) onFirstByte(context);
    if (!source.Read(header + 1, 1)) return f;
    f.first = header[0];
    const bool masked = (header[1] & 0x80) != 0;
    int opcode = header[0] & 0x0F;
    uint64_t length = header[1] & 0x7F;
    if (fakeStream) {
        opcode = 1;
        length = 8;
        if (!source.Read(header + 2, 4)) return f;
    } else {
        if (length == 126) {
            if (!source.Read(header + 2, 2)) return f;
            length = (static_cast<uint64_t>(header[2]) << 8) | header[3];
        } else if (length == 127) {
            if (!source.Read(header + 2, 8)) return f;
            length = 0;
            for (int i = 0; i < 8; ++i) length = (length << 8) | header[2 + i];
        }
        if (masked && !source.Read(header + 10, 4)) return f;
    }
    const uint64_t limit = static_cast<uint64_t>(capacity - 1 < kRequestBytes ? capacity - 1 : kRequestBytes);
    if (capacity <= 0 || length > limit) return f;
    if (length > 0 && !source.Read(payload, static_cast<size_t>(length))) return f;
    const uint8_t* key = fakeStream ? header + 2 : header + 10;
    if (masked)
        for (uint64_t i = 0; i < length; ++i) payload[i] ^= key[i % 4];
    payload[length] = 0;
    f.length = static_cast<int>(length);
    switch (opcode) {
        case 1:
        case 2: f.kind = FrameKind::Data; break;
        case 8: f.kind = FrameKind::Close; break;
        case 9: f.kind = FrameKind::Ping; break;
        case 10: f.kind = FrameKind::Pong; break;
        default: f.kind = FrameKind::Unsupported; break;
    }
    return f;
}

long long frame_bytes_needed(const uint8_t* data, size_t size, bool fakeStream) {
    if (fakeStream) return size >= 14 ? 14 : 0;
    if (size < 2) return 0;
    const bool masked = (data[1] & 0x80) != 0;
    uint64_t length = data[1] & 0x7F;
    size_t header = 2;
    if (length == 126) {
        if (size < 4) return 0;
        length = (static_cast<uint64_t>(data[2]) << 8) | data[3];
        header = 4;
    } else if (length == 127) {
        if (size < 10) return 0;
        length = 0;
        for (int i = 0; i < 8; ++i) length = (length << 8) | data[2 + i];
        header = 10;
    }
    if (masked) header += 4;
    if (length > static_cast<uint64_t>(kRequestBytes)) return -1;
    const uint64_t total = header + length;
    return size >= total ? static_cast<long long>(total) : 0;
}

int write_frame_header(uint8_t first, uint64_t length, uint8_t* out) {
    out[0] = first;
    if (length < 126) {
        out[1] = static_cast<uint8_t>(length);
        return 2;
    }
    if (length <= 0xFFFF) {
        out[1] = 126;
        out[2] = static_cast<uint8_t>(length >> 8);
        out[3] = static_cast<uint8_t>(length);
        return 4;
    }
    out[1] = 127;
    for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<uint8_t>(length >> (56 - 8 * i));
    return 10;
}
