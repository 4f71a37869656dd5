#include "web/server/transfers.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "engine/instance/common.h"
#include "params/param_ids.h"
#include "params/param_slider.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/pages/builtin_files.h"
#include "web/server/client_log.h"
#include "web/server/route_guards.h"
#include "web/server/text_escapes.h"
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


// The session at text (after one optional '/'); `fallback` when there are no digits.
SessionId read_id(const char* text, const char** end, SessionId fallback) {
    if (*text == '/') ++text;
    return read_session_id(text, end, fallback);
}

int scope_of_session(WebServer& server, SessionId session) { return session == -1 ? kNoSessionScope29 : server.SessionView(session); }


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

}  // namespace

void settings_download(Connection& c, const char* path, Model* m, RouteRight right) {
    Model& model = *m;
    const char* rest = path + 16;
    const char* after = nullptr;
    const SessionId session = read_id(rest, &after, 0);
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
        if (!scope_allows(model, scope, right) || (page && !page->member[scope].load())) {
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

void preset_file_download(Connection& c, const char* path, Model* m, RouteRight right) {
    Model& model = *m;
    if (std::strlen(path) < 12) {
        send_http_error(c, 404, "NOT FOUND", "Page not found");
        return;
    }
    // While protection is on the file leaves only for a session with the presets right, which
    // the request names behind a "?".
    std::string_view name(path + 12);
    const size_t query = name.find('?');
    const SessionId session = query_session(path);
    if (query != std::string_view::npos) name = name.substr(0, query);
    if (!session_allows(c.server, model, session, right)) {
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

void preset_import(Connection& c, const char* path, Model* m, RouteRight right) {
    Model& model = *m;
    // The "/" forms carry the session after the slash; without one the request is session -1.
    const char* tail = path + 18;
    const SessionId session = *tail == '/' ? read_id(tail, nullptr, -1) : -1;
    if (!scope_allows(model, scope_of_session(c.server, session), right)) {
        send_text(c.sock, kNoAccess);
        return;
    }
    MultipartFile file;
    if (c.bodyLength < 1 || c.bodyLength > kPresetUploadLimit || !c.bodyComplete || c.body.size() <= 65 ||
        parse_multipart(c.body, file) != MultipartResult::Found) {
        send_text(c.sock, kUploadError);
        return;
    }
    // A fresh installation has no preset folder yet.
    const std::string folder = model.PresetFolder();
    if (!folder.empty()) ::mkdir(folder.c_str(), 0770);
    const std::string temp = join_folder(folder, file.name + ".up");
    if (temp.size() > 384 || !write_file(temp, file.content)) {
        ::unlink(temp.c_str());
        send_text(c.sock, kUploadError);
        return;
    }
    // The preset is named after the file the operator sent, not the temporary copy.
    const bool imported = model.ImportPresetFile(temp, file.name);
    if (::unlink(temp.c_str()) != 0)
        client_log().Say("delete upload", c.client, "Deleting " + client_excerpt(temp, 400) + " failed");
    send_text(c.sock, imported ? kUploadDone : kUploadError);
}

void folder_upload(Connection& c, const char* path, Model* m, RouteRight right) {
    Model& model = *m;
    const bool update = starts_with(path, "/upload/update");
    const char* after = nullptr;
    const SessionId session = read_id(path + 14, &after, 0);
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
    if (!scope_allows(model, scope, right)) {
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

// ---- the preset chooser of the button row's LOAD links ----

// The scopes the button row loads, by their codes.
namespace {

const char* scope_title(int32_t code) {
    switch (code) {
        case ID_SAVE_AUDIO: return "audio settings";
        case ID_SAVE_AUDIOFM: return "audio and FM settings";
        case ID_SAVE_ALLSETTINGS: return "all settings";
        default: return "settings";
    }
}

// Whether a preset holds settings of a scope: one of the pages it holds lies in the scope's
// stretch of the list.
bool preset_holds(ParSet& set, const PresetInfo& preset, const ScopeRange& range) {
    for (const auto& [page, held] : preset.sections) {
        if (held <= 0) continue;
        const int at = set.RegistrationIndex(page);
        if (at >= range.first && at < range.end) return true;
    }
    return false;
}

void append_url_encoded(std::string& out, std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    for (char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
            u == '.' || u == '~') {
            out += ch;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
}

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// A "%XX"-encoded path part; false for a broken escape or a zero byte.
bool url_decode(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int hi = hex_digit(text[i + 1]);
        const int lo = hex_digit(text[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

struct ChoiceRow {
    std::string name, author, date, path;
    bool builtin;
};

// The chooser: the scope's stored presets, then the built-in ones, each with a load link, and a
// form that stores a preset file in the library. `note` is the outcome of a load just made.
void write_preset_chooser(std::string& out, Model& model, SessionId session, int32_t code, const std::string& note) {
    ParSet& set = *model.GetParSet();
    const int32_t target = preset_section_to_id(code);
    std::vector<ChoiceRow> rows;
    {
        const ScopeRange range = set.SaveRange(target);
        std::vector<const PresetInfo*> held;
        PresetLibrary& lib = model.Presets();
        std::lock_guard<std::mutex> lock(lib.mutex);
        lib.AssignPositions();
        for (const PresetInfo& p : lib.presets)
            if (p.present && !p.currentSettings && preset_holds(set, p, range)) held.push_back(&p);
        std::sort(held.begin(), held.end(), [](const PresetInfo* a, const PresetInfo* b) { return a->position < b->position; });
        for (const PresetInfo* p : held)
            rows.push_back({p->name.empty() ? p->path : p->name, p->author, p->builtin ? std::string() : p->dateText,
                            p->path, p->builtin});
    }
    char line[256];
    out += "<!DOCTYPE html>\n<html><head><meta charset=\"UTF-8\"><title>Load a preset</title>\n<style>\n"
           "body { font-family: Arial,Helvetica,sans-serif; font-size: 13px; color: #FFFFFF; background: #102030; "
           "margin: 12px; }\n"
           "h1 { font-size: 17px; margin: 0 0 10px 0; } h2 { font-size: 14px; margin: 16px 0 6px 0; color: #C8D4E0; }\n"
           "table { border-collapse: collapse; min-width: 480px; } td { padding: 4px 10px 4px 0; }\n"
           "tr.preset:hover { background: #1C3248; } .by { color: #A0B0C0; }\n"
           "a.load { display: inline-block; padding: 2px 12px; color: #000000; background: #E0E4E8; "
           "border: 1px solid #8090A0; border-radius: 3px; text-decoration: none; }\n"
           ".note { margin: 0 0 12px 0; padding: 6px 10px; border: 1px solid #5A8A5A; background: #1B3323; }\n"
           ".note.failed { border-color: #A05050; background: #3A1C1C; }\n"
           "</style></head><body>\n";
    out += "<h1>Load ";
    out += scope_title(code);
    out += " from a preset</h1>\n";
    if (!note.empty()) {
        out += note;
        out += '\n';
    }
    for (const bool builtin : {false, true}) {
        out += builtin ? "<h2>Built-in presets</h2>\n" : "<h2>Stored presets</h2>\n";
        bool any = false;
        for (const ChoiceRow& r : rows) {
            if (r.builtin != builtin) continue;
            if (!any) out += "<table>\n";
            any = true;
            out += "<tr class=\"preset\"><td>";
            append_html_text(out, r.name);
            if (!r.author.empty()) {
                out += " <span class=\"by\">(";
                append_html_text(out, r.author);
                out += ")</span>";
            }
            out += "</td><td class=\"by\">";
            append_html_text(out, r.date);
            std::snprintf(line, sizeof line, "</td><td><a class=\"load\" href=\"/load/preset%lld/%d/%s/", session,
                          static_cast<int>(code), builtin ? "b" : "u");
            out += line;
            std::string encoded;
            append_url_encoded(encoded, r.path);
            append_html_text(out, encoded);
            out += "\">Load</a></td></tr>\n";
        }
        out += any ? "</table>\n" : "<p class=\"by\">None.</p>\n";
    }
    std::snprintf(line, sizeof line, "/upload/preset.kzs/%lld", session);
    out += "<h2>Store a preset file</h2>\n<form id=\"store\"><input type=\"file\" id=\"file\" accept=\".kzs,.zqv\"> "
           "<span id=\"stored\" class=\"by\"></span></form>\n<script>\n"
           "document.getElementById('file').onchange = function () {\n"
           "  var f = this.files[0], shown = document.getElementById('stored');\n"
           "  if (!f) return;\n"
           "  var body = new FormData();\n"
           "  body.append('f', new Blob([f], {type: 'application/octet-stream'}), f.name);\n"
           "  shown.textContent = 'Storing\\u2026';\n"
           "  fetch('";
    out += line;
    out += "', {method: 'POST', body: body}).then(function (r) {\n"
           "    if (r.ok) location.reload(); else shown.textContent = 'The file was not taken (' + r.status + ').';\n"
           "  }, function () { shown.textContent = 'The file could not be sent.'; });\n"
           "};\n</script>\n</body></html>\n";
}

// "/presets/<scope>?<session>"
}  // namespace

void preset_chooser(Connection& c, const char* path, Model* m, RouteRight right) {
    Model& model = *m;
    const int32_t code = static_cast<int32_t>(std::strtol(path + 9, nullptr, 10));
    const char* q = std::strchr(path, '?');
    const SessionId session = q ? read_session_id(q + 1, nullptr, -1) : -1;
    const int scope = scope_of_session(c.server, session);
    if (scope < 0) {
        send_text(c.sock,
                  "HTTP/1.0 409 SERVER ERROR\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nSession is no longer active");
        return;
    }
    // The stored presets are listed to a session with the right to view presets.
    if (!scope_allows(model, scope, right)) {
        send_text(c.sock, kNoAccess);
        return;
    }
    if (preset_section_to_id(code) == -1) {
        send_http_error(c, 404, "NOT FOUND", "Page not found");
        return;
    }
    std::string page;
    write_preset_chooser(page, model, session, code, "");
    send_file_response(c.sock, "text/html; charset=UTF-8", false, nullptr, false);
    send_bytes(c.sock, page.data(), page.size());
}

// "/load/preset<session>/<scope>/<b|u>/<preset>": loads the scope's settings of a built-in
// ("b") or stored ("u") preset, then shows the chooser again with the outcome.
void preset_load(Connection& c, const char* path, Model* m, RouteRight right) {
    Model& model = *m;
    const char* after = nullptr;
    const SessionId session = read_id(path + 12, &after, 0);
    const int scope = scope_of_session(c.server, session);
    char kind = 0;
    int consumed = 0;
    int code = 0;
    if (scope < 0 || std::sscanf(after, "/%d/%c/%n", &code, &kind, &consumed) != 2 || consumed == 0 ||
        (kind != 'b' && kind != 'u') || preset_section_to_id(code) == -1) {
        send_http_error(c, 404, "NOT FOUND", "Page not found");
        return;
    }
    if (!scope_allows(model, scope, right)) {
        send_text(c.sock, kNoAccess);
        return;
    }
    std::string name;
    bool found = false;
    PresetInfo preset;
    if (url_decode(after + consumed, name)) {
        PresetLibrary& lib = model.Presets();
        std::lock_guard<std::mutex> lock(lib.mutex);
        for (const PresetInfo& p : lib.presets)
            if (!found && p.present && !p.currentSettings && p.builtin == (kind == 'b') && p.path == name) {
                preset = p;
                found = true;
            }
    }
    const bool loaded = found && model.LoadPresetSection(preset, code, scope);
    std::string note = loaded ? "<p class=\"note\">Loaded the " : "<p class=\"note failed\">Could not load the ";
    note += scope_title(code);
    note += " of \"";
    append_html_text(note, found ? (preset.name.empty() ? preset.path : preset.name) : name);
    note += "\".</p>";
    std::string page;
    write_preset_chooser(page, model, session, code, note);
    send_file_response(c.sock, "text/html; charset=UTF-8", false, nullptr, false);
    send_bytes(c.sock, page.data(), page.size());
}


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

std::string download_safe_name(std::string_view name) {
    std::string out;
    for (char ch : name) {
        if (out.size() >= 128) break;
        const auto u = static_cast<unsigned char>(ch);
        out += (u < 0x20 || u >= 0x7F || ch == '"' || ch == '/' || ch == '\\' || ch == ':') ? '_' : ch;
    }
    return out;
}
