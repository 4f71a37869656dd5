// The administrator login through the classic interface in a real browser (headless Chromium,
// one for the suite), against a web server over the whole declared parameter tree with password
// protection on: a new session sees the login form, a wrong password leaves it locked out, the
// right one typed into the page's fields and "Log in" clicked gives the administrator's rights,
// after which a value changed on a settings page reaches the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "frame_scenario.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/users.h"
#include "support/browser_session.h"
#include "support/test_engine.h"
#include "support/test_support.h"
#include "web/server/web_host.h"

ORLAVEX_FILE_LABELS("browser");

namespace {

using testsupport::BrowserSession;
using testsupport::PageRun;

const char kAdminPassword[] = "on air 24/7";

struct LoginHost {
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
    LoginHost() {
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
        // The account as the configuration items keep it: protection on, user 0 the
        // administrator with a stored password digest.
        Item<PString>(PARAM_PASSWORD_USERNAME_0).SetText("Admin");
        if (!Item<PString>(PARAM_PASSWORD_STRING_0).SetFieldText(kAdminPassword, false))
            throw std::runtime_error("the password was not taken");
        Item<PBool>(PARAM_PASSWORD_PROTECTIONON_ANY).SetValue(true);
        Item<PBool>(PARAM_PASSWORD_PROTECTIONON_0).SetValue(true);
        set.StoreToEngine();
        engine->adminName.Accept();
        set.ProcessChanges();
        model.UpdateParSet();
        port = webtest::free_port();
        server->Start(&model, port, [] { return std::string(); }, &shared);
    }
    ~LoginHost() { server->Stop(); }
    bool Switch(int32_t id) { return dynamic_cast<PBool*>(set.GetParam(id))->GetValue(kValueCurrent); }
};

class ClassicBrowserLogin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testsupport::kBrowserTestsRun) return;
        detect_cpu();
        init_fft_specs();
        dir = new testsupport::TempDir();
        ::mkdir(dir->file("Varnok").c_str(), 0755);
        testsupport::write_file(dir->file("Varnok/white.html"), "<html><body bgcolor=#FFFFFF></body></html>");
        chdir = new testsupport::ScopedChdir(dir->path());
        host = new LoginHost();
        browser = new BrowserSession();
    }
    static void TearDownTestSuite() {
        if (!testsupport::kBrowserTestsRun) return;
        delete browser;
        delete host;
        delete chdir;
        delete dir;
        browser = nullptr;
        host = nullptr;
        release_fft_specs();
    }
    void SetUp() override {
        if (!testsupport::kBrowserTestsRun) GTEST_SKIP() << "browser tests run in the plain build";
        ASSERT_TRUE(browser->Running()) << browser->StartReport();
    }
    static nlohmann::json Drive(const std::string& scenario) {
        const PageRun run = browser->Run("http://127.0.0.1:" + std::to_string(host->port) + "/kz", {},
                                         "await (async () => {" + scenario + "})()");
        EXPECT_TRUE(run.ran) << run.report;
        std::string errors;
        for (const std::string& e : run.errors) errors += e + "\n";
        EXPECT_TRUE(errors.empty()) << errors;
        return nlohmann::json::parse(run.value.empty() ? "null" : run.value, nullptr, false);
    }
    static inline LoginHost* host = nullptr;
    static inline BrowserSession* browser = nullptr;
    static inline testsupport::TempDir* dir = nullptr;
    static inline testsupport::ScopedChdir* chdir = nullptr;
};

// Helpers of the scenario: waiting for a condition (polled every 20 ms up to a deadline), the
// frames of the frameset, a settings page opened in the right frame for the frameset's session,
// and the login form: its fields typed into and its button clicked, waiting until the server
// answered the press.
const std::string kHelpers = kFrameScenarioHelpers + R"JS(
  const right = () => frames['right'];
  const session = () => frames['left'].location.search.substring(1);
  const ids = () => [...doc('right').querySelectorAll('[id]')].map(e => e.id);
  const openPage = async id => {
    const before = right().orlavex_client;
    right().location.href = '/right/' + id + ',800?' + session();
    return !!(await until(() => right().orlavex_client && right().orlavex_client !== before
                                && right().location.pathname.startsWith('/right/' + id + ',')
                                && right().orlavex_client.replies > 0, 10000));
  };
  const field = kind => doc('right').querySelector('input[id^="string_' + kind + '"]');
  const type = async (input, text) => {
    input.value = text;
    input.dispatchEvent(new Event('change'));
    const id = parseInt(input.id.substring(7), 10);
    return !!(await until(() => !right().orlavex_client.commands[id], 5000));
  };
  const logIn = async password => {
    const out = {};
    out.onForm = await openPage(ACCOUNT_PAGE);
    const name = doc('right').getElementById('string_' + (USER_NAME0 + VIEW));
    const pw = doc('right').getElementById('string_' + (PASSWORD0 + VIEW));
    out.form = !!name && !!pw && !!doc('right').getElementById('button_' + (LOGIN0 + VIEW) + '_M');
    if (!out.form) return out;
    out.typed = await type(name, 'Admin') && await type(pw, password);
    out.typedText = password;
    const client = right().orlavex_client;
    // The button is enabled once both fields hold text: the page shows it so before the click.
    const button = doc('right').getElementById('button_' + (LOGIN0 + VIEW) + '_M');
    out.buttonReady = !!(await until(() => button.src && !button.src.includes('-disabled'), 5000));
    // An operator pauses before the click: the program's own passes run in between; the typed
    // password outlasts them, in the program (the button stays enabled) and in the field.
    const paused = client.replies;
    await until(() => client.replies > paused + 10, 5000);
    out.stillReady = !button.src.includes('-disabled');
    out.keptText = pw.value;
    // The press is decided while its request is answered, and the field cleared by the attempt
    // comes with the answer after: three answers after the click (the one on its way at the
    // click, the press's and the next) hold both.
    const replies = client.replies;
    button.click();
    out.answered = !!(await until(() => !client.commands[LOGIN0 + VIEW] && client.replies > replies + 2, 5000));
    out.fieldAfter = pw.value;
    return out;
  };
)JS";

// Opens the frameset, finds the Account page through the navigation and the view whose login
// form it lists.
const std::string kOpenForm = R"JS(
  const out = {};
  out.leftReady = !!(await until(() => doc('left').querySelectorAll('a').length >= 1, 10000));
  out.session = session();
  doc('left').querySelector('a[href^="../left/10178?"]').click();
  out.accountListed = !!(await until(() => doc('left').querySelector('a[href^="../left/' + ACCOUNT_PAGE + '?"]'), 5000));
  doc('left').querySelector('a[href^="../left/' + ACCOUNT_PAGE + '?"]').click();
  // The form's text is read once the page is complete and its first update answered.
  const nameField = await until(() => right().location.pathname.startsWith('/right/' + ACCOUNT_PAGE + ',')
                                      && doc('right').readyState === 'complete'
                                      && right().orlavex_client && right().orlavex_client.replies > 0
                                      && doc('right').querySelector('input[id^="string_"]'), 10000);
  globalThis.VIEW = nameField ? parseInt(nameField.id.substring(7), 10) - USER_NAME0 : -1;
  out.view = VIEW;
  out.formText = doc('right').body.innerText;
  // Clicks the switch on its page and waits until the press was sent.
  globalThis.clickSwitch = async () => {
    if (!await openPage(WEB_PAGE)) return false;
    const box = doc('right').getElementById('button_' + SWITCH + '_M');
    if (!box) return false;
    const client = right().orlavex_client, replies = client.replies;
    box.click();
    return !!(await until(() => !client.commands[SWITCH] && client.replies > replies + 1, 5000));
  };
)JS";

class LoginRun {
public:
    explicit LoginRun(const nlohmann::json& r) : r_(r) {}
    // The frameset's session found its form: returns the view.
    int FormView(WebServer& server) const {
        EXPECT_TRUE(r_["leftReady"].get<bool>());
        EXPECT_TRUE(r_["accountListed"].get<bool>());
        EXPECT_NE(r_["formText"].get<std::string>().find("Log in"), std::string::npos) << r_["formText"];
        const int view = server.SessionView(std::stoi(r_["session"].get<std::string>()));
        EXPECT_EQ(r_["view"], view);
        return view;
    }
    // A login attempt reached the server and its answer came back; the password field is empty.
    void Attempted(const char* key) const {
        const nlohmann::json& a = r_[key];
        EXPECT_TRUE(a["form"].get<bool>()) << r_.dump();
        EXPECT_TRUE(a["typed"].get<bool>()) << r_.dump();
        EXPECT_TRUE(a["buttonReady"].get<bool>()) << r_.dump();
        EXPECT_TRUE(a["stillReady"].get<bool>()) << r_.dump();
        EXPECT_EQ(a["keptText"], a["typedText"]) << r_.dump();
        EXPECT_TRUE(a["answered"].get<bool>()) << r_.dump();
        EXPECT_EQ(a["fieldAfter"], "") << r_.dump();
    }

private:
    const nlohmann::json& r_;
};

std::string scenario_constants() {
    return "const ACCOUNT_PAGE = " + std::to_string(ID_OPEN_ACCOUNT) + ", USER_NAME0 = " +
           std::to_string(kUserNameParam0) + ", PASSWORD0 = " + std::to_string(kUserPasswordParam0) +
           ", LOGIN0 = " + std::to_string(NOSAVEPARAM_PASSWORD_LOGIN2_0) + ", WEB_PAGE = " +
           std::to_string(ID_SUBLEVEL_GLOBAL_WEB) + ", SWITCH = " + std::to_string(PARAM_web_interface_small_buttons) +
           ", KZPASS = " + nlohmann::json(kAdminPassword).dump() + ";\n";
}

TEST_F(ClassicBrowserLogin, AWrongPasswordTypedIntoTheFormChangesNothing) {
    const bool before = host->Switch(PARAM_web_interface_small_buttons);
    const nlohmann::json r = Drive(scenario_constants() + kHelpers + kOpenForm + R"JS(
  out.lockedClick = await clickSwitch();
  out.wrong = await logIn(KZPASS + 'x');
  out.wrongText = doc('right').body.innerText;
  out.afterWrongClick = await clickSwitch();
  return out;
)JS");
    ASSERT_TRUE(r.is_object()) << r.dump();
    const LoginRun run(r);
    const int view = run.FormView(*host->server);
    run.Attempted("wrong");
    EXPECT_EQ(r["wrongText"].get<std::string>().find("Logged in as"), std::string::npos) << r["wrongText"];
    EXPECT_FALSE(host->set.LoggedIn(view));
    EXPECT_EQ(host->engine->userViewRights[view], kMinimalRights);
    // The presses were sent and answered, and refused: the setting is as it was.
    EXPECT_TRUE(r["lockedClick"].get<bool>());
    EXPECT_TRUE(r["afterWrongClick"].get<bool>());
    EXPECT_EQ(host->Switch(PARAM_web_interface_small_buttons), before);
}

TEST_F(ClassicBrowserLogin, TheAdministratorsPasswordTypedIntoTheFormGivesTheAdministratorsRights) {
    const bool before = host->Switch(PARAM_web_interface_small_buttons);
    const nlohmann::json r = Drive(scenario_constants() + kHelpers + kOpenForm + R"JS(
  out.right = await logIn(KZPASS);
  // The login took effect while the press was answered: the page opened next shows it.
  await openPage(ACCOUNT_PAGE);
  out.rightText = doc('right').body.innerText;
  out.click = await clickSwitch();
  return out;
)JS");
    ASSERT_TRUE(r.is_object()) << r.dump();
    const LoginRun run(r);
    const int view = run.FormView(*host->server);
    run.Attempted("right");
    EXPECT_NE(r["rightText"].get<std::string>().find("Logged in as"), std::string::npos) << r["rightText"];
    EXPECT_NE(r["rightText"].get<std::string>().find("Log out"), std::string::npos) << r["rightText"];
    EXPECT_TRUE(host->set.LoggedIn(view));
    EXPECT_STREQ(host->engine->userTexts[view], "Admin");
    int masks[kAdminMaskCount];
    for (int m = 0; m < kAdminMaskCount; ++m) masks[m] = host->engine->adminRights[m].Old();
    EXPECT_EQ(host->engine->userEditRights[view], admin_rights_word(masks, 1));
    // The value changed on its page reached the program.
    EXPECT_TRUE(r["click"].get<bool>());
    EXPECT_TRUE(testsupport::wait_until(
        [&] { return host->Switch(PARAM_web_interface_small_buttons) != before; }, 5000));
}

}  // namespace
