#pragma once
// Settings and preset files moved through the web server: the settings download, stored preset
// files, preset uploads that are imported into the preset library, and uploads dropped into the
// engine's upload folder. Upload bodies are received by the worker before it takes the request
// mutex, so a slow upload holds up nobody else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Connection;
struct RequestHead;

// The largest preset the import and the upload folder take, and the largest body any upload
// may announce.
constexpr long long kPresetUploadLimit = 524287;
constexpr long long kUploadBodyLimit = 1073741824;

// One file part of a multipart/form-data body, found by byte length (binary content, NUL bytes
// included, is searched as it is).
struct MultipartFile {
    std::string name;         // the last path component of the filename, or "Uploaded.unknown"
    std::string_view content; // a view into the body
};

enum class MultipartResult { Found, NoPart, Incomplete };

// The first part whose headers name an "application/" type: its file name and content (up to
// the boundary that follows it, without the line end before it).
MultipartResult parse_multipart(std::string_view body, MultipartFile& out);

// Whether a path (after the instance prefix) is an upload route whose body the worker reads.
bool is_upload_route(const char* path);
// Receives an upload's body into the connection before routing (outside the request mutex):
// the bytes that came with the head first, then the rest from the socket. A body above the
// route's limit is not read at all; "/upload/update" is read and dropped in chunks.
void receive_upload_body(Connection& c, const RequestHead& head, const char* early, size_t earlyBytes);

// The transfer routes, inside the request mutex; false when the path is none of them.
bool route_transfer(Connection& c, const char* path);

// A name fit for a Content-Disposition header and a file: printable ASCII without quotes,
// slashes, backslashes or colons (each such byte becomes '_'), at most 128 characters.
std::string download_safe_name(std::string_view name);
