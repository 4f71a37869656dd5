#pragma once
// The guard data of the route table: which routes change the program's state (refused for
// requests from other sites' pages) and what the session must be allowed while password
// protection is on. A route of the table that changes, presses, downloads, uploads or streams
// has a row here; the route checks its session with session_allows before it acts.
#include <cstdint>

#include "web/server/session_id.h"

class Model;
class WebServer;

enum class RouteRight {
    None,         // nothing beyond what the route's items say
    Items,        // each item read needs the view right of its category, each change the edit right
    ViewPresets,  // a download of settings or presets: the presets right to view
    EditPresets,  // an upload: the presets right to change
    Stream,       // a WebSocket or handshake-less stream: a session that logged in
};

struct RouteGuard {
    const char* prefix;  // the route's path starts with it (after the instance prefix)
    bool crossSiteRefused;
    RouteRight right;
};

// The row of a path (after the instance prefix); null for routes that change nothing.
const RouteGuard* route_guard(const char* path);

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
