// The configuration section's button actions: the home page, the language export, the median
// reset, and the login, logout and account-apply buttons of the views.
#include <atomic>
#include <string>

#include "dsp/multiband/multiband3.h"
#include "engine/instance/common.h"
#include "engine/frameworks/processing_chain.h"
#include "params/p_string.h"
#include "platform/spawn.h"
#include "settings/configuration_actions.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/users.h"

namespace {

// The program's home page, opened by the desktop's URL opener.
constexpr char kHomePage[] = "https://www.orlavex.com/";
constexpr char kHelpPage[] = "https://www.orlavex.com/help/";
constexpr char kDownloadPage[] = "https://www.orlavex.com/download/";

// Null when there is no model, no parameter set or no engine, so callers need a single check
// before they touch the engine.
Common* engine_of(Model* model) {
    ParSet* set = model ? model->GetParSet() : nullptr;
    return set ? set->GetEngine() : nullptr;
}

// Resets the band state of one multiband block of both chains.
template <Multiband3* ChainBlocks::*Block>
void reset_bands(Model* model) {
    // Block is a pointer to member fixed at compile time, so one body serves every multiband
    // block. Either chain, or the block within it, may be null and is then passed over while the
    // other chain is still reset.
    Common* c = engine_of(model);
    if (!c) return;
    for (ProcessingChain* chain : {c->chainA, c->chainB})
        if (chain && chain->blocks.*Block) (chain->blocks.*Block)->ResetBands();
}

bool open_with_desktop(const std::string& address) { return spawn_detached({"xdg-open", address}); }

// Atomic because the opener can be exchanged while a button action reads it. It never holds null,
// since set_url_opener puts the desktop opener in place of a null argument, so gui_open_home_page
// can call it unchecked.
std::atomic<UrlOpener> url_opener{&open_with_desktop};

}  // namespace

std::string home_page_address() { return kHomePage; }
std::string help_page_address() { return kHelpPage; }
std::string download_page_address() { return kDownloadPage; }

// Hands back the opener that was in force, so a caller can install its own for a while and then
// restore the earlier one.
UrlOpener set_url_opener(UrlOpener opener) { return url_opener.exchange(opener ? opener : &open_with_desktop); }

bool gui_open_home_page() {
    const std::string address = home_page_address();
    if (address.empty()) return false;
    return url_opener.load()(address);
}

bool gui_open_social_page(const std::string& address) {
    if (address.empty()) return false;
    return spawn_detached({"xdg-open", address});
}

// A network other than 0 or 1 yields an empty address from SocialPageAddress, which the overload
// above turns into false without starting anything.
bool gui_open_social_page(Model* model, int network) {
    return model && gui_open_social_page(model->SocialPageAddress(network));
}

void about_version_text(std::string& text) { text = "Varnok Orlavex 10.11 (for Linux with Jack)"; }

void about_maker_text(std::string& text) { text = "Made by Varnok"; }

// With no language folder set the file goes to the working folder, as "./Export.kzl"; a folder
// "lang" gives "lang/Export.kzl".
bool gui_export_language(Model* model) {
    ParSet* set = model ? model->GetParSet() : nullptr;
    if (!set) return false;
    const std::string folder = set->languageFolder.empty() ? std::string(".") : set->languageFolder;
    return set->ExportLanguage(folder + "/Export.kzl");
}

void gui_reset_bands_a(Model* model) { reset_bands<&ChainBlocks::multibandCompressor1>(model); }
void gui_reset_bands_b(Model* model) { reset_bands<&ChainBlocks::multibandCompressor2>(model); }
void gui_reset_bands_c(Model* model) { reset_bands<&ChainBlocks::micMultiband>(model); }
void gui_reset_bands_d(Model* model) { reset_bands<&ChainBlocks::autoEq>(model); }
void gui_reset_bands_e(Model* model) { reset_bands<&ChainBlocks::naturalDynamics>(model); }

// Each call covers one block in both chains, so at most ten ResetBands calls are made. A null
// model passes through harmlessly.
void gui_reset_medians(Model* model) {
    gui_reset_bands_e(model);
    gui_reset_bands_c(model);
    gui_reset_bands_d(model);
    gui_reset_bands_b(model);
    gui_reset_bands_a(model);
}

// The two form fields are found by adding the view to a base identifier, so view 2 uses
// kUserNameParam0 + 2 and kUserPasswordParam0 + 2. The identifiers must therefore stay consecutive
// across all views. A missing parameter or one of another class casts to null, and nothing is
// changed.
void gui_accept_user_account(Model* model, int view) {
    Common* c = engine_of(model);
    ParSet* set = model ? model->GetParSet() : nullptr;
    if (!c || !set || view < 0 || view >= Common::kUsers) return;
    auto* name = dynamic_cast<PString*>(set->GetParam(kUserNameParam0 + view));
    auto* password = dynamic_cast<PString*>(set->GetParam(kUserPasswordParam0 + view));
    if (!name || !password) return;
    // The entered texts become the view's current login; the password (a digest) leaves the
    // form at once, whatever the check finds.
    c->userNames[view].Set(name->Current().c_str());
    c->userNames[view].Accept();
    c->userPasswords[view].Set(password->Current().c_str());
    c->userPasswords[view].Accept();
    // Blanked only after Accept has taken the digest over; no second Accept follows, so the blank
    // does not become the login.
    c->userPasswords[view].Set("");
    password->SetText("");
    // The cleared field is no edit of the user's: the rejection mark the check may set stays.
    password->TakeChanged(30);
    password->textChanged.store(false);
    // Must come last, because the rights follow from the name and password accepted above.
    ApplyUserRights(*c, view);
}

void gui_reset_user_account(Model* model, int view) {
    Common* c = engine_of(model);
    if (!c || view < 0 || view >= Common::kUsers) return;
    gui_reset_user_account(*c, view);
}

void Model::OpenHomePage(int) { gui_open_home_page(); }
void Model::OpenSocialPage1(int) { gui_open_social_page(this, 0); }
void Model::OpenSocialPage2(int) { gui_open_social_page(this, 1); }

void Model::SetSocialPageAddress(int network, const std::string& address) {
    if (network < 0 || network > 1) return;
    std::lock_guard<std::mutex> lock(socialMutex);
    socialPages[network] = address;
}

// Returns a copy made under the lock, so the caller can go on using it while another thread sets a
// new address.
std::string Model::SocialPageAddress(int network) const {
    if (network < 0 || network > 1) return {};
    std::lock_guard<std::mutex> lock(socialMutex);
    return socialPages[network];
}
void Model::ExportLanguageFile(int) { gui_export_language(this); }
void Model::ResetMedians(int) { gui_reset_medians(this); }
void Model::AcceptUserAccount(int view) { gui_accept_user_account(this, view); }
void Model::ResetUserAccount(int view) { gui_reset_user_account(this, view); }

void Model::CheckAdminLoginAction(int view) {
    // A non-null engine also proves that parSet is set, which is why it is dereferenced below
    // without a check of its own.
    Common* c = engine_of(this);
    if (!c || view < 0 || view >= Common::kUsers) return;
    // What the view entered reaches the engine before the check reads it.
    parSet->StoreToEngine();
    CheckAdminLogin(*c, view);
}
