// The I/O builder: which pages and items exist under each set of start conditions, the
// statements it runs while it declares (turbo, calibration test switches, device-dependent
// items, GPS device), its resampler displays and the FM output page's enable switch as the
// engine's FM output switch (the engine field, the entry copy the block start reads, the I/O
// record the stream settings fill), both ways and through a settings file into the engine of the
// next start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "audio_io/aoip/announcement_fixtures.h"
#include "audio_io/aoip/stream_announcement_listener.h"
#include "audio_io/io_settings.h"
#include "audio_io/routes/engine_io.h"
#include "engine/instance/affinity_entry.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/instance/rate_plan.h"
#include "engine/instance/tilt.h"
#include "codec/control/quillex_bridge.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/io_device_items.h"
#include "settings/declarations/io_rows.h"
#include "settings/declarations/parameter_tree.h"
#include "dsp/calibrate/calibration_frequencies.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "settings/lists/device_lists.h"
#include "settings/sync/section_walk.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"
#include "support/test_engine.h"

namespace {

// The conditions of a tree besides the start-up flags.
struct Conditions {
    int instance = 0;
    bool noInputList = false, noOutputList = false;
    bool codec = false;
    std::function<void(Common&)> prepare = {};
    std::vector<EnumOption> inputList = {};
    StreamAnnouncementListener* listener = nullptr;
};

struct Registry {
    explicit Registry(const StartupFlags& flags = {}, const Conditions& c = {}) {
        engine = testsupport::make_test_engine();
        engine->instanceNumber = c.instance;
        if (c.codec) {
            codec = std::make_unique<QuillexBridge>(&engine->settings->codec);
            engine->codecLink = codec.get();
        }
        if (c.prepare) c.prepare(*engine);
        set.no_input_device_list = c.noInputList;
        set.no_output_device_list = c.noOutputList;
        set.inputDeviceList = c.inputList;
        set.announcementListener = c.listener;
        set.AttachEngine(engine.get());
        set.startup = flags;
        build_parameter_tree(set);
    }
    ~Registry() {
        if (engine) engine->codecLink = nullptr;
    }
    PBool* Switch() { return dynamic_cast<PBool*>(set.GetParam(PARAM_DSO_Enabled)); }
    // The declared items of one table, in order.
    std::vector<Param*> Items(const SectionTable& table) {
        std::vector<Param*> items;
        for (const SectionSpan& span : set.Sections())
            if (span.table == &table)
                for (uint32_t i = 0; i < span.count; ++i) items.push_back(set.WalkRecord()[span.first + i].item);
        return items;
    }
    template <class T>
    T* Item(int32_t id) {
        return dynamic_cast<T*>(set.GetParam(id));
    }
    std::unique_ptr<QuillexBridge> codec;
    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
};

// Numbers of the calibration bands and the codec destinations (base + band or destination).
constexpr int32_t kBandFrequency0 = ID_FM_Calibrate_Frequency + 1, kVolumeTone0 = 8999 + 1, kPhaseTone0 = 9018 + 1;
constexpr int32_t kDestinationName99 = 8300 + 99, kDestinationEnabled99 = 4217 + 99;

class FmOutputRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
};
using IoSection = FmOutputRows;

// Which pages and items exist follows the instance, the start-up flags, the device lists and the
// codec link, as the builder and every pass evaluate them.
TEST_F(IoSection, DeclaredItemsFollowTheStartConditions) {
    struct Case {
        const char* what;
        StartupFlags flags;
        Conditions conditions;
        std::vector<int32_t> present, absent;
        int32_t first;  // the first item of the section
    };
    const std::vector<int32_t> lowLatency = {ID_SUBLEVEL_SOUNDCARDS_LQLL, PARAM_LQLL_Enabled, NOSAVEPARAM_LQLLOUTPUT_Device,
                                             PARAM_QualityLatency_BlockSize_LQLL, ID_Sc_Lqll};
    const std::vector<int32_t> codec = {ID_SUBLEVEL_QLX, PARAM_QLX_Key, PARAM_QLX_OUTPUTCOUNT, kDestinationEnabled99,
                                        kDestinationName99, ID_SUBLEVEL_QLX_GPS, NOSAVEPARAM_QLX_STATS_RESET};
    const std::vector<int32_t> devices = {NOSAVEPARAM_INPUT1_Device, NOSAVEPARAM_INPUT2_Device,
                                          NOSAVEPARAM_NORMALOUTPUT_Device, NOSAVEPARAM_DSO_Device,
                                          NOSAVEPARAM_LQLLOUTPUT_Device};
    const Case cases[] = {
        {"first instance", {}, {}, {ID_SUBLEVEL_GLOBAL_WEB, PARAM_WebserverPort, PARAM_INPUT_SampleRate,
                                    PARAM_Input1_Pavolen_SubIP, ID_SUBLEVEL_SOUNDCARDS_SCAINPUT, PARAM_DSO_HostOutput,
                                    ID_SUBLEVEL_FM_CALIBRATE, ID_SUBLEVEL_SOUNDCARDS_LQLL, ID_SUBLEVEL_SOUNDCARDS_SELFTEST},
         codec, ID_SUBLEVEL_GLOBAL_WEB},
        {"second instance", {}, {.instance = 1}, {ID_SUBLEVEL_IO}, {ID_SUBLEVEL_GLOBAL_WEB, ID_OPEN_WEB, PARAM_WebserverPort},
         ID_SUBLEVEL_IO},
        {"VLK mode", {.vlk = true, .low_latency_available = false, .scheduler_available = false}, {},
         {ID_SUBLEVEL_SOUNDCARDS_NORMAL, PARAM_NORMALOUTPUT_AutoRestart_Above, ID_SUBLEVEL_SOUNDCARDS_SCAINPUT},
         {PARAM_INPUT_SampleRate, ID_OPEN_INPUTSOUNDCARD_PAVOLEN, PARAM_Input1_Pavolen_Port,
          ID_OPEN_INPUT2SOUNDCARD_PAVOLEN, PARAM_Input2_Pavolen_Port, ID_OPEN_SCFM_SYNC, PARAM_sample_rate_follow_enabled,
          PARAM_DSO_HostOutput, ID_OPEN_SCFM_SYNC2_NORMAL, PARAM_resample_view_NORMAL, ID_SUBLEVEL_SOUNDCARDS_FM,
          PARAM_DSO_Enabled, NOSAVEPARAM_DSO_Device, ID_SUBLEVEL_FM_CALIBRATE, kBandFrequency0},
         ID_SUBLEVEL_GLOBAL_WEB},
        {"PLM mode", {.plm = true, .low_latency_available = false, .scheduler_available = false}, {},
         {ID_ADVANCED_SYNC_INPUT_TO_OUTPUTS, PARAM_sample_rate_follow_speed, PARAM_resample_view,
          ID_SUBLEVEL_SOUNDCARDS_FM, ID_OPEN_SCFM_SYNC2, ID_SUBLEVEL_FM_CALIBRATE},
         {ID_OPEN_SCFM_SYNC, PARAM_sample_rate_follow_enabled, ID_SUBLEVEL_SOUNDCARDS_SCAINPUT, NOSAVEPARAM_INPUT2_Device,
          PARAM_input2_resample_view, ID_SUBLEVEL_SOUNDCARDS_NORMAL, PARAM_resample_view_NORMAL,
          ID_OPEN_SOUNDCARDS_SYNCHRONIZATION, ID_OPEN_SOUNDCARDS_LATENCY, ID_OPEN_SOUNDCARDS_LATENCY_PER_TYPE,
          ID_OPEN_SOUNDCARDS_LATENCY_PER_OUTPUT},
         ID_SUBLEVEL_GLOBAL_WEB},
        {"no low-latency path", {.low_latency_available = false}, {}, {ID_SUBLEVEL_SOUNDCARDS_SELFTEST}, lowLatency,
         ID_SUBLEVEL_GLOBAL_WEB},
        {"no device lists", {}, {.noInputList = true, .noOutputList = true},
         {PARAM_INPUT1_JackL, PARAM_OUTPUT_LQLL_JackR}, devices, ID_SUBLEVEL_GLOBAL_WEB},
        {"codec link", {}, {.codec = true}, codec, {}, ID_SUBLEVEL_GLOBAL_WEB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r(c.flags, c.conditions);
        for (int32_t id : c.present) EXPECT_NE(r.set.GetParam(id), nullptr) << param_id_name(id);
        for (int32_t id : c.absent) EXPECT_EQ(r.set.GetParam(id), nullptr) << param_id_name(id);
        const std::vector<Param*> first = c.conditions.instance == 0 ? r.Items(kIoWebTable) : r.Items(kIoTable);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.front()->id, c.first);
        // The codec pages are 53 items and 100 destinations of 5, or none; the section ends with
        // the self test without them.
        EXPECT_EQ(r.Items(kIoCodecTable).size(), c.conditions.codec ? 53u + 500u : 0u);
        if (!c.conditions.codec) {
            EXPECT_EQ(r.Items(kIoOutputTailTable).back()->id, NOSAVEPARAM__watchcat_overrule_hostoutput_target);
        }
        // Without the device lists the routes count as JACK: their port items are offered; with
        // them the engine's start choice (a sound card) keeps them hidden.
        for (int32_t id : {PARAM_INPUT1_JackL, PARAM_OUTPUT_NORMAL_JackR})
            if (Param* p = r.set.GetParam(id)) {
                EXPECT_EQ(p->visible.load(), c.conditions.noInputList) << id;
            }
        // The display synchronisation offers its first two sources only in VLK mode.
        EXPECT_EQ(r.Item<PEnum>(PARAM_DISPLAY_SYNC)->OptionCount(), c.flags.vlk ? 2 : 4);
    }
}

// What a row of the section's tables needs in order to exist.
enum RowNeeds : unsigned {
    kAlways = 0,
    kFirstInstance = 1u << 0,
    kNoVlk = 1u << 1,
    kNoPlm = 1u << 2,
    kLowLatency = 1u << 3,
    kInputList = 1u << 4,
    kOutputList = 1u << 5,
    kCodec = 1u << 6,
};
struct TableBlock {
    unsigned needs;
    std::vector<int32_t> ids;
};

// The I/O section's rows in declaration order, page by page, each run of rows with what it needs.
std::vector<TableBlock> io_table_blocks() {
    std::vector<TableBlock> blocks = {
        // web interface
        {kFirstInstance, {ID_SUBLEVEL_GLOBAL_WEB, ID_OPEN_WEB, PARAM_WebserverEnable, PARAM_WebserverPort,
                          PARAM_WebServer_Whitelist, PARAM_web_interface_small_buttons}},
        // I/O root and sound cards
        {kAlways, {ID_SUBLEVEL_IO, OUTPUT_FM_RDS_BOTH_2, ID_OPEN_SC_MANAGEMENT, ID_SUBLEVEL_SOUNDCARDS,
                   ID_OPEN_SOUNDCARDS_INPUT_AND_OUTPUT, ID_OPEN_SOUNDCARDS, ID_OPEN_SOUNDCARDS_ASIO,
                   ID_OPEN_SC_INPUTS, ID_OPEN_SC_DISPLAY_SYNC, PARAM_DISPLAY_SYNC, ID_SOUND_CARDS_RESTART,
                   PARAM_SOUND_CARDS_RESTART, ID_OPEN_SC_OUTPUTS}},
        // sample rate
        {kAlways, {ID_SUBLEVEL_SOUNDCARDS_GENERIC, ID_OPEN_SCFREQ}},
        {kNoVlk, {PARAM_INPUT_SampleRate}},
        {kAlways, {PARAM_INPUT_SampleRate_display, PARAM_SoundCardBuffer_Redundancy}},
        // input 1
        {kAlways, {ID_SUBLEVEL_SOUNDCARDS_INPUT, ID_OPEN_INPUTSOUNDCARD_DEVICE_TOP, ID_OPEN_INPUTSOUNDCARD}},
        {kInputList, {NOSAVEPARAM_INPUT1_Device}},
        {kAlways, {ID_OPEN_INPUT_PA_BLOCKSIZE, ID_OPEN_INPUT_MORE0, ID_OPEN_INPUT_MORE, ID_OPEN_INPUT_LEVELS,
                   ID_OPEN_INPUT_TILT, PARAM_INPUT1_Overrule_default_blocksize, PARAM_INPUT1_Blocksize_samples,
                   PARAM_INPUT1_JackL, PARAM_INPUT1_JackR, ID_Sc_Input}},
        {kNoVlk, {ID_OPEN_INPUTSOUNDCARD_PAVOLEN, PARAM_Input1_Pavolen_SubIP, PARAM_Input1_Pavolen_NIC,
                  ID_OPEN_AES67_DISCOVERY_SETTINGS, PARAM_Input1_Pavolen_Discovery_Enabled,
                  PARAM_Input1_Dante_Discovery_Enabled, PARAM_Input1_Ravenna_Discovery_Enabled,
                  PARAM_Input1_Pavolen_PavolenDevices, PARAM_Input1_Pavolen_Port, PARAM_Input1_Dante_Port,
                  PARAM_Input1_Pavolen_MaxDelay}},
        {kAlways, {ID_OPEN_INPUTSOUNDCARD_GAIN, PARAM_INPUT1_Gain, PARAM_INPUT1_Gain_Balance,
                   PARAM_TRIPLEAUDIO_select_different_channels}},
        {kNoVlk | kNoPlm, {ID_OPEN_SCFM_SYNC, PARAM_sample_rate_follow_enabled}},
        {kAlways, {ID_ADVANCED_SYNC_INPUT_TO_OUTPUTS, PARAM_sample_rate_follow_speed, PARAM_resample_view,
                   PARAM_sample_rate_follow_resample_quality, ID_OPEN_INPUTSOUNDCARDTILT, PARAM_inputtilt_on,
                   PARAM_inputtilt_rc, PARAM_inputtilt_rc2_link_to_rc, PARAM_inputtilt_rc2, PARAM_inputtilt_fadespeed,
                   ID_OPEN_INPUTSOUNDCARDTILT2, INPUT_WAVE2, INPUT_WAVE_DETILTED}},
        // input 2
        {kNoPlm, {ID_SUBLEVEL_SOUNDCARDS_SCAINPUT, ID_OPEN_SCA, PARAM_INPUT2_Enabled}},
        {kNoPlm | kInputList, {NOSAVEPARAM_INPUT2_Device}},
        {kNoPlm, {PARAM_INPUT2_JackL, PARAM_INPUT2_JackR, ID_Sc_Input2, ID_OPEN_SCA_NONSCA, PARAM_INPUT2_MODE_ZIVO,
                  PARAM_INPUT2_ExternalRDS, PARAM_INPUT2_AddToInput1, PARAM_INPUT2_AddToInput1_AsBackup,
                  PARAM_INPUT2_Mode, PARAM_INPUT2_AddToInput1_AsBackup_Level, PARAM_INPUT2_AddToInput1_AsBackup_Time,
                  ID_OPEN_INPUTSOUNDCARD_GAIN2}},
        {kNoVlk | kNoPlm, {ID_OPEN_INPUT2SOUNDCARD_PAVOLEN, PARAM_Input2_Pavolen_SubIP, PARAM_Input2_Pavolen_NIC,
                           PARAM_Input2_Pavolen_PavolenDevices, PARAM_Input2_Pavolen_Port, PARAM_Input2_Dante_Port,
                           PARAM_Input2_Pavolen_MaxDelay}},
        {kNoPlm, {PARAM_INPUT2_Gain, ID_OPEN_SCFM2_SYNC, PARAM_input2_sample_rate_follow_enabled,
                  ID_INPUT2_ADVANCED_SYNC_INPUT_TO_OUTPUTS, PARAM_input2_sample_rate_follow_speed,
                  PARAM_input2_resample_view, PARAM_input2_sample_rate_follow_resample_quality,
                  ID_OPEN_INPUTSOUNDCARDTILT_2, PARAM_inputtilt2_on, PARAM_inputtilt2_rc,
                  ID_OPEN_INPUT2SOUNDCARDTILT2, INPUT2_WAVE2, INPUT2_WAVE_DETILTED}},
        // HD output
        {kNoPlm, {ID_SUBLEVEL_SOUNDCARDS_NORMAL, ID_OPEN_NORMALSOUNDCARD, PARAM_NORMALOUTPUT_Enabled}},
        {kNoPlm | kOutputList, {NOSAVEPARAM_NORMALOUTPUT_Device}},
        {kNoPlm, {ID_OPEN_NORMAL_OUTPUT_PA_BLOCKSIZE, ID_OPEN_NORMAL_OUTPUT_MORE,
                  PARAM_NORMALOUTPUT_Overrule_default_blocksize, PARAM_NORMALOUTPUT_Blocksize_samples,
                  PARAM_OUTPUT_NORMAL_JackL, PARAM_OUTPUT_NORMAL_JackR, NOSAVEPARAM_DSO_SeparateProcessing}},
        {kNoVlk | kNoPlm, {PARAM_DSO_HostOutput}},
        {kNoPlm, {PARAM_NORMALOUTPUT_Volume, PARAM_NORMALOUTPUT_BufferSize, ID_Sc_Normal,
                  ID_OPEN_NORMALSOUNDCARD_RESTART, PARAM_NORMALOUTPUT_AutoRestart,
                  PARAM_NORMALOUTPUT_AutoRestart_Below, PARAM_NORMALOUTPUT_AutoRestart_Above}},
        {kNoVlk | kNoPlm, {ID_OPEN_SCFM_SYNC2_NORMAL, PARAM_sample_rate_follow_enabled2_NORMAL,
                           ID_ADVANCED_SYNC_NO_TO_OTHER_IO, PARAM_sample_rate_follow_speed_NORMAL,
                           PARAM_sample_rate_follow_maxchange_NORMAL, PARAM_sample_rate_follow_maxchange_NORMAL_CONST,
                           PARAM_sample_rate_follow_turbo_NORMAL, PARAM_resample_view_NORMAL,
                           PARAM_sample_rate_follow_resample_quality_NORMAL,
                           PARAM_sample_rate_follow_extraoffset_NORMAL}},
        // FM output
        {kNoVlk, {ID_SUBLEVEL_SOUNDCARDS_FM, ID_OPEN_SCFM, PARAM_DSO_Enabled}},
        {kNoVlk | kOutputList, {NOSAVEPARAM_DSO_Device}},
        {kNoVlk, {ID_OPEN_OUTPUT_FM_MORE, ID_OPEN_OUTPUT_FM_CALIBRATION, ID_OPEN_OUTPUT_FM_LEVELS,
                  ID_OPEN_OUTPUT_FM_PA_BLOCKSIZE, PARAM_DSO_Overrule_default_blocksize, PARAM_DSO_Blocksize_samples,
                  PARAM_OUTPUT_DSO_JackL, PARAM_OUTPUT_DSO_JackR, PARAM_DSO_Volume, PARAM_DSO_Volume2_Separate,
                  PARAM_DSO_Volume2, PARAM_DSO_BufferSize, ID_Sc_Fm, ID_OPEN_FMSOUNDCARDTILT2,
                  PARAM_fmoutputtilt_tone_on, PARAM_fmoutputtilt_tone_square, PARAM_fmoutputtilt_tone_freq,
                  ID_OPEN_SCFMTILT, PARAM_fmoutputtilt_on, PARAM_fmoutputtilt_rc, PARAM_fmoutputtilt_rc2_link_to_rc,
                  PARAM_fmoutputtilt_rc2, PARAM_fmoutputtilt_fadespeed, PARAM_fm_calibrate_hightilt_on,
                  PARAM_fm_calibrate_hightilt_rc, FMOUTPUT_WAVE2, FMOUTPUT_WAVE_DETILTED, ID_OPEN_FM_TILT}},
        {kNoVlk | kNoPlm, {ID_OPEN_SOUNDCARDS_SYNCHRONIZATION, ID_OPEN_SOUNDCARDS_LATENCY,
                           ID_OPEN_SOUNDCARDS_LATENCY_PER_TYPE, ID_OPEN_SOUNDCARDS_LATENCY_PER_OUTPUT}},
        {kNoVlk, {ID_OPEN_SCFM_SYNC2, PARAM_sample_rate_follow_maxchange, PARAM_sample_rate_follow_maxchange_CONST,
                  PARAM_sample_rate_follow_turbo, PARAM_sample_rate_follow_extraoffset, ID_OPEN_SCFM_SYNC3,
                  PARAM_fm_mpx12_sync_on, PARAM_fm_mpx12_sync_channel, PARAM_fm_mpx12_invert,
                  PARAM_fm_mpx12_sync_delay, ID_OPEN_FMSOUNDCARD_RESTART, PARAM_FMOUTPUT_AutoRestart,
                  PARAM_FMOUTPUT_AutoRestart_Below, PARAM_FMOUTPUT_AutoRestart_Above, ID_OPEN_FMSOUNDCARD_OFFSET,
                  PARAM_fm_sampleReadPosOffset_on, PARAM_fm_sampleReadPosOffset, PARAM_fm_sampleReadPosOffset_drop}},
    };
    // FM output calibration: six rows, then 19 bands of five in the order 1, 11, 2, 12, ..., 10,
    // then the three stereo tests.
    TableBlock calibration{kNoVlk, {ID_SUBLEVEL_FM_CALIBRATE, ID_OPEN_FMCALIB, PARAM_FM_Calibrate_Enabled,
                                    ID_OPEN_FMCALIBBANDS, ID_FM_Calibrate_Testing, ID_FM_Calibrate_Frequency}};
    for (int i = 1; i <= 19; ++i) {
        const int32_t b = i % 2 ? (i + 1) / 2 : i / 2 + 10;
        for (int32_t base : {int32_t{ID_FM_Calibrate_Frequency}, int32_t{162}, int32_t{8999}, int32_t{181}, int32_t{9018}})
            calibration.ids.push_back(base + b);
    }
    calibration.ids.insert(calibration.ids.end(),
                           {PARAM_FM_Calibrate_StereoTest_0, PARAM_FM_Calibrate_StereoTest_1, PARAM_FM_Calibrate_StereoTest_2});
    blocks.push_back(calibration);
    const TableBlock tail[] = {
        // low-latency output
        {kLowLatency, {ID_SUBLEVEL_SOUNDCARDS_LQLL, ID_OPEN_LATENCY, PARAM_LQLL_Enabled}},
        {kLowLatency | kOutputList, {NOSAVEPARAM_LQLLOUTPUT_Device}},
        {kLowLatency, {PARAM_OUTPUT_LQLL_JackL, PARAM_OUTPUT_LQLL_JackR, PARAM_LQLL_Volume,
                       PARAM_QualityLatency_BlockSize_LQLL, PARAM_QualityLatency_Quality2_LQLL, PARAM_LQLL_BufferSize,
                       ID_Sc_Lqll}},
        // self test
        {kAlways, {ID_SUBLEVEL_SOUNDCARDS_SELFTEST, ID_OPEN_SELFTEST, PARAM_RUNSELFTEST_TYPE,
                   PARAM_RUNSELFTEST_GLITCH_THRESHOLD, NOSAVEPARAM_RUNSELFTEST_OUTPUT, NOSAVEPARAM_RUNSELFTEST_INPUT,
                   PARAM_RUNSELFTEST_DIRECTORY, NOSAVEPARAM__watchcat_overrule_hostoutput,
                   NOSAVEPARAM__watchcat_overrule_hostoutput_target}},
        // codec stream
        {kCodec, {ID_SUBLEVEL_QLX, ID_SUBLEVEL_QLX_PHR_STREAM, ID_SUBLEVEL_QLX_PHR_TOP, ID_SUBLEVEL_QLX_PHR,
                  PARAM_QLX_Encoder_Enabled, NOSAVEPARAM_QLX_FEED_INFO, PARAM_QLX_Version, PARAM_QLX_PlusEnabled,
                  PARAM_QLX_Bitrate_V0,
                  PARAM_QLX_Bitrate_V1, PARAM_QLX_Bitrate_V4PLUS, PARAM_QLX_VariableBitrate,
                  PARAM_QLX_VariableBitrateBits, PARAM_QLX_VariableBitrateQuality, PARAM_QLX_ResetInterval,
                  ID_OPEN_QLX_SETTINGS_SENDTOHOST, ID_SUBLEVEL_QLX_PHR_RECOVERY, PARAM_QLX_RedundancyPacketDelay,
                  PARAM_QLX_RedundancyPacketOverhead, PARAM_QLX_VXPMaxBytesPerSecond, NOSAVEPARAM_QLX_FEC_INFO,
                  ID_OPEN_QLX_SECURITY, ID_OPEN_QLX_SECURITY_TOP, PARAM_QLX_PasswordProtectStream, PARAM_QLX_Key,
                  NOSAVEPARAM_QLX_NOHASH, NOSAVEPARAM_QLX_Password, NOSAVEPARAM_QLX_Password_Apply,
                  NOSAVEPARAM_QLX_Hash, NOSAVEPARAM_QLX_Hash_Apply, ID_OPEN_QLX, PARAM_QLX_OUTPUTCOUNT}},
    };
    blocks.insert(blocks.end(), std::begin(tail), std::end(tail));
    // The 100 destinations of five.
    TableBlock destinations{kCodec, {}};
    for (int32_t d = 0; d < 100; ++d)
        for (int32_t base : {int32_t{PARAM_QLX_Enabled_0}, int32_t{PARAM_QLX_IP_0}, int32_t{PARAM_QLX_Port_0},
                             int32_t{PARAM_QLX_Interface_0}, int32_t{8300}})
            destinations.ids.push_back(base + d);
    blocks.push_back(destinations);
    const TableBlock codecPages[] = {
        // GPS
        {kCodec, {ID_SUBLEVEL_QLX_GPS, ID_OPEN_QLX_GPS_SFN, ID_OPEN_QLX_GPS, ID_OPEN_QLX_SETTINGS_GPS,
                  PARAM_QLX_gps_stamping_enabled, ID_OPEN_QLX_GPS_NMEA_PPS, PARAM_QLX_GpsNmeaDeviceSelection,
                  PARAM_QLX_GpsNmeaDeviceName, PARAM_QLX_GpsSystemClockOffset, PARAM_QLX_GpsNmeaDeviceBaudrate,
                  PARAM_QLX_GpsStampingDelay, ID_OPEN_QLX_GPS_STATUS, NOSAVEPARAM_has_gps_lock,
                  NOSAVEPARAM_has_nmea_timestamps, NOSAVEPARAM_has_nmea_timestamps_timestamp,
                  NOSAVEPARAM_has_gps_encoderOffset, NOSAVEPARAM_gpsStatus_stamperSampleRate}},
        // statistics
        {kCodec, {ID_SUBLEVEL_QLX_STATS, ID_OPEN_QLX_STATIC, NOSAVEPARAM_QLX_STATS_AVG_BITRATE,
                  NOSAVEPARAM_QLX_STATS_RESET}},
    };
    blocks.insert(blocks.end(), std::begin(codecPages), std::end(codecPages));
    return blocks;
}

// Where two identifier lists first part (named), or "" when they are the same.
std::string first_difference(const std::vector<int32_t>& declared, const std::vector<int32_t>& table) {
    for (size_t i = 0; i < std::min(declared.size(), table.size()); ++i)
        if (declared[i] != table[i])
            return "row " + std::to_string(i) + ": declared " + param_id_name(declared[i]) + ", the table has " +
                   param_id_name(table[i]);
    if (declared.size() != table.size())
        return std::to_string(declared.size()) + " rows declared, " + std::to_string(table.size()) + " in the table";
    return "";
}

// Under each set of start conditions the section declares exactly the tables' rows that those
// conditions let exist, in the tables' order: every row of every page, alone and in combination.
TEST_F(IoSection, EveryStartConditionDeclaresTheTablesRowsInOrder) {
    struct Case {
        const char* what;
        StartupFlags flags;
        Conditions conditions;
        unsigned holds;  // the needs these conditions meet
    };
    constexpr unsigned kEverything = kFirstInstance | kNoVlk | kNoPlm | kLowLatency | kInputList | kOutputList;
    const StartupFlags vlk{.vlk = true, .low_latency_available = false, .scheduler_available = false};
    const StartupFlags plm{.plm = true, .low_latency_available = false, .scheduler_available = false};
    const Case cases[] = {
        {"first instance", {}, {}, kEverything},
        {"second instance", {}, {.instance = 1}, kEverything & ~kFirstInstance},
        {"VLK mode", vlk, {}, kEverything & ~(kNoVlk | kLowLatency)},
        {"PLM mode", plm, {}, kEverything & ~(kNoPlm | kLowLatency)},
        {"no low-latency path", {.low_latency_available = false}, {}, kEverything & ~kLowLatency},
        {"no input device list", {}, {.noInputList = true}, kEverything & ~kInputList},
        {"no output device list", {}, {.noOutputList = true}, kEverything & ~kOutputList},
        {"codec link", {}, {.codec = true}, kEverything | kCodec},
        {"second instance in VLK mode, no device lists, codec link", vlk,
         {.instance = 1, .noInputList = true, .noOutputList = true, .codec = true},
         kNoPlm | kCodec},
        {"PLM mode without device lists, codec link", plm, {.noInputList = true, .noOutputList = true, .codec = true},
         kFirstInstance | kNoVlk | kCodec},
    };
    const std::vector<TableBlock> blocks = io_table_blocks();
    const SectionTable* const tables[] = {&kIoWebTable, &kIoTable, &kIoCalibrationTable, &kIoOutputTailTable,
                                          &kIoCodecTable};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> want;
        for (const TableBlock& b : blocks)
            if ((b.needs & ~c.holds) == 0) want.insert(want.end(), b.ids.begin(), b.ids.end());
        Registry r(c.flags, c.conditions);
        std::vector<int32_t> declared;
        for (const SectionSpan& span : r.set.Sections())
            if (std::find(std::begin(tables), std::end(tables), span.table) != std::end(tables))
                for (uint32_t i = 0; i < span.count; ++i) declared.push_back(r.set.WalkRecord()[span.first + i].item->id);
        EXPECT_EQ(first_difference(declared, want), "");
    }
}

// The calibration page: 6 items, 19 bands of five in the alternating order, 3 stereo tests.
TEST_F(IoSection, CalibrationBandsAlternateBetweenTheTwoHalvesOfTheBandList) {
    Registry r;
    const std::vector<Param*> page = r.Items(kIoCalibrationTable);
    ASSERT_EQ(page.size(), 104u);
    EXPECT_EQ(page[5]->id, ID_FM_Calibrate_Frequency);
    const int order[] = {1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 7, 17, 8, 18, 9, 19, 10};
    for (int i = 0; i < 19; ++i) {
        const int b = order[i];
        SCOPED_TRACE(b);
        const int hz = static_cast<int>(frequency_choice(static_cast<unsigned>(b)));
        EXPECT_EQ(static_cast<int>(io_band_frequency(b)), hz);
        Param* const* band = &page[6 + 5 * static_cast<size_t>(i)];
        EXPECT_EQ(band[0]->id, kBandFrequency0 + b - 1);
        EXPECT_EQ(std::string(static_cast<PDisplayText*>(band[0])->GetText(0)), std::to_string(hz) + " Hz");
        EXPECT_EQ(band[1]->id, PARAM_FM_Calibrate_Enabled + b);
        EXPECT_EQ(std::string(band[1]->GetKey()), "FmCaV" + std::to_string(b));
        EXPECT_EQ(std::string(band[1]->GetSettingName(0)),
                  "FM Transmitter Calibration - Volume " + std::to_string(hz) + " Hz");
        EXPECT_STREQ(band[1]->GetAltName(), "FM Transmitter");
        EXPECT_EQ(band[2]->id, kVolumeTone0 + b - 1);
        EXPECT_FALSE(band[2]->IsSaved());
        EXPECT_EQ(band[3]->id, 181 + b);
        EXPECT_EQ(std::string(band[3]->GetKey()), "FmCaP" + std::to_string(b));
        EXPECT_EQ(std::string(band[3]->GetSettingName(0)),
                  "FM Transmitter Calibration - Phase shift " + std::to_string(hz) + " Hz");
        EXPECT_EQ(band[4]->id, kPhaseTone0 + b - 1);
    }
    EXPECT_EQ(page[103]->id, PARAM_FM_Calibrate_StereoTest_2);
}

// Pass 4 stores the calibration table and the test tone into the calibration record behind its
// sequence count; passes 4 and 5 set the band texts.
TEST_F(IoSection, CalibrationTableAndTestToneReachTheRecord) {
    Registry r;
    FmCalibrationSettings& record = r.engine->settings->fmCalibration;
    r.Item<PFloat>(PARAM_FM_Calibrate_Enabled + 5)->SetAndNotify(0.5f);
    r.Item<PFloat>(181 + 13)->SetAndNotify(0.125f);
    r.Item<PBool>(PARAM_fmoutputtilt_tone_on)->SetAndNotify(true);
    r.Item<PEnum>(PARAM_fmoutputtilt_tone_square)->SetAndNotify(1);
    r.Item<PFloat>(PARAM_fmoutputtilt_tone_freq)->SetAndNotify(1000.0f);
    const uint32_t before = r.engine->settings->fmCalibrationSequence.Count();
    r.set.StoreToEngine();
    EXPECT_FLOAT_EQ(record.gain[5], 0.5f);
    EXPECT_FLOAT_EQ(record.gain[4], 1.0f);
    EXPECT_FLOAT_EQ(record.phase[13], 0.125f);
    EXPECT_EQ(record.toneOn, 1);
    EXPECT_EQ(record.toneWaveform, 1);
    EXPECT_FLOAT_EQ(record.toneFrequency, 1000.0f);
    // Two sections write the record (the FM output page's tone and the calibration page), each
    // behind one bracket of the count, closed when the pass ends.
    const uint32_t after = r.engine->settings->fmCalibrationSequence.Count();
    EXPECT_EQ(after - before, 4u);
    EXPECT_EQ(after % 2, 0u);
    // Pass 5 takes the record back.
    record.gain[5] = 0.25f;
    record.toneFrequency = 50.0f;
    r.set.LoadFromEngine();
    EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_FM_Calibrate_Enabled + 5)->GetValue(kValueCurrent), 0.25f);
    EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_fmoutputtilt_tone_freq)->GetValue(kValueCurrent), 50.0f);
    for (int b : {1, 11, 19}) {
        SCOPED_TRACE(b);
        auto* text = r.Item<PDisplayText>(kBandFrequency0 + b - 1);
        text->SetValue("");
        r.set.StoreToEngine();
        EXPECT_EQ(std::string(text->GetText(0)), std::to_string(static_cast<int>(frequency_choice(b))) + " Hz");
        text->SetValue("");
        r.set.LoadFromEngine();
        EXPECT_EQ(std::string(text->GetText(0)), std::to_string(static_cast<int>(frequency_choice(b))) + " Hz");
    }
}

// One calibration tone plays at a time: switch changes of one pass apply in walk order, and every
// switch then shows whether its tone is the one playing.
TEST_F(IoSection, OneCalibrationToneAtATime) {
    const auto volume = [](int b) { return kVolumeTone0 + b - 1; };
    const auto phase = [](int b) { return kPhaseTone0 + b - 1; };
    struct Step {
        std::vector<std::pair<int32_t, bool>> switches;  // set as an operator sets them, in one pass
        int32_t mode, index;                             // the record's tone afterwards
        std::vector<int32_t> on;                         // the switches on afterwards
        std::pair<int32_t, int32_t> engineTone = {0, -100};  // the engine's tone before the pass (-100: as it is)
    };
    struct Case {
        const char* what;
        int32_t startMode, startIndex;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a phase tone, then a level tone", 0, 0,
         {{{{phase(13), true}}, 4, 10, {phase(13)}}, {{{volume(5), true}}, 1, 5, {volume(5)}}}},
        {"bands 11 and 2 in one pass: band 2 comes later and wins", 0, 0,
         {{{{volume(11), true}, {volume(2), true}}, 1, 2, {volume(2)}}}},
        {"a band without a phase test plays nothing", 0, 0,
         {{{{phase(12), true}}, 0, 0, {}}, {{{phase(19), true}}, 0, 0, {}}}},
        {"a level tone before a phase tone in the walk: the phase tone wins", 0, 0,
         {{{{volume(1), true}, {phase(13), true}}, 4, 10, {phase(13)}}}},
        {"switching off a tone that is not playing changes nothing", 2, 7,
         {{{{phase(7), false}}, 1, 3, {volume(3)}, {1, 3}}}},
        {"switching off the playing tone stops it, the index stays", 2, 7,
         {{{{phase(7), false}}, 0, 7, {}}}},
        {"band 11's phase tone keeps the index", 1, 6, {{{{phase(11), true}}, 3, 6, {phase(11)}}}},
        {"paired phase tones and a stereo test", 0, 0,
         {{{{phase(16), true}}, 5, 9, {phase(16)}},
          {{{phase(17), true}}, 5, 10, {phase(17)}},
          {{{PARAM_FM_Calibrate_StereoTest_2, true}}, -1, -3, {PARAM_FM_Calibrate_StereoTest_2}},
          {{{PARAM_FM_Calibrate_StereoTest_0, true}}, -1, -1, {PARAM_FM_Calibrate_StereoTest_0}}}},
    };
    std::vector<int32_t> all;
    for (int b = 1; b <= 19; ++b) all.insert(all.end(), {volume(b), phase(b)});
    for (int32_t id : {PARAM_FM_Calibrate_StereoTest_0, PARAM_FM_Calibrate_StereoTest_1,
                       PARAM_FM_Calibrate_StereoTest_2})
        all.push_back(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r({}, {.prepare = [&c](Common& e) {
                         e.settings->fmCalibration.testMode = c.startMode;
                         e.settings->fmCalibration.testIndex = c.startIndex;
                     }});
        r.set.StoreToEngine();
        const FmCalibrationSettings& record = r.engine->settings->fmCalibration;
        for (size_t n = 0; n < c.steps.size(); ++n) {
            SCOPED_TRACE(n);
            const Step& step = c.steps[n];
            if (step.engineTone.second != -100) {
                r.engine->settings->fmCalibration.testMode = step.engineTone.first;
                r.engine->settings->fmCalibration.testIndex = step.engineTone.second;
            }
            for (const auto& [id, on] : step.switches) r.Item<PBool>(id)->SetAndNotify(on);
            r.set.StoreToEngine();
            EXPECT_EQ(record.testMode, step.mode);
            EXPECT_EQ(record.testIndex, step.index);
            for (int32_t id : all)
                EXPECT_EQ(r.Item<PBool>(id)->GetValue(kValueCurrent),
                          std::find(step.on.begin(), step.on.end(), id) != step.on.end())
                    << id;
            // A pass with nothing changed keeps the tone.
            r.set.StoreToEngine();
            EXPECT_EQ(record.testMode, step.mode);
            EXPECT_EQ(record.testIndex, step.index);
        }
    }
}

// Pass 5 shows the engine's tone on the switches and takes no switch's change as a choice.
TEST_F(IoSection, EnginesToneShownByTheEngineReadingPass) {
    struct Case {
        int32_t mode, index, on;  // on: the one switch on, -1 for none
    };
    const Case cases[] = {{4, 10, kPhaseTone0 + 12}, {4, 9, kPhaseTone0 + 13}, {5, 9, kPhaseTone0 + 15},
                          {5, 10, kPhaseTone0 + 16}, {3, 4, kPhaseTone0 + 10}, {1, 12, kVolumeTone0 + 11},
                          {2, 12, -1},               {-1, -3, PARAM_FM_Calibrate_StereoTest_2}, {0, 5, -1}};
    Registry r;
    FmCalibrationSettings& record = r.engine->settings->fmCalibration;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.index));
        record.testMode = c.mode;
        record.testIndex = c.index;
        r.set.LoadFromEngine();
        for (int b = 0; b < 19; ++b)
            for (int32_t id : {kVolumeTone0 + b, kPhaseTone0 + b})
                EXPECT_EQ(get_current_bool_value(r.set.GetParam(id)), id == c.on) << id;
        for (int32_t id : {PARAM_FM_Calibrate_StereoTest_0, PARAM_FM_Calibrate_StereoTest_1,
                           PARAM_FM_Calibrate_StereoTest_2})
            EXPECT_EQ(get_current_bool_value(r.set.GetParam(id)), id == c.on) << id;
        // The next pass 4 plays the same tone.
        r.set.StoreToEngine();
        EXPECT_EQ(record.testMode, c.mode);
        EXPECT_EQ(record.testIndex, c.index);
    }
}

// A changed input-2 mode sets its four switches in pass 4; the engine's use bytes hold the
// switches while input 2 is enabled and nothing while it is off, in every pass alike.
TEST_F(IoSection, Input2ModeSetsItsSwitchesAndTheEnginesUse) {
    struct Case {
        const char* what;
        bool enabled;
        int32_t mode;
        bool add, backup, rds, zivo;       // the switches afterwards
        uint8_t addByte, rdsByte;           // the engine's bytes
        int32_t zivoWord;
    };
    const Case cases[] = {
        {"enabled, as backup", true, 2, true, true, false, false, 1, 0, 0},
        {"enabled, external RDS", true, 3, false, false, true, false, 0, 1, 0},
        {"enabled, The ZIVO", true, 0, false, false, false, true, 0, 0, 1},
        {"disabled, as backup", false, 2, true, true, false, false, 0, 0, 0},
        {"enabled, unused", true, 4, false, false, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r;
        r.Item<PBool>(PARAM_INPUT2_Enabled)->SetAndNotify(c.enabled);
        r.set.StoreToEngine();
        r.Item<PEnum>(PARAM_INPUT2_Mode)->SetAndNotify(c.mode == 4 ? 1 : 4);
        r.set.StoreToEngine();
        r.Item<PEnum>(PARAM_INPUT2_Mode)->SetAndNotify(c.mode);
        // The pass of the change and the next one, with nothing changed, agree.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            r.set.StoreToEngine();
            EXPECT_EQ(get_current_bool_value(r.set.GetParam(PARAM_INPUT2_AddToInput1)), c.add);
            EXPECT_EQ(get_current_bool_value(r.set.GetParam(PARAM_INPUT2_AddToInput1_AsBackup)), c.backup);
            EXPECT_EQ(get_current_bool_value(r.set.GetParam(PARAM_INPUT2_ExternalRDS)), c.rds);
            EXPECT_EQ(get_current_bool_value(r.set.GetParam(PARAM_INPUT2_MODE_ZIVO)), c.zivo);
            EXPECT_EQ(r.Item<PEnum>(PARAM_INPUT2_Mode)->GetValue(kValueCurrent), c.mode);
            EXPECT_EQ(r.engine->engineSettings.input2AddToInput1, c.addByte);
            EXPECT_EQ(r.engine->engineSettings.input2ExternalRds, c.rdsByte);
            EXPECT_EQ(r.engine->planSettings.input2ModeZivo, c.zivoWord);
        }
        if (!c.enabled) {
            // Switched on, the input is used as its switches say.
            r.Item<PBool>(PARAM_INPUT2_Enabled)->SetAndNotify(true);
            r.set.StoreToEngine();
            EXPECT_EQ(r.engine->engineSettings.input2AddToInput1, 1);
            EXPECT_TRUE(get_current_bool_value(r.set.GetParam(PARAM_INPUT2_AddToInput1_AsBackup)));
        }
    }
}

// The audio-over-IP reception settings and the discovery switches are stored into the I/O record
// by pass 4 and taken back by pass 5.
TEST_F(IoSection, AudioOverIpSettingsAndDiscoveryReachTheIoRecord) {
    Registry r;
    IoSettings& io = *r.engine->ioSettings;
    struct Number {
        int32_t id;
        int64_t value;
        int32_t* field;
    };
    const Number numbers[] = {{PARAM_Input1_Pavolen_Port, 5123, &io.aoip[0].port},
                              {PARAM_Input2_Pavolen_Port, 5321, &io.aoip[1].port},
                              {PARAM_Input1_Pavolen_SubIP, 17, &io.aoip[0].multicastSubrange},
                              {PARAM_Input2_Pavolen_SubIP, 23, &io.aoip[1].multicastSubrange}};
    struct Switch {
        int32_t id;
        uint8_t* field;
    };
    const Switch switches[] = {{PARAM_Input1_Pavolen_Discovery_Enabled, &io.pavolenDiscovery},
                               {PARAM_Input1_Dante_Discovery_Enabled, &io.danteDiscovery},
                               {PARAM_Input1_Ravenna_Discovery_Enabled, &io.ravennaDiscovery}};
    for (const Number& n : numbers) r.Item<PInt>(n.id)->SetAndNotify(n.value);
    for (const Switch& s : switches) r.Item<PBool>(s.id)->SetAndNotify(*s.field == 0);
    r.set.StoreToEngine();
    for (const Number& n : numbers) EXPECT_EQ(*n.field, n.value) << param_id_name(n.id);
    const uint8_t stored[] = {*switches[0].field, *switches[1].field, *switches[2].field};
    for (const Switch& s : switches)
        EXPECT_EQ(*s.field, get_current_bool_value(r.set.GetParam(s.id)) ? 1 : 0) << param_id_name(s.id);
    for (const Number& n : numbers) *n.field = static_cast<int32_t>(n.value + 1);
    for (const Switch& s : switches) *s.field = *s.field ? 0 : 1;
    r.set.LoadFromEngine();
    for (const Number& n : numbers)
        EXPECT_EQ(r.Item<PInt>(n.id)->GetValue(kValueCurrent), n.value + 1) << param_id_name(n.id);
    for (size_t i = 0; i < std::size(switches); ++i)
        EXPECT_EQ(get_current_bool_value(r.set.GetParam(switches[i].id)), stored[i] == 0) << param_id_name(switches[i].id);

    // The jitter allowance: seconds in the item, milliseconds in the record, converted once each
    // way; a record value that is the item's own raises no change mark.
    const struct {
        int32_t id;
        std::atomic<float>* ms;
    } jitters[] = {{PARAM_Input1_Pavolen_MaxDelay, &io.aoip[0].maxJitterMs},
                   {PARAM_Input2_Pavolen_MaxDelay, &io.aoip[1].maxJitterMs}};
    for (const auto& j : jitters) r.Item<PFloat>(j.id)->SetAndNotify(0.0125f);
    r.set.StoreToEngine();
    for (const auto& j : jitters) {
        SCOPED_TRACE(param_id_name(j.id));
        // 0.0125 s held in single precision, times 1000 in single precision: within an ulp of 12.5.
        EXPECT_NEAR(j.ms->load(), 12.5f, 12.5f * 2e-7f);
        r.set.GetParam(j.id)->TakeChanged(30);
    }
    r.set.LoadFromEngine();
    for (const auto& j : jitters) {
        SCOPED_TRACE(param_id_name(j.id));
        EXPECT_FLOAT_EQ(get_current_float_value(r.set.GetParam(j.id)), 0.0125f);
        EXPECT_FALSE(r.set.GetParam(j.id)->TakeChanged(30)) << "the record held the item's own value";
        j.ms->store(250.0f);
    }
    r.set.LoadFromEngine();
    for (const auto& j : jitters) {
        SCOPED_TRACE(param_id_name(j.id));
        EXPECT_FLOAT_EQ(get_current_float_value(r.set.GetParam(j.id)), 0.25f);
        EXPECT_TRUE(r.set.GetParam(j.id)->TakeChanged(30));
    }
}

// The synchronisation settings of Input, Input 2 and the HD output reach the routes' three
// rate-follower records in pass 4 (Input 2's turbo its relative adjustment, its extra delay
// Input's); where the items are not declared (PLM mode) the records keep their values.
TEST_F(IoSection, SynchronisationSettingsReachTheRoutesFollowers) {
    struct Case {
        const char* what;
        StartupFlags flags;
        bool input2, normal;
    } cases[] = {{"every route", {}, true, true},
                 {"PLM mode", {.plm = true, .low_latency_available = false, .scheduler_available = false}, false,
                  false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r(c.flags);
        auto routes = std::make_unique<EngineAudioIo>();
        const RateFollowerParams untouched;
        r.set.routeFollowers = routes->followers;
        r.set.routeFollowerSequence = &routes->followerSequence;
        const auto set_float = [&](int32_t id, float v) {
            if (auto* f = r.Item<PFloat>(id)) f->SetAndNotify(v);
        };
        const auto set_int = [&](int32_t id, int64_t v) {
            if (auto* e = r.Item<PEnum>(id)) e->SetAndNotify(static_cast<int32_t>(v));
            if (auto* i = r.Item<PInt>(id)) i->SetAndNotify(v);
        };
        set_int(PARAM_sample_rate_follow_enabled, 1);
        set_float(PARAM_sample_rate_follow_speed, 0.02f);
        set_int(PARAM_sample_rate_follow_resample_quality, 24);
        set_float(PARAM_sample_rate_follow_maxchange, 0.03f);
        set_float(PARAM_sample_rate_follow_maxchange_CONST, 0.002f);
        set_float(PARAM_sample_rate_follow_turbo, 0.4f);
        set_float(PARAM_sample_rate_follow_extraoffset, 0.05f);
        set_int(PARAM_input2_sample_rate_follow_enabled, 0);
        set_float(PARAM_input2_sample_rate_follow_speed, 0.03f);
        set_int(PARAM_input2_sample_rate_follow_resample_quality, 8);
        set_int(PARAM_sample_rate_follow_enabled2_NORMAL, 1);
        set_float(PARAM_sample_rate_follow_speed_NORMAL, 0.04f);
        set_float(PARAM_sample_rate_follow_maxchange_NORMAL, 0.02f);
        set_float(PARAM_sample_rate_follow_maxchange_NORMAL_CONST, 0.003f);
        set_float(PARAM_sample_rate_follow_turbo_NORMAL, 0.5f);
        set_int(PARAM_sample_rate_follow_resample_quality_NORMAL, 12);
        set_float(PARAM_sample_rate_follow_extraoffset_NORMAL, 0.07f);
        const uint32_t before = routes->followerSequence.Count();
        r.set.StoreToEngine();
        EXPECT_EQ(routes->followerSequence.Count() % 2, 0u) << "the writes are closed";
        EXPECT_GT(routes->followerSequence.Count(), before);
        const auto cur_f = [&](int32_t id) { return get_current_float_value(r.set.GetParam(id)); };
        const auto cur_i = [&](int32_t id) { return static_cast<int32_t>(get_current_int_value(r.set.GetParam(id))); };
        const RateFollowerParams& in1 = routes->followers[0];
        // In PLM mode the Input's mode item is not declared: its record keeps its mode.
        EXPECT_EQ(in1.mode, c.flags.plm ? untouched.mode : 1);
        EXPECT_FLOAT_EQ(in1.step, 0.02f);
        EXPECT_EQ(in1.count, 24);
        EXPECT_FLOAT_EQ(in1.p1, cur_f(PARAM_sample_rate_follow_turbo)) << "the turbo is at least the adjustment";
        EXPECT_FLOAT_EQ(in1.p2, 0.03f);
        EXPECT_FLOAT_EQ(in1.p3, 0.002f);
        EXPECT_FLOAT_EQ(in1.p4, 0.05f);
        const RateFollowerParams& in2 = routes->followers[1];
        EXPECT_EQ(in2.mode, c.input2 ? 0 : untouched.mode);
        EXPECT_FLOAT_EQ(in2.step, c.input2 ? 0.03f : untouched.step);
        EXPECT_FLOAT_EQ(in2.p1, c.input2 ? 0.03f : untouched.p1);
        EXPECT_EQ(in2.count, c.input2 ? 8 : untouched.count);
        EXPECT_FLOAT_EQ(in2.p4, 0.05f) << "Input's extra delay";
        const RateFollowerParams& hd = routes->followers[2];
        EXPECT_EQ(hd.mode, c.normal ? 1 : untouched.mode);
        EXPECT_FLOAT_EQ(hd.step, c.normal ? 0.04f : untouched.step);
        EXPECT_FLOAT_EQ(hd.p1, c.normal ? cur_f(PARAM_sample_rate_follow_turbo_NORMAL) : untouched.p1);
        EXPECT_FLOAT_EQ(hd.p2, c.normal ? 0.02f : untouched.p2);
        EXPECT_FLOAT_EQ(hd.p3, c.normal ? 0.003f : untouched.p3);
        EXPECT_EQ(hd.count, c.normal ? cur_i(PARAM_sample_rate_follow_resample_quality_NORMAL) : untouched.count);
        EXPECT_FLOAT_EQ(hd.p4, c.normal ? 0.07f : untouched.p4);
        if (c.normal) {
            EXPECT_EQ(hd.count, 12);
        }
    }
}

// An engine integer outside an I/O item's limits loads as the nearest limit; one inside them
// loads as it is, and a value equal to the item's raises no change mark.
TEST_F(IoSection, EngineIntegersOutsideTheLimitsLoadAsTheNearestLimit) {
    Registry r({}, {.codec = true});
    IoSettings& io = *r.engine->ioSettings;
    QuillexSettingsArea& codec = r.engine->settings->codec;
    const struct {
        int32_t id;
        int32_t* field;
    } rows[] = {{PARAM_Input1_Pavolen_Port, &io.aoip[0].port},
                {PARAM_Input2_Pavolen_SubIP, &io.aoip[1].multicastSubrange},
                {PARAM_QLX_RedundancyPacketDelay, &codec.redundancyPacketDelay},
                {PARAM_QLX_Port_0 + 3, &codec.slotPort[3]}};
    for (const auto& row : rows) {
        SCOPED_TRACE(param_id_name(row.id));
        auto* item = r.Item<PInt>(row.id);
        ASSERT_NE(item, nullptr);
        const int64_t lo = item->GetMinimum(), hi = item->GetMaximum();
        ASSERT_LT(lo, hi);
        const struct {
            int64_t engine, loaded;
        } values[] = {{hi + 1000, hi}, {lo - 5, lo}, {lo + 1, lo + 1}, {hi, hi}};
        for (const auto& v : values) {
            *row.field = static_cast<int32_t>(v.engine);
            r.set.LoadFromEngine();
            EXPECT_EQ(item->GetValue(kValueCurrent), v.loaded) << v.engine;
        }
        item->TakeChanged(30);
        *row.field = static_cast<int32_t>(hi + 1);
        r.set.LoadFromEngine();
        EXPECT_FALSE(item->TakeChanged(30)) << "the limit it holds already";
    }
}

// Pass 2 shows an I/O item to a view that has the item's right (the web interface's 256, every
// other I/O item's 32) at the item's level or above.
TEST_F(IoSection, RightsAndLevelsOfTheItems) {
    Registry r({}, {.codec = true});
    const struct {
        int32_t id;
        int level, category;
    } cases[] = {
        {PARAM_WebserverPort, 0, 256},       {PARAM_web_interface_small_buttons, 2, 256},
        {ID_OPEN_SC_MANAGEMENT, 100, 32},    {NOSAVEPARAM_INPUT1_Device, 0, 32},
        {PARAM_INPUT1_Blocksize_samples, 4, 32}, {PARAM_sample_rate_follow_speed, 2, 32},
        {PARAM_sample_rate_follow_resample_quality, 3, 32}, {PARAM_inputtilt_rc, 1, 32},
        {PARAM_INPUT2_MODE_ZIVO, 100, 32},   {PARAM_NORMALOUTPUT_AutoRestart_Below, 1, 32},
        {PARAM_resample_view_NORMAL, 3, 32}, {PARAM_DSO_Volume2, 2, 32},
        {PARAM_fm_mpx12_sync_delay, 3, 32},  {ID_OPEN_SOUNDCARDS_LATENCY_PER_OUTPUT, 100, 32},
        {kBandFrequency0 + 18, 100, 32},     {PARAM_FM_Calibrate_Enabled + 1, 0, 32},
        {PARAM_QualityLatency_Quality2_LQLL, 3, 32}, {NOSAVEPARAM__watchcat_overrule_hostoutput_target, 100, 32},
        {PARAM_QLX_Encoder_Enabled, 0, 32},  {PARAM_QLX_OUTPUTCOUNT, 100, 32},
        {ID_OPEN_QLX_GPS_NMEA_PPS, 100, 32},
        // The first nine destinations' items at level 0, their names at 3; the others at 100.
        {PARAM_QLX_Enabled_0, 0, 32},        {PARAM_QLX_Interface_0 + 8, 0, 32},
        {8300 + 8, 3, 32},                   {PARAM_QLX_Enabled_0 + 9, 100, 32},
        {PARAM_QLX_Port_0 + 50, 100, 32},    {kDestinationName99, 100, 32},
    };
    const auto shown_with = [&](int32_t rights, int level, Param* p) {
        for (int s = 0; s < kScopeCount; ++s) r.set.rights[s] = rights;
        r.set.level = level;
        r.set.ApplyUserRights(0);
        return p->shown[0].load();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(param_id_name(c.id));
        Param* p = r.set.GetParam(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(shown_with(c.category, c.level, p));
        if (c.level > 0) {
            EXPECT_FALSE(shown_with(c.category, c.level - 1, p));
        }
        EXPECT_FALSE(shown_with(~c.category, 100, p)) << "a view without the right";
    }
}

// What pass 3 shows of the codec pages: the encoder while the FM processing is on, the stream
// settings while the encoder is, the bit rate of the chosen version, the error-correction items
// while it is in use, a destination's settings while its switch is on, the GPS items by the
// time stamping and the device choice.
TEST_F(IoSection, CodecPagesShowWhatIsInUse) {
    Registry r({}, {.codec = true});
    const auto set_bool = [&](int32_t id, bool v) { r.Item<PBool>(id)->SetValue(v); };
    const auto set_int = [&](int32_t id, int64_t v) {
        if (auto* e = r.Item<PEnum>(id)) e->SetValue(static_cast<int32_t>(v));
        if (auto* i = r.Item<PInt>(id)) i->SetValue(v);
    };
    const auto active = [&](int32_t id) { return r.set.GetParam(id)->enabled.load(); };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<int32_t> shown, hidden;
    };
    const Case cases[] = {
        {"FM processing off", [&] { set_bool(PARAM_FM_Enabled, false); },
         {NOSAVEPARAM_QLX_STATS_RESET},
         {PARAM_QLX_Encoder_Enabled, PARAM_QLX_Version, PARAM_QLX_OUTPUTCOUNT, NOSAVEPARAM_QLX_STATS_AVG_BITRATE}},
        {"version 0", [&] { set_int(PARAM_QLX_Version, 0); },
         {PARAM_QLX_Encoder_Enabled, PARAM_QLX_Version, PARAM_QLX_Bitrate_V0},
         {PARAM_QLX_Bitrate_V1, PARAM_QLX_PlusEnabled, PARAM_QLX_Bitrate_V4PLUS}},
        {"version 1", [&] { set_int(PARAM_QLX_Version, 1); }, {PARAM_QLX_Bitrate_V1},
         {PARAM_QLX_Bitrate_V0, PARAM_QLX_PlusEnabled}},
        {"error correction", [&] {
             set_int(PARAM_QLX_RedundancyPacketDelay, 94);
             set_int(PARAM_QLX_RedundancyPacketOverhead, 1);
         }, {PARAM_QLX_VXPMaxBytesPerSecond, NOSAVEPARAM_QLX_FEC_INFO}, {}},
        {"no overhead", [&] { set_int(PARAM_QLX_RedundancyPacketOverhead, 0); }, {PARAM_QLX_RedundancyPacketDelay},
         {PARAM_QLX_VXPMaxBytesPerSecond, NOSAVEPARAM_QLX_FEC_INFO}},
        {"destination 2 on, 3 off", [&] {
             set_bool(PARAM_QLX_Enabled_0 + 2, true);
             set_bool(PARAM_QLX_Enabled_0 + 3, false);
         },
         {PARAM_QLX_Enabled_0 + 3, PARAM_QLX_IP_0 + 2, PARAM_QLX_Port_0 + 2, 8300 + 2},
         {PARAM_QLX_IP_0 + 3, PARAM_QLX_Interface_0 + 3}},
        {"GPS on a named device", [&] {
             set_bool(PARAM_QLX_gps_stamping_enabled, true);
             set_int(PARAM_QLX_GpsNmeaDeviceSelection, -1);
         }, {PARAM_QLX_GpsNmeaDeviceSelection, PARAM_QLX_GpsNmeaDeviceName, PARAM_QLX_GpsNmeaDeviceBaudrate,
             ID_OPEN_QLX_GPS_STATUS},
         {PARAM_QLX_GpsSystemClockOffset, NOSAVEPARAM_has_gps_lock, NOSAVEPARAM_has_nmea_timestamps,
          NOSAVEPARAM_has_nmea_timestamps_timestamp}},
        {"GPS off", [&] { set_bool(PARAM_QLX_gps_stamping_enabled, false); }, {PARAM_QLX_gps_stamping_enabled},
         {PARAM_QLX_GpsNmeaDeviceSelection, PARAM_QLX_GpsSystemClockOffset, PARAM_QLX_GpsNmeaDeviceBaudrate}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_bool(PARAM_FM_Enabled, true);
        set_bool(PARAM_QLX_Encoder_Enabled, true);
        c.prepare();
        // The first walk settles the switches' own active states, the second the items after them.
        r.set.UpdateVisibility();
        r.set.UpdateVisibility();
        for (int32_t id : c.shown) EXPECT_TRUE(active(id)) << param_id_name(id);
        for (int32_t id : c.hidden) EXPECT_FALSE(active(id)) << param_id_name(id);
    }
}

// What the builder sets while it declares, from the engine's state.
TEST_F(IoSection, ConstructionFollowsTheEngine) {
    const auto on = [](Registry& r, int32_t id) { return get_current_bool_value(r.set.GetParam(id)); };
    {
        SCOPED_TRACE("turbo at least the relative adjustment");
        Registry r({}, {.prepare = [](Common& c) {
                         c.ioSettings->inputFollower.adjust_speed = 0.3f;
                         c.ioSettings->inputFollower.turbo_speed = 0.1f;
                     }});
        EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_sample_rate_follow_turbo)->GetValue(kValueCurrent), 0.3f);
        EXPECT_FLOAT_EQ(r.engine->ioSettings->inputFollower.turbo_speed, 0.3f);
        // The HD output's turbo follows its relative adjustment in every walk.
        r.Item<PFloat>(PARAM_sample_rate_follow_speed_NORMAL)->SetValue(0.5f);
        r.set.UpdateVisibility();
        EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_sample_rate_follow_turbo_NORMAL)->GetValue(kValueCurrent), 0.5f);
    }
    {
        SCOPED_TRACE("the running calibration test");
        struct Test {
            int32_t kind, index;
            int32_t on;  // the one switch that is on, -1 for none
        };
        const Test tests[] = {{4, 9, kPhaseTone0 + 13},  {4, 10, kPhaseTone0 + 12}, {5, 9, kPhaseTone0 + 15},
                              {3, 0, kPhaseTone0 + 10},  {2, 7, kPhaseTone0 + 6},   {1, 19, kVolumeTone0 + 18},
                              {-1, -2, PARAM_FM_Calibrate_StereoTest_1},            {0, 0, -1}};
        for (const Test& t : tests) {
            SCOPED_TRACE(std::to_string(t.kind) + "/" + std::to_string(t.index));
            Registry r({}, {.prepare = [t](Common& c) {
                             c.settings->fmCalibration.testMode = t.kind;
                             c.settings->fmCalibration.testIndex = t.index;
                         }});
            for (int b = 0; b < 19; ++b)
                for (int32_t id : {kVolumeTone0 + b, kPhaseTone0 + b}) EXPECT_EQ(on(r, id), id == t.on) << id;
            for (int32_t id : {PARAM_FM_Calibrate_StereoTest_0, PARAM_FM_Calibrate_StereoTest_1,
                               PARAM_FM_Calibrate_StereoTest_2})
                EXPECT_EQ(on(r, id), id == t.on) << id;
        }
    }
    {
        SCOPED_TRACE("audio-over-IP and JACK items follow the input's device");
        std::vector<EnumOption> list;
        for (int32_t v : {-300001, -300000, -299999, -200001, -200000, 3})
            list.push_back({v, std::to_string(v), std::to_string(v)});
        Registry r({}, {.inputList = list});
        auto* device = r.Item<PEnum>(NOSAVEPARAM_INPUT1_Device);
        ASSERT_NE(device, nullptr);
        for (int32_t v : {-300001, -300000, -299999, -200001, -200000, 3}) {
            SCOPED_TRACE(v);
            ASSERT_TRUE(device->SetValue(v) || device->GetValue(kValueCurrent) == v);
            r.set.UpdateVisibility();
            EXPECT_EQ(r.set.GetParam(PARAM_Input1_Pavolen_PavolenDevices)->active.load(), v >= -300000 && v <= -200001);
            for (int32_t id : {PARAM_INPUT1_JackL, PARAM_INPUT1_JackR})
                EXPECT_EQ(r.set.GetParam(id)->visible.load(), v == -200000) << id;
        }
    }
    {
        SCOPED_TRACE("the GPS device");
        // -2 (the system clock) is no option of the list: the engine's codec area can hold it.
        for (int32_t g : {-2, -1, 0}) {
            SCOPED_TRACE(g);
            Registry r({}, {.codec = true, .prepare = [g](Common& c) { c.settings->codec.gpsDevice = g; }});
            ASSERT_EQ(r.Item<PEnum>(PARAM_QLX_GpsNmeaDeviceSelection)->GetValue(kValueCurrent), g);
            EXPECT_EQ(r.set.GetParam(PARAM_QLX_GpsSystemClockOffset)->visible.load(), g == -2);
            EXPECT_EQ(r.set.GetParam(PARAM_QLX_GpsNmeaDeviceBaudrate)->visible.load(), g != -2);
            EXPECT_EQ(r.set.GetParam(PARAM_QLX_GpsNmeaDeviceName)->visible.load(), g == -1);
        }
    }
}

// The HD output's resampler display warns when its ratio moves further from 1 than the maximum
// change; the input displays never warn. A status equal to the one stored marks nothing.
TEST_F(IoSection, ResamplerDisplaysWarnForTheHdOutputOnly) {
    Registry r;
    auto* hd = r.Item<PResample>(PARAM_resample_view_NORMAL);
    auto* input = r.Item<PResample>(PARAM_resample_view);
    auto* input2 = r.Item<PResample>(PARAM_input2_resample_view);
    ASSERT_TRUE(hd && input && input2);
    EXPECT_EQ(hd->webWidth, 50);
    r.Item<PFloat>(PARAM_sample_rate_follow_maxchange_NORMAL)->SetValue(0.003f);
    struct Case {
        float ratio;
        bool hdWarns;
    };
    for (const Case& c : {Case{1.004f, true}, Case{0.996f, true}, Case{1.002f, false}, Case{1.0f, false}}) {
        SCOPED_TRACE(c.ratio);
        const float status[PResample::kStatusCount] = {1.0f, 1.0f, c.ratio, 1.0f, 1.0f};
        for (PResample* view : {hd, input, input2}) {
            view->SetStatus(true, status);
            view->ApplyPendingStatus();
        }
        EXPECT_EQ(hd->IsRateWarning(), c.hdWarns);
        EXPECT_FALSE(input->IsRateWarning());
        EXPECT_FALSE(input2->IsRateWarning());
    }
    // The construction state of an unlocked synchroniser is reported again: nothing changes.
    const float unlocked[PResample::kStatusCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    input->SetStatus(false, unlocked);
    input->ApplyPendingStatus();
    input->TakeStateChanged(4);
    input->SetStatus(false, unlocked);
    EXPECT_FALSE(input->ApplyPendingStatus());
    EXPECT_FALSE(input->TakeStateChanged(4));
}

// The stream key is the instance's own: saved in its settings file, never in a preset of all
// settings; the settings file and its backup are its owner's alone.
TEST_F(IoSection, StreamKeyStaysInTheOwnersSettingsFile) {
    testsupport::TempDir dir;
    Registry r({}, {.codec = true});
    auto* key = r.Item<PString>(PARAM_QLX_Key);
    ASSERT_NE(key, nullptr);
    key->SetValue("00112233445566778899aabbccddeeff");
    const std::string preset = dir.file("all.kzs");
    ASSERT_TRUE(r.set.ExportPreset(preset, ID_SAVE_ALLSETTINGS, {}));
    const std::string all = testsupport::read_file(preset);
    EXPECT_NE(all.find("[Varnok Quillex]"), std::string::npos) << "the codec's settings are in the preset";
    EXPECT_EQ(all.find("00112233445566778899aabbccddeeff"), std::string::npos) << all;
    EXPECT_EQ(all.find("Stream hash key="), std::string::npos) << all;
    // Files that hold I/O settings (web access, network and device settings) are their owner's
    // alone: the all-settings preset, a page selection with an I/O page, the program's full
    // settings file; an audio preset holds none and stays readable.
    const auto mode_of = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 0777) : 0u;
    };
    EXPECT_EQ(mode_of(preset), 0600u);
    ASSERT_TRUE(r.set.ExportPreset(dir.file("audio.kzs"), ID_SAVE_AUDIO, {}));
    EXPECT_EQ(mode_of(dir.file("audio.kzs")), 0644u);
    ASSERT_TRUE(r.set.ExportPreset(dir.file("pages.kzs"), ID_SAVE_SELECTED_SUBLEVELS, {ID_SUBLEVEL_EQ}));
    EXPECT_EQ(mode_of(dir.file("pages.kzs")), 0644u);
    ASSERT_TRUE(r.set.ExportPreset(dir.file("io.kzs"), ID_SAVE_SELECTED_SUBLEVELS, {ID_SUBLEVEL_EQ, ID_SUBLEVEL_IO}));
    EXPECT_EQ(mode_of(dir.file("io.kzs")), 0600u);
    ASSERT_EQ(save_settings_file(&r.set, dir.file("full.rc").c_str(), ID_SAVE_TOTALINI, 0, 1, -1), kSaveDone);
    EXPECT_EQ(mode_of(dir.file("full.rc")), 0600u);
    // An imported preset's copy: owner-only when the file carries lines that the reader takes
    // into I/O items (under the item's section, or in an earlier version's single section).
    r.model.SetPresetFolder(dir.file("presets"));
    const struct {
        const char* name;
        const char* text;
        unsigned mode;
    } imports[] = {
        {"Web", "[Preset info]\nName=Web\n[Orlavex Configuration]\nPort=8321\n", 0600u},
        {"Key", "[Preset info]\nName=Key\n[Varnok Quillex]\nStream hash key=00112233445566778899aabbccddeeff\n",
         0600u},
        {"Old", "[Preset info]\nName=Old\n[Settings]\nPort=8321\n", 0600u},
        {"Audio", "[Preset info]\nName=Audio\n[Nowhere]\nPort=8321\n", 0644u},
    };
    for (const auto& c : imports) {
        SCOPED_TRACE(c.name);
        testsupport::write_file(dir.file("import.kzs"), c.text);
        ASSERT_TRUE(r.model.ImportPresetFile(dir.file("import.kzs")));
        EXPECT_EQ(mode_of(dir.file(std::string("presets/") + c.name + ".kzs")), c.mode);
    }

    const std::string settings = dir.file("instance.rc");
    testsupport::write_file(settings, "[Orlavex]\n");
    ::chmod(settings.c_str(), 0644);
    SettingsMap map;
    r.set.WriteSettings(map, false, ID_SAVE_TOTALINI);
    ASSERT_TRUE(SaveSettingsFile(settings, map, true));
    EXPECT_NE(testsupport::read_file(settings).find("Stream hash key=00112233445566778899aabbccddeeff\n"),
              std::string::npos);
    for (const std::string& path : {settings, settings + ".bak"}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
}

TEST_F(FmOutputRows, PageHeadingAndSwitchFollowInTheDirectSoundcardSection) {
    Registry r;
    const int32_t order[] = {ID_SUBLEVEL_SOUNDCARDS_FM, ID_OPEN_SCFM, PARAM_DSO_Enabled};
    const int first = r.set.GetIndex(order[0]);
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(r.set.GetIndex(order[i]), first + static_cast<int>(i)) << i;
    // The I/O builder runs after the configuration builder and before the processing builders:
    // inside the all-settings scope, outside the audio scope.
    EXPECT_GT(first, r.set.GetIndex(ID_BEGIN_ALLSETTINGS_START));
    EXPECT_LT(r.set.GetIndex(PARAM_DSO_Enabled), r.set.GetIndex(ID_BEGIN_AUDIOFM_START));
    PBool* sw = r.Switch();
    ASSERT_NE(sw, nullptr);
    EXPECT_STREQ(sw->GetKey(), "ScFmEnab");
    EXPECT_STREQ(sw->GetLongNames()->Chosen(), "Enabled");
    EXPECT_STREQ(sw->GetAltName(), "Direct soundcard access");
    EXPECT_TRUE(sw->IsSaved());
    // In VLK mode the program has no FM output page.
    Registry vlk(StartupFlags{.vlk = true});
    for (int32_t id : order) EXPECT_EQ(vlk.set.GetParam(id), nullptr) << id;
    EXPECT_NE(vlk.set.GetParam(ID_BEGIN_ALLSETTINGS_START), nullptr);
}

// The factory state: the FM output off in the item and in every engine copy, also after the
// untouched item is stored.
TEST_F(FmOutputRows, TheFactoryStateIsTheFmOutputOff) {
    Registry r;
    ASSERT_NE(r.Switch(), nullptr);
    EXPECT_FALSE(r.Switch()->GetValue(kValueCurrent));
    r.set.StoreToEngine();
    EXPECT_EQ(r.engine->engineSettings.dsoEnabled, 0);
    EXPECT_EQ(r.engine->entry.fmOutputOn.load(), 0);
    r.engine->UpdateStreamSettings();
    EXPECT_EQ(r.engine->ioSettings->dsoEnabled, 0);
}

// The switch, set as an operator sets it, reaches the engine field and the entry copy with the
// value-copying pass; the engine-reading pass takes the engine field back.
TEST_F(FmOutputRows, SwitchIsTheEngineFmOutputBothWays) {
    for (bool on : {true, false}) {
        Registry r;
        r.engine->engineSettings.dsoEnabled = on ? 0 : 1;
        r.engine->entry.fmOutputOn = on ? 0 : 1;
        r.Switch()->SetAndNotify(on);
        r.set.StoreToEngine();
        EXPECT_EQ(r.engine->engineSettings.dsoEnabled, on ? 1 : 0) << on;
        EXPECT_EQ(r.engine->entry.fmOutputOn.load(), on ? 1 : 0) << on;
        r.engine->engineSettings.dsoEnabled = on ? 0 : 1;
        r.set.LoadFromEngine();
        EXPECT_EQ(r.Switch()->GetValue(kValueCurrent), !on) << on;
    }
}

// A settings file with the FM output on reaches the next start's engine: the FM output's engine
// switch and entry copy, the I/O record the rate plan reads, and at the block start the processing
// mode and the composite switches, which need FM on as well.
TEST_F(FmOutputRows, SavedFmOutputReachesTheEngineOfTheNextStart) {
    struct Case {
        const char* what;
        bool fmOutput, fm;
    };
    const Case cases[] = {{"FM output and FM on", true, true},
                          {"FM output alone", true, false},
                          {"FM alone", false, true},
                          {"factory", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string path = dir.file("fm_output.kzs");
        {
            Registry first;
            first.Switch()->SetAndNotify(c.fmOutput);
            static_cast<PBool*>(first.set.GetParam(PARAM_FM_Enabled))->SetAndNotify(c.fm);
            ASSERT_EQ(save_settings_file(&first.set, path.c_str(), ID_SAVE_TOTALINI, 0, 0, -1), kSaveDone);
        }
        const std::string text = testsupport::read_file(path);
        const size_t section = text.find("[Direct soundcard access]\n");
        ASSERT_NE(section, std::string::npos) << text;
        EXPECT_EQ(text.find(c.fmOutput ? "Enabled=1\n" : "Enabled=0\n", section), text.find('\n', section) + 1)
            << text;

        Registry next;
        ASSERT_EQ(LoadKzs(&next.set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
        next.set.StoreToEngine();
        Common& e = *next.engine;
        EXPECT_EQ(e.engineSettings.dsoEnabled, c.fmOutput ? 1 : 0);
        EXPECT_EQ(e.entry.fmOutputOn.load(), c.fmOutput ? 1 : 0);
        e.UpdateStreamSettings();
        EXPECT_EQ(e.GatherPlanInputs(48000.0f).dsoEnabled, c.fmOutput);
        float frame[2] = {0.0f, 0.0f};
        e.ProcessInputBlock(frame, true, 1, nullptr, 192000.0f);
        ASSERT_NE(e.frameworkB, nullptr);
        EXPECT_EQ(e.frameworkB->processingMode, c.fmOutput ? 1 : 2);
        EXPECT_EQ(e.frameworkB->Composite().composite_on.load(), c.fmOutput && c.fm);
        EXPECT_EQ(e.frameworkB->Composite().multiplex.load(), c.fmOutput && c.fm);
    }
}

}  // namespace

// The codec link's operations as the stream pages drive them: the packet counter restarts on
// every change of the encoder's on-state, the measured bit rate and the error-correction note are
// shown, a changed stream key (and only a changed one) is handed to the codec, and the key and
// statistics buttons.
TEST_F(IoSection, CodecLinkFollowsTheStreamItems) {
    Registry r({}, {.codec = true});
    QuillexBridge& link = *r.codec;
    auto* encoder = r.Item<PBool>(PARAM_QLX_Encoder_Enabled);
    ASSERT_NE(encoder, nullptr);
    // The encoder switch is offered (and counts as on) while the FM processing is on.
    r.Item<PBool>(PARAM_FM_Enabled)->SetValue(true);
    {
        SCOPED_TRACE("the encoder switched off and on again");
        encoder->SetValue(true);
        r.set.ProcessChanges();
        const int32_t before = link.counterRestarts;
        const uint32_t counter = link.packetCounter;
        r.set.ProcessChanges();
        r.set.UpdateVisibility();
        EXPECT_EQ(link.counterRestarts, before) << "an unchanged switch restarts nothing";
        encoder->SetValue(false);
        r.set.ProcessChanges();
        encoder->SetValue(true);
        r.set.StoreToEngine();
        EXPECT_EQ(link.counterRestarts, before + 2);
        EXPECT_NE(link.packetCounter, counter);
    }
    {
        SCOPED_TRACE("the sent bit rate");
        auto* shown = r.Item<PString>(NOSAVEPARAM_QLX_STATS_AVG_BITRATE);
        ASSERT_NE(shown, nullptr);
        const struct {
            float bitsPerSecond;
            const char* text;
        } cases[] = {{127499.0f, "127 kbit/s"}, {127500.0f, "128 kbit/s"}, {0.0f, "0 kbit/s"},
                     {-1.0f, "Waiting for sufficient data"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.bitsPerSecond);
            link.ReportSentBitrate(c.bitsPerSecond);
            r.set.UpdateVisibility();
            EXPECT_STREQ(shown->GetText(0), c.text);
        }
        link.ReportSentBitrate(96000.0f);
        r.model.ResetCodecMeasurements(0);
        r.set.ProcessChanges();
        EXPECT_STREQ(shown->GetText(0), "Waiting for sufficient data");
    }
    {
        SCOPED_TRACE("the error-correction note");
        auto* note = r.Item<PDisplayText>(NOSAVEPARAM_QLX_FEC_INFO);
        ASSERT_NE(note, nullptr);
        const struct {
            bool encoder;
            int delay, overhead;
            const char* number;  // null: no note
        } cases[] = {{true, 94, 1, "1.1"},    {true, 255, 4, "2.8"}, {true, 100, 1, "1.2"},
                     {false, 94, 1, nullptr}, {true, 0, 1, nullptr},  {true, 94, 0, nullptr}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.delay) + "/" + std::to_string(c.overhead));
            encoder->SetValue(c.encoder);
            r.Item<PInt>(PARAM_QLX_RedundancyPacketDelay)->SetValue(c.delay);
            r.Item<PInt>(PARAM_QLX_RedundancyPacketOverhead)->SetValue(c.overhead);
            r.set.StoreToEngine();
            const std::string expected =
                c.number ? std::string("Minimum required decoder latency for error correction: ") + c.number +
                               " seconds"
                         : std::string();
            EXPECT_EQ(std::string(note->GetText(0)), expected);
        }
        encoder->SetValue(true);
        r.set.ProcessChanges();
    }
    {
        SCOPED_TRACE("the stream key");
        auto* key = r.Item<PString>(PARAM_QLX_Key);
        const char* first = "00112233445566778899aabbccddeeff";
        key->SetValue(first);
        r.set.StoreToEngine();
        EXPECT_EQ(link.pendingKeyCalls, 1);
        EXPECT_STREQ(link.pendingKey, first);
        EXPECT_EQ(r.engine->settings->codec.keyPresent, 1);
        // The same key again, then walks that do not change it: nothing more for the codec.
        key->SetValue(first);
        r.set.StoreToEngine();
        r.set.LoadFromEngine();
        r.set.ProcessChanges();
        EXPECT_EQ(link.pendingKeyCalls, 1);
        // Another key is handed over.
        key->SetValue("ffeeddccbbaa99887766554433221100");
        r.set.StoreToEngine();
        EXPECT_EQ(link.pendingKeyCalls, 2);
        EXPECT_STREQ(link.pendingKey, "ffeeddccbbaa99887766554433221100");
    }
    {
        SCOPED_TRACE("password to key, activate key");
        auto* key = r.Item<PString>(PARAM_QLX_Key);
        auto* password = r.Item<PString>(NOSAVEPARAM_QLX_Password);
        auto* entered = r.Item<PString>(NOSAVEPARAM_QLX_Hash);
        ASSERT_TRUE(key && password && entered);
        password->SetValue("correct horse");
        r.model.CodecPasswordToKey(0);
        const std::string derived = key->GetText(0);
        EXPECT_EQ(derived.size(), 32u);
        EXPECT_EQ(derived.find_first_not_of("0123456789abcdef"), std::string::npos) << derived;
        EXPECT_STREQ(link.pendingKey, derived.c_str());
        EXPECT_STREQ(password->GetText(0), "");
        EXPECT_STREQ(r.engine->settings->codec.password, "");
        password->SetValue("another horse");
        r.model.CodecPasswordToKey(0);
        EXPECT_NE(std::string(key->GetText(0)), derived) << "the key is the password's";
        // An empty password makes no key.
        const std::string kept = key->GetText(0);
        r.model.CodecPasswordToKey(0);
        EXPECT_EQ(std::string(key->GetText(0)), kept);

        for (const char* invalid : {"0011", "00112233445566778899aabbccddeefg", ""}) {
            SCOPED_TRACE(invalid);
            entered->SetValue(invalid);
            r.model.CodecActivateKey(0);
            EXPECT_EQ(std::string(key->GetText(0)), kept);
            EXPECT_STREQ(entered->GetText(0), invalid) << "a refused key stays entered";
        }
        entered->SetValue("0123456789ABCDEF0123456789abcdef");
        r.model.CodecActivateKey(0);
        EXPECT_STREQ(key->GetText(0), "0123456789ABCDEF0123456789abcdef");
        EXPECT_STREQ(link.pendingKey, "0123456789ABCDEF0123456789abcdef");
        EXPECT_STREQ(entered->GetText(0), "");
        EXPECT_STREQ(r.engine->settings->codec.hash, "");
        // The walk after the button finds the codec already holding the key.
        const int32_t calls = link.pendingKeyCalls;
        r.set.StoreToEngine();
        EXPECT_EQ(link.pendingKeyCalls, calls);
    }
    {
        SCOPED_TRACE("restart sound cards");
        r.engine->ioSettings->status.restartRequest.store(false);
        r.model.RestartSoundCards(0);
        EXPECT_TRUE(r.engine->ioSettings->status.restartRequest.load());
    }
}

// The discovery switches drive a real listener: it listens while any discovery is on (Pavolen's
// alone keeps it), each family as its switch says, and stops when all three are off; a new
// interface restarts it. The walk only asks the listener's thread, so a pass never waits for it.
// Passes 1 and 3 offer the announced streams of input 1's AES67 kind in its stream selector ("%d:
// %s", labelled "%d %s" with " (offline?)" for a stale one, valued by the stream's number):
// choosing one sets the port to its number, a typed port shows its stream; the generic plan
// offers the session announcements' streams, and the list follows a new announcement with the
// next pass 3 alone.
ORLAVEX_LABELS("threads");
TEST_F(IoSection, AnnouncedStreamsBecomeTheStreamChoices) {
    struct WallClock : ListenerTime {
        int64_t wall = 1700000000;
        int64_t WallSeconds() override { return wall; }
    } clock;
    StreamAnnouncementListener listener;
    listener.SetTime(&clock);
    std::vector<EnumOption> list;
    for (int32_t v : {-299999, -299998, -200000}) list.push_back({v, std::to_string(v), std::to_string(v)});
    Registry r({}, {.inputList = list, .listener = &listener});
    auto* device = r.Item<PEnum>(NOSAVEPARAM_INPUT1_Device);
    auto* streams = r.Item<PEnum>(PARAM_Input1_Pavolen_PavolenDevices);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(streams, nullptr);
    const uint8_t source[4] = {127, 0, 0, 9};
    const auto d = aoiptest::pavolen_announcement(source, 1, {{12, "Studio A"}, {40, "Studio B"}});
    listener.HandleDatagram(StreamAnnouncementListener::kPavolen, d.data(), d.size());
    ASSERT_EQ(listener.StreamCount(), 2);

    device->SetValue(-299998);  // Pavolen AES67
    r.set.ProcessChanges();
    ASSERT_EQ(streams->OptionCount(), 2);
    EXPECT_EQ(streams->Options()[0].name, "12: Studio A");
    EXPECT_EQ(streams->Options()[1].caption, "40 Studio B");
    EXPECT_EQ(streams->Options()[1].value, 40);
    streams->SetValue(40);
    r.set.ProcessChanges();
    auto* port = r.Item<PInt>(PARAM_Input1_Pavolen_Port);
    EXPECT_EQ(port->GetValue(kValueCurrent), 40);
    port->SetValue(12);
    r.set.ProcessChanges();
    EXPECT_EQ(streams->GetValue(kValueCurrent), 12);
    EXPECT_EQ(streams->CaptionText(), "12 Studio A");

    device->SetValue(-299999);  // generic AES67: the session announcements, none yet
    r.set.ProcessChanges();
    EXPECT_EQ(streams->OptionCount(), 0);
    const auto sap = aoiptest::sap_announcement("c=IN IP4 239.69.1.5/32");
    listener.HandleDatagram(StreamAnnouncementListener::kRavenna, sap.data(), sap.size());
    r.set.UpdateVisibility();
    ASSERT_EQ(streams->OptionCount(), 1);
    EXPECT_EQ(streams->Options()[0].name, "261: Studio A stream");
    EXPECT_EQ(streams->Options()[0].value, 261);

    // The listener's thread takes the window thread's CPU setting in every first pass.
    ASSERT_NE(r.engine->affinityMain, nullptr);
    r.engine->affinityMain[21].setting.choice = 3;
    r.set.ProcessChanges();
    EXPECT_EQ(listener.Affinity().choice, 3);

    // Five minutes and a second later another source announces: the first source's streams are
    // stale now, and only their labels say so (the session announcement's too, listed apart).
    clock.wall += StreamAnnouncementListener::kStaleSeconds + 1;
    const uint8_t other[4] = {127, 0, 0, 10};
    const auto fresh = aoiptest::pavolen_announcement(other, 1, {{7, "Studio C"}});
    listener.HandleDatagram(StreamAnnouncementListener::kPavolen, fresh.data(), fresh.size());
    device->SetValue(-299998);
    r.set.ProcessChanges();
    ASSERT_EQ(streams->OptionCount(), 3);
    const std::pair<const char*, const char*> shown[] = {
        {"7: Studio C", "7 Studio C"}, {"12: Studio A", "12 Studio A (offline?)"}, {"40: Studio B", "40 Studio B (offline?)"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(streams->Options()[i].name, shown[i].first);
        EXPECT_EQ(streams->Options()[i].caption, shown[i].second);
    }
}

// The "AES67 NIC" items offer the system's choice and the machine's IPv4 interfaces (the
// loopback interface among them) by address, first byte highest.
TEST_F(IoSection, NetworkInterfacesAreTheNicChoices) {
    Registry r;
    for (int32_t id : {PARAM_Input1_Pavolen_NIC, PARAM_Input2_Pavolen_NIC}) {
        SCOPED_TRACE(param_id_name(id));
        auto* nic = r.Item<PEnum>(id);
        ASSERT_NE(nic, nullptr);
        ASSERT_GE(nic->OptionCount(), 2);
        EXPECT_EQ(nic->Options()[0].value, 0);
        bool loopback = false;
        for (int i = 0; i < nic->OptionCount(); ++i)
            loopback = loopback || (nic->Options()[i].value == 0x7F000001 &&
                                    nic->Options()[i].caption.find("(127.0.0.1)") != std::string::npos);
        EXPECT_TRUE(loopback);
        // The file keeps the address as its number, whatever interfaces the next start finds.
        nic->SetValue(0x7F000001);
        EXPECT_EQ(nic->GetSettingValueText(0), std::to_string(0x7F000001));
    }
}

// The JACK port items start from the routes' port choice (the JACK edition's own before any
// file chose one), so items nobody set change nothing; a port that is set, or read from a
// settings file, reaches the set the device selection reads, and the engine's choice loads back.
TEST_F(IoSection, JackPortItemsCarryTheRoutesPortChoice) {
    const auto edition = [](Common& c) {
        // As the JACK edition chooses: inputs and HD output on the first pair, the FM output on
        // the fifth and sixth playback port.
        for (int set = 0; set < 2; ++set)
            for (int k = 0; k < kIoCount; ++k) {
                c.ioSettings->jackPorts[set][k][0] = k == 0 ? 4 : 0;
                c.ioSettings->jackPorts[set][k][1] = k == 0 ? 5 : 1;
            }
        c.ioSettings->jackPorts[0][1][0] = 2;
        c.ioSettings->jackPorts[0][1][1] = 3;
    };
    struct Port {
        int32_t id;
        int route, channel, start;
    };
    const Port ports[] = {{PARAM_INPUT1_JackL, 2, 0, 0},        {PARAM_INPUT1_JackR, 2, 1, 1},
                          {PARAM_INPUT2_JackL, 3, 0, 0},        {PARAM_INPUT2_JackR, 3, 1, 1},
                          {PARAM_OUTPUT_NORMAL_JackL, 4, 0, 0}, {PARAM_OUTPUT_NORMAL_JackR, 4, 1, 1},
                          {PARAM_OUTPUT_DSO_JackL, 0, 0, 4},    {PARAM_OUTPUT_DSO_JackR, 0, 1, 5},
                          {PARAM_OUTPUT_LQLL_JackL, 1, 0, 2},   {PARAM_OUTPUT_LQLL_JackR, 1, 1, 3}};
    SettingsMap map;
    {
        Registry r({}, {.noInputList = true, .noOutputList = true, .prepare = edition});
        IoSettings& io = *r.engine->ioSettings;
        for (int i = 0; i < 2; ++i) r.set.ProcessChanges();
        r.set.StoreToEngine();
        for (const Port& p : ports) {
            SCOPED_TRACE(p.id);
            auto* item = r.Item<PEnum>(p.id);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetValue(kValueCurrent), p.start) << "the engine's choice";
            EXPECT_EQ(io.jackPorts[0][p.route][p.channel].load(), p.start) << "unset: the choice stands";
        }
        r.Item<PEnum>(PARAM_OUTPUT_DSO_JackL)->SetValue(2);
        r.set.StoreToEngine();
        EXPECT_EQ(io.jackPorts[0][0][0].load(), 2);
        EXPECT_EQ(io.jackPorts[0][0][1].load(), 5);
        EXPECT_EQ(io.jackPorts[0][4][0].load(), 0) << "another route's ports are its own";

        // The lists: the server's hardware ports, shown by name, written as their numbers; a
        // stored port the server does not have is kept.
        r.set.jackPlaybackPorts = build_jack_port_list({"system:playback_1", "system:playback_2", "system:playback_3"});
        r.set.jackCapturePorts = build_jack_port_list({"system:capture_1", "system:capture_2"});
        give_io_device_lists(r.set);
        auto* fmLeft = r.Item<PEnum>(PARAM_OUTPUT_DSO_JackL);
        auto* inLeft = r.Item<PEnum>(PARAM_INPUT1_JackR);
        ASSERT_EQ(fmLeft->OptionCount(), 3);
        ASSERT_EQ(inLeft->OptionCount(), 2);
        EXPECT_EQ(fmLeft->CaptionText(), "system:playback_3");
        EXPECT_EQ(fmLeft->GetSettingValueText(0), "2");
        EXPECT_EQ(inLeft->CaptionText(), "system:capture_2");
        auto* fmRight = r.Item<PEnum>(PARAM_OUTPUT_DSO_JackR);
        EXPECT_EQ(fmRight->GetValue(kValueCurrent), 5) << "not among the server's ports: kept";
        EXPECT_EQ(fmRight->GetSettingValueText(0), "5");
        r.set.WriteSettings(map, false, ID_SAVE_TOTALINI);

        // What the engine chose shows in the items.
        io.jackPorts[0][4][1] = 2;
        r.set.LoadFromEngine();
        EXPECT_EQ(r.Item<PEnum>(PARAM_OUTPUT_NORMAL_JackR)->GetValue(kValueCurrent), 2);
    }
    // The next start: the items start from the sound route's own choice (the JACK edition's),
    // read the file, and the choices go to the route's record, which its device selection reads.
    Registry next({}, {.noInputList = true, .noOutputList = true});
    EngineAudioIo routes;
    io_select_jack_edition(routes);
    ASSERT_EQ(routes.io.jackPorts[0][0][0].load(), 4);
    give_io_device_lists(next.set, &routes.io);
    EXPECT_EQ(next.Item<PEnum>(PARAM_OUTPUT_DSO_JackR)->GetValue(kValueCurrent), 5);
    EXPECT_EQ(next.Item<PEnum>(PARAM_INPUT1_JackL)->GetValue(kValueCurrent), 0);
    next.set.ReadSettings(map, ID_SAVE_TOTALINI);
    next.set.routeInputs = &routes;
    store_route_device_choices(next.set, routes.io);
    EXPECT_EQ(routes.io.jackPorts[0][0][0].load(), 2);
    EXPECT_EQ(routes.io.jackPorts[0][0][1].load(), 5);
    EXPECT_EQ(routes.io.jackPorts[0][4][0].load(), 0);
    EXPECT_EQ(routes.io.jackPorts[0][2][1].load(), 1);
    // A later change goes to the route's record in pass 4.
    next.Item<PEnum>(PARAM_OUTPUT_NORMAL_JackL)->SetValue(1);
    next.set.StoreToEngine();
    EXPECT_EQ(routes.io.jackPorts[0][4][0].load(), 1);
    next.set.routeInputs = nullptr;
}

// The block-size items of input 1, the HD and the FM output reach their route's block-size
// choice, which the sound route takes when it opens a card; the engine's choice loads back.
TEST_F(IoSection, BlockSizeChoicesReachTheirRoutes) {
    Registry r;
    IoStatusBlock& st = r.engine->ioSettings->status;
    const struct {
        int32_t overrule, size;
        int route;
    } items[] = {{PARAM_INPUT1_Overrule_default_blocksize, PARAM_INPUT1_Blocksize_samples, 2},
                 {PARAM_NORMALOUTPUT_Overrule_default_blocksize, PARAM_NORMALOUTPUT_Blocksize_samples, 4},
                 {PARAM_DSO_Overrule_default_blocksize, PARAM_DSO_Blocksize_samples, 0}};
    int n = 0;
    for (const auto& i : items) {
        ASSERT_NE(r.Item<PEnum>(i.overrule), nullptr) << i.overrule;
        r.Item<PEnum>(i.overrule)->SetValue(1 + n % 2);
        r.Item<PInt>(i.size)->SetValue(256 * (n + 1));
        ++n;
    }
    r.set.StoreToEngine();
    n = 0;
    for (const auto& i : items) {
        SCOPED_TRACE(i.route);
        EXPECT_EQ(st.overruleBlocksize[i.route].load(), 1 + n % 2);
        EXPECT_EQ(st.blocksizeSamples[i.route].load(), 256 * (n + 1));
        ++n;
    }
    st.blocksizeSamples[4] = 2048;
    r.set.LoadFromEngine();
    EXPECT_EQ(r.Item<PInt>(PARAM_NORMALOUTPUT_Blocksize_samples)->GetValue(kValueCurrent), 2048);
}

// The input sample rate: the operator's choice reaches the sound route's requested rate; while
// the rate comes from outside (here a program without device lists) the item shows the rate the
// engine runs at, when it is one of the item's choices.
TEST_F(IoSection, InputSampleRateIsTheChoiceOrTheRunningRate) {
    {
        Registry r;
        auto* rate = r.Item<PEnum>(PARAM_INPUT_SampleRate);
        ASSERT_NE(rate, nullptr);
        rate->SetValue(96000);
        r.set.StoreToEngine();
        EXPECT_EQ(r.engine->ioSettings->requestedInputRate.load(), 96000);
    }
    Registry r({}, {.noInputList = true, .noOutputList = true});
    auto* rate = r.Item<PEnum>(PARAM_INPUT_SampleRate);
    ASSERT_NE(rate, nullptr);
    rate->SetValue(96000);
    r.set.LoadFromEngine();
    EXPECT_EQ(rate->GetValue(kValueCurrent), 96000) << "no rate planned yet: the choice stays";
    r.engine->ioSettings->ioRates[0] = 44100;
    r.set.LoadFromEngine();
    EXPECT_EQ(rate->GetValue(kValueCurrent), 44100);
    r.engine->ioSettings->ioRates[0] = 22050;  // not a choice of the item
    r.set.LoadFromEngine();
    EXPECT_EQ(rate->GetValue(kValueCurrent), 44100);
}

// The buffer sizes of the outputs and the composite output level step by the fine table, the
// other levels by the table of their range.
TEST_F(IoSection, BufferSizesAndCompositeLevelStepFinely) {
    Registry r;
    for (int32_t id : {PARAM_NORMALOUTPUT_BufferSize, PARAM_DSO_Volume, PARAM_DSO_BufferSize, PARAM_LQLL_BufferSize}) {
        auto* f = r.Item<PFloat>(id);
        ASSERT_NE(f, nullptr) << id;
        EXPECT_TRUE(f->fineSteps.load()) << id;
    }
    auto* normalVolume = r.Item<PFloat>(PARAM_NORMALOUTPUT_Volume);
    ASSERT_NE(normalVolume, nullptr);
    EXPECT_FALSE(normalVolume->fineSteps.load());
    // Whatever its position count, a fine-stepped item steps by one position, fast by 100.
    auto* buffer = r.Item<PFloat>(PARAM_DSO_BufferSize);
    buffer->UpdateSteps();
    EXPECT_EQ(buffer->steps_normal.load(), 1);
    EXPECT_EQ(buffer->steps_fast.load(), 100);
}

ORLAVEX_LABELS("threads");
TEST_F(IoSection, DiscoverySwitchesDriveTheListener) {
    StreamAnnouncementListener listener;
    Registry r({}, {.prepare =
                        [](Common& c) {
                            c.ioSettings->pavolenDiscovery = 0;
                            c.ioSettings->danteDiscovery = 0;
                            c.ioSettings->ravennaDiscovery = 0;
                        },
                    .listener = &listener});
    EXPECT_FALSE(listener.Running()) << "all three off: nothing started";
    struct Step {
        const char* what;
        bool pavolen, dante, ravenna;
        bool listening;
    };
    const Step steps[] = {
        {"Ravenna alone", false, false, true, true},  {"Ravenna and Pavolen", true, false, true, true},
        {"Pavolen alone", true, false, false, true},  {"Dante alone", false, true, false, true},
        {"all off", false, false, false, false},      {"Ravenna again", false, false, true, true},
        {"all off again", false, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        r.Item<PBool>(PARAM_Input1_Pavolen_Discovery_Enabled)->SetValue(s.pavolen);
        r.Item<PBool>(PARAM_Input1_Dante_Discovery_Enabled)->SetValue(s.dante);
        r.Item<PBool>(PARAM_Input1_Ravenna_Discovery_Enabled)->SetValue(s.ravenna);
        r.set.ProcessChanges();
        EXPECT_EQ(listener.Listening(), s.listening);
        EXPECT_EQ(r.set.discoveryRunning != 0, s.listening);
        if (!s.listening) continue;
        EXPECT_EQ(listener.IsEnabled(StreamAnnouncementListener::kPavolen), s.pavolen);
        EXPECT_EQ(listener.IsEnabled(StreamAnnouncementListener::kDante), s.dante);
        EXPECT_EQ(listener.IsEnabled(StreamAnnouncementListener::kRavenna), s.ravenna);
    }
    // A stopped listener keeps its families' switches until it runs again: the pass that stops it
    // ends there, and so does every later pass while all three stay off, so neither brings the
    // families in line.
    EXPECT_TRUE(listener.IsEnabled(StreamAnnouncementListener::kRavenna));
    r.set.ProcessChanges();
    EXPECT_FALSE(listener.Listening());
    EXPECT_TRUE(listener.IsEnabled(StreamAnnouncementListener::kRavenna));

    SCOPED_TRACE("a new interface");
    r.Item<PBool>(PARAM_Input1_Ravenna_Discovery_Enabled)->SetValue(true);
    r.set.ProcessChanges();
    const int updates = listener.UpdateCounter();
    auto* nic = r.Item<PEnum>(PARAM_Input1_Pavolen_NIC);
    ASSERT_NE(nic, nullptr);
    nic->SetValue(0x7F000001);  // 127.0.0.1
    ASSERT_EQ(nic->GetValue(kValueCurrent), 0x7F000001);
    r.set.ProcessChanges();
    // The restart empties the list, which the thread counts as an update.
    EXPECT_TRUE(testsupport::wait_until([&] { return listener.UpdateCounter() > updates; }, 5000));
    EXPECT_TRUE(listener.Listening());
    listener.Stop();
}

// What the I/O pages show (pass 3) and which items are enabled, from the devices, the outputs,
// the switches and the engine's state.
TEST_F(IoSection, IoPagesShowWhatIsInUse) {
    std::vector<EnumOption> list;
    for (int32_t v : {-299999, -299998, -299997, -200000, 0})
        list.push_back({v, std::to_string(v), std::to_string(v)});
    EngineAudioIo routes;
    Registry r({}, {.inputList = list});
    r.set.routeFollowerStatus = routes.followerStatus;
    const auto set_bool = [&](int32_t id, bool v) { r.Item<PBool>(id)->SetValue(v); };
    const auto set_enum = [&](int32_t id, int32_t v) { r.Item<PEnum>(id)->SetValue(v); };
    const auto shown = [&](int32_t id) { return r.set.GetParam(id)->enabled.load(); };
    const auto enabled = [&](int32_t id) { return r.set.GetParam(id)->active.load(); };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<int32_t> shown, hidden, enabled = {}, disabled = {};
    };
    constexpr int32_t kPhase0 = 181 + 1, kPhaseTone0 = 9018 + 1, kVolume0 = 162 + 1;
    const Case cases[] = {
        {"generic AES67 input", [&] { set_enum(NOSAVEPARAM_INPUT1_Device, -299999); },
         {PARAM_Input1_Pavolen_SubIP, PARAM_Input1_Pavolen_NIC, PARAM_Input1_Pavolen_Port,
          PARAM_Input1_Pavolen_MaxDelay, PARAM_INPUT_SampleRate},
         {PARAM_Input1_Dante_Port, PARAM_INPUT_SampleRate_display},
         {PARAM_Input1_Pavolen_PavolenDevices}},
        {"Dante AES67 input", [&] { set_enum(NOSAVEPARAM_INPUT1_Device, -299997); },
         {PARAM_Input1_Dante_Port, PARAM_Input1_Pavolen_NIC}, {PARAM_Input1_Pavolen_Port, PARAM_Input1_Pavolen_SubIP},
         {PARAM_Input1_Pavolen_PavolenDevices}},
        {"JACK input", [&] { set_enum(NOSAVEPARAM_INPUT1_Device, -200000); },
         {PARAM_INPUT_SampleRate_display},
         {PARAM_Input1_Pavolen_SubIP, PARAM_Input1_Pavolen_NIC, PARAM_Input1_Pavolen_Port, PARAM_Input1_Dante_Port,
          PARAM_Input1_Pavolen_MaxDelay, PARAM_INPUT_SampleRate},
         {PARAM_INPUT1_JackL}, {PARAM_Input1_Pavolen_PavolenDevices}},
        {"sound card input", [&] { set_enum(NOSAVEPARAM_INPUT1_Device, 0); }, {PARAM_INPUT_SampleRate},
         {PARAM_INPUT_SampleRate_display, PARAM_INPUT1_Blocksize_samples}, {}, {PARAM_INPUT1_JackL}},
        {"web interface off", [&] { set_bool(PARAM_WebserverEnable, false); }, {PARAM_WebserverEnable},
         {PARAM_WebserverPort, PARAM_WebServer_Whitelist, PARAM_web_interface_small_buttons}},
        {"web interface on", [&] { set_bool(PARAM_WebserverEnable, true); },
         {PARAM_WebserverPort, PARAM_WebServer_Whitelist}, {}},
        {"input tilt with its second stage unlinked", [&] {
             set_bool(PARAM_inputtilt_on, true);
             set_bool(PARAM_inputtilt_rc2_link_to_rc, false);
         }, {PARAM_inputtilt_rc, PARAM_inputtilt_rc2_link_to_rc, PARAM_inputtilt_rc2, INPUT_WAVE2}, {}},
        {"input tilt linked", [&] {
             set_bool(PARAM_inputtilt_on, true);
             set_bool(PARAM_inputtilt_rc2_link_to_rc, true);
         }, {PARAM_inputtilt_rc}, {PARAM_inputtilt_rc2}},
        {"input tilt off", [&] { set_bool(PARAM_inputtilt_on, false); }, {},
         {PARAM_inputtilt_rc, PARAM_inputtilt_rc2, PARAM_inputtilt_fadespeed}},
        // The FM output's second stage, as input 1's, is offered while its own time constant is
        // in use: the first one being off does not hide it, the second one being off does.
        {"FM tilt unlinked, its first time constant off", [&] {
             set_bool(PARAM_DSO_Enabled, true);
             set_bool(PARAM_fmoutputtilt_on, true);
             set_bool(PARAM_fmoutputtilt_rc2_link_to_rc, false);
             r.Item<PFloat>(PARAM_fmoutputtilt_rc)->SetValue(Tilt::kOff);
             r.Item<PFloat>(PARAM_fmoutputtilt_rc2)->SetValue(1.0f);
         }, {PARAM_fmoutputtilt_on, PARAM_fmoutputtilt_rc2_link_to_rc}, {},
         {PARAM_fmoutputtilt_rc2_link_to_rc, PARAM_fmoutputtilt_rc2}},
        {"FM tilt unlinked, its second time constant off", [&] {
             set_bool(PARAM_DSO_Enabled, true);
             set_bool(PARAM_fmoutputtilt_on, true);
             set_bool(PARAM_fmoutputtilt_rc2_link_to_rc, false);
             r.Item<PFloat>(PARAM_fmoutputtilt_rc)->SetValue(1.0f);
             r.Item<PFloat>(PARAM_fmoutputtilt_rc2)->SetValue(Tilt::kOff);
         }, {PARAM_fmoutputtilt_on, PARAM_fmoutputtilt_rc2_link_to_rc}, {}, {},
         {PARAM_fmoutputtilt_rc2_link_to_rc, PARAM_fmoutputtilt_rc2}},
        {"input 2 off", [&] { set_bool(PARAM_INPUT2_Enabled, false); }, {PARAM_INPUT2_Enabled},
         {PARAM_INPUT2_Mode, PARAM_INPUT2_Gain, PARAM_INPUT2_ExternalRDS, PARAM_inputtilt2_on, PARAM_inputtilt2_rc},
         {PARAM_INPUT2_Gain}},
        {"input 2 backup", [&] {
             set_bool(PARAM_INPUT2_Enabled, true);
             set_bool(PARAM_INPUT2_AddToInput1, true);
             set_bool(PARAM_INPUT2_AddToInput1_AsBackup, true);
         }, {PARAM_INPUT2_Mode, PARAM_INPUT2_AddToInput1_AsBackup, PARAM_INPUT2_AddToInput1_AsBackup_Level},
         {PARAM_INPUT2_ExternalRDS}},
        {"external RDS at 120000 Hz", [&] {
             set_bool(PARAM_INPUT2_Enabled, true);
             set_bool(PARAM_INPUT2_AddToInput1, false);
             set_bool(PARAM_FM_Enabled, true);
             set_bool(PARAM_FM_RdsEncoder, true);
             r.engine->ioSettings->ioRates[0].store(120000);
         }, {}, {PARAM_INPUT2_ExternalRDS, PARAM_INPUT2_AddToInput1_AsBackup}},
        {"external RDS at 120001 Hz", [&] {
             set_bool(PARAM_INPUT2_Enabled, true);
             set_bool(PARAM_INPUT2_AddToInput1, false);
             set_bool(PARAM_FM_Enabled, true);
             set_bool(PARAM_FM_RdsEncoder, true);
             r.engine->ioSettings->ioRates[0].store(120001);
         }, {PARAM_INPUT2_ExternalRDS}, {}},
        {"FM output off, HD output on, nothing follows", [&] {
             set_bool(PARAM_DSO_Enabled, false);
             set_bool(PARAM_NORMALOUTPUT_Enabled, true);
         }, {PARAM_sample_rate_follow_enabled, PARAM_NORMALOUTPUT_Volume},
         {PARAM_sample_rate_follow_speed, PARAM_resample_view, NOSAVEPARAM_DSO_Device, PARAM_DSO_Volume,
          PARAM_sample_rate_follow_enabled2_NORMAL, PARAM_DSO_Blocksize_samples}},
        {"input 1 follows", [&] {
             set_bool(PARAM_NORMALOUTPUT_Enabled, true);
             routes.followerStatus[0].following = true;
         }, {PARAM_sample_rate_follow_speed, PARAM_resample_view, PARAM_sample_rate_follow_turbo}, {}},
        {"FM and HD output, the HD output follows", [&] {
             set_bool(PARAM_DSO_Enabled, true);
             set_bool(PARAM_NORMALOUTPUT_Enabled, true);
             routes.followerStatus[2].following = true;
         }, {NOSAVEPARAM_DSO_Device, PARAM_DSO_Volume, PARAM_sample_rate_follow_enabled2_NORMAL,
             PARAM_resample_view_NORMAL, PARAM_sample_rate_follow_turbo_NORMAL},
         {PARAM_DSO_Volume2, PARAM_DSO_Overrule_default_blocksize}},
        {"FM test tone: 400 Hz sine", [&] {
             set_bool(PARAM_DSO_Enabled, true);
             set_bool(PARAM_fmoutputtilt_tone_on, true);
             set_enum(PARAM_fmoutputtilt_tone_square, 3);
         }, {PARAM_fmoutputtilt_tone_square}, {PARAM_fmoutputtilt_tone_freq}},
        {"FM test tone: sawtooth flat bottom", [&] {
             set_bool(PARAM_DSO_Enabled, true);
             set_bool(PARAM_fmoutputtilt_tone_on, true);
             set_enum(PARAM_fmoutputtilt_tone_square, 10);
         }, {PARAM_fmoutputtilt_tone_square, PARAM_fmoutputtilt_tone_freq}, {}},
        {"calibration on", [&] {
             set_bool(PARAM_DSO_Enabled, true);
             set_bool(PARAM_FM_Calibrate_Enabled, true);
         }, {PARAM_FM_Calibrate_Enabled, kVolume0 + 11, kPhase0 + 10, kPhaseTone0 + 10, kPhase0 + 12, kPhase0 + 16,
             PARAM_FM_Calibrate_StereoTest_2, kBandFrequency0 + 18},
         {kPhase0 + 11, kPhaseTone0 + 11, kPhase0 + 14, kPhase0 + 17, kPhaseTone0 + 18}},
        {"calibration off", [&] {
             set_bool(PARAM_DSO_Enabled, true);
             set_bool(PARAM_FM_Calibrate_Enabled, false);
         }, {PARAM_FM_Calibrate_Enabled}, {kVolume0, kPhase0, PARAM_FM_Calibrate_StereoTest_0}},
        {"low latency output off", [&] { set_bool(PARAM_LQLL_Enabled, false); }, {PARAM_LQLL_Enabled},
         {PARAM_LQLL_Volume, PARAM_QualityLatency_BlockSize_LQLL, ID_Sc_Lqll}},
        {"low latency output on", [&] { set_bool(PARAM_LQLL_Enabled, true); },
         {PARAM_LQLL_Volume, PARAM_QualityLatency_BlockSize_LQLL}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& s : routes.followerStatus) s.following = false;
        c.prepare();
        // The first walks settle the switches' own states, the last the items after them.
        for (int i = 0; i < 3; ++i) {
            r.set.ProcessChanges();
            r.set.StoreToEngine();
            r.set.UpdateVisibility();
        }
        for (int32_t id : c.shown) EXPECT_TRUE(shown(id)) << param_id_name(id);
        for (int32_t id : c.hidden) EXPECT_FALSE(shown(id)) << param_id_name(id);
        for (int32_t id : c.enabled) EXPECT_TRUE(enabled(id)) << param_id_name(id);
        for (int32_t id : c.disabled) EXPECT_FALSE(enabled(id)) << param_id_name(id);
    }
}

// The tilt blocks take the tilt settings in pass 4 and give them back in pass 5; a time constant
// of 0 comes back as 5 s (off), without a change mark where the item already holds 5 s.
TEST_F(IoSection, TiltSettingsReachTheTiltBlocks) {
    Registry r;
    Common& c = *r.engine;
    r.Item<PFloat>(PARAM_inputtilt_rc)->SetValue(0.5f);
    r.Item<PBool>(PARAM_inputtilt_rc2_link_to_rc)->SetValue(false);
    r.Item<PFloat>(PARAM_inputtilt_rc2)->SetValue(-1.25f);
    r.Item<PFloat>(PARAM_inputtilt_fadespeed)->SetValue(0.25f);
    r.Item<PFloat>(PARAM_fmoutputtilt_rc)->SetValue(2.0f);
    r.Item<PFloat>(PARAM_inputtilt2_rc)->SetValue(1.0f);
    r.set.StoreToEngine();
    EXPECT_FLOAT_EQ(c.tiltInput1->rc.load(), 0.5f);
    EXPECT_FALSE(c.tiltInput1->link.load());
    EXPECT_FLOAT_EQ(c.tiltInput1->rc2.load(), -1.25f);
    EXPECT_FLOAT_EQ(c.tiltInput1->fadeSpeed.load(), 0.25f);
    EXPECT_FLOAT_EQ(c.tiltFmOutput->rc.load(), 2.0f);
    EXPECT_TRUE(c.tiltFmOutput->link.load()) << "the factory state follows the first stage";
    EXPECT_FLOAT_EQ(c.tiltInput2->rc.load(), 1.0f);

    struct Case {
        int32_t id;
        std::atomic<float>* field;
        float engine, shown;
    };
    const Case cases[] = {
        {PARAM_inputtilt_rc, &c.tiltInput1->rc, 0.0f, 5.0f},
        {PARAM_inputtilt_rc2, &c.tiltInput1->rc2, 0.75f, 0.75f},
        {PARAM_fmoutputtilt_rc, &c.tiltFmOutput->rc, 0.0f, 5.0f},
        {PARAM_fmoutputtilt_rc2, &c.tiltFmOutput->rc2, std::nanf(""), 5.0f},
        {PARAM_inputtilt2_rc, &c.tiltInput2->rc, 0.0f, 5.0f},
        {PARAM_inputtilt_fadespeed, &c.tiltInput1->fadeSpeed, 0.0f, 0.0f},
    };
    for (const Case& k : cases) k.field->store(k.engine);
    r.set.LoadFromEngine();
    for (const Case& k : cases)
        EXPECT_FLOAT_EQ(r.Item<PFloat>(k.id)->GetValue(kValueCurrent), k.shown) << param_id_name(k.id);

    // An item that already shows 5 s takes an engine 0 without a change mark.
    r.set.StoreToEngine();
    c.tiltInput1->rc.store(0.0f);
    Param* rc = r.set.GetParam(PARAM_inputtilt_rc);
    rc->TakeChanged(0);
    r.set.LoadFromEngine();
    EXPECT_FALSE(rc->TakeChanged(0));
    c.tiltInput1->rc.store(0.5f);
    r.set.LoadFromEngine();
    EXPECT_TRUE(rc->TakeChanged(0));
}

// Choosing the Pavolen input while the sample rate is not 48 kHz shows the sample-rate popup;
// another choice, or the Pavolen input at 48 kHz, shows nothing.
TEST_F(IoSection, PavolenInputAtAnotherRateShowsTheSampleRatePopup) {
    std::vector<EnumOption> list;
    for (int32_t v : {-299999, -299998, 0}) list.push_back({v, std::to_string(v), std::to_string(v)});
    Registry r({}, {.inputList = list});
    auto* device = r.Item<PEnum>(NOSAVEPARAM_INPUT1_Device);
    auto* rate = r.Item<PEnum>(PARAM_INPUT_SampleRate);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(rate, nullptr);
    const auto shown = [&] {
        for (const auto& [id, show] : r.model.PopupRequests())
            if (id == PARAM_WARNING_PAVOLEN_48KHZ && show) return true;
        return false;
    };
    r.set.ProcessChanges();
    ASSERT_FALSE(shown());
    const struct {
        int32_t rate, device;
        bool popup;
    } cases[] = {{44100, -299999, false}, {48000, -299998, false}, {44100, 0, false}, {44100, -299998, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        rate->SetValue(c.rate);
        device->SetValue(c.device);
        r.set.ProcessChanges();
        EXPECT_EQ(shown(), c.popup);
    }
}

// Pass 4 hands the sound route input 2's use (only while input 2 is on), the backup threshold
// and time, input 2's gain and input 1's channel selection.
TEST_F(IoSection, InputMixingReachesTheSoundRoute) {
    EngineAudioIo routes;
    Registry r;
    r.set.routeInputs = &routes;
    r.Item<PEnum>(PARAM_TRIPLEAUDIO_select_different_channels)->SetValue(1000);
    r.Item<PFloat>(PARAM_INPUT2_AddToInput1_AsBackup_Level)->SetValue(0.5f);
    r.Item<PFloat>(PARAM_INPUT2_AddToInput1_AsBackup_Time)->SetValue(20.0f);
    r.Item<PFloat>(PARAM_INPUT2_Gain)->SetValue(2.0f);
    const struct {
        bool enabled, add, backup;
        bool added, asBackup;
    } cases[] = {{true, true, true, true, true},
                 {true, true, false, true, false},
                 {true, false, true, false, false},
                 {false, true, true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.add << c.backup);
        r.Item<PBool>(PARAM_INPUT2_Enabled)->SetValue(c.enabled);
        r.Item<PBool>(PARAM_INPUT2_AddToInput1)->SetValue(c.add);
        r.Item<PBool>(PARAM_INPUT2_AddToInput1_AsBackup)->SetValue(c.backup);
        r.set.StoreToEngine();
        EXPECT_EQ(routes.input2AddToInput1.load(), c.added);
        EXPECT_EQ(routes.input2AsBackup.load(), c.asBackup);
    }
    EXPECT_EQ(routes.selectDifferentChannels.load(), 1000);
    EXPECT_FLOAT_EQ(routes.backupLevel.load(), 0.5f);
    EXPECT_FLOAT_EQ(routes.backupTime.load(), 20.0f);
    EXPECT_FLOAT_EQ(routes.input2Gain.load(), 2.0f);
}

// The output volumes and the MPX output delay reach the collect loop's values in pass 4 and come
// back in pass 5; their factory values are the engine's (unity gains, no delay).
TEST_F(IoSection, OutputVolumesAndMpxDelayReachTheCollectLoop) {
    Registry r;
    Common& c = *r.engine;
    EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_DSO_Volume)->GetValue(kValueCurrent), 1.0f);
    EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_NORMALOUTPUT_Volume)->GetValue(kValueCurrent), 1.0f);
    r.Item<PFloat>(PARAM_NORMALOUTPUT_Volume)->SetValue(0.5f);
    r.Item<PFloat>(PARAM_LQLL_Volume)->SetValue(0.25f);
    r.Item<PFloat>(PARAM_DSO_Volume)->SetValue(0.125f);
    r.Item<PBool>(PARAM_DSO_Volume2_Separate)->SetValue(true);
    r.Item<PFloat>(PARAM_DSO_Volume2)->SetValue(0.75f);
    r.Item<PBool>(PARAM_fm_mpx12_sync_on)->SetValue(true);
    r.Item<PEnum>(PARAM_fm_mpx12_sync_channel)->SetValue(1);
    r.Item<PBool>(PARAM_fm_mpx12_invert)->SetValue(true);
    r.Item<PFloat>(PARAM_fm_mpx12_sync_delay)->SetValue(12.0f);
    r.set.StoreToEngine();
    EXPECT_FLOAT_EQ(c.collect.routes[2].gain.load(), 0.5f);
    EXPECT_FLOAT_EQ(c.collect.routes[3].gain.load(), 0.25f);
    EXPECT_FLOAT_EQ(c.collect.routes[4].gain.load(), 0.125f);
    EXPECT_EQ(c.collect.routes[4].separateGain.load(), 1);
    EXPECT_FLOAT_EQ(c.collect.routes[4].secondGain.load(), 0.75f);
    EXPECT_EQ(c.collect.delayOn.load(), 1);
    EXPECT_EQ(c.collect.delayChannel.load(), 1);
    EXPECT_EQ(c.collect.polarity.load(), 1);
    EXPECT_FLOAT_EQ(c.collect.delay.load(), 12.0f);

    c.collect.routes[4].gain.store(0.5f);
    c.collect.delayChannel.store(0);
    r.set.LoadFromEngine();
    EXPECT_FLOAT_EQ(r.Item<PFloat>(PARAM_DSO_Volume)->GetValue(kValueCurrent), 0.5f);
    EXPECT_EQ(r.Item<PEnum>(PARAM_fm_mpx12_sync_channel)->GetValue(kValueCurrent), 0);
}

// The self-test settings reach the main framework in pass 4 (the switches through the framework,
// which makes its test object) and come back in pass 5.
ORLAVEX_LABELS("threads");
TEST_F(IoSection, SelfTestSettingsReachTheMainFramework) {
    Registry r;
    Framework* fw = r.engine->frameworkB;
    ASSERT_NE(fw, nullptr);
    SelfTestSettings& t = fw->self_test_settings;
    r.Item<PEnum>(PARAM_RUNSELFTEST_TYPE)->SetValue(1);
    r.Item<PFloat>(PARAM_RUNSELFTEST_GLITCH_THRESHOLD)->SetValue(2.5f);
    r.Item<PBool>(NOSAVEPARAM_RUNSELFTEST_OUTPUT)->SetValue(true);
    r.Item<PString>(PARAM_RUNSELFTEST_DIRECTORY)->SetValue("reports");
    r.set.StoreToEngine();
    EXPECT_EQ(t.test_type.load(), 1);
    EXPECT_FLOAT_EQ(t.glitch_threshold.load(), 2.5f);
    EXPECT_EQ(t.send.load(), 1);
    EXPECT_EQ(t.check.load(), 0);
    EXPECT_NE(fw->self_test.load(), nullptr) << "the first switch-on made the test object";
    char folder[SelfTestSettings::kDirectorySize];
    t.CopyDirectory(folder, sizeof folder);
    EXPECT_STREQ(folder, "reports");

    fw->SetSelfTestSwitches(false, true);
    r.set.LoadFromEngine();
    EXPECT_FALSE(r.Item<PBool>(NOSAVEPARAM_RUNSELFTEST_OUTPUT)->GetValue(kValueCurrent));
    EXPECT_TRUE(r.Item<PBool>(NOSAVEPARAM_RUNSELFTEST_INPUT)->GetValue(kValueCurrent));
    // An unchanged folder text is not handed again (the framework's own text stands).
    t.SetDirectory("elsewhere");
    r.set.StoreToEngine();
    t.CopyDirectory(folder, sizeof folder);
    EXPECT_STREQ(folder, "elsewhere");
}

// The high tilt items are enabled only while the internal rate is unreduced.
TEST_F(IoSection, HighTiltNeedsTheUnreducedInternalRate) {
    Registry r;
    for (const bool unreduced : {true, false}) {
        SCOPED_TRACE(unreduced);
        r.engine->internalRateUnreduced.store(unreduced ? 1 : 0);
        r.engine->streamStatus.flag = 1;
        r.set.StoreToEngine();
        EXPECT_EQ(r.set.GetParam(PARAM_fm_calibrate_hightilt_on)->active.load(), unreduced);
        EXPECT_EQ(r.set.GetParam(PARAM_fm_calibrate_hightilt_rc)->active.load(), unreduced);
    }
}
