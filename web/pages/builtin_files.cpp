/*
 * Answers requests for browser files from two sources, an optional folder on disk and tables
 * linked into the program. serve_builtin_file writes a whole answer itself: it picks the source,
 * sends the header and then the bytes. send_file_response writes a header alone and leaves the
 * body to its caller, while send_builtin_image and send_file_chunks send bytes without a header.
 * Output goes straight to the socket and nothing is kept between calls.
 */
#include "web/pages/builtin_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "web/server/socket_send.h"

namespace {

struct TypeEntry {
    const char* extension;
    const char* type;
};

constexpr TypeEntry kTypes[] = {
    {".js", "application/javascript; charset=UTF-8"},
    {".css", "text/css"},
    {".less", "text/css; charset=UTF-8"},
    {".html", "text/html; charset=UTF-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".ico", "image/x-icon"},
    {".svg", "image/svg+xml"},
    {".json", "application/json"},
    {".woff", "application/font-woff"},
    {".woff2", "application/font-woff2"},
    {".ttf", "application/octet-stream"},
    {".eot", "application/vnd.ms-fontobject"},
    {".map", "application/x-navimap"},
};

}  // namespace

bool name_leaves_folder(const char* name) {
    if (name[0] == '/') return true;
    for (const char* p = name; *p;) {
        const char* end = std::strchr(p, '/');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // Whole segments are compared, so "css/../a" is refused while "a..b/c" passes.
        if (n == 2 && p[0] == '.' && p[1] == '.') return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

const BuiltinFile* find_compressed_file(const char* name) {
    for (int i = 0; i < kCompressedFileCount; ++i)
        if (std::strcmp(kCompressedFiles[i].name, name) == 0) return &kCompressedFiles[i];
    return nullptr;
}

const char* content_type_of_extension(const char* extension) {
    for (const TypeEntry& t : kTypes)
        if (std::strcmp(t.extension, extension) == 0) return t.type;
    return nullptr;
}

void send_file_response(int sock, const char* type, bool cacheable, const char* downloadName, bool gzip) {
    char head[328];
    int n = std::snprintf(head, sizeof head, "HTTP/1.0 200 OK\r\nContent-Type: %s\r\n%s", type,
                          cacheable ? "Cache-Control: hmax-age=3600\r\n"
                                    : "Cache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\nExpires: 0\r\n");
    // snprintf returns the length it wanted, which can exceed the buffer. Without this test the
    // subtraction would wrap to a huge size.
    const auto room = [&] { return n < static_cast<int>(sizeof head) ? sizeof head - static_cast<size_t>(n) : 0; };
    if (downloadName)
        n += std::snprintf(head + n, room(), "Content-Disposition: attachment; filename=\"%.128s\"\r\n", downloadName);
    if (gzip) n += std::snprintf(head + n, room(), "Content-Encoding: gzip\r\n");
    std::snprintf(head + n, room(), "\r\n");
    send_text(sock, head);
}

void serve_builtin_file(int sock, const char* requested, const char* type, bool webFolder, bool plm) {
    char name[128];
    std::snprintf(name, sizeof name, "%s", requested);
    // Renamed before either lookup, so the folder and the table are both asked for the PLM sheet.
    if (plm && std::strcmp(name, "css/styles.css") == 0) std::snprintf(name, sizeof name, "css/styles_plm.css");
    char head[328];
    // Left without the closing blank line, because the compressed branch still has to add its
    // encoding line.
    std::snprintf(head, sizeof head, "HTTP/1.0 200 OK\r\nContent-Type: %s\r\nCache-Control: hmax-age=3600\r\n", type);
    // A refused name is not an error here; it goes on to the table, where it must match an entry
    // exactly.
    if (webFolder && !name_leaves_folder(name)) {
        char path[160];
        std::snprintf(path, sizeof path, ".web/%s", name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        // A file missing from the folder falls through to the built-in copy, so the folder can
        // hold just a few replacements.
        if (fd >= 0) {
            send_text(sock, head);
            send_text(sock, "\r\n");
            send_file_chunks(sock, fd);
            ::close(fd);
            return;
        }
    }
    char packed[140];
    // "index.html" becomes "index.html.gz"; 140 bytes hold the longest name of 127 characters plus
    // the suffix.
    std::snprintf(packed, sizeof packed, "%s.gz", name);
    if (const BuiltinFile* f = find_compressed_file(packed)) {
        send_text(sock, head);
        send_text(sock, "Content-Encoding: gzip\r\n\r\n");
        send_bytes(sock, f->data, f->size);
        return;
    }
    send_text(sock,
              "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nRequested file not found inside "
              "Varnok Orlavex binary!");
}

void send_builtin_image(int sock, const char* name) {
    // Names the table does not hold (other about pages, brand logos, the closed and opened
    // pictures) get the header alone.
    for (int i = 0; i < kImageFileCount; ++i)
        if (std::strcmp(kImageFiles[i].name, name) == 0) send_bytes(sock, kImageFiles[i].data, kImageFiles[i].size);
}

void send_file_chunks(int sock, int fd) {
    char chunk[1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // End of file and a read error both end the loop. The descriptor stays open for the caller
        // to close.
        if (n <= 0) return;
        send_bytes(sock, chunk, static_cast<size_t>(n));
    }
}
