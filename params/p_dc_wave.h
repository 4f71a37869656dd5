#pragma once
// PDcWave: the declipper's captured waveform with its clip veil. The engine captures a stretch of
// audio (trace 1 and trace 2, a marker trace and a fourth trace, with a peak-search trace that
// centres the window) and raises a per-view new-capture flag; the parameter copies the window
// around the loudest point into per-view display buffers for the renderers and the web encoder.
//
// Threads: the engine writes the traces and flags; the model's update thread refreshes; the
// window and the web workers read. Engine values are read whole (atomics); a torn capture only
// shows until the next one.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "params/param.h"

class PDcWave;

constexpr int kDcWaveMaxWindow = 512;
constexpr int kDcWaveMaxFollowers = 2;

// Per-view state read by the renderers.
struct DcWaveScopeState {
    std::atomic<uint8_t> refreshPending{0};
    std::atomic<float> timeOffset{0.0f};   // the view's display delay, at most 10 s
    std::atomic<int32_t> windowLength{0};  // min(captured length, 512)
    std::atomic<uint8_t> redraw{0};
    std::atomic<int32_t> counterA{0};
    std::atomic<int32_t> counterB{0};
    int32_t scope = 0;
    PDcWave* owner = nullptr;
};

class PDcWave : public Param {
public:
    // newCapture: one flag per view (31) that the engine raises on a new capture.
    PDcWave(ParamOwner* model, char* textPool, int32_t id, std::atomic<uint8_t>* newCapture,
            const std::atomic<int32_t>* capturedLength, const int32_t* peakTrace, const int32_t* trace1,
            const int32_t* trace2, const int32_t* markerTrace, const int32_t* fourthTrace, PDcWave* link,
            bool hasThirdBuffer, uint8_t webFlag, uint8_t thirdOption);
    ~PDcWave() override;

    // ---- Param slots ----
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;

    // ---- renderers and encoders ----
    int32_t* GetBufferA(int scope) { return ValidScope(scope) ? buffers[scope][0] : nullptr; }
    int32_t* GetBufferB(int scope) { return ValidScope(scope) ? buffers[scope][1] : nullptr; }
    int32_t* GetBufferC(int scope) { return ValidScope(scope) ? buffers[scope][2] : nullptr; }
    // The scope's buffer capacity in bytes.
    int32_t GetCapacity(int scope) const { return ValidScope(scope) ? capacity[scope] : 0; }
    // Clears the first lengthBytes of the scope's buffers, reallocating them when they are smaller.
    void PrepareBuffers(int scope, int lengthBytes);
    // The smaller of index and the captured length.
    int ClampToLength(int index) const;
    int CapturedLength() const;
    uint8_t GetWebFlag() const { return webFlag; }
    bool HasThirdBuffer() const { return hasThirdBuffer; }
    uint8_t GetOption() const { return thirdOption; }
    // Copies count values of trace 1 and trace 2 (and, with the third buffer, of the marker and
    // fourth traces) from a window centred on the highest value of the peak-search trace. Values
    // outside the capture are 0. Returns the first capture index copied.
    int FetchTrace(int32_t* out1, int32_t* out2, int32_t* outMarkers, int32_t* outFourth, int count);
    DcWaveScopeState& State(int scope) { return state[scope]; }
    void LockScope(int scope) { scopeMutex[scope].lock(); }
    void UnlockScope(int scope) { scopeMutex[scope].unlock(); }
    PDcWave* Root();
    // The displays that follow this one (at most kDcWaveMaxFollowers are recorded).
    int FollowerCount() const { return followerCount; }

private:
    static bool ValidScope(int scope) { return scope >= 0 && scope < kScopeCount; }
    static int32_t ReadTrace(const int32_t* trace, int i);

    std::atomic<uint8_t>* newCapture;
    const std::atomic<int32_t>* capturedLength;
    const int32_t* peakTrace;
    const int32_t* trace1;
    const int32_t* trace2;
    const int32_t* markerTrace;
    const int32_t* fourthTrace;
    int32_t* buffers[kScopeCount][3] = {};
    int32_t capacity[kScopeCount] = {};
    bool hasThirdBuffer;
    uint8_t webFlag;
    uint8_t thirdOption;
    PDcWave* link;
    int followerCount = 0;
    PDcWave* followers[kDcWaveMaxFollowers] = {};
    DcWaveScopeState state[kScopeCount];
    std::recursive_mutex scopeMutex[kScopeCount];
};
