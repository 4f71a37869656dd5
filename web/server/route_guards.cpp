#include "web/server/route_guards.h"

#include <cstdlib>
#include <cstring>

#include "engine/instance/common.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/server/web_server.h"

namespace {

// The rights categories the routes need (the bits of the users' rights words).
constexpr int32_t kPresetsCategory = 0x040;
constexpr int32_t kAnyRightCategory = 0x400;

}  // namespace

bool protection_on(Model& model) {
    Common* engine = model.GetParSet() ? model.GetParSet()->GetEngine() : nullptr;
    return engine && engine->passwordProtectionOn.Old();
}

bool scope_allows(Model& model, int scope, RouteRight right) {
    // An upload needs a session's slot (session -1 has one) even while protection is off.
    if (!protection_on(model)) return right != RouteRight::EditPresets || scope >= 0;
    if (right == RouteRight::None || right == RouteRight::Items) return scope >= 0;
    Common& engine = *model.GetParSet()->GetEngine();
    if (scope < 0 || scope >= Common::kUsers) return false;
    switch (right) {
        case RouteRight::ViewPresets: return (engine.userViewRights[scope] & kPresetsCategory) != 0;
        case RouteRight::EditPresets: return (engine.userEditRights[scope] & kPresetsCategory) != 0;
        case RouteRight::Stream: return scope_logged_in(model, scope);
        default: return false;
    }
}

bool scope_logged_in(Model& model, int scope) {
    if (!protection_on(model)) return true;
    if (scope < 0 || scope >= Common::kUsers) return false;
    return (model.GetParSet()->GetEngine()->userViewRights[scope] & kAnyRightCategory) != 0;
}

bool session_allows(WebServer& server, Model& model, SessionId session, RouteRight right) {
    return scope_allows(model, server.SessionView(session), right);
}

SessionId query_session(const char* path) {
    const char* q = std::strchr(path, '?');
    return q ? read_session_id(q + 1, nullptr, -1) : -1;
}
