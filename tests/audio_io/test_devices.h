#pragma once
// In-memory sound devices for the tests: a duplex device whose capture side is fed from a
// signal function and whose playback side records what it plays, driven by hand or by a real
// thread at the device's block rate.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_io/devices/sc_device.h"
#include "audio_io/routes/sound_card_manager.h"
#include "audio_io/sc_clock.h"

class TestDevice : public SCDuplexDevice {
public:
    TestDevice(int id, int inChannels, int outChannels, int block = 256);
    ~TestDevice() override;

    const char* GetName() override { return "Test device"; }
    bool HasError() override { return sc_has_text(statusText); }
    void UpdateDeviceId() override { deviceId = id; }
    bool Open() override;
    bool Start() override;
    bool Stop() override;
    void GetTiming(int rate, OutputStream& stream, float latencySeconds, float extraSeconds) override;

    // Capture: frames from the signal (value of frame n, channel c; full scale 1.0).
    void Capture(int frames);
    // Playback: one period of block frames into the played record.
    void Play();
    // Starts a thread that captures and plays one block every period (real time scaled). Like a
    // sound card's callback it calls back only while the device is started, and Stop() returns
    // only once a call in progress has ended.
    void RunThread(int periodUs);
    void StopThread();

    std::vector<float> Played(int channel);

    int id;
    int inChannels;
    int outChannels;
    int block;
    bool openOk = true;
    bool startOk = true;
    int openCalls = 0;
    std::function<float(int64_t, int)> signal = [](int64_t, int) { return 0.0f; };
    int64_t captured = 0;

private:
    std::mutex playedMutex_;
    std::vector<std::vector<float>> played_;
    std::thread thread_;
    std::atomic<bool> run_{false};
    std::mutex callbackMutex_;
    bool started_ = false;  // under callbackMutex_
};

class TestFactory : public ScDeviceFactory {
public:
    bool MatchesPortAudio(SCDeviceBase* d, const PortAudioArgs& pa) override;
    SCDeviceBase* CreatePortAudio(const PortAudioArgs& pa) override;
    int inChannels = 2;
    int outChannels = 2;
    int block = 256;
    std::atomic<int> created{0};
};

// A clock the test moves by hand; sleeping moves it too.
struct FakeClock {
    static std::atomic<int64_t> now;
    static int64_t Now() { return now.load(); }
    static void Sleep(int64_t ns) { now.fetch_add(ns); }
    static void Advance(int64_t ms) { now.fetch_add(ms * 1000000LL); }
    static const ScClock clock;
};

// Installs the fake clock for the lifetime of the object.
struct ScopedFakeClock {
    explicit ScopedFakeClock(int64_t startNs = 1000000000000LL) {
        FakeClock::now.store(startNs);
        sc_set_clock(&FakeClock::clock);
    }
    ~ScopedFakeClock() { sc_set_clock(nullptr); }
};
