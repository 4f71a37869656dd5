// Password protection through the web server, against the whole parameter tree: switched on and
// the password set over JSON, then logging in; with protection on, what a session that never
// logged in may do, and what each right allows after a log-in.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/test_support.h"
#include "web/server/tree_host.h"

namespace {

using namespace webtest;

std::string url_encoded(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A JSON request of a session; the reply's object (null when it is not JSON).
nlohmann::json json_request(uint16_t port, int session, const std::string& text) {
    const std::string answer = get(port, "/json" + std::to_string(session) + "/" + url_encoded(text));
    return nlohmann::json::parse(body_of(answer), nullptr, false);
}

std::string set_value(int32_t id, const std::string& value) {
    return "\"" + std::to_string(id) + "\": {\"new_value\": " + nlohmann::json(value).dump() + "}";
}

class Protection : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
};

TEST_F(Protection, SwitchedOnAndThePasswordSetOverJsonThenALogIn) {
    TreeHost host;
    const int session = host.server->NewSession();
    const int view = host.server->SessionView(session);
    // The pending switches, the new password twice, and the session's own log-in fields (the
    // change is made by someone who knows the new password).
    const nlohmann::json set = json_request(
        host.port, session,
        "{" + set_value(NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY, "1") + ", " +
            set_value(NOSAVEPARAM_PASSWORD_PROTECTIONON_0, "1") + ", " + set_value(NOSAVEPARAM_PASSWORD_STRING_0, "on air") +
            ", " + set_value(NOSAVEPARAM_PASSWORD2_STRING_0, "on air") + ", " +
            set_value(kUserNameParam0 + view, "Admin") + ", " + set_value(kUserPasswordParam0 + view, "on air") + "}");
    ASSERT_TRUE(set.is_object()) << set;
    const nlohmann::json applied =
        json_request(host.port, session, "{\"" + std::to_string(NOSAVEPARAM_PASSWORD_ACTIVATE) + "\": {}}");
    ASSERT_TRUE(applied.is_object()) << applied;
    std::fprintf(stderr, "DBG on old %d new %d pw old '%s' new '%s' confirm '%s' name new '%s' pw new '%s' rej %d %d %d\n",
                 host.engine->passwordProtectionOn.Old(), host.engine->passwordProtectionOn.New(),
                 host.engine->adminPassword.Old(), host.engine->adminPassword.New(), host.engine->adminPasswordConfirm,
                 host.engine->userNames[view].New(), host.engine->userPasswords[view].New(),
                 host.engine->userNameRejected[view], host.engine->userPasswordRejected[view], host.engine->adminPasswordRejected);
    std::fprintf(stderr, "DBG %s\n%s\n", set.dump().c_str(), applied.dump().c_str());
    EXPECT_TRUE(host.engine->passwordProtectionOn.Old());
    EXPECT_TRUE(host.Switch(PARAM_PASSWORD_PROTECTIONON_ANY));
    EXPECT_TRUE(password_matches(host.engine->adminPassword.Old(), host.Digest("on air").c_str()));
}

TEST_F(Protection, DbgList) {
    TreeHost host("pw");
    const int scope = 5;
    for (Param* p : host.set.Params()) {
        if (!p->member[scope].load()) continue;
        std::fprintf(stderr, "DBGL %d %s type %d incl %d\n", p->id, param_id_name(p->id), p->typeCode, p->IsIncluded(scope) ? 1 : 0);
    }
}

}  // namespace
