// The administrator login through the classic interface in a real browser (headless Chromium,
// one for the suite), against a web server over the whole declared parameter tree: with
// password protection on, a new session sees the login form, a wrong password leaves it locked
// out, the right one typed into the page's fields and "Log in" clicked gives the administrator's
// rights, after which a value changed on a settings page reaches the program; the modern
// interface's pages offer the same login before anything else and change nothing until it is
// done. With protection off, protection is switched on and the password set on the
// password-protection page, after which a new session logs in with it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "frame_scenario.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_float.h"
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
#include "web/server/tree_host.h"

ORLAVEX_FILE_LABELS("browser");

namespace {

using testsupport::BrowserSession;
using testsupport::PageRun;

const char kAdminPassword[] = "on air 24/7";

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
    // The host of a test: protection on with the administrator's password, or off.
    static void UseHost(bool protect) {
        if (host && hostProtected == protect) return;
        delete host;
        host = new webtest::TreeHost(protect ? kAdminPassword : nullptr);
        hostProtected = protect;
    }
    static nlohmann::json Drive(const std::string& scenario, const std::string& path = "/kz") {
        const PageRun run = browser->Run("http://127.0.0.1:" + std::to_string(host->port) + path, {},
                                         "await (async () => {" + scenario + "})()");
        EXPECT_TRUE(run.ran) << run.report;
        std::string errors;
        for (const std::string& e : run.errors) errors += e + "\n";
        EXPECT_TRUE(errors.empty()) << errors;
        return nlohmann::json::parse(run.value.empty() ? "null" : run.value, nullptr, false);
    }
    // A scenario run once the frameset's log-in form was found (kOpenForm, below).
    static nlohmann::json DriveForm(const std::string& steps);
    static inline webtest::TreeHost* host = nullptr;
    static inline bool hostProtected = false;
    static inline BrowserSession* browser = nullptr;
    static inline testsupport::TempDir* dir = nullptr;
    static inline testsupport::ScopedChdir* chdir = nullptr;
};

// Helpers of the scenario: waiting for a condition (polled every 20 ms up to a deadline, WAIT
// for every condition a step waits on: generous, for a host loaded by parallel runs), the
// frames of the frameset, a settings page opened in the right frame for the frameset's session,
// and the login form: its fields typed into and its button clicked, waiting until the server
// answered the press.
const std::string kHelpers = kFrameScenarioHelpers + R"JS(
  const WAIT = 30000;
  const right = () => frames['right'];
  const session = () => frames['left'].location.search.substring(1);
  const ids = () => [...doc('right').querySelectorAll('[id]')].map(e => e.id);
  const openPage = async id => {
    const before = right().orlavex_client;
    right().location.href = '/right/' + id + ',800?' + session();
    return !!(await until(() => right().orlavex_client && right().orlavex_client !== before
                                && right().location.pathname.startsWith('/right/' + id + ',')
                                && right().orlavex_client.replies > 0, WAIT));
  };
  const field = kind => doc('right').querySelector('input[id^="string_' + kind + '"]');
  const type = async (input, text) => {
    input.value = text;
    input.dispatchEvent(new Event('change'));
    const id = parseInt(input.id.substring(7), 10);
    return !!(await until(() => !right().orlavex_client.commands[id], WAIT));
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
    out.buttonReady = !!(await until(() => button.src && !button.src.includes('-disabled'), WAIT));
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
    out.answered = !!(await until(() => !client.commands[LOGIN0 + VIEW] && client.replies > replies + 2, WAIT));
    out.fieldAfter = pw.value;
    return out;
  };
)JS";

// Opens the frameset, finds the Account page through the navigation and the view whose login
// form it lists.
const std::string kOpenForm = R"JS(
  const out = {};
  out.leftReady = !!(await until(() => doc('left').querySelectorAll('a').length >= 1, WAIT));
  out.session = session();
  doc('left').querySelector('a[href^="../left/10178?"]').click();
  out.accountListed = !!(await until(() => doc('left').querySelector('a[href^="../left/' + ACCOUNT_PAGE + '?"]'), WAIT));
  doc('left').querySelector('a[href^="../left/' + ACCOUNT_PAGE + '?"]').click();
  // The form's text is read once the page is complete and its first update answered.
  const nameField = await until(() => right().location.pathname.startsWith('/right/' + ACCOUNT_PAGE + ',')
                                      && doc('right').readyState === 'complete'
                                      && right().orlavex_client && right().orlavex_client.replies > 0
                                      && doc('right').querySelector('input[id^="string_"]'), WAIT);
  globalThis.VIEW = nameField ? parseInt(nameField.id.substring(7), 10) - USER_NAME0 : -1;
  out.view = VIEW;
  out.formText = doc('right').body.innerText;
  // Asks, from the switch's page, for the switch to become `target`: with a click on its box
  // where the page offers it (the page's value of the switch set first, so that the click asks
  // for the change), else as a script of the page could, through the page's own client. Done
  // once the request went out and was answered.
  globalThis.clickSwitch = async target => {
    if (!await openPage(WEB_PAGE)) return { opened: false };
    const client = right().orlavex_client, replies = client.replies;
    const box = doc('right').getElementById('button_' + SWITCH + '_M');
    if (box) {
      right().v[SWITCH] = target ? 0 : 1;
      box.click();
    } else {
      right().on_receive({ id: SWITCH, value: target ? 1 : 0 });
    }
    const asked = !!client.commands[SWITCH];
    const answered = !!(await until(() => !client.commands[SWITCH] && client.replies > replies + 1, 20000));
    return { opened: true, offered: !!box, asked, answered };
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
        const int view = server.SessionView(std::stoll(r_["session"].get<std::string>()));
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

// The password-protection page: the pending protection switch clicked, the new password typed
// twice and into the session's own password field (which proves it while protection is off),
// and "Apply changes" clicked once it is offered.
const std::string kSwitchOn = R"JS(
  const out = {};
  out.leftReady = !!(await until(() => doc('left').querySelectorAll('a').length >= 1, WAIT));
  out.onPage = await openPage(PASSWORD_PAGE);
  const own = await until(() => [...doc('right').querySelectorAll('input[id^="string_"]')]
      .map(e => parseInt(e.id.substring(7), 10)).find(id => id >= USER_NAME0 && id < USER_NAME0 + 31), WAIT);
  globalThis.VIEW = own ? own - USER_NAME0 : -1;
  out.view = VIEW;
  out.pageText = doc('right').body.innerText;
  const press = async id => {
    const box = doc('right').getElementById('button_' + id + '_M');
    if (!box) return 'not offered';
    const client = right().orlavex_client, replies = client.replies;
    box.click();
    return !!(await until(() => !client.commands[id] && client.replies > replies + 2, WAIT));
  };
  const input = id => doc('right').getElementById('string_' + id);
  out.switched = await press(PENDING_ON);
  out.typed = await type(input(NEW_PASSWORD), KZPASS) && await type(input(NEW_PASSWORD_AGAIN), KZPASS)
              && await type(input(PASSWORD0 + VIEW), KZPASS);
  const apply = doc('right').getElementById('button_' + APPLY + '_M');
  out.applyOffered = !!(await until(() => apply && apply.src && !apply.src.includes('-disabled'), WAIT));
  out.applied = await press(APPLY);
  return out;
)JS";

std::string scenario_constants() {
    return "const ACCOUNT_PAGE = " + std::to_string(ID_OPEN_ACCOUNT) + ", USER_NAME0 = " +
           std::to_string(kUserNameParam0) + ", PASSWORD0 = " + std::to_string(kUserPasswordParam0) +
           ", LOGIN0 = " + std::to_string(NOSAVEPARAM_PASSWORD_LOGIN2_0) + ", WEB_PAGE = " +
           std::to_string(ID_SUBLEVEL_GLOBAL_WEB) + ", SWITCH = " + std::to_string(PARAM_web_interface_small_buttons) +
           ", PASSWORD_PAGE = " + std::to_string(ID_SUBLEVEL_PASSWORD_LOGIN) + ", PENDING_ON = " +
           std::to_string(NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY) + ", NEW_PASSWORD = " +
           std::to_string(NOSAVEPARAM_PASSWORD_STRING_0) + ", NEW_PASSWORD_AGAIN = " +
           std::to_string(NOSAVEPARAM_PASSWORD2_STRING_0) + ", APPLY = " + std::to_string(NOSAVEPARAM_PASSWORD_ACTIVATE) +
           ", KZPASS = " + nlohmann::json(kAdminPassword).dump() + ";\n";
}

// The switch's value a scenario asks for: the other one.
std::string target_of(bool before) { return std::string("const TARGET = ") + (before ? "false" : "true") + ";\n"; }

// A change asked for by a session that has not logged in: the page does not offer the switch,
// the request that asks for the change all the same went out and was answered (the caller then
// finds the switch as it was).
void expect_refused_change(const nlohmann::json& click) {
    EXPECT_EQ(click.value("opened", false), true) << click;
    EXPECT_EQ(click.value("offered", true), false) << click;
    EXPECT_EQ(click.value("asked", false), true) << click;
    EXPECT_EQ(click.value("answered", false), true) << click;
}

// A click on the offered switch that went out and was answered.
void expect_click(const nlohmann::json& click) {
    EXPECT_EQ(click.value("offered", false), true) << click;
    EXPECT_EQ(click.value("asked", false), true) << click;
    EXPECT_EQ(click.value("answered", false), true) << click;
}

nlohmann::json ClassicBrowserLogin::DriveForm(const std::string& steps) {
    return Drive(scenario_constants() + kHelpers + kOpenForm + steps);
}

TEST_F(ClassicBrowserLogin, AWrongPasswordTypedIntoTheFormChangesNothing) {
    UseHost(true);
    const bool before = host->Switch(PARAM_web_interface_small_buttons);
    const nlohmann::json r = DriveForm(target_of(before) + R"JS(
  out.lockedClick = await clickSwitch(TARGET);
  out.wrong = await logIn(KZPASS + 'x');
  out.wrongText = doc('right').body.innerText;
  out.afterWrongClick = await clickSwitch(TARGET);
  return out;
)JS");
    ASSERT_TRUE(r.is_object()) << r.dump();
    const LoginRun run(r);
    const int view = run.FormView(*host->server);
    run.Attempted("wrong");
    EXPECT_EQ(r["wrongText"].get<std::string>().find("Logged in as"), std::string::npos) << r["wrongText"];
    EXPECT_FALSE(host->set.LoggedIn(view));
    EXPECT_EQ(host->engine->userViewRights[view], kMinimalRights);
    // The web page's switch needs the web right: a session that has not logged in is not
    // offered it, and the change it asks for all the same is refused.
    expect_refused_change(r["lockedClick"]);
    expect_refused_change(r["afterWrongClick"]);
    EXPECT_EQ(host->Switch(PARAM_web_interface_small_buttons), before);
}

TEST_F(ClassicBrowserLogin, TheAdministratorsPasswordTypedIntoTheFormGivesTheAdministratorsRights) {
    UseHost(true);
    const bool before = host->Switch(PARAM_web_interface_small_buttons);
    const nlohmann::json r = DriveForm(target_of(before) + R"JS(
  out.right = await logIn(KZPASS);
  // The login took effect while the press was answered: the page opened next shows it.
  await openPage(ACCOUNT_PAGE);
  out.rightText = doc('right').body.innerText;
  out.click = await clickSwitch(TARGET);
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
    expect_click(r["click"]);
    EXPECT_NE(host->Switch(PARAM_web_interface_small_buttons), before);
}

// The modern interface with protection on: a browser that has not logged in is shown the log-in
// form at once, and the multiband compressor's drive and switch, which need the processing
// right, are not even shown on their page, nor read over JSON. The administrator's password
// typed into the form and "Log in" pressed unlock the switch, and a click on it changes the
// setting.
TEST_F(ClassicBrowserLogin, TheModernPagesOfferTheLogInAndChangeNothingBeforeIt) {
    UseHost(true);
    auto& drive = host->Item<PFloat>(PARAM_Multiband3_Drive);
    const float before = drive.GetValue(kValueCurrent);
    const bool switchBefore = host->Switch(PARAM_multiband3_on);
    const nlohmann::json r = Drive(scenario_constants() + kFrameScenarioHelpers + R"JS(
  const DRIVE = )JS" + std::to_string(PARAM_Multiband3_Drive) + R"JS(, ON = )JS" + std::to_string(PARAM_multiband3_on) + R"JS(;
  const toggle = () => document.querySelector('[data-param="' + ON + '"]:not([hidden]) button.toggle');
  const out = {};
  const app = await until(() => window.orlavexApp && orlavexApp.replies > 1 && orlavexApp, 15000);
  out.started = !!app;
  out.loginShown = !!(await until(() => document.querySelector('#login .login-box'), 10000));
  out.loginText = out.loginShown ? document.getElementById('login').innerText : '';
  // The drive's page, behind the form: the slider is greyed, and a request past the page is refused.
  document.querySelector('#login button.secondary').click();
  location.hash = '#/processing/dynamics/multiband_compressor_1';
  const slider = () => document.querySelector('[data-param="' + DRIVE + '"]:not([hidden]) input[type=range]');
  out.sliderShown = !!(await until(slider, 10000));
  out.sliderDisabled = slider() ? slider().disabled : null;
  if (slider()) {
    const s = slider(), requests = app.requests;
    s.disabled = false;  // as a page script could
    s.value = Math.round(s.max * 0.1);
    s.dispatchEvent(new Event('input'));
    out.toggleDisabled = toggle() ? toggle().disabled : null;
    if (toggle()) { toggle().disabled = false; toggle().click(); }
    out.sentWhileLocked = app.commands.size > 0;
    const r0 = app.replies;
    await until(() => app.replies > r0 + 3, 5000);
  }
  // What a session that has not logged in reads of them: nothing.
  const locked = await (await fetch('/json-1/' + encodeURIComponent('{"' + DRIVE + '":{}, "' + ON + '":{}}'))).json();
  out.driveWhileLocked = locked[DRIVE];
  out.onWhileLocked = locked[ON];
  // The form again, from the top bar: the user name, the password and the button.
  document.getElementById('login-button').click();
  const form = await until(() => document.querySelector('#login .login-box'), 5000);
  const inputs = form ? [...form.querySelectorAll('input')] : [];
  out.fields = inputs.map(i => i.type);
  if (inputs.length == 2) {
    inputs[0].value = 'Admin'; inputs[0].dispatchEvent(new Event('change'));
    inputs[1].value = KZPASS; inputs[1].dispatchEvent(new Event('change'));
    const press = await until(() => { const b = form.querySelector('.push button'); return b && !b.disabled && b; }, 10000);
    out.pressReady = !!press;
    if (press) press.click();
  }
  out.loggedIn = await until(() => app.loggedIn, 10000);
  out.signedIn = app.signedIn;
  out.topButton = document.getElementById('login-button').textContent;
  out.loginGone = !!(await until(() => !document.getElementById('login'), 5000));
  out.unlocked = !!(await until(() => toggle() && !toggle().disabled, 10000));
  if (out.unlocked) {
    toggle().click();
    const r2 = app.replies;
    await until(() => app.replies > r2 + 3, 5000);
  }
  return out;
)JS",
                                   "/");
    ASSERT_TRUE(r.is_object()) << r.dump();
    EXPECT_TRUE(r["started"].get<bool>()) << r.dump();
    EXPECT_TRUE(r["loginShown"].get<bool>()) << r.dump();
    EXPECT_NE(r["loginText"].get<std::string>().find("Log in"), std::string::npos) << r.dump();
    EXPECT_FALSE(r["sliderShown"].get<bool>()) << r.dump();
    EXPECT_EQ(r["onWhileLocked"], "ERROR_NO_RIGHTS") << r.dump();
    EXPECT_EQ(r["driveWhileLocked"], "ERROR_NO_RIGHTS") << r.dump();
    // The drive moved while locked kept its value (nothing moved it after the login).
    EXPECT_FLOAT_EQ(drive.GetValue(kValueCurrent), before);
    EXPECT_EQ(r["fields"], nlohmann::json::parse(R"(["text", "password"])")) << r.dump();
    EXPECT_TRUE(r["pressReady"].get<bool>()) << r.dump();
    EXPECT_EQ(r["loggedIn"], "Admin") << r.dump();
    EXPECT_TRUE(r["signedIn"].get<bool>()) << r.dump();
    EXPECT_EQ(r["topButton"], "Log out Admin") << r.dump();
    EXPECT_TRUE(r["loginGone"].get<bool>()) << r.dump();
    EXPECT_TRUE(r["unlocked"].get<bool>()) << r.dump();
    // After the login the click changed the switch.
    EXPECT_TRUE(testsupport::wait_until([&] { return host->Switch(PARAM_multiband3_on) != switchBefore; }, 5000))
        << r.dump();
}

TEST_F(ClassicBrowserLogin, ProtectionSwitchedOnFromThePasswordPageThenALogIn) {
    UseHost(false);
    const nlohmann::json on = Drive(scenario_constants() + kHelpers + kSwitchOn);
    ASSERT_TRUE(on.is_object()) << on.dump();
    EXPECT_TRUE(on["onPage"].get<bool>()) << on.dump();
    EXPECT_NE(on["pageText"].get<std::string>().find("Apply changes (BE CAREFUL!)"), std::string::npos) << on.dump();
    EXPECT_EQ(on["switched"], true) << on.dump();
    EXPECT_TRUE(on["typed"].get<bool>()) << on.dump();
    EXPECT_TRUE(on["applyOffered"].get<bool>()) << on.dump();
    EXPECT_EQ(on["applied"], true) << on.dump();
    // Protection is in force with the typed password, stored in its slow form; the session that
    // made the change is logged in with it.
    EXPECT_TRUE(host->engine->passwordProtectionOn.Old());
    EXPECT_TRUE(host->Switch(PARAM_PASSWORD_PROTECTIONON_ANY));
    EXPECT_TRUE(password_matches(host->engine->adminPassword.Old(), host->Digest(kAdminPassword).c_str()));
    const int changer = on["view"].get<int>();
    EXPECT_TRUE(host->set.LoggedIn(changer)) << changer;

    // A new session is locked out until it logs in with the password.
    const bool before = host->Switch(PARAM_web_interface_small_buttons);
    const nlohmann::json r = DriveForm(target_of(before) + R"JS(
  out.lockedClick = await clickSwitch(TARGET);
  out.right = await logIn(KZPASS);
  // Logged in, the session reads the switch as the locked request left it.
  const read = await (await fetch('/json' + session() + '/' + encodeURIComponent('{"' + SWITCH + '":{}}'))).json();
  out.valueAfterLocked = read[SWITCH] && read[SWITCH].value;
  out.click = await clickSwitch(TARGET);
  return out;
)JS");
    ASSERT_TRUE(r.is_object()) << r.dump();
    const LoginRun run(r);
    const int view = run.FormView(*host->server);
    EXPECT_NE(view, changer);
    run.Attempted("right");
    expect_refused_change(r["lockedClick"]);
    EXPECT_EQ(r["valueAfterLocked"], before ? "1" : "0") << r.dump();
    EXPECT_TRUE(host->set.LoggedIn(view));
    // The same request once logged in changes the switch: the refusal before was the rights'.
    expect_click(r["click"]);
    EXPECT_NE(host->Switch(PARAM_web_interface_small_buttons), before);
}

// The modern page keeps its session exactly as the program wrote it (63 bits: most ids have
// more digits than a script's number holds exactly) and is answered under it.
TEST_F(ClassicBrowserLogin, TheModernPageAsksUnderItsSessionExactly) {
    UseHost(false);
    const nlohmann::json r = Drive(kFrameScenarioHelpers + R"JS(
  const app = await until(() => window.orlavexApp && orlavexApp.replies > 2 && orlavexApp, 30000);
  return { live: !!app, index: GUI_INDEX, session: app ? String(app.session) : '' };
)JS",
                                   "/");
    ASSERT_TRUE(r.is_object()) << r.dump();
    EXPECT_TRUE(r["live"].get<bool>()) << r.dump();
    EXPECT_EQ(r["session"], r["index"]);
    EXPECT_GE(host->server->SessionView(std::stoll(r["index"].get<std::string>())), 0);
}

}  // namespace
