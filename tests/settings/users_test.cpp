// Users, rights words and the administrator login.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/users.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"
#include "support/test_engine.h"

using testsupport::ScopedChdir;
using testsupport::TempDir;

namespace {

// Digests as the password parameter stores them (64 hex characters).
const std::string kAdminDigest(64, 'a');
// Same length and form as kAdminDigest, so tests that use it fail on the content of the password
// and not on its shape.
const std::string kOtherDigest(64, 'b');

// One row per combination: the eight masks as stored in adminRights, and the words expected for
// viewing and for editing.
struct WordCase {
    // In each mask bit 0 grants viewing and bit 1 editing, so 3 grants both, 1 only viewing and 2
    // only editing.
    int masks[kAdminMaskCount];
    int32_t view, edit;
};

TEST(RightsWords, MaskCombinations) {
    // Each word starts from 0x002. A mask whose bit is set adds 0x400 plus bits of its own; by
    // index these are 0x001, 0x004, 0x00C, 0x040, 0x010, 0x020, 0x100 and 0x200. Index 2 includes
    // the bit of index 1, so rows 5 and 6 both give 0x40E. In the last row {1,2,1,2} the view word
    // takes indices 0 and 2, 0x402 | 0x001 | 0x00C = 0x40F, and the edit word indices 1 and 3,
    // 0x402 | 0x004 | 0x040 = 0x446.
    const WordCase cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0x002, 0x002},
        {{3, 0, 0, 0, 0, 0, 0, 0}, 0x403, 0x403},
        {{0, 3, 0, 0, 0, 0, 0, 0}, 0x406, 0x406},
        {{3, 3, 0, 0, 0, 0, 0, 0}, 0x407, 0x407},
        {{0, 0, 3, 0, 0, 0, 0, 0}, 0x40E, 0x40E},
        {{0, 3, 3, 0, 0, 0, 0, 0}, 0x40E, 0x40E},
        {{3, 0, 3, 0, 0, 0, 0, 0}, 0x40F, 0x40F},
        {{0, 0, 0, 3, 0, 0, 0, 0}, 0x442, 0x442},
        {{3, 0, 0, 3, 0, 0, 0, 0}, 0x443, 0x443},
        {{0, 3, 0, 3, 0, 0, 0, 0}, 0x446, 0x446},
        {{3, 3, 0, 3, 0, 0, 0, 0}, 0x447, 0x447},
        {{0, 0, 3, 3, 0, 0, 0, 0}, 0x44E, 0x44E},
        {{3, 3, 3, 3, 0, 0, 0, 0}, 0x44F, 0x44F},
        {{3, 3, 3, 3, 1, 0, 0, 0}, 0x45F, 0x44F},  // FM view only
        {{0, 0, 0, 0, 2, 0, 0, 0}, 0x002, 0x412},  // FM edit only
        {{0, 0, 0, 0, 0, 3, 0, 0}, 0x422, 0x422},  // I/O
        {{0, 0, 0, 0, 0, 0, 3, 0}, 0x502, 0x502},  // web
        {{0, 0, 0, 0, 0, 0, 0, 3}, 0x602, 0x602},  // CPU
        {{1, 2, 1, 2, 0, 0, 0, 0}, 0x40F, 0x446},  // view and edit from different bits
    };
    // The second argument picks the mask bit that is tested: 0 for the view word, 1 for the edit
    // word.
    for (const auto& c : cases) {
        EXPECT_EQ(admin_rights_word(c.masks, 0), c.view) << std::hex << c.view;
        EXPECT_EQ(admin_rights_word(c.masks, 1), c.edit) << std::hex << c.edit;
    }
}

// Gives each test a fresh engine in its factory state, with the working directory inside a
// temporary one. Tests set the engine's parameters directly and then call the functions under
// test.
class UsersTest : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        // The directory changes before the engine is made, so relative paths used from then on
        // resolve inside the temporary directory.
        cd.reset(new ScopedChdir(dir.path()));
        e = testsupport::make_test_engine();
    }
    // Undoes SetUp in reverse: the engine goes first, while its directory and the FFT tables still
    // exist.
    void TearDown() override {
        e.reset();
        cd.reset();
        release_fft_specs();
    }
    // Protection on with the given masks, stored digest kAdminDigest, login check on.
    void Protect(bool excludeNative, int maskValue = 3) {
        e->passwordProtectionOn.Init(true);
        e->passwordProtectionExcludeNative.Init(excludeNative);
        e->loginCheckPending.Init(true);
        e->adminName.Init("Admin");
        // 65 bytes are the 64 digits and the terminator. The digest is written as it is into the
        // accepted value, which is the older stored form that password_matches still takes.
        std::memcpy(e->adminPassword.old_, kAdminDigest.c_str(), 65);
        for (auto& m : e->adminRights) m.Init(maskValue);
    }
    // A slot whose accepted name and password are given.
    void Login(int slot, const char* name, const std::string& digest) {
        // Init sets the accepted value that Old() returns, whereas Set, used in later tests,
        // changes the typed value behind New() and leaves Old() alone.
        e->userNames[slot].Init(name);
        e->userPasswords[slot].Init(digest.c_str());
    }
    // Declared first and therefore destroyed last, after TearDown has left the directory.
    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    testsupport::TestEngine e;
};

TEST_F(UsersTest, ProtectionOffGivesFullRights) {
    // Protect is not called here, so protection is still off. -1 has all bits set, which no
    // combination of masks produces.
    for (int slot : {0, 1, 29, 30}) {
        ApplyUserRights(*e, slot);
        EXPECT_EQ(e->userViewRights[slot], -1) << slot;
        EXPECT_EQ(e->userEditRights[slot], -1) << slot;
    }
}

TEST_F(UsersTest, ExcludedNativeSlotKeepsFullRights) {
    Protect(true);
    ApplyUserRights(*e, 0);
    // Slot 1 has no login, so it falls to the minimum; the exclusion covers slot 0 alone of these
    // two.
    ApplyUserRights(*e, 1);
    EXPECT_EQ(e->userViewRights[0], -1);
    EXPECT_EQ(e->userEditRights[0], -1);
    EXPECT_EQ(e->userViewRights[1], kMinimalRights);
    EXPECT_EQ(e->userEditRights[1], kMinimalRights);
    // Without the exclusion slot 0 is a slot like the others.
    Protect(false);
    // The rights are worked out anew on each call: the -1 from the first half must not survive.
    ApplyUserRights(*e, 0);
    EXPECT_EQ(e->userViewRights[0], kMinimalRights);
}

TEST_F(UsersTest, AdministratorLoginGrantsTheMasks) {
    // All masks start at 0 so that only the ones set below count. FM gets 1, view without edit,
    // which puts 0x010 in the view word (0x45F) but not in the edit word (0x44F).
    Protect(false, 0);
    for (int m : {kMaskAdmin, kMaskQuick, kMaskProcessing, kMaskPresets}) e->adminRights[m].Init(3);
    e->adminRights[kMaskFm].Init(1);
    Login(3, "Admin", kAdminDigest);
    ApplyUserRights(*e, 3);
    EXPECT_EQ(e->userViewRights[3], 0x45F);
    EXPECT_EQ(e->userEditRights[3], 0x44F);
    EXPECT_STREQ(e->userTexts[3], "Admin");
    EXPECT_FALSE(e->userLoginFailed[3]);
    // The slot's typed fields are cleared after the login.
    EXPECT_STREQ(e->userNames[3].New(), "");
    EXPECT_STREQ(e->userPasswords[3].New(), "");
}

TEST_F(UsersTest, WrongPasswordOrNameKeepsMinimalRights) {
    Protect(false);
    Login(4, "Admin", kOtherDigest);
    ApplyUserRights(*e, 4);
    EXPECT_EQ(e->userViewRights[4], kMinimalRights);
    EXPECT_EQ(e->userEditRights[4], kMinimalRights);
    // The two flags tell the causes apart: a right name with a wrong password sets
    // userPasswordRejected, while a wrong name sets userLoginFailed, even with the right password.
    EXPECT_TRUE(e->userPasswordRejected[4]);
    EXPECT_FALSE(e->userLoginFailed[4]);
    EXPECT_STREQ(e->userTexts[4], "");

    Login(5, "Someone", kAdminDigest);
    ApplyUserRights(*e, 5);
    EXPECT_EQ(e->userViewRights[5], kMinimalRights);
    EXPECT_TRUE(e->userLoginFailed[5]);
}

TEST_F(UsersTest, SlotWithoutLoginStaysMinimal) {
    Protect(false);
    // Name and password are both right, so the slot number alone is what refuses the login.
    Login(kNoLoginSlot, "Admin", kAdminDigest);
    ApplyUserRights(*e, kNoLoginSlot);
    EXPECT_EQ(e->userViewRights[kNoLoginSlot], kMinimalRights);
    EXPECT_EQ(e->userEditRights[kNoLoginSlot], kMinimalRights);
}

TEST_F(UsersTest, LoginCheckOffGrantsNothing) {
    Protect(false);
    // With the check off, even matching credentials leave the slot at the minimum.
    e->loginCheckPending.Init(false);
    Login(2, "Admin", kAdminDigest);
    ApplyUserRights(*e, 2);
    EXPECT_EQ(e->userViewRights[2], kMinimalRights);
}

TEST_F(UsersTest, SwitchingProtectionOnLogsTheChangingSlotIn) {
    // Factory state: protection off, name "Admin", no password. Slot 1 types the name and a new
    // password twice and switches protection on.
    e->userNames[1].Set("Admin");
    e->userPasswords[1].Set(kAdminDigest.c_str());
    std::memcpy(e->adminPassword.new_, kAdminDigest.c_str(), 65);
    std::memcpy(e->adminPasswordConfirm, kAdminDigest.c_str(), 65);
    e->passwordProtectionOn.Set(true);
    // Changed in the same step as the switch, to show that pending masks are accepted together
    // with it and already shape the rights granted below.
    e->adminRights[kMaskCpu].Set(0);
    CheckAdminLogin(*e, 1);
    EXPECT_TRUE(e->passwordProtectionOn.Old());
    // What is stored is the slow hash of the digest, never the digest.
    EXPECT_EQ(std::string(e->adminPassword.Old()).rfind("$argon2id$", 0), 0u) << e->adminPassword.Old();
    EXPECT_EQ(std::string(e->adminPassword.Old()).find(kAdminDigest), std::string::npos);
    EXPECT_TRUE(password_matches(e->adminPassword.Old(), kAdminDigest.c_str()));
    EXPECT_FALSE(password_matches(e->adminPassword.Old(), kOtherDigest.c_str()));
    // Both typed copies of the digest are wiped once the stored form exists.
    EXPECT_STREQ(e->adminPassword.New(), "");
    EXPECT_STREQ(e->adminPasswordConfirm, "");
    EXPECT_EQ(e->adminRights[kMaskCpu].Old(), 0);
    // The sum is 0x57F. The CPU bit 0x200 is missing because its mask was set to 0 above.
    EXPECT_EQ(e->userEditRights[1], 0x44F | 0x410 | 0x420 | 0x500);
    EXPECT_EQ(e->userViewRights[2], kMinimalRights);
    EXPECT_FALSE(e->userPasswordRejected[1]);
}

TEST(StoredPassword, EachStoredFormHasASaltOfItsOwnAndMatchesOnlyItsDigest) {
    // The same digest is hashed twice; a fresh salt per call makes the two results differ, so
    // stored forms can be compared only through password_matches.
    const std::string a = password_stored_form(kAdminDigest.c_str());
    const std::string b = password_stored_form(kAdminDigest.c_str());
    EXPECT_NE(a, b);
    EXPECT_LE(a.size(), static_cast<size_t>(kStoredPasswordLength));
    struct Case {
        std::string stored, digest;
        bool matches, oldForm;
    };
    // Both salted forms match the digest, and an empty string matches on neither side. In the
    // older form the whole digest must agree: its first 63 characters are not enough.
    const Case cases[] = {
        {a, kAdminDigest, true, false},
        {b, kAdminDigest, true, false},
        {a, kOtherDigest, false, false},
        {a, "", false, false},
        {"", kAdminDigest, false, false},
        // The older stored form: the digest itself.
        {kAdminDigest, kAdminDigest, true, true},
        {kAdminDigest, kOtherDigest, false, false},
        {kAdminDigest, kAdminDigest.substr(0, 63), false, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the check below fails if
        // password_matches leaves the flag unwritten, on a mismatch too.
        bool oldForm = !c.oldForm;
        EXPECT_EQ(password_matches(c.stored.c_str(), c.digest.c_str(), &oldForm), c.matches) << c.stored << " " << c.digest;
        EXPECT_EQ(oldForm, c.oldForm) << c.stored << " " << c.digest;
    }
    // No password stays an empty string and is not hashed, and the table above shows that an empty
    // stored form matches nothing.
    EXPECT_EQ(password_stored_form(""), "");
}

TEST_F(UsersTest, AnOldStoredDigestLogsInOnceAndIsStoredAnew) {
    Protect(false);  // the stored digest of an older settings file
    Login(3, "Admin", kAdminDigest);
    ApplyUserRights(*e, 3);
    // All masks are 3 here, so the CPU bits are included and the word is 0x77F.
    EXPECT_EQ(e->userEditRights[3], 0x44F | 0x410 | 0x420 | 0x500 | 0x600);
    // A copy, so that a later rewrite of the parameter can be noticed.
    const std::string stored = e->adminPassword.Old();
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    // The new form logs the next slot in with the same password, and not with another.
    Login(4, "Admin", kAdminDigest);
    ApplyUserRights(*e, 4);
    EXPECT_EQ(e->userEditRights[4], e->userEditRights[3]);
    // The second login must not store the password again: a new salt would have changed the
    // string.
    EXPECT_EQ(e->adminPassword.Old(), stored);
    Login(5, "Admin", kOtherDigest);
    ApplyUserRights(*e, 5);
    EXPECT_EQ(e->userEditRights[5], kMinimalRights);
}

TEST_F(UsersTest, MismatchedConfirmationIsNeverStored) {
    e->userNames[1].Set("Admin");
    e->userPasswords[1].Set(kAdminDigest.c_str());
    std::memcpy(e->adminPassword.new_, kAdminDigest.c_str(), 65);
    std::memcpy(e->adminPasswordConfirm, kOtherDigest.c_str(), 65);
    e->passwordProtectionOn.Set(true);
    // Standard output is captured around the call to prove that neither digest is printed, even
    // when the change is refused.
    testing::internal::CaptureStdout();
    CheckAdminLogin(*e, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(e->adminPasswordRejected);
    EXPECT_TRUE(e->adminConfirmRejected);
    // The refusal covers the whole change: protection stays off and no password is stored.
    EXPECT_FALSE(e->passwordProtectionOn.Old());
    EXPECT_STREQ(e->adminPassword.Old(), "");
    EXPECT_EQ(out.find(kAdminDigest), std::string::npos);
    EXPECT_EQ(out.find(kOtherDigest), std::string::npos);
}

TEST_F(UsersTest, WrongSlotPasswordCannotSwitchProtectionOff) {
    Protect(false);
    e->passwordProtectionOn.Set(false);
    e->userNames[6].Set("Admin");
    e->userPasswords[6].Set(kOtherDigest.c_str());
    CheckAdminLogin(*e, 6);
    // The pending switch-off is not accepted, so Old() still reads true.
    EXPECT_TRUE(e->passwordProtectionOn.Old());
    EXPECT_TRUE(e->userPasswordRejected[6]);
    // The right password does.
    e->passwordProtectionOn.Set(false);
    e->userNames[6].Set("Admin");
    e->userPasswords[6].Set(kAdminDigest.c_str());
    CheckAdminLogin(*e, 6);
    EXPECT_FALSE(e->passwordProtectionOn.Old());
    // With protection off the slot has full rights again.
    EXPECT_EQ(e->userViewRights[6], -1);
}

TEST_F(UsersTest, TypedNameMustBeTheAdministrators) {
    e->userNames[2].Set("Mallory");
    e->passwordProtectionOn.Set(true);
    // The wrong name is enough for the refusal; no password has been typed.
    CheckAdminLogin(*e, 2);
    EXPECT_TRUE(e->userNameRejected[2]);
    EXPECT_FALSE(e->passwordProtectionOn.Old());
}

TEST_F(UsersTest, ChangedAndAccept) {
    EXPECT_FALSE(UserSettingsChanged(*e, false));
    e->adminName.Set("Boss");
    EXPECT_TRUE(UserSettingsChanged(*e, false));
    e->passwordProtectionOn.Set(true);
    // With true as second argument a pending change of the protection switch gives false, although
    // the name differs as well.
    EXPECT_FALSE(UserSettingsChanged(*e, true));  // the switch changed
    AcceptUserSettings(*e);
    // Accepting does not take over a pending name or switch: both typed values return to the
    // accepted ones. The rights mask below, in contrast, becomes the accepted value.
    EXPECT_STREQ(e->adminName.New(), "Admin");
    EXPECT_FALSE(e->passwordProtectionOn.New());
    e->adminRights[kMaskWeb].Set(1);
    EXPECT_TRUE(UserSettingsChanged(*e, false));
    AcceptUserSettings(*e);
    EXPECT_EQ(e->adminRights[kMaskWeb].Old(), 1);
    EXPECT_FALSE(UserSettingsChanged(*e, false));
    // A typed password counts as a change by itself, with no confirmation entered.
    std::memcpy(e->adminPassword.new_, kOtherDigest.c_str(), 65);
    EXPECT_TRUE(UserSettingsChanged(*e, false));
}

TEST_F(UsersTest, ClearUserAndSlot) {
    Login(7, "Admin", kAdminDigest);
    e->userNames[7].Set("typed");
    // ClearUser drops the typed name and keeps the accepted login; ClearUserSlot below removes the
    // accepted name and password too.
    ClearUser(*e, 7);
    EXPECT_STREQ(e->userNames[7].New(), "");
    EXPECT_STREQ(e->userNames[7].Old(), "Admin");
    ClearUserSlot(*e, 7);
    EXPECT_STREQ(e->userNames[7].Old(), "");
    EXPECT_STREQ(e->userPasswords[7].Old(), "");
}

}  // namespace
