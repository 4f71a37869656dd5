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

void ApplyUserRights(Common& c, int slot) {
    if (!valid_slot(slot)) return;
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
            } else if (std::strncmp(c.userPasswords[slot].Old(), c.adminPassword.Old(), 64) != 0) {
                c.userPasswordRejected[slot] = true;
                redraw_param(&c, kUserPasswordParam0 + slot);
            } else {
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
        ps->ApplyUserRights(0);
        ps->UpdateVisibility();
    }
}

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
    if (c.adminPassword.New()[0] != '\0' && std::strncmp(c.adminPassword.New(), c.adminPassword.Old(), 65) != 0)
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
    const bool matches = std::strncmp(typed, c.adminPassword.Old(), 64) == 0 ||
                         (!c.passwordProtectionOn.Old() && std::strncmp(typed, c.adminPassword.New(), 64) == 0);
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
                std::memcpy(c.adminPassword.old_, c.adminPassword.new_, sizeof(c.adminPassword.old_));
                std::memset(c.adminPassword.new_, 0, sizeof(c.adminPassword.new_));
                std::memset(c.adminPasswordConfirm, 0, sizeof(c.adminPasswordConfirm));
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
    // 5. Parameters follow the engine.
    if (ParSet* ps = par_set_of(&c)) ps->UpdateVisibility();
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
}

void gui_reset_user_account(Common& c, int scope) {
    ClearUserSlot(c, scope);
    ClearUser(c, scope);
    ApplyUserRights(c, scope);
}
