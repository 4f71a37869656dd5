#pragma once
// Rights words of the users: two words per interface slot, a view word and an edit word, whose
// bits are the rights categories of the parameters.
#include <cstdint>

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
