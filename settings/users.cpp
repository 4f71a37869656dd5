// Users and the administrator login.
//
// Per slot: userNames[slot] holds the accepted name (old copy) and the typed name (new copy),
// userPasswords[slot] likewise the accepted and the typed password digest, userTexts[slot] the
// login-name table entry. The administrator: the protection switches and the login check keep
// the stored value in their old copy and the edited value in their new copy; adminName keeps
// the stored and the edited name; adminPassword keeps the stored digest (old) and the newly
// typed password (new), adminPasswordConfirm its confirmation; the rights masks keep their
// accepted value (old) and the edited value (new).
//
// Passwords are digests and are never printed.
#include "settings/users.h"

#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "params/param.h"
#include "settings/model.h"
#include "settings/par_set.h"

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

void set_text(char* dst, size_t cap, const char* src, size_t limit) {
    const size_t n = strnlen(src, limit < cap - 1 ? limit : cap - 1);
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, cap - n);
}

}  // namespace

void Common::ApplyUserRights(int slot) {
    if (!valid_slot(slot)) return;
    userTexts[slot][0] = '\0';
    int32_t view = -1, edit = -1;
    bool failed = userLoginFailed[slot];
    const bool protection = passwordProtectionOn.Old();
    if (protection && !(slot == 0 && passwordProtectionExcludeNative.Old())) {
        view = edit = kMinimalRights;
        failed = false;
        const char* name = userNames[slot].Old();
        if (slot != kNoLoginSlot && name[0] != '\0' && loginCheckPending.Old()) {
            if (std::strncmp(name, adminName.Old(), 32) != 0) {
                failed = true;
            } else if (std::strncmp(userPasswords[slot].Old(), adminPassword.Old(), 64) != 0) {
                userPasswordRejected[slot] = true;
                redraw_param(this, kUserPasswordParam0 + slot);
            } else {
                int masks[kAdminMaskCount];
                for (int m = 0; m < kAdminMaskCount; ++m) masks[m] = adminRights[m].Old();
                view = admin_rights_word(masks, 0);
                edit = admin_rights_word(masks, 1);
                set_text(userTexts[slot], sizeof(userTexts[slot]), adminName.Old(), 32);
                set_param_text(this, kLoggedInAsParam0 + slot, adminName.Old());
                ClearUser(slot);
            }
        }
    }
    userViewRights[slot] = view;
    userEditRights[slot] = edit;
    const bool failedChanged = userLoginFailed[slot] != failed;
    userLoginFailed[slot] = failed;
    if (failedChanged) redraw_param(this, kUserNameParam0 + slot);
    if (ParSet* ps = par_set_of(this)) {
        ps->rights[slot] = view;
        ps->inclusion[slot] = edit;
        ps->ApplyUserRights(0);
        ps->UpdateVisibility();
    }
}

void Common::ClearUser(int slot) {
    if (!valid_slot(slot)) return;
    userNames[slot].Set("");
    userPasswords[slot].Set("");
    set_param_text(this, kUserNameParam0 + slot, "");
    set_param_text(this, kUserPasswordParam0 + slot, "");
}

void Common::ClearUserSlot(int slot) {
    if (!valid_slot(slot)) return;
    std::memset(userNames[slot].old_, 0, sizeof(userNames[slot].old_));
    std::memset(userPasswords[slot].old_, 0, sizeof(userPasswords[slot].old_));
}

void Common::AcceptUserSettings() {
    passwordProtectionOn.Revert();
    passwordProtectionExcludeNative.Revert();
    adminName.Revert();
    for (auto& m : adminRights) m.Accept();
    std::memset(adminPassword.new_, 0, sizeof(adminPassword.new_));
    std::memset(adminPasswordConfirm, 0, sizeof(adminPasswordConfirm));
}

bool Common::UserSettingsChanged(bool onlyWhenProtectionUnchanged) const {
    if (onlyWhenProtectionUnchanged && passwordProtectionOn.Changed()) return false;
    if (std::strncmp(adminName.New(), adminName.Old(), 33) != 0) return true;
    if (adminPassword.New()[0] != '\0' && std::strncmp(adminPassword.New(), adminPassword.Old(), 65) != 0)
        return true;
    for (int m = 0; m < kAdminMaskCount; ++m)
        if (adminRights[m].Changed()) return true;
    return false;
}

void Common::CheckAdminLogin(int slot) {
    if (!valid_slot(slot)) return;
    bool accepted = true;
    // 1. The typed password and its confirmation must agree.
    if (loginCheckPending.New()) {
        const bool differ = std::strncmp(adminPassword.New(), adminPasswordConfirm, 64) != 0;
        adminPasswordRejected = differ;
        adminConfirmRejected = differ;
        if (differ) accepted = false;
    }
    // 2. The slot must have typed the administrator's name, and its password must match the
    // stored digest (or, while protection is still off, the newly typed one).
    if (std::strncmp(adminName.New(), userNames[slot].New(), 32) != 0) {
        userNameRejected[slot] = true;
        redraw_param(this, kUserNameParam0 + slot);
        return;
    }
    userNameRejected[slot] = false;
    const char* typed = userPasswords[slot].New();
    const bool matches = std::strncmp(typed, adminPassword.Old(), 64) == 0 ||
                         (!passwordProtectionOn.Old() && std::strncmp(typed, adminPassword.New(), 64) == 0);
    userPasswordRejected[slot] = !matches;
    redraw_param(this, kUserPasswordParam0 + slot);
    // A slot that cannot prove the administrator's password changes nothing.
    if (!matches) accepted = false;
    if ((adminRights[kMaskAdmin].New() & 3) == 3) {
        userRightsIssue[slot] = false;
    } else {
        bool differs = passwordProtectionOn.Changed() || passwordProtectionExcludeNative.Changed();
        for (int m = 0; m < kAdminMaskCount; ++m) differs = differs || adminRights[m].Changed();
        userRightsIssue[slot] = differs;
    }
    const bool wasOn = passwordProtectionOn.Old();
    if (accepted) {
        if (passwordProtectionOn.New()) {
            // 3. Switch on or keep on with the edited values.
            if (std::strncmp(adminPassword.New(), adminPasswordConfirm, 64) != 0) {
                std::printf("Tried to accept an admin password that didn't pass the check - this should not be possible\n");
                return;
            }
            passwordProtectionOn.Accept();
            passwordProtectionExcludeNative.Accept();
            loginCheckPending.Accept();
            adminName.Accept();
            if (adminPassword.New()[0] != '\0') {
                std::memcpy(adminPassword.old_, adminPassword.new_, sizeof(adminPassword.old_));
                std::memset(adminPassword.new_, 0, sizeof(adminPassword.new_));
                std::memset(adminPasswordConfirm, 0, sizeof(adminPasswordConfirm));
            }
            for (auto& m : adminRights) m.Accept();
        } else {
            // 4. Switch off.
            passwordProtectionOn.Accept();
            passwordProtectionExcludeNative.Accept();
            adminName.Revert();
            std::memset(adminPassword.new_, 0, sizeof(adminPassword.new_));
            for (auto& m : adminRights) m.Revert();
        }
    }
    // 5. Parameters follow the engine.
    if (ParSet* ps = par_set_of(this)) ps->UpdateVisibility();
    // 6. Every slot logs in again with what it had.
    const bool switchedOn = !wasOn && passwordProtectionOn.Old();
    for (int i = 0; i < kUsers; ++i) {
        if (i == slot && switchedOn) {
            userNames[i].Accept();
            userPasswords[i].Accept();
        } else {
            userNames[i].Set(userTexts[i]);
            userPasswords[i].Set(userPasswords[i].Old());
        }
        ApplyUserRights(i);
    }
    for (int i = 0; i < kUsers; ++i) ClearUser(i);
}
