#include "app/http_get.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int kPeekSize = 4096;
constexpr int kRequestSize = 1024;

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

ssize_t recv_retry(int fd, void* buffer, size_t size, int flags) {
    ssize_t n;
    do {
        n = ::recv(fd, buffer, size, flags);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Reads the Content-Length value that starts at text: optional blanks, an optional "+", then
// decimal digits up to the first other character. False when there are no digits, the value
// is negative or it does not fit 31 bits.
bool parse_content_length(const char* text, int64_t& length) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+') ++text;
    if (*text < '0' || *text > '9') return false;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > std::numeric_limits<int32_t>::max()) return false;
    }
    length = value;
    return true;
}

}  // namespace

HttpGetClient::~HttpGetClient() { Close(); }

bool HttpGetClient::SplitUrl(const std::string& url, std::string& host, std::string& path) {
    if (url.compare(0, 7, "http://") != 0 || url.size() < 9) return false;
    size_t slash = url.find('/', 8);
    if (slash == std::string::npos) return false;
    host = url.substr(7, slash - 7);
    path = url.substr(slash);
    return true;
}

void HttpGetClient::Resolve(const std::string& host, uint16_t port_number) {
    port = port_number;
    address_text.clear();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), "http", &hints, &found) != 0) return;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        char text[100] = {};
        if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text))
            address_text = text;
    }
    freeaddrinfo(found);
}

int HttpGetClient::Connect() {
    Close();
    socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket < 0) {
        socket = -1;
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, address_text.c_str(), &to.sin_addr) != 1 ||
        ::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        Close();
        return -1;
    }
    return 0;
}

int HttpGetClient::Get(const std::string& host, const std::string& path, char* buffer, int capacity) {
    if (socket < 0) return -1;
    if (capacity < 0) capacity = 0;
    if (!buffer && capacity > 0) return -1;

    char request[kRequestSize];
    int made = std::snprintf(request, sizeof request, "GET %s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n",
                             path.c_str(), host.c_str());
    if (made < 0) return -1;
    size_t request_length = std::strlen(request);
    for (size_t sent = 0; sent < request_length;) {
        ssize_t n = ::send(socket, request + sent, request_length - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        sent += static_cast<size_t>(n);
    }

    // The headers must be within what the first receive brings.
    std::string headers;
    char peek[kPeekSize + 1];
    ssize_t peeked = recv_retry(socket, peek, kPeekSize, MSG_PEEK);
    if (peeked < 0) return -1;
    if (peeked > 0) {
        peek[peeked] = '\0';
        const char* end = std::strstr(peek, "\r\n\r\n");
        if (!end) return -1;
        size_t header_length = static_cast<size_t>(end - peek) + 4;
        headers.assign(peek, header_length);
        for (size_t got = 0; got < header_length;) {
            ssize_t n = recv_retry(socket, peek + got, header_length - got, 0);
            if (n <= 0) return -1;
            got += static_cast<size_t>(n);
        }
    }

    int64_t length = 0;
    size_t field = headers.find("Content-Length: ");
    if (field != std::string::npos && !parse_content_length(headers.c_str() + field + 16, length)) return -1;

    int want = capacity;
    if (length > 0 && length < want) want = static_cast<int>(length);
    int got = 0;
    while (got < want) {
        ssize_t n = recv_retry(socket, buffer + got, static_cast<size_t>(want - got), 0);
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<int>(n);
    }
    return got;
}

void HttpGetClient::StripChunkFraming(char* buffer, int& length) {
    if (!buffer || length < 1) return;
    int digits = 0;
    while (digits < length && digits < 7 && is_hex(buffer[digits])) ++digits;
    if (digits >= 1 && digits <= 6 && digits + 1 < length && buffer[digits] == '\r' && buffer[digits + 1] == '\n') {
        int drop = digits + 2;
        std::memmove(buffer, buffer + drop, static_cast<size_t>(length - drop));
        length -= drop;
    }
    if (length >= 5 && std::memcmp(buffer + length - 5, "0\r\n\r\n", 5) == 0) {
        length -= 5;
        buffer[length] = '\0';
    }
    while (length > 0 && (buffer[length - 1] == '\r' || buffer[length - 1] == '\n')) {
        --length;
        buffer[length] = '\0';
    }
}

void HttpGetClient::Close() {
    if (socket >= 0) ::close(socket);
    socket = -1;
}

void HttpGetClient::FreeBuffer() {
    address_text.clear();
    address_text.shrink_to_fit();
}
