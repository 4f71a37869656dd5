#pragma once
// Settings and preset files moved through the web server: the settings download, stored preset
// files, preset uploads that are imported into the preset library, and uploads dropped into the
// engine's upload folder. Upload bodies are received by the listen thread's loop before a worker
// sees the request, so a slow upload holds up nobody else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/server/route_guards.h"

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

// How an upload's body is received before routing: its announced length, whether it is read at
// all, and whether its bytes are kept. A body above the route's limit but within 1 GiB is read
// and dropped (so that the client reads the refusal instead of a reset connection), as is the
// body of "/upload/update"; a larger one is not read.
struct UploadBodyPlan {
    long long length = -1;
    bool read = false;
    bool keep = false;
};
UploadBodyPlan plan_upload_body(const RequestHead& head);

// The transfer routes' handlers (rows of the route table, web/server/route_guards.h), inside the
// request mutex: the settings download, a stored preset file's download, a preset upload that is
// imported, an upload into the engine's upload folder, the preset chooser and a preset's load.
// Each refuses a session without the right of its row.
void settings_download(Connection& c, const char* path, Model* model, RouteRight right);
void preset_file_download(Connection& c, const char* path, Model* model, RouteRight right);
void preset_import(Connection& c, const char* path, Model* model, RouteRight right);
void folder_upload(Connection& c, const char* path, Model* model, RouteRight right);
void preset_chooser(Connection& c, const char* path, Model* model, RouteRight right);
void preset_load(Connection& c, const char* path, Model* model, RouteRight right);

// A name fit for a Content-Disposition header and a file: printable ASCII without quotes,
// slashes, backslashes or colons (each such byte becomes '_'), at most 128 characters.
std::string download_safe_name(std::string_view name);
