#pragma once
// The JACK client of the program: four input ports and six output ports over one duplex device.
// The client library is loaded at run time, so the program runs where JACK is not installed.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "audio_io/devices/sc_device.h"

struct JackLibrary;

class SCJackDevice : public SCDuplexDevice {
public:
    static constexpr int kPorts = 10;
    static constexpr int kInputPorts = 4;
    static constexpr int kFadeLength = 16;

    SCJackDevice();
    ~SCJackDevice() override;

    const char* GetName() override { return "Jack"; }
    bool HasError() override { return sc_has_text(statusText); }
    void CheckTimeout(int elapsedMs) override;
    bool ConfigChanged() override;
    bool RetryDue() override;
    double GetClockRatio() override { return 1.0; }
    SCJackDevice* AsJackDevice() override { return this; }
    bool ChannelsFreeFor(int instance) override;
    void Reset() override;
    void UpdateDeviceId() override { deviceId = -1; }
    bool IsUnused() override { return false; }
    bool Open() override;
    bool Start() override;
    bool Stop() override;
    bool IsAvailable() override;
    void GetTiming(int rate, OutputStream& stream, float latencySeconds, float extraSeconds) override;

    // Client name used at the next client open (64 characters at most).
    void SetClientName(const char* name);
    const char* ClientName() const { return clientName; }
    // The server's sample rate while a client is open, else 44100.
    int ServerSampleRate() const;
    bool LibraryComplete() const { return libraryComplete; }
    bool HasClient() const { return client != nullptr; }
    // The names of the server's hardware ports the open client found, capture ports (true) or
    // playback ports, in the server's order (the port choices number them from 0); empty while no
    // client is open. Any thread may ask.
    std::vector<std::string> HardwarePortNames(bool capture);

    // One period of the process callback.
    void Process(uint32_t frames);
    // The period's work on the ports' buffers: in[0..3] of the input ports, outs[4..9] of the
    // output ports (null: port absent).
    void ProcessBuffers(int frames, const float* const* in, float* const* outs);
    // From the start of the quit on, the callback no longer waits for the low-latency output's
    // frames: the workers that write them are stopping, and a callback that waits for them holds
    // up every client of the server. Any thread may call it.
    void StopReaderWaits() { readerWaitsStopped_.store(true, std::memory_order_relaxed); }

    char clientName[65] = {};
    int capturePortCount = 0;
    int playbackPortCount = 0;
    std::atomic<int32_t> inputPortOfChannel[kScChannels];
    std::atomic<int32_t> outputPortOfChannel[kScChannels];
    bool fadePending[kScChannels] = {};
    float fadeTail[kScChannels][kFadeLength] = {};
    char captureConnections[kScChannels][2][256] = {};
    char playbackConnections[kScChannels][2][256] = {};

private:
    bool OpenClient();
    void CloseClient();
    void FreePortLists();
    void DisconnectAll();
    bool Connect(const char* source, const char* destination);

    JackLibrary* lib_ = nullptr;
    bool libraryComplete = false;
    void* library = nullptr;
    std::atomic<void*> client{nullptr};
    // Written by the thread that opens and closes the client (release), read by the process
    // callback (acquire): the callback never relies on the client library's own thread start
    // and stop to see the registered ports.
    std::atomic<void*> ports[kPorts] = {};
    // Written by the thread that opens and closes the client under portListMutex_, which
    // HardwarePortNames takes as well.
    std::mutex portListMutex_;
    const char** capturePorts = nullptr;
    const char** playbackPorts = nullptr;
    std::atomic<bool> serverLost_{false};
    std::atomic<bool> reconnectWanted_{false};
    std::atomic<bool> readerWaitsStopped_{false};
    int64_t lastClientAttempt_ = 0;
    std::atomic<int32_t> serverRate_{0};
};
