#pragma once
// A sound card through PortAudio: one capture stream feeding the input rings and one playback
// stream fed by the output streams of the splitters, both 32-bit float, interleaved.
#include <atomic>
#include <cstdint>

#include "audio_io/devices/sc_device.h"

class SCPortAudioDevice;

// One PortAudio stream of the device (input record or output record).
struct PortAudioStream {
    std::atomic<bool> running{false};
    std::atomic<bool> open{false};
    std::atomic<int32_t> bufferFrames{0};
    int32_t paDeviceIndex = -1;
    int32_t sampleRate = 1;
    std::atomic<int32_t> channelCount{0};
    char statusText[kScTextSize] = {};
    void* handle = nullptr;
    std::atomic<int32_t> underflows{0};
    std::atomic<int32_t> overflows{0};
    char rawName[256] = {};
    char displayName[256] = {};
    char listName[256] = {};
    bool namesValid = false;
    bool input = true;
    SCPortAudioDevice* owner = nullptr;

    // Open, start and stop of the stream (overseer thread).
    bool Open(int rate, int channels);
    bool Start();
    bool Stop();
};

class SCPortAudioDevice : public SCDuplexDevice {
public:
    SCPortAudioDevice();
    ~SCPortAudioDevice() override;

    // Called once right after construction.
    void Configure(int paDeviceIndex, int reservedA, int reservedB, int latencyMode, int framesPerBuffer,
                   float latencyFactor);
    bool MatchesParameters(int paDeviceIndex, int reservedA, int reservedB, int latencyMode, int framesPerBuffer,
                           float latencyFactor) const;
    int GetPortAudioIndex() const { return paDeviceIndex; }

    const char* GetName() override;
    bool HasError() override;
    double GetClockRatio() override;
    void UpdateDeviceId() override;
    bool Open() override;
    bool Start() override;
    bool Stop() override;
    void GetTiming(int rate, OutputStream& stream, float latencySeconds, float extraSeconds) override;
    SCPortAudioDevice* AsPortAudioDevice() override { return this; }

    PortAudioStream* InputRecord() { return in_; }
    PortAudioStream* OutputRecord() { return out_; }

    // Callback bodies (PortAudio's callback threads).
    void CaptureCallback(const float* input, unsigned long frames, unsigned long statusFlags);
    void PlaybackCallback(float* output, unsigned long frames, unsigned long statusFlags);

    int32_t paDeviceIndex = -1;
    int32_t reservedA = 0;
    int32_t reservedB = 0;
    int32_t latencyMode = 0;
    int32_t framesPerBuffer = 0;
    float latencyFactor = 1.0f;

private:
    bool OpenInput();
    bool OpenOutput();
    PortAudioStream* in_ = nullptr;
    PortAudioStream* out_ = nullptr;
};

// Callback size of the device at a sample rate: 1024 frames up to 64000 Hz, then 2048, and 4096
// above 128000 Hz.
int portaudio_callback_frames(int rate);
