#pragma once
// The two generated widget scripts: "/objects.js" (the kind table of the modern interface) and
// "/old_objects.js" (one constructor call per parameter for the classic pages).
#include "web/server/session_id.h"

struct Connection;

// Both run inside the request mutex and write the whole response to the connection's socket.
// sessionId is the number behind the "?" of the request (0: make a new session, -1: no session).
void generate_objects_js(Connection& c, SessionId sessionId);
void generate_old_objects_js(Connection& c, SessionId sessionId);

// Parses the session id of a script request's rest ("?123"); 0 without a question mark.
SessionId script_session_id(const char* rest);

// The "/json" route; rest is the path behind "/json" (session id, "/", the URL-encoded request).
void route_json(Connection& c, const char* rest);
