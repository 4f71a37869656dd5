#pragma once
// A minimal HTTP/1.1 GET client for short texts: one request per connection, plain TCP over
// IPv4, no TLS, no redirects. Calling order: SplitUrl, Resolve, Connect, (when that succeeded)
// Get, StripChunkFraming, Close; then FreeBuffer. Nothing is printed and nothing is thrown:
// failures return -1 (false from SplitUrl).
#include <cstdint>
#include <string>

class HttpGetClient {
public:
    HttpGetClient() = default;
    ~HttpGetClient();
    HttpGetClient(const HttpGetClient&) = delete;
    HttpGetClient& operator=(const HttpGetClient&) = delete;

    // "http://host/path": host is the text between the prefix and the first "/" after it (at
    // least one character), path the rest from that "/" on.
    static bool SplitUrl(const std::string& url, std::string& host, std::string& path);

    // Stores the port and the numeric IPv4 text of the host (the last address found; empty
    // when the host cannot be resolved).
    void Resolve(const std::string& host, uint16_t port);

    // 0 when connected, -1 on failure (the socket is closed again then).
    int Connect();

    // Sends one GET request, reads the answer's headers (they must come within the first
    // 4096 bytes of the first receive) and at most capacity body bytes: the Content-Length
    // when the answer gives one that is not zero, else until the peer closes. A Content-Length
    // that is not a decimal number, is negative or is beyond 2^31 - 1 rejects the answer (-1).
    // Returns the number of body bytes stored (the buffer is not terminated), or -1.
    int Get(const std::string& host, const std::string& path, char* buffer, int capacity);

    // Removes the framing of an answer sent in chunked transfer coding as one chunk: a leading
    // size line of 1 to 6 hexadecimal digits, a trailing "0\r\n\r\n" and trailing line ends.
    static void StripChunkFraming(char* buffer, int& length);

    void Close();
    void FreeBuffer();

    int socket = -1;            // connected TCP socket; -1 when there is none
    std::string address_text;   // numeric IPv4 address found by Resolve
    uint16_t port = 0;
};
