/*
 * Serves the caller's model over HTTP and reads values back with a single GET that carries the ids
 * as a JSON object. The constructor returns once the server listens or its three tries run out, so
 * Listening() tells which before Values() is called.
 */
#include "window/json_read_back.h"

#include <nlohmann/json.hpp>

#include "support/test_support.h"
#include "web/server/web_host.h"

namespace wintest {

struct JsonReadBack::Host {
    // Declared before the server, so destroyed after it: the server is started with its address.
    WebServerShared shared;
    WebServer server;
    uint16_t port = 0;
};

// The listen thread binds the port after the start returns; a port another process took in
// between is given up for another one.
JsonReadBack::JsonReadBack(Model& model) : host(std::make_unique<Host>()) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        host->port = webtest::free_port();
        host->server.Start(&model, host->port, [] { return std::string(); }, &host->shared);
        if (testsupport::wait_until([this] { return host->server.Listening(); }, 10000)) return;
    }
}

JsonReadBack::~JsonReadBack() { host->server.Stop(); }

bool JsonReadBack::Listening() const { return host->server.Listening(); }

std::vector<std::string> JsonReadBack::Values(const std::vector<int32_t>& ids) {
    std::string request = "{";
    // Ids 7 and 9 give {"7": {}, "9": {}}; the size is 1 only before the first id, which takes no
    // comma.
    for (int32_t id : ids) request += (request.size() > 1 ? ", \"" : "\"") + std::to_string(id) + "\": {}";
    request += "}";
    const std::string answer = webtest::get(
        host->port, "/json" + std::to_string(host->server.NewSession()) + "/" + testsupport::url_encoded(request));
    // With exceptions off, an answer that does not parse is a discarded value, not an object, so
    // every id yields "".
    const nlohmann::json reply = nlohmann::json::parse(webtest::body_of(answer), nullptr, false);
    std::vector<std::string> values;
    for (int32_t id : ids) {
        const std::string key = std::to_string(id);
        const bool has = reply.is_object() && reply.contains(key) && reply[key].is_object() &&
                         reply[key].contains("value") && reply[key]["value"].is_string();
        values.push_back(has ? reply[key]["value"].get<std::string>() : std::string());
    }
    return values;
}

}  // namespace wintest
