// The account in force (password protection and the administrator's stored password) belongs to
// the instance's own settings file: a start reads it from there, and a file loaded as a preset
// (the watched file, a scheduled preset, whatever their scope) leaves it as it is.
#include <gtest/gtest.h>

#include <string>

#include "app/engine_fixture.h"
#include "engine/instance/common.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/model_services.h"
#include "settings/users.h"
#include "support/test_support.h"

// Each case starts the engine wiring and its threads.
ORLAVEX_FILE_LABELS("threads");

namespace {

class AccountFiles : public EngineWiring {};

TEST_F(AccountFiles, TheSettingsFileSetsTheAccountAndAPresetOfAllSettingsDoesNot) {
    const std::string settings = InstanceEngine(descriptor.instanceNumber).SettingsPath();
    // A digest as the password field makes it, in the stored form the settings file keeps.
    const std::string stored = password_stored_form(std::string(64, 'a').c_str());
    const std::string other = password_stored_form(std::string(64, 'b').c_str());
    ASSERT_FALSE(stored.empty());
    testsupport::write_file(settings, "[User rights]\nPassword protection on=1\nPassword 0=" + stored + "\n");
    ASSERT_EQ(app->Start(false, descriptor), 0);
    ModelServices* m = app->GetModel();
    Common* c = m->GetCommon();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->passwordProtectionOn.Old()) << "the settings file puts protection in force";
    EXPECT_EQ(std::string(c->adminPassword.Old()), stored);

    const std::string preset = dir.file("open.kzs");
    testsupport::write_file(preset, "[Preset info]\nName=Open\n[User rights]\nPassword protection on=0\nPassword 0=" + other +
                                        "\n[Phase Rotator]\nStart frequency=150\n");
    for (const SettingsScope scope : {SettingsScope::TotalIni, SettingsScope::AudioFm}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(m->LoadKzs(preset, scope), 1);
        // The account's lines are known lines, not stray ones.
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("PASS"), std::string::npos);
        EXPECT_TRUE(c->passwordProtectionOn.Old());
        EXPECT_EQ(std::string(c->adminPassword.Old()), stored);
        EXPECT_EQ(m->FindParam(PARAM_PASSWORD_PROTECTIONON_ANY)->GetSettingValueText(0), "1");
        EXPECT_EQ(static_cast<PString*>(m->FindParam(PARAM_PASSWORD_STRING_0))->Current(), stored);
    }
    // The rest of the file was read: it was loaded, only the account kept out.
    EXPECT_EQ(m->FindParam(PARAM_PhaseRotator_StartFreq)->GetSettingValueText(0).substr(0, 3), "150");
    app->Teardown();
}

}  // namespace
