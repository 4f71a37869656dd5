#pragma once
// The route table: every route of the web server in one row, naming the handler that serves it,
// the rights its session needs while password protection is on, whether it is refused for
// requests from other sites' pages (the routes that change the program's state or move files)
// and whether its body is received before routing. The dispatcher (routes.cpp) serves a path
// by its row; the safety checks (the cross-site refusal, the body reception, the handlers' own
// session checks) read the same row. Rows are tried in order and the first that matches holds.
#include <cstdint>
#include <span>

#include "web/server/session_id.h"

class Model;
class WebServer;
struct Connection;

enum class RouteRight {
    None,         // nothing beyond what the route's items say
    Items,        // each item read needs the view right of its category, each change the edit right
    ViewPresets,  // a download of settings or presets: the presets right to view
    EditPresets,  // an upload: the presets right to change
    Stream,       // a WebSocket or handshake-less stream: a session that logged in
};

enum class RouteMatch : uint8_t {
    Prefix,  // the path starts with the row's path
    Exact,   // the path is the row's path
};

// A route's handler: the path (after the instance prefix), the model (null for a row served
// before the request mutex is taken) and the right of its row, which the handler checks against
// the session it names.
using RouteHandler = void (*)(Connection& c, const char* path, Model* model, RouteRight right);

struct Route {
    const char* path;
    RouteMatch match;
    // Null: the route has no handler of its own and the path is served as a file (the row only
    // guards a family of paths).
    RouteHandler handler;
    RouteRight right;
    bool crossSiteRefused;
    // An upload: the listen thread's loop receives its body before a worker sees the request.
    bool receivesBody;
    // Served at once, outside the request mutex and without a model, also inside a stream.
    bool direct;
};

// The row of a path (after the instance prefix); null when no row matches.
const Route* find_route(const char* path);
// Every row, in the order they are tried.
std::span<const Route> route_table();

// Whether password protection is in force for the model's engine.
bool protection_on(Model& model);
// Whether a session (-1: the fixed session, scope 29) may do what the right says: while
// protection is off anything, but an upload needs a known session; while it is on, an unknown
// session may do nothing.
bool session_allows(WebServer& server, Model& model, SessionId session, RouteRight right);
// The same for a scope (as WebServer::SessionView gives it; -1 for an unknown session).
bool scope_allows(Model& model, int scope, RouteRight right);
// Whether a scope has logged in with some right (always while protection is off).
bool scope_logged_in(Model& model, int scope);
// The session named by the number after the first "?" of a path (-1, the fixed session, when
// there is none).
SessionId query_session(const char* path);
