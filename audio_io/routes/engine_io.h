#pragma once
// The engine's I/O settings record and the engine values that the sound routes read and write.
// The engine object holds one EngineAudioIo; the settings passes fill the requested choices.
#include <atomic>
#include <cstdint>

#include "audio_io/devices/sc_device.h"
#include "audio_io/io_settings.h"
#include "audio_io/routes/follower_params.h"
#include "platform/published_record.h"

class InstanceAudioRoute;
class AudioRouteClient;

// The engine values of the sound I/O.
struct EngineAudioIo {
    // Written by the route's refresh (the exchange thread) and by the operator's device choice
    // (the settings thread).
    std::atomic<int32_t> sampleRate{48000};
    int32_t mainStepLength = 4096;
    int32_t pipelineFactor = 1;
    int32_t lowLatencyFrames = 1;
    std::atomic<bool> soundIoStarted{false};
    std::atomic<bool> ioChanged{false};
    float inputGainL = 1.0f;      // from PARAM_INPUT1_Gain and PARAM_INPUT1_Gain_Balance
    float inputGainR = 1.0f;
    // Input 2 and the channel selection as the settings passes store them (the route reads each
    // value on its own).
    std::atomic<float> input2Gain{1.0f};                // PARAM_INPUT2_Gain
    std::atomic<int32_t> selectDifferentChannels{0};    // PARAM_TRIPLEAUDIO_select_different_channels
    std::atomic<bool> input2AddToInput1{false};         // PARAM_INPUT2_AddToInput1, while input 2 is on
    std::atomic<bool> input2AsBackup{false};            // PARAM_INPUT2_AddToInput1_AsBackup, with it
    std::atomic<float> backupLevel{0.0f};               // PARAM_INPUT2_AddToInput1_AsBackup_Level (full scale 1)
    std::atomic<float> backupTime{65.0f};               // PARAM_INPUT2_AddToInput1_AsBackup_Time (seconds)
    float backupFadeIn = 1.0f;
    float backupFadeBack = 0.25f;
    bool inputFreeRun = true;             // Input plays the signal-loss tone when its device fails
    float excessTimer = 0.0f;
    float excessLimit = 30.0f;
    // Input, Input 2, Normal output. The settings fields are written by the settings passes
    // behind followerSequence; the route takes them whole (keeping its last whole copy) and
    // writes the measured figures back.
    RateFollowerParams followers[3];
    PublishedSequence followerSequence;
    // What the three followers show of themselves (written by the route, read by the settings
    // passes and the per-block entry's resampler displays).
    FollowerStatus followerStatus[3];
    // Meters' alert request for OUTPUT_LEVEL_INPUT and OUTPUT_LEVEL_INPUT2 (written per pass,
    // carried to the meters by the model's periodic update).
    std::atomic<bool> inputAlert{false};
    IoSettings io{false};
};

// ---- I/O status operations ----
const char* io_route_name(int io);
bool io_is_running(const IoStatusBlock& s, int io);
void update_route_sample_rate(AudioRouteClient* app);
bool io_error_text(const IoStatusBlock& s, int io, char* out);
bool io_query_state(const IoStatusBlock& s, int io, int target, float& fill, int& code);
bool io_input_fill(const IoStatusBlock& s, int io, float& fill, int& code);
bool io_warning_flag(const IoStatusBlock& s);
void set_io_warning_flag(IoStatusBlock& s, bool on);
bool take_io_changed(IoStatusBlock& s);
bool take_route_device_change(IoStatusBlock& s);
bool realign_route_inputs(IoStatusBlock& s);
// The sound routes' part of io_reset_state: gains, levels, texts, output defaults, start values.
void io_reset_route_state(IoSettings& io);
void io_reset_statistics(IoStatusBlock& s, int io, bool full);

// The device choice of the JACK edition (an executable whose name asks for JACK) while no
// setting chooses the devices: start values, then the Input from the graph's first two capture
// ports into in_1/in_2 and the Normal output from out_l/out_r to its first two playback ports,
// at the server's rate (48000 when no client is open). The FM output's JACK ports become the
// graph's fifth and sixth playback ports (after the low-latency output's third and fourth).
void io_select_jack_edition(EngineAudioIo& engine);
// The JACK edition's low-latency output once its setting is on: on the JACK server like the
// Normal output, from low_l/low_r to the graph's playback ports of the I/O's JACK port choice
// (the third and fourth from the start values). False, and nothing chosen, when the server's
// graph is known to have too few playback ports: the device would then fail as a whole.
bool io_select_jack_low_latency(EngineAudioIo& engine);
// True when the JACK edition runs on a server that can carry the FM output on its own ports: a
// graph known to have the FM output's two playback ports (the fifth and sixth), at a rate that
// carries the composite. A first start routes the FM output there (a server with fewer ports or
// a lower rate leaves it off without a word, as the operator never asked for it).
bool io_jack_carries_fm_output(EngineAudioIo& engine);

// The device value that stands for an I/O's current device choice: JACK's value when it runs
// on JACK, else its PortAudio device index.
int32_t io_device_value(const IoSettings& io, int k);
// Carries the device choices that the settings stored in the status block (device and
// deviceKind of Input, Normal output and FM output) into the requested I/O choices, from where
// the route's refresh opens the devices: a sound card by its PortAudio index at the engine's
// rate, JACK at the server's rate on the graph's first two ports (the FM output on its own JACK
// port pair, and not at all when the graph is known to have too few playback ports for it, with
// a message). A choice equal to the current
// one leaves it as it is; kinds without a device here (audio over IP) are left alone. The Normal
// output is requested as its enable value (normalOutputEnabled) says, the FM output as
// dsoEnabled says; the FM output's device is taken only while it is requested. True when a
// device choice changed.
bool io_take_device_choices(EngineAudioIo& engine);
