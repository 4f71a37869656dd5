#pragma once
// Reading what a web client sends: the head of an HTTP request (method, path, the few headers
// the server looks at) and the frames of a WebSocket stream (RFC 6455) or of the server's own
// handshake-less stream. Pure functions over buffers and byte sources, so that they can be
// driven by any reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int kRequestBytes = 32768;          // what a request or frame may fill
constexpr int kRequestBufferBytes = 32896;    // the request buffer, with room for the terminator

// Position just behind the end of the headers ("\r\n\r\n", or "\r\r"), searching the bytes from
// `from` (minus the 3 before it) to `length`; -1 when the end is not there yet.
int find_header_end(const char* buffer, int from, int length);

struct RequestHead {
    bool post = false;
    char* path = nullptr;        // terminated in place
    int pathLength = 0;
    bool fakeWebSocket = false;  // the path starts with "FAKEWEBSOCKET"
    // Header values, empty when the header is absent (views into the request buffer).
    std::string_view webSocketKey;
    std::string_view origin;
    std::string_view host;
    std::string_view fetchSite;
    // "Content-Length" from the headers (any case); -1 when absent or not a number.
    long long contentLength = -1;
};

// Parses a request head of `length` bytes in a zero-terminated buffer. False for a request that
// is closed without an answer (under 3 bytes, a method other than GET or POST). On success the
// path is terminated in place ("/orlavex" in the request line moves its start behind it).
bool parse_request_head(char* buffer, int length, RequestHead& out);

// Whether a request comes from a page of another origin: "Sec-Fetch-Site: cross-site" or
// "same-site" (the same host under another port), or an
// "Origin" whose host and port differ from the request's "Host" ("null" included). Tools that
// send neither header pass.
bool is_cross_site(const RequestHead& head);

// The path with "/instance" and the digits after it removed from its front.
const char* strip_instance_prefix(const char* path);

// The "Sec-WebSocket-Accept" value of a key: SHA-1 of key + the protocol's GUID, Base64 (28
// characters). out must hold 29 bytes.
void websocket_accept_value(std::string_view key, char* out);

// A source of bytes for the frame reader: reads exactly n bytes, false when they do not come.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool Read(uint8_t* out, size_t n) = 0;
};

enum class FrameKind { Data, Close, Ping, Pong, Unsupported, Failed };

struct Frame {
    FrameKind kind = FrameKind::Failed;
    uint8_t first = 0;     // the first header byte as it came (FIN and opcode)
    int length = 0;        // payload bytes (unmasked, zero-terminated in the buffer)
};

// Reads one frame into payload (capacity bytes; a payload of more than min(capacity - 1, 32768)
// bytes fails). A handshake-less stream has opcode 1, a 4-byte key and an 8-byte payload in every
// message. onFirstByte runs once the first byte arrived (the reader is then inside a message).
Frame read_frame(ByteSource& source, bool fakeStream, uint8_t* payload, int capacity,
                 void (*onFirstByte)(void*) = nullptr, void* context = nullptr);

// How many bytes the first frame of `data` takes, from its header alone: 0 while its header or
// payload has not all arrived, -1 when its payload is larger than read_frame takes (the stream
// ends). A complete frame read through read_frame uses exactly this many bytes.
long long frame_bytes_needed(const uint8_t* data, size_t size, bool fakeStream);

// Writes the header of an unmasked frame (first byte, then the length as RFC 6455 encodes it)
// into out (10 bytes room); returns its size.
int write_frame_header(uint8_t first, uint64_t length, uint8_t* out);
