// Users and the administrator login.
//
// Per slot: userNames[slot] holds the accepted name (old copy) and the typed name (new copy),
// userPasswords[slot] likewise the accepted and the typed password digest, userTexts[slot] the
// login-name table entry. The administrator: the protection switches and the login check keep
// the stored value in their old copy and the edited value in their new copy; adminName keeps
// the stored and the edited name; adminPassword keeps the stored form of the password (old, see
// password_stored_form) and the digest of the newly typed password (new), adminPasswordConfirm
// its confirmation; the rights masks keep their accepted value (old) and the edited value (new).
//
// Passwords are digests and are never printed.
#include "settings/users.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <tuple>

#include "engine/instance/common.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

bool is_old_stored_form(const char* stored) {
    if (std::strlen(stored) != 64) return false;
    for (const char* p = stored; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return false;
    return true;
}

// The last checks of stored forms against digests and what they found (the slots check one
// login again and again; each check of the slow hash costs tens of milliseconds).
struct MatchMemory {
    std::mutex mutex;
    std::list<std::tuple<std::string, std::string, bool>> entries;  // stored form, digest, result
    static constexpr size_t kEntries = 32;
};
MatchMemory& match_memory() {
    static MatchMemory m;
    return m;
}

}  // namespace

std::string password_stored_form(const char* digest) {
    if (!digest || !*digest) return std::string();
    if (sodium_init() < 0) {
        std::fprintf(stderr, "Users: libsodium could not be started; the password is not stored\n");
        return std::string();
    }
    char out[crypto_pwhash_STRBYTES];
    static_assert(crypto_pwhash_STRBYTES <= kStoredPasswordLength + 1, "the stored form fits its field");
    if (crypto_pwhash_str(out, digest, std::strlen(digest), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        std::fprintf(stderr, "Users: the password could not be hashed (out of memory); it is not stored\n");
        return std::string();
    }
    return out;
}

bool password_matches(const char* stored, const char* digest, bool* oldForm) {
    if (oldForm) *oldForm = false;
    if (!stored || !digest || !*stored || !*digest) return false;
    if (is_old_stored_form(stored)) {
        const size_t n = std::strlen(digest);
        const bool same = n == 64 && sodium_memcmp(stored, digest, 64) == 0;
        if (oldForm) *oldForm = same;
        return same;
    }
    MatchMemory& memory = match_memory();
    {
        std::lock_guard<std::mutex> lock(memory.mutex);
        for (auto it = memory.entries.begin(); it != memory.entries.end(); ++it)
            if (std::get<0>(*it) == stored && std::get<1>(*it) == digest) {
                const bool result = std::get<2>(*it);
                memory.entries.splice(memory.entries.begin(), memory.entries, it);
                return result;
            }
    }
    const bool result = sodium_init() >= 0 && crypto_pwhash_str_verify(stored, digest, std::strlen(digest)) == 0;
    std::lock_guard<std::mutex> lock(memory.mutex);
    memory.entries.emplace_front(stored, digest, result);
    if (memory.entries.size() > MatchMemory::kEntries) memory.entries.pop_back();
    return result;
}

int32_t admin_rights_word(const int* masks, int bit) {
    auto has = [&](int m) { return ((masks[m] >> bit) & 1) != 0; };
    const bool admin = has(kMaskAdmin), quick = has(kMaskQuick), processing = has(kMaskProcessing),
               presets = has(kMaskPresets);
    int32_t word;
    if (processing)
        word = presets ? 0x44E : 0x40E;
    else if (quick)
        word = presets ? 0x446 : 0x406;
    else
        word = presets ? 0x442 : 0x002;
    if (admin) word |= (word == 0x002) ? 0x403 : 0x001;
    if (has(kMaskFm)) word |= 0x410;
    if (has(kMaskIo)) word |= 0x420;
    if (has(kMaskWeb)) word |= 0x500;
    if (has(kMaskCpu)) word |= 0x600;
    return word;
}

namespace {

bool valid_slot(int slot) { return slot >= 0 && slot < Common::kUsers; }

ParSet* par_set_of(Common* c) { return c->model ? c->model->GetParSet() : nullptr; }

// Marks a slot parameter for redraw in every view.
void redraw_param(Common* c, int32_t id) {
    ParSet* ps = par_set_of(c);
    Param* p = ps ? ps->GetParam(id) : nullptr;
    if (!p) return;
    p->redraw.MarkAll();
    p->QueueAtModel();
}

void set_param_text(Common* c, int32_t id, const char* text) {
    ParSet* ps = par_set_of(c);
    Param* p = ps ? ps->GetParam(id) : nullptr;
    if (p) p->SetFromSettingText(0, text);
}

// The stored form of the administrator's password made anew from a digest, in the engine and in
// the item that the settings file keeps; the change is saved like an operator's.
void store_admin_password(Common& c, const char* digest) {
    const std::string form = password_stored_form(digest);
    if (form.empty()) return;
    std::memset(c.adminPassword.old_, 0, sizeof(c.adminPassword.old_));
    std::memcpy(c.adminPassword.old_, form.data(), form.size());
    ParSet* ps = par_set_of(&c);
    if (auto* p = ps ? dynamic_cast<PString*>(ps->GetParam(PARAM_PASSWORD_STRING_0)) : nullptr) {
        p->SetText(form.c_str());
        p->NotifyUserChange();
    }
}

void set_text(char* dst, size_t cap, const char* src, size_t limit) {
    const size_t n = strnlen(src, limit < cap - 1 ? limit : cap - 1);
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, cap - n);
}

}  // namespace

namespace {

std::string account_in_force(const Common& c) {
    std::string key;
    key += c.passwordProtectionOn.Old() ? '1' : '0';
    key += c.passwordProtectionExcludeNative.Old() ? '1' : '0';
    key += c.loginCheckPending.Old() ? '1' : '0';
    key += '|';
    key.append(c.adminName.Old(), strnlen(c.adminName.Old(), 32));
    key += '|';
    key.append(c.adminPassword.Old(), strnlen(c.adminPassword.Old(), kStoredPasswordLength));
    for (const auto& m : c.adminRights) key += "|" + std::to_string(m.Old());
    return key;
}

// Steps 1 to 6 of a slot's rights (the rights words, the login flags and the texts); the
// caller runs the passes.
void work_out_user_rights(Common& c, int slot);

void run_rights_passes(Common& c) {
    if (ParSet* ps = par_set_of(&c)) {
        ps->ApplyUserRights(0);
        ps->UpdateVisibility();
    }
}

}  // namespace

void ApplyUserRights(Common& c, int slot) {
    if (!valid_slot(slot)) return;
    work_out_user_rights(c, slot);
    run_rights_passes(c);
}

void ApplyUserRightsIfAccountChanged(Common& c) {
    std::string account = account_in_force(c);
    if (account == c.userRightsAccount) return;
    c.userRightsAccount = std::move(account);
    for (int slot = 0; slot < Common::kUsers; ++slot) work_out_user_rights(c, slot);
    run_rights_passes(c);
}

namespace {

void work_out_user_rights(Common& c, int slot) {
    c.userTexts[slot][0] = '\0';
    int32_t view = -1, edit = -1;
    bool failed = c.userLoginFailed[slot];
    const bool protection = c.passwordProtectionOn.Old();
    if (protection && !(slot == 0 && c.passwordProtectionExcludeNative.Old())) {
        view = edit = kMinimalRights;
        failed = false;
        const char* name = c.userNames[slot].Old();
        if (slot != kNoLoginSlot && name[0] != '\0' && c.loginCheckPending.Old()) {
            if (std::strncmp(name, c.adminName.Old(), 32) != 0) {
                failed = true;
            } else if (bool oldForm = false; !password_matches(c.adminPassword.Old(), c.userPasswords[slot].Old(), &oldForm)) {
                c.userPasswordRejected[slot] = true;
                redraw_param(&c, kUserPasswordParam0 + slot);
            } else {
                if (oldForm) store_admin_password(c, c.userPasswords[slot].Old());
                int masks[kAdminMaskCount];
                for (int m = 0; m < kAdminMaskCount; ++m) masks[m] = c.adminRights[m].Old();
                view = admin_rights_word(masks, 0);
                edit = admin_rights_word(masks, 1);
                set_text(c.userTexts[slot], sizeof(c.userTexts[slot]), c.adminName.Old(), 32);
                set_param_text(&c, kLoggedInAsParam0 + slot, c.adminName.Old());
                ClearUser(c, slot);
            }
        }
    }
    c.userViewRights[slot] = view;
    c.userEditRights[slot] = edit;
    const bool failedChanged = c.userLoginFailed[slot] != failed;
    c.userLoginFailed[slot] = failed;
    if (failedChanged) redraw_param(&c, kUserNameParam0 + slot);
    if (ParSet* ps = par_set_of(&c)) {
        ps->rights[slot] = view;
        ps->inclusion[slot] = edit;
    }
}

}  // namespace

void ClearUser(Common& c, int slot) {
    if (!valid_slot(slot)) return;
    c.userNames[slot].Set("");
    c.userPasswords[slot].Set("");
    set_param_text(&c, kUserNameParam0 + slot, "");
    set_param_text(&c, kUserPasswordParam0 + slot, "");
}

void ClearUserSlot(Common& c, int slot) {
    if (!valid_slot(slot)) return;
    std::memset(c.userNames[slot].old_, 0, sizeof(c.userNames[slot].old_));
    std::memset(c.userPasswords[slot].old_, 0, sizeof(c.userPasswords[slot].old_));
}

void AcceptUserSettings(Common& c) {
    c.passwordProtectionOn.Revert();
    c.passwordProtectionExcludeNative.Revert();
    c.adminName.Revert();
    for (auto& m : c.adminRights) m.Accept();
    std::memset(c.adminPassword.new_, 0, sizeof(c.adminPassword.new_));
    std::memset(c.adminPasswordConfirm, 0, sizeof(c.adminPasswordConfirm));
}

bool UserSettingsChanged(const Common& c, bool onlyWhenProtectionUnchanged) {
    if (onlyWhenProtectionUnchanged && c.passwordProtectionOn.Changed()) return false;
    if (std::strncmp(c.adminName.New(), c.adminName.Old(), 33) != 0) return true;
    if (c.adminPassword.New()[0] != '\0' && !password_matches(c.adminPassword.Old(), c.adminPassword.New()))
        return true;
    for (int m = 0; m < kAdminMaskCount; ++m)
        if (c.adminRights[m].Changed()) return true;
    return false;
}

void CheckAdminLogin(Common& c, int slot) {
    if (!valid_slot(slot)) return;
    bool accepted = true;
    // 1. The typed password and its confirmation must agree.
    if (c.loginCheckPending.New()) {
        const bool differ = std::strncmp(c.adminPassword.New(), c.adminPasswordConfirm, 64) != 0;
        c.adminPasswordRejected = differ;
        c.adminConfirmRejected = differ;
        if (differ) accepted = false;
    }
    // 2. The slot must have typed the administrator's name, and its password must match the
    // stored digest (or, while protection is still off, the newly typed one).
    if (std::strncmp(c.adminName.New(), c.userNames[slot].New(), 32) != 0) {
        c.userNameRejected[slot] = true;
        redraw_param(&c, kUserNameParam0 + slot);
        return;
    }
    c.userNameRejected[slot] = false;
    const char* typed = c.userPasswords[slot].New();
    bool oldForm = false;
    const bool matchesStored = password_matches(c.adminPassword.Old(), typed, &oldForm);
    const bool matches = matchesStored || (!c.passwordProtectionOn.Old() && typed[0] != '\0' &&
                                           std::strncmp(typed, c.adminPassword.New(), 64) == 0);
    c.userPasswordRejected[slot] = !matches;
    redraw_param(&c, kUserPasswordParam0 + slot);
    // A slot that cannot prove the administrator's password changes nothing.
    if (!matches) accepted = false;
    if ((c.adminRights[kMaskAdmin].New() & 3) == 3) {
        c.userRightsIssue[slot] = false;
    } else {
        bool differs = c.passwordProtectionOn.Changed() || c.passwordProtectionExcludeNative.Changed();
        for (int m = 0; m < kAdminMaskCount; ++m) differs = differs || c.adminRights[m].Changed();
        c.userRightsIssue[slot] = differs;
    }
    const bool wasOn = c.passwordProtectionOn.Old();
    if (accepted) {
        if (c.passwordProtectionOn.New()) {
            // 3. Switch on or keep on with the edited values.
            if (std::strncmp(c.adminPassword.New(), c.adminPasswordConfirm, 64) != 0) {
                std::printf("Tried to accept an admin password that didn't pass the check - this should not be possible\n");
                return;
            }
            c.passwordProtectionOn.Accept();
            c.passwordProtectionExcludeNative.Accept();
            c.loginCheckPending.Accept();
            c.adminName.Accept();
            if (c.adminPassword.New()[0] != '\0') {
                const std::string form = password_stored_form(c.adminPassword.New());
                if (!form.empty()) {
                    std::memset(c.adminPassword.old_, 0, sizeof(c.adminPassword.old_));
                    std::memcpy(c.adminPassword.old_, form.data(), form.size());
                }
                std::memset(c.adminPassword.new_, 0, sizeof(c.adminPassword.new_));
                std::memset(c.adminPasswordConfirm, 0, sizeof(c.adminPasswordConfirm));
            } else if (oldForm) {
                // The slot proved the password against a stored form of the older kind.
                store_admin_password(c, typed);
            }
            for (auto& m : c.adminRights) m.Accept();
        } else {
            // 4. Switch off.
            c.passwordProtectionOn.Accept();
            c.passwordProtectionExcludeNative.Accept();
            c.adminName.Revert();
            std::memset(c.adminPassword.new_, 0, sizeof(c.adminPassword.new_));
            for (auto& m : c.adminRights) m.Revert();
        }
    }
    // 5. Parameters follow the engine: the items take the accepted account before a pass 4 could
    // store their older values over it.
    if (ParSet* ps = par_set_of(&c)) ps->RefreshFromEngine();
    // 6. Every slot logs in again with what it had.
    const bool switchedOn = !wasOn && c.passwordProtectionOn.Old();
    for (int i = 0; i < Common::kUsers; ++i) {
        if (i == slot && switchedOn) {
            c.userNames[i].Accept();
            c.userPasswords[i].Accept();
        } else {
            c.userNames[i].Set(c.userTexts[i]);
            c.userPasswords[i].Set(c.userPasswords[i].Old());
        }
        ApplyUserRights(c, i);
    }
    for (int i = 0; i < Common::kUsers; ++i) ClearUser(c, i);
    c.userRightsAccount = account_in_force(c);
}

void gui_reset_user_account(Common& c, int scope) {
    ClearUserSlot(c, scope);
    ClearUser(c, scope);
    ApplyUserRights(c, scope);
}
