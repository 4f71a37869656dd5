#include "web/server/transfers.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "engine/common.h"
#include "params/param_ids.h"
#include "params/param_slider.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/pages/builtin_files.h"
#include "web/server/client_log.h"
#include "web/server/route_guards.h"
#include "web/server/web_worker.h"

namespace {

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

constexpr const char* kUploadError =
    "HTTP/1.0 500 UPLOAD ERROR\r\nContent-Type: text/html; charset=UTF-8\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
constexpr const char* kUploadDone =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
constexpr const char* kNoAccess =
    "HTTP/1.0 403 FORBIDDEN\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nNo access to this URL!";
constexpr const char* kBadData =
    "HTTP/1.0 501 INTERNAL SERVER ERROR\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nBad data received, either "
    "more than 512 kB or not all data arrived!";
constexpr const char* kTooBig =
    "HTTP/1.0 501 FILE TOO BIG (MAX 1 GB)\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nToo large file sent. "
    "Refused.";

bool is_import_route(const char* path) {
    return starts_with(path, "/upload/preset.zqv") || starts_with(path, "/upload/preset.kzs");
}
bool is_folder_route(const char* path) {
    return starts_with(path, "/upload/preset/") || starts_with(path, "/upload/update");
}

// The number at text (after one optional '/'); `fallback` when there are no digits.
int read_id(const char* text, const char** end, int fallback) {
    if (*text == '/') ++text;
    char* e = nullptr;
    const long v = std::strtol(text, &e, 10);
    if (end) *end = e;
    return e == text ? fallback : static_cast<int>(v);
}

int scope_of_session(WebServer& server, int session) { return session == -1 ? kNoSessionScope29 : server.SessionView(session); }


std::string last_component(std::string_view name) {
    const size_t at = name.find_last_of("/\\:");
    return std::string(at == std::string_view::npos ? name : name.substr(at + 1));
}

bool write_file(const std::string& path, std::string_view bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && wrote;
}

std::string join_folder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void settings_download(Connection& c, const char* path, Model& model) {
    const char* rest = path + 16;
    const char* after = nullptr;
    const int session = read_id(rest, &after, 0);
    const int scope = scope_of_session(c.server, session);
    const char* slash = std::strchr(after, '/');
    const char* second = slash ? std::strchr(slash + 1, '/') : nullptr;
    if (!second) {
        send_text(c.sock,
                  "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nBad formatted request, ID "
                  "must be followed by at least a / and ideally also a preset name!");
        return;
    }
    const int32_t code = static_cast<int32_t>(std::strtol(slash + 1, nullptr, 10));
    int32_t target = preset_section_to_id(code);
    if (target == -1) target = ID_SAVE_TOTALINI;
    ParSet& set = *model.GetParSet();
    const bool protect = protection_on(model);
    if (protect) {
        // Settings leave only for a session with the presets right, and not a locked page.
        Param* page = target == ID_SAVE_TOTALINI ? nullptr : set.GetParam(target);
        if (!scope_allows(model, scope, RouteRight::ViewPresets) || (page && !page->member[scope].load())) {
            send_text(c.sock, kNoAccess);
            return;
        }
    }
    SettingsMap map;
    // Password digests never leave the program (a login takes the digest as it is); with
    // protection on the file holds what the session may view.
    set.WriteSettings(map, false, target, [&](Param* p) {
        auto* field = dynamic_cast<ParamTextfield*>(p);
        if (field && field->IsPassword()) return false;
        return !protect || p->member[scope].load();
    });
    std::string selected;
    {
        const std::string id = model.SelectedPreset(0);
        PresetLibrary& lib = model.Presets();
        std::lock_guard<std::mutex> lock(lib.mutex);
        for (const PresetInfo& p : lib.presets)
            if (p.path == id) selected = p.name;
    }
    PresetInfo current;
    current.name = selected;
    const std::string name = download_safe_name(current.MakeTimestampedFileName("", std::time(nullptr)));
    send_file_response(c.sock, "application/octet-stream", true, name.c_str(), false);
    const std::string text = map.Format();
    send_bytes(c.sock, text.data(), text.size());
}

void preset_file_download(Connection& c, const char* path, Model& model) {
    if (std::strlen(path) < 12) {
        send_http_error(c, 404, "NOT FOUND", "Page not found");
        return;
    }
    // While protection is on the file leaves only for a session with the presets right, which
    // the request names behind a "?".
    std::string_view name(path + 12);
    const size_t query = name.find('?');
    const int session = query_session(path);
    if (query != std::string_view::npos) name = name.substr(0, query);
    if (!session_allows(c.server, model, session, RouteRight::ViewPresets)) {
        send_text(c.sock, kNoAccess);
        return;
    }
    const bool known = name.size() >= 6 && (name.ends_with(".kzs") || name.ends_with(".zqv"));
    if (!known) {
        send_text(c.sock, kNoAccess);
        return;
    }
    const std::string file = join_folder(model.PresetFolder(), last_component(name));
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        send_text(c.sock,
                  "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nPreset does not exist!");
        return;
    }
    send_file_response(c.sock, "application/octet-stream", true, nullptr, false);
    send_file_chunks(c.sock, ::fileno(f));
    std::fclose(f);
}

void preset_import(Connection& c, const char* path, Model& model) {
    // The "/" forms carry the session after the slash; without one the request is session -1.
    const char* tail = path + 18;
    const int session = *tail == '/' ? read_id(tail, nullptr, -1) : -1;
    if (!scope_allows(model, scope_of_session(c.server, session), RouteRight::EditPresets)) {
        send_text(c.sock, kNoAccess);
        return;
    }
    MultipartFile file;
    if (c.bodyLength < 1 || c.bodyLength > kPresetUploadLimit || !c.bodyComplete || c.body.size() <= 65 ||
        parse_multipart(c.body, file) != MultipartResult::Found) {
        send_text(c.sock, kUploadError);
        return;
    }
    const std::string temp = join_folder(model.PresetFolder(), file.name + ".up");
    if (temp.size() > 384 || !write_file(temp, file.content)) {
        ::unlink(temp.c_str());
        send_text(c.sock, kUploadError);
        return;
    }
    const bool imported = model.ImportPresetFile(temp);
    if (::unlink(temp.c_str()) != 0)
        client_log().Say("delete upload", c.client, "Deleting " + client_excerpt(temp, 400) + " failed");
    send_text(c.sock, imported ? kUploadDone : kUploadError);
}

void folder_upload(Connection& c, const char* path, Model& model) {
    const bool update = starts_with(path, "/upload/update");
    const char* after = nullptr;
    const int session = read_id(path + 14, &after, 0);
    const int scope = scope_of_session(c.server, session);
    const char* slash = std::strchr(after, '/');
    if (!slash || !std::strchr(slash + 1, '/')) {
        send_text(c.sock,
                  "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nBad formatted request, ID "
                  "must be followed by at least a / and optionally also a preset name!");
        return;
    }
    if (c.bodyLength > kUploadBodyLimit) {
        send_text(c.sock, kTooBig);
        return;
    }
    Common& engine = *model.GetParSet()->GetEngine();
    if (!scope_allows(model, scope, RouteRight::EditPresets)) {
        send_text(c.sock, kNoAccess);
        return;
    }
    if (c.bodyLength < 1 || (!update && c.bodyLength > kPresetUploadLimit) || !c.bodyComplete) {
        send_text(c.sock, kBadData);
        return;
    }
    if (update) {
        // Nothing is stored from an update upload: the body was received and dropped.
        send_text(c.sock, kUploadDone);
        return;
    }
    MultipartFile file;
    if (parse_multipart(c.body, file) != MultipartResult::Found) {
        send_text(c.sock, kBadData);
        return;
    }
    const std::string folder = engine.uploadFolder;
    if (!folder.empty()) ::mkdir(folder.c_str(), 0770);
    const std::string temp = join_folder(folder, file.name + ".up");
    if (temp.size() > 384 || !write_file(temp, file.content)) {
        send_text(c.sock, kUploadError);
        return;
    }
    send_text(c.sock, kUploadDone);
}

}  // namespace

MultipartResult parse_multipart(std::string_view body, MultipartFile& out) {
    size_t b = 0;
    while (b < body.size() && static_cast<unsigned char>(body[b]) > ' ') ++b;
    if (b == 0 || b >= body.size()) return MultipartResult::NoPart;
    const std::string_view boundary = body.substr(0, b);
    size_t at = b + 2;
    while (at < body.size()) {
        const size_t headEnd = body.find("\r\n\r\n", at);
        if (headEnd == std::string_view::npos) return MultipartResult::NoPart;
        const std::string_view headers = body.substr(at, headEnd - at);
        const size_t contentStart = headEnd + 4;
        size_t next = body.find(boundary, contentStart);
        if (headers.find("application/") == std::string_view::npos) {
            // A plain field: the next part starts two bytes behind its closing boundary.
            if (next == std::string_view::npos) return MultipartResult::NoPart;
            at = next + boundary.size() + 2;
            continue;
        }
        if (next == std::string_view::npos) return MultipartResult::Incomplete;
        size_t contentEnd = next;
        if (contentEnd >= contentStart + 2 && body[contentEnd - 2] == '\r' && body[contentEnd - 1] == '\n')
            contentEnd -= 2;
        std::string name;
        const size_t key = headers.rfind("filename=\"");
        if (key != std::string_view::npos) {
            const size_t from = key + 10;
            const size_t quote = headers.find('"', from);
            if (quote != std::string_view::npos) name = last_component(headers.substr(from, quote - from));
        }
        if (name.empty() || name.size() > 256 || name == "." || name == "..") name = "Uploaded.unknown";
        out.name = name;
        out.content = body.substr(contentStart, contentEnd - contentStart);
        return MultipartResult::Found;
    }
    return MultipartResult::NoPart;
}

bool is_upload_route(const char* path) { return is_import_route(path) || is_folder_route(path); }

UploadBodyPlan plan_upload_body(const RequestHead& head) {
    UploadBodyPlan plan;
    plan.length = head.contentLength;
    if (plan.length < 1) return plan;
    const bool update = starts_with(strip_instance_prefix(head.path), "/upload/update");
    const long long limit = update ? kUploadBodyLimit : kPresetUploadLimit;
    plan.read = plan.length <= kUploadBodyLimit;
    plan.keep = !update && plan.length <= limit;
    return plan;
}

bool route_transfer(Connection& c, const char* path) {
    Model* m = c.server.CurrentModel();
    if (!m) return false;
    if (starts_with(path, "/download/preset")) {
        settings_download(c, path, *m);
    } else if (starts_with(path, "/preset.zqv/") || starts_with(path, "/preset.kzx/")) {
        preset_file_download(c, path, *m);
    } else if (is_import_route(path)) {
        preset_import(c, path, *m);
    } else if (is_folder_route(path)) {
        folder_upload(c, path, *m);
    } else {
        return false;
    }
    return true;
}

std::string download_safe_name(std::string_view name) {
    std::string out;
    for (char ch : name) {
        if (out.size() >= 128) break;
        const auto u = static_cast<unsigned char>(ch);
        out += (u < 0x20 || u >= 0x7F || ch == '"' || ch == '/' || ch == '\\' || ch == ':') ? '_' : ch;
    }
    return out;
}
