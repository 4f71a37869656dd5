#pragma once
// A web server on loopback in front of the real model with the program's whole parameter tree
// and an engine, for the password protection's tests: protection off, or on with user 0 the
// administrator and a stored password; the users' rights applied as the program applies them.
// The owner makes the FFT tables and a working folder first (the tree's builders need them).
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/users.h"
#include "support/test_engine.h"
#include "web/server/web_host.h"

namespace webtest {

struct TreeHost {
    Model model;
    testsupport::TestEngine engine = testsupport::make_test_engine(&model);
    ParSet& set = *model.GetParSet();
    WebServerShared shared;
    std::unique_ptr<WebServer> server{new WebServer()};
    uint16_t port = 0;

    template <class T>
    T& Item(int32_t id) {
        auto* p = dynamic_cast<T*>(set.GetParam(id));
        if (!p) throw std::runtime_error("no item " + std::to_string(id));
        return *p;
    }
    // With a password: protection on, user 0 the administrator with that password, as a
    // settings file puts them in force.
    explicit TreeHost(const char* password = nullptr) {
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
        if (password) {
            Item<PString>(PARAM_PASSWORD_USERNAME_0).SetText("Admin");
            if (!Item<PString>(PARAM_PASSWORD_STRING_0).SetText(StoredForm(password).c_str()))
                throw std::runtime_error("the password was not taken");
            Item<PBool>(PARAM_PASSWORD_PROTECTIONON_ANY).SetValue(true);
            Item<PBool>(PARAM_PASSWORD_PROTECTIONON_0).SetValue(true);
            set.StoreToEngine();
            engine->adminName.Accept();
        }
        set.ProcessChanges();
        model.UpdateParSet();
        for (int slot = 0; slot < Common::kUsers; ++slot) ApplyUserRights(*engine, slot);
        port = free_port();
        server->Start(&model, port, [] { return std::string(); }, &shared);
    }
    ~TreeHost() { server->Stop(); }

    // The digest a password field makes of a typed password of the administrator.
    std::string Digest(const char* password) {
        return Item<PString>(kUserPasswordParam0).HashPassword(password);
    }
    std::string StoredForm(const char* password) { return password_stored_form(Digest(password).c_str()); }
    bool Switch(int32_t id) { return Item<PBool>(id).GetValue(kValueCurrent); }
};

}  // namespace webtest
