// The sound-device items of the I/O section: their lists, the stored device name matched on
// load, what is kept when the device is absent, and the store of pass 4 into the engine's I/O
// status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_io/io_settings.h"
#include "platform/cpu.h"
#include "params/p_enum.h"
#include "settings/declarations/io_device_items.h"
#include "settings/declarations/io_rows.h"
#include "params/param_ids.h"
#include "settings/files/settings_file.h"
#include "settings/lists/device_lists.h"
#include "settings/lists/io_device_kind.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"

namespace {

SoundDeviceEntry dev(int index, const char* name, int api, const char* apiName) {
    SoundDeviceEntry e;
    e.index = index;
    e.displayName = name;
    e.listName = std::string(name) + " 44.1 - 48 kHz";
    e.hostApiCode = api;
    e.hostApiName = apiName;
    return e;
}

TEST(DeviceList, JackFirstThenDevicesGroupedUnderTheirHostInterface) {
    const std::vector<SoundDeviceEntry> devices = {dev(0, "HDA Intel (ALSA)", 8, "ALSA"),
                                                   dev(3, "system (JACK Audio Connection Kit)", 12, "JACK"),
                                                   dev(4, "jack (ALSA)", 8, "ALSA"),
                                                   dev(5, "jack (ALSA)", 8, "ALSA"),  // same name: first wins
                                                   dev(6, "", 8, "ALSA")};
    const std::vector<EnumOption> list = build_device_list(devices);
    struct Row {
        int32_t value;
        const char* caption;
        int level;
        bool selectable;
    };
    const Row expected[] = {{kDeviceValueJack, "Jack", 0, true},
                            {-1000001 - 8, "ALSA", 1, false},
                            {0, "HDA Intel (ALSA) 44.1 - 48 kHz", 0, true},
                            {4, "jack (ALSA) 44.1 - 48 kHz", 0, true},
                            {-1000001 - 12, "JACK", 1, false},
                            {3, "system (JACK Audio Connection Kit) 44.1 - 48 kHz", 0, true}};
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].value, expected[i].value) << i;
        EXPECT_EQ(list[i].caption, expected[i].caption) << i;
        EXPECT_EQ(list[i].level, expected[i].level) << i;
        EXPECT_EQ(list[i].selectable, expected[i].selectable) << i;
    }
    EXPECT_EQ(list[3].name, "jack (ALSA)");
    EXPECT_EQ(list[0].name, "Jack");
}

TEST(DeviceKind, OfEveryRangeOfDeviceValues) {
    const std::pair<int32_t, int32_t> cases[] = {{-299998, 3}, {-300000, 3}, {-200001, 3}, {-200000, 1},
                                                 {-400000, 4}, {-500000, 5}, {0, 0},       {7, 0},
                                                 {-1, 0},      {-9999, 0},   {-300001, 0}};
    for (const auto& [value, kind] : cases) EXPECT_EQ(io_device_kind(value), kind) << value;
}

// The AES67 kind of an input: the audio-over-IP values from -300000 on, counted from -299999.
TEST(DeviceKind, Aes67KindOfTheAudioOverIpValues) {
    const std::pair<int32_t, int32_t> cases[] = {{-299999, 0}, {-299998, 1}, {-299997, 2},  {-300000, -1},
                                                 {-200001, 99998}, {-200000, -1}, {-300001, -1}, {0, -1}, {3, -1}};
    for (const auto& [value, kind] : cases) EXPECT_EQ(io_aes67_kind(value), kind) << value;
}

const std::vector<SoundDeviceEntry> kTwoCards = {dev(0, "HDA Intel (ALSA)", 8, "ALSA"), dev(4, "jack (ALSA)", 8, "ALSA")};

// Declares the I/O pages with their device items (without an engine every route starts at JACK).
void declare_io_pages(ParSet& set) {
    ParamNames group;
    uint32_t index = 0;
    set.DeclareSection(kIoTable, index, group);
    set.DeclareSection(kIoOutputTailTable, index, group);
}

// A registry with the I/O pages over a list of two sound cards.
struct DeviceItems : ::testing::Test {
    Model model;
    ParSet& set = *model.GetParSet();
    testsupport::TempDir dir;
    IoStatusBlock io;

    void Declare(std::vector<SoundDeviceEntry> devices = kTwoCards) {
        set.inputDeviceList = build_device_list(devices);
        set.outputDeviceList = build_device_list(devices);
        if (set.Params().empty())
            declare_io_pages(set);
        else
            give_io_device_lists(set);
    }
    int Save(const std::string& path) { return save_settings_file(&set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1); }
    PEnum* Item(int32_t id) { return dynamic_cast<PEnum*>(set.GetParam(id)); }
    int Load(const std::string& text) {
        const std::string path = dir.file("settings.rc");
        testsupport::write_file(path, text);
        return LoadKzs(&set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1);
    }
};

TEST_F(DeviceItems, DeclaredWithKeysSectionsAndTheStartValue) {
    Declare();
    // Each is "Device ID" in settings files, in its own section.
    struct Row {
        int32_t id;
        const char* key;
        const char* section;
        int32_t value;
    };
    const Row rows[] = {{NOSAVEPARAM_INPUT1_Device, "ScInDevi", "Soundcard - Input", kDeviceValueJack},
                        {NOSAVEPARAM_INPUT2_Device, "ScI2Devi", "Soundcard - Input 2", kDeviceValueJack},
                        {NOSAVEPARAM_NORMALOUTPUT_Device, "ScNoDevi", "Soundcard - Normal output", kDeviceValueJack},
                        {NOSAVEPARAM_DSO_Device, "ScFmDevi", "Direct soundcard access", kDeviceValueJack},
                        {NOSAVEPARAM_LQLLOUTPUT_Device, "ScLqDevi", "Low latency output", kDeviceValueJack}};
    for (const Row& r : rows) {
        PEnum* item = Item(r.id);
        ASSERT_NE(item, nullptr) << r.key;
        EXPECT_STREQ(item->GetSettingName(0), "Device ID") << r.key;
        EXPECT_STREQ(item->GetAltName(), r.section) << r.key;
        EXPECT_STREQ(item->GetKey(), r.key);
        EXPECT_TRUE(item->unknownAllowed) << r.key;
        EXPECT_TRUE(item->treeOptions) << r.key;
        EXPECT_EQ(item->sliderRange, 1024) << r.key;
        EXPECT_EQ(item->value.load(), r.value) << r.key;
        EXPECT_TRUE(item->IsSavedInScope(-1)) << r.key;
    }
    EXPECT_EQ(Item(NOSAVEPARAM_DSO_Device)->GetSettingValueText(0), "Jack");
    // Only the FM output's device is kept in partial saves.
    EXPECT_FALSE(Item(NOSAVEPARAM_DSO_Device)->IsSkippedInPartialSave());
    EXPECT_TRUE(Item(NOSAVEPARAM_NORMALOUTPUT_Device)->IsSkippedInPartialSave());
}

// In VLK mode the program has no FM output: no device item, and pass 4 leaves its route alone.
TEST_F(DeviceItems, VlkModeDeclaresNoFmOutputDevice) {
    set.startup.vlk = true;
    Declare();
    EXPECT_NE(Item(NOSAVEPARAM_NORMALOUTPUT_Device), nullptr);
    EXPECT_EQ(Item(NOSAVEPARAM_DSO_Device), nullptr);
    io.device[0] = 9;
    io.deviceKind[0] = 3;
    set.StoreToEngineIo(io);
    EXPECT_EQ(io.device[0], 9);
    EXPECT_EQ(io.deviceKind[0], 3);
    // The HD output starts at JACK here (there is no engine to start from).
    EXPECT_EQ(io.deviceKind[4], 1);
}

TEST_F(DeviceItems, AJackOnlyProgramDeclaresNoDeviceItems) {
    set.no_input_device_list = true;
    set.no_output_device_list = true;
    Declare();
    for (int32_t id : {NOSAVEPARAM_INPUT1_Device, NOSAVEPARAM_INPUT2_Device, NOSAVEPARAM_NORMALOUTPUT_Device,
                       NOSAVEPARAM_DSO_Device, NOSAVEPARAM_LQLLOUTPUT_Device})
        EXPECT_EQ(Item(id), nullptr) << id;
    // Every JACK port item counts as JACK chosen.
    for (int32_t id : {PARAM_INPUT1_JackL, PARAM_INPUT1_JackR, PARAM_INPUT2_JackL, PARAM_INPUT2_JackR,
                       PARAM_OUTPUT_NORMAL_JackL, PARAM_OUTPUT_NORMAL_JackR, PARAM_OUTPUT_DSO_JackL,
                       PARAM_OUTPUT_DSO_JackR, PARAM_OUTPUT_LQLL_JackL, PARAM_OUTPUT_LQLL_JackR}) {
        ASSERT_NE(set.GetParam(id), nullptr) << id;
        EXPECT_TRUE(set.GetParam(id)->active.load()) << id;
        EXPECT_TRUE(set.GetParam(id)->visible.load()) << id;
    }
    // Without items the devices count as JACK; the device values are not written.
    const int routes[] = {0, 1, 2, 3, 4};
    for (int k : routes) {
        io.device[k] = 11 + k;
        io.deviceKind[k] = 0;
        io.aes67Kind[k] = 5;
    }
    set.StoreToEngineIo(io);
    for (int k : routes) {
        EXPECT_EQ(io.deviceKind[k], 1) << k;
        EXPECT_EQ(io.device[k], 11 + k) << k;
    }
    // The inputs' AES67 kind is none; the outputs have none to store.
    EXPECT_EQ(io.aes67Kind[2], -1);
    EXPECT_EQ(io.aes67Kind[3], -1);
    EXPECT_EQ(io.aes67Kind[4], 5);
}

// Pass 4 hands both inputs' device values, kinds and AES67 kinds to the engine.
TEST_F(DeviceItems, InputsHandTheirAes67KindToTheEngine) {
    Declare();
    struct Case {
        int32_t input1, input2;
        int32_t kind1, kind2;  // device kinds
        int32_t aes1, aes2;    // AES67 kinds
    };
    const Case cases[] = {{-299998, 0, 3, 0, 1, -1}, {-300000, -299997, 3, 3, -1, 2}, {kDeviceValueJack, -299999, 1, 3, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.input1) + "/" + std::to_string(c.input2));
        Item(NOSAVEPARAM_INPUT1_Device)->SetValue(c.input1);
        Item(NOSAVEPARAM_INPUT2_Device)->SetValue(c.input2);
        ASSERT_EQ(Item(NOSAVEPARAM_INPUT1_Device)->value.load(), c.input1);
        ASSERT_EQ(Item(NOSAVEPARAM_INPUT2_Device)->value.load(), c.input2);
        set.StoreToEngineIo(io);
        EXPECT_EQ(io.device[2], c.input1);
        EXPECT_EQ(io.device[3], c.input2);
        EXPECT_EQ(io.deviceKind[2], c.kind1);
        EXPECT_EQ(io.deviceKind[3], c.kind2);
        EXPECT_EQ(io.aes67Kind[2], c.aes1);
        EXPECT_EQ(io.aes67Kind[3], c.aes2);
    }
}

TEST_F(DeviceItems, AStoredNameThatIsPresentSelectsThatDevice) {
    Declare();
    ASSERT_EQ(Load("[Orlavex]\nWebserverPort=8080\n[Soundcard - Normal output]\nDevice ID=Jack\n"
                   "[Soundcard - Input]\nDevice ID=jack (ALSA)\n[Direct soundcard access]\nDevice ID=HDA Intel (ALSA)\n"),
              kLoadDone);
    EXPECT_EQ(Item(NOSAVEPARAM_INPUT1_Device)->value.load(), 4);
    EXPECT_EQ(Item(NOSAVEPARAM_NORMALOUTPUT_Device)->value.load(), kDeviceValueJack);
    EXPECT_EQ(Item(NOSAVEPARAM_DSO_Device)->value.load(), 0);
    set.engineIo = &io;
    io.deviceKind[0] = 1;
    set.StoreToEngine();  // pass 4
    EXPECT_EQ(io.device[2], 4);
    EXPECT_EQ(io.deviceKind[2], 0);
    EXPECT_EQ(io.device[4], kDeviceValueJack);
    EXPECT_EQ(io.deviceKind[4], 1);
    EXPECT_EQ(io.device[0], 0);
    EXPECT_EQ(io.deviceKind[0], 0);
}

TEST_F(DeviceItems, AnAbsentDeviceIsKeptByNameAsNotDetectedAndFoundAgainWhenItReturns) {
    Declare();
    ASSERT_EQ(Load("[Soundcard - Input]\nDevice ID=USB Codec (ALSA)\n"), kLoadDone);
    PEnum* in = Item(NOSAVEPARAM_INPUT1_Device);
    EXPECT_EQ(in->value.load(), kEnumUnknownValue);
    EXPECT_TRUE(in->IsUnknownActive());
    EXPECT_EQ(in->CaptionText(), "USB Codec (ALSA) (not detected)");
    // Pass 4 hands the engine a sound-card choice that names no device.
    set.StoreToEngineIo(io);
    EXPECT_EQ(io.device[2], kEnumUnknownValue);
    EXPECT_EQ(io.deviceKind[2], 0);
    // Saving keeps the operator's choice.
    const std::string path = dir.file("kept.rc");
    testsupport::write_file(path, "[Orlavex]\nWebserverPort=8080\n[Soundcard - Input]\nDevice ID=old\nOther=1\n"
                                  "[Later]\nDevice ID=theirs\n");
    ASSERT_EQ(Save(path), kSaveDone);
    const std::string saved = testsupport::read_file(path);
    const size_t input = saved.find("[Soundcard - Input]\n");
    ASSERT_NE(input, std::string::npos) << saved;
    EXPECT_LT(saved.find("\nDevice ID=USB Codec (ALSA)\n", input), saved.find("\n[", input + 1)) << saved;
    EXPECT_NE(saved.find("Other=1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Later]\nDevice ID=theirs\n"), std::string::npos) << saved;
    // The device is plugged in and the lists are built again: it is selected by its name.
    Declare({dev(0, "HDA Intel (ALSA)", 8, "ALSA"), dev(2, "USB Codec (ALSA)", 8, "ALSA")});
    EXPECT_EQ(in->value.load(), 2);
    EXPECT_FALSE(in->IsUnknownActive());
}

TEST_F(DeviceItems, SavedChoiceLoadsBackIntoANewRegistry) {
    Declare();
    ASSERT_EQ(Load("[Soundcard - Input]\nDevice ID=HDA Intel (ALSA)\n[Soundcard - Normal output]\nDevice ID=jack (ALSA)\n"
                   "[Direct soundcard access]\nDevice ID=HDA Intel (ALSA)\n"),
              kLoadDone);
    const std::string path = dir.file("round.rc");
    ASSERT_EQ(Save(path), kSaveDone);
    const std::string saved = testsupport::read_file(path);
    const std::pair<const char*, const char*> lines[] = {{"[Soundcard - Input]\n", "\nDevice ID=HDA Intel (ALSA)\n"},
                                                         {"[Soundcard - Normal output]\n", "\nDevice ID=jack (ALSA)\n"},
                                                         {"[Direct soundcard access]\n", "\nDevice ID=HDA Intel (ALSA)\n"}};
    for (const auto& [section, line] : lines) {
        const size_t at = saved.find(section);
        ASSERT_NE(at, std::string::npos) << section << saved;
        EXPECT_LT(saved.find(line, at), saved.find("\n[", at + 1)) << section << saved;
    }

    Model other;
    ParSet& second = *other.GetParSet();
    // The devices are counted in another order at the next start.
    const std::vector<SoundDeviceEntry> moved = {dev(1, "jack (ALSA)", 8, "ALSA"), dev(2, "HDA Intel (ALSA)", 8, "ALSA")};
    second.inputDeviceList = build_device_list(moved);
    second.outputDeviceList = build_device_list(moved);
    declare_io_pages(second);
    ASSERT_EQ(LoadKzs(&second, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    EXPECT_EQ(dynamic_cast<PEnum*>(second.GetParam(NOSAVEPARAM_INPUT1_Device))->value.load(), 2);
    EXPECT_EQ(dynamic_cast<PEnum*>(second.GetParam(NOSAVEPARAM_NORMALOUTPUT_Device))->value.load(), 1);
    EXPECT_EQ(dynamic_cast<PEnum*>(second.GetParam(NOSAVEPARAM_DSO_Device))->value.load(), 2);
}

TEST_F(DeviceItems, AHeadingIsNeverSelectedByASettingsText) {
    Declare();
    ASSERT_EQ(Load("[Soundcard - Input]\nDevice ID=ALSA\n"), kLoadDone);
    EXPECT_EQ(Item(NOSAVEPARAM_INPUT1_Device)->value.load(), kEnumUnknownValue);
}

}  // namespace

namespace {

// A device value that no entry of the list names (the engine's start choice before any choice, or
// a list still to come) is written as its number, reads back as that number and is selected once a
// list holds it; a stored name keeps winning over it.
TEST(KeptDeviceNumber, WrittenAsItsNumberAndSelectedOnceAListHoldsIt) {
    Model model;
    ParSet& set = *model.GetParSet();
    const EnumOption jackOnly[] = {{kDeviceValueJack, "Jack", "Jack"}};
    ParamNames names;
    make_param_names(names, "Device ID", nullptr);
    auto* item = new PEnum(&model, set.TextPool(), NOSAVEPARAM_INPUT1_Device, TYPE_ENUM, jackOnly, true, 1, 1024, 3,
                           ParamKey{}, names, names, ParamLabels{}, true);
    set.AddParam(item, 0);
    set.Own(item);
    item->KeepValueAsNumber();
    EXPECT_FALSE(item->IsUnknownActive());
    EXPECT_EQ(item->GetSettingValueText(0), "3");
    ASSERT_TRUE(item->SetFromSettingText(0, "5") || item->value.load() == 5);
    EXPECT_EQ(item->value.load(), 5);
    EXPECT_EQ(item->GetSettingValueText(0), "5");
    // The devices are counted: the list holds the value, which is selected and written by name.
    const std::vector<EnumOption> devices = build_device_list({dev(5, "USB Codec (ALSA)", 8, "ALSA")});
    item->SetOptionList(devices.data(), static_cast<int>(devices.size()));
    EXPECT_EQ(item->value.load(), 5);
    EXPECT_EQ(item->GetSettingValueText(0), "USB Codec (ALSA)");
    // A name that is not present is kept as a name, not a number.
    item->SetFromSettingText(0, "Gone (ALSA)");
    EXPECT_TRUE(item->IsUnknownActive());
    EXPECT_EQ(item->GetSettingValueText(0), "Gone (ALSA)");
}

}  // namespace
