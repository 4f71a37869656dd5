#pragma once
// Users and the administrator login of an engine, and the rights words of the users: two words
// per interface slot, a view word and an edit word, whose bits are the rights categories of
// the parameters. The user data live in the engine (Common); these functions work on it.
#include <cstdint>
#include <string>

class Common;

// The rights masks of the administrator account, two bits each (bit 0 view, bit 1 edit).
enum AdminMask : int {
    kMaskAdmin = 0,
    kMaskQuick,
    kMaskProcessing,
    kMaskPresets,
    kMaskFm,
    kMaskIo,
    kMaskWeb,
    kMaskCpu,
    kAdminMaskCount
};

// Minimal rights: what a slot without a login gets while protection is on.
constexpr int32_t kMinimalRights = 0x002;
// The slot that never logs in.
constexpr int kNoLoginSlot = 29;

// Parameter identifiers of the user slots and the administrator form.
constexpr int32_t kUserNameParam0 = 13573;     // NOSAVEPARAM_USERNAME2_0 + slot
constexpr int32_t kUserPasswordParam0 = 13623;  // NOSAVEPARAM_PASSWORD2_0 + slot
constexpr int32_t kLoggedInAsParam0 = 13723;    // NOPARAM_LoggedInAs_0 + slot
constexpr int32_t kRightsIssueParam0 = 14515;   // NOSAVEPARAM_RIGHTS_ISSUE_0 + slot

// The word that the masks grant for one bit (0 view, 1 edit).
int32_t admin_rights_word(const int* masks, int bit);

// Gives a slot its rights words from its accepted login (full rights while protection is off
// or the slot is the excluded native one) and hands them to the parameter set.
void ApplyUserRights(Common& c, int slot);
// Works every slot's rights out again when the account in force (protection, the excluded
// native slot, the login check, the administrator's name, stored password and masks) is not the
// one they were last worked out from: a settings file that switches protection on leaves no slot,
// and none of the slots that never log in (the window, session -1), with the rights of the time
// before. Run after every pass 4.
void ApplyUserRightsIfAccountChanged(Common& c);
// Empties a slot's typed name and password and their parameters.
void ClearUser(Common& c, int slot);
// A new web session's user slot (its scope): no accepted or typed login, and the rights that
// gives.
void gui_reset_user_account(Common& c, int scope);
// Empties a slot's accepted name and password.
void ClearUserSlot(Common& c, int slot);
// Drops the edits of the administrator form, keeping its accepted values.
void AcceptUserSettings(Common& c);
// Whether the administrator form holds edits (with onlyWhenProtectionUnchanged: none while
// the protection switch itself changed).
bool UserSettingsChanged(const Common& c, bool onlyWhenProtectionUnchanged);
// The administrator form's accept from a slot: checks the slot's login and the typed password,
// switches protection on or off with the edited values, and logs every slot in again.
void CheckAdminLogin(Common& c, int slot);

// ---- the administrator's stored password ----
//
// The password fields (and web clients, which hash before they send) give a digest: the salted
// SHA-256 of the user name and the password (PString::HashPassword). That digest is never
// stored as it is: the stored form is libsodium's crypto_pwhash string of it (Argon2id, with a
// random salt of its own and the cost in the string), at most kStoredPasswordLength characters.

constexpr int kStoredPasswordLength = 128;

// The stored form of a digest; "" for "" (and when libsodium fails, which it reports).
std::string password_stored_form(const char* digest);
// Whether a stored form was made from the digest. A stored form of the older kind (the digest
// itself, 64 lower-case hexadecimal digits) matches its own digest; `oldForm` then tells the
// caller to store the digest anew. An empty stored form or digest matches nothing. Results are
// remembered, so that the slots' repeated checks of one login cost one hash.
bool password_matches(const char* stored, const char* digest, bool* oldForm = nullptr);
