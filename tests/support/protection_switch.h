#pragma once
// Password protection switched on over the web as an operator does it on the password-protection
// page: a new session of the classic interface (named by its frameset) sets the pending switches
// and the new password twice, proves the new password in its own log-in fields and presses
// "Apply changes". The program is reached through `get`, which asks for a path and returns the
// whole answer (head and body). Sessions are the decimal texts the pages carry.
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "params/param_ids.h"
#include "settings/users.h"
#include "support/test_support.h"

namespace testsupport {

using WebGet = std::function<std::string(const std::string& path)>;

// A JSON entry that gives an item a new value.
inline std::string json_new_value(int32_t id, const std::string& value) {
    return "\"" + std::to_string(id) + "\": {\"new_value\": " + nlohmann::json(value).dump() + "}";
}

// The body of an answer (after the empty line), "" when there is none.
inline std::string answer_body(const std::string& answer) {
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// A JSON request of a session; the reply's object (null when it is not JSON).
inline nlohmann::json json_of(const WebGet& get, const std::string& session, const std::string& text) {
    return nlohmann::json::parse(answer_body(get("/json" + session + "/" + url_encoded(text))), nullptr, false);
}

// A new session of the classic interface, from its frameset ("" when the frameset names none).
inline std::string classic_session(const WebGet& get) {
    std::smatch m;
    const std::string frameset = get("/kz");
    return std::regex_search(frameset, m, std::regex("left/\\?(-?[0-9]+)")) ? m[1].str() : std::string();
}

// The session's view: the number of its own log-in fields on the password-protection page (-1
// when the page shows none).
inline int session_view(const WebGet& get, const std::string& session) {
    const std::string page = get("/right/" + std::to_string(ID_SUBLEVEL_PASSWORD_LOGIN) + ",900?" + session);
    const std::regex box("BoxIn\\(([0-9]+),");
    for (std::sregex_iterator it(page.begin(), page.end(), box), end; it != end; ++it) {
        const int id = std::stoi((*it)[1]);
        if (id >= kUserNameParam0 && id < kUserNameParam0 + 31) return id - kUserNameParam0;
    }
    return -1;
}

// Switches protection on with the password, from the session; true when it is then on. The
// session is logged in with every right afterwards.
inline bool switch_protection_on(const WebGet& get, const std::string& session, const std::string& password) {
    const int view = session_view(get, session);
    if (view < 0) return false;
    json_of(get, session,
            "{" + json_new_value(NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY, "1") + ", " +
                json_new_value(NOSAVEPARAM_PASSWORD_PROTECTIONON_0, "1") + ", " +
                json_new_value(NOSAVEPARAM_PASSWORD_STRING_0, password) + ", " +
                json_new_value(NOSAVEPARAM_PASSWORD2_STRING_0, password) + ", " +
                json_new_value(kUserNameParam0 + view, "Admin") + ", " +
                json_new_value(kUserPasswordParam0 + view, password) + "}");
    json_of(get, session, "{\"" + std::to_string(NOSAVEPARAM_PASSWORD_ACTIVATE) + "\": {}}");
    const nlohmann::json on = json_of(get, session, "{\"" + std::to_string(PARAM_PASSWORD_PROTECTIONON_ANY) + "\": {}}");
    return on.is_object() && on.value(std::to_string(PARAM_PASSWORD_PROTECTIONON_ANY), nlohmann::json())
                                     .value("value", std::string()) == "1";
}

}  // namespace testsupport
