#pragma once
// Scrolling displays as parameters: PWave (an audio waveform), PGonio (one channel against the
// other), PMpx (the multiplex signal as a spectrum) and PDcWave (the declipper's captured trace).
// The value of a wave is its zoom, the time span shown. A wave owns no audio: it reads the
// engine's sample rings on demand into per-view display buffers, which the renderers and the web
// graph encoders draw.
//
// Threads: the model's update thread refreshes, the window's thread and the web workers read the
// buffers; each view's buffers are used under that view's recursive mutex. The rings are read
// through their reader guards while the engine writes (and grows) them.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "params/value_param.h"

class OldSamples;
class PWave;
class BlackmanHarris;

constexpr float kWaveZoomMin = 0.0025f;
constexpr float kWaveZoomMax = 10.0f;
constexpr int kWaveMaxWindow = 7680000;
constexpr int kWaveMaxFollowers = 5;

// Per-view state read by the renderers.
struct WaveScopeState {
    std::atomic<uint8_t> refreshPending{0};
    std::atomic<float> timeOffset{0.0f};
    std::atomic<uint8_t> scrollUnknown{0};
    std::atomic<int32_t> windowLength{0};
    std::atomic<int32_t> scrollCount{-1};
    std::atomic<uint8_t> secondRingUsable{0};
    std::atomic<int32_t> bufferBShift{0};
    int32_t scope = 0;
    PWave* owner = nullptr;
};

class PWave : public ValueParam<float> {
public:
    PWave(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, OldSamples* source, float zoomDefault,
          OldSamples* secondRing, PWave* link, bool hasBufferB, bool activeOption, bool triggerDelay,
          const ParamNames& altNames, const ParamNames& longNames, const ParamLabels& labels,
          const ParamKey& key);
    ~PWave() override;

    // ---- Param slots ----
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;
    std::string GetSettingValueText(int index) override;
    // The zoom with five decimals, formatted into a buffer of the caller's own.
    std::string GetDisplayText() override;
    float GetSliderPosition() override;

    // ---- value layer ----
    float GetValue(int kind) override;
    bool SetValue(float v) override;
    const char* FormatLabel(int scope, int index, float x) override;
    bool IsOwnType() override;
    float ParseValueText(int index, const char* text) override;
    float SliderPositionToValue(float position) override;
    bool IsValidValue(float) override { return true; }

    // ---- wave slots ----
    virtual bool HasHistoryFor(int scope, int window, float delay);
    virtual int TakeScrollCount(int scope);
    virtual bool GetRingRatio();
    virtual bool IsActive();

    // ---- renderers and encoders ----
    // The zoom step of the window's wheel and buttons; false when refused.
    bool ZoomBy(float factor);
    int GetEffectiveZoom();
    void LockScope(int scope) { scopeMutex[scope].lock(); }
    void UnlockScope(int scope) { scopeMutex[scope].unlock(); }
    float* GetBufferA(int scope) { return bufferA[scope]; }
    float* GetBufferB(int scope) { return bufferB[scope]; }
    bool HasBufferB() const { return hasBufferB; }
    // Floats each of the scope's buffers holds (0 when their allocation failed).
    int32_t BufferCapacity(int scope) const { return scope >= 0 && scope < kScopeCount ? capacity[scope] : 0; }
    // Length in floats (a buffer holds floats; the length is counted in floats here).
    void ClearBufferA(int scope, int length);
    void PrepareBuffers(int scope, int length);
    // Copies count samples ending at the view's start offset into outA (and the marker trace into
    // outB); outputs before first - 1 keep the previous picture. Returns the last value copied.
    float FetchSamples(int scope, float* outA, float* outB, int count, int* shift, int first);
    void FetchEnvelope(int scope, int window, int* shift, float delay);
    WaveScopeState& State(int scope) { return state[scope]; }
    float StartOffset(int scope) const { return startOffset[scope].load(); }
    PWave* Root();
    uint8_t GetRootChannelMode() { return Root()->channelMode; }
    OldSamples* Source() const { return source; }
    bool FullRedrawPending() const { return fullRedraw.load() != 0; }

    // Ring rate in samples per second and step factor (1 without a ring).
    static float RingRate(const OldSamples* ring);
    static int RingFactor(const OldSamples* ring);

    uint8_t channelMode = 0;

protected:
    // Applies a zoom step at the root of the chain.
    bool ZoomRoot(float factor);
    void SetRedrawFlags() {
        fullRedraw.store(1);
        clearBuffers.store(1);
    }
    float ZoomForView();
    // Copies count samples of ring ending back samples before the scope's end; false while the
    // ring is resizing or too short.
    bool CopyRing(OldSamples* ring, int scope, long long back, int count, int step, float scale, float* out,
                  int first);

    float* bufferA[kScopeCount] = {};
    float* bufferB[kScopeCount] = {};
    int32_t capacity[kScopeCount] = {};
    int32_t length[kScopeCount] = {};
    bool hasBufferB;
    OldSamples* source;
    OldSamples* secondRing;
    bool activeOption;
    std::atomic<int32_t> lastEnd[kScopeCount];
    PWave* link;
    int followerCount = 0;
    PWave* followers[kWaveMaxFollowers] = {};
    std::atomic<float> startOffset[kScopeCount];
    bool triggerDelay;
    std::atomic<float> lastZoom[kScopeCount];
    std::atomic<uint8_t> fullRedraw{1};
    std::atomic<uint8_t> clearBuffers{1};
    std::recursive_mutex scopeMutex[kScopeCount];
    WaveScopeState state[kScopeCount];
    // Trigger search and scroll accounting per view.
    int32_t searchEnd[kScopeCount] = {};
    float smoother[kScopeCount] = {};
    std::atomic<int32_t> movedCount[kScopeCount];
    int32_t lastWindowEnd[kScopeCount] = {};
    int32_t lastWrap[kScopeCount] = {};
    bool scrollStarted[kScopeCount] = {};
};

class PGonio : public PWave {
public:
    PGonio(ParamOwner* model, char* textPool, int32_t id, OldSamples* source, OldSamples* secondChannel,
           bool activeOption);
    const char* FormatLabel(int scope, int index, float x) override;
    bool IsOwnType() override { return typeCode == TYPE_GONIO; }
    bool HasHistoryFor(int scope, int window, float delay) override;
    int TakeScrollCount(int) override { return -1; }
    bool GetRingRatio() override { return false; }
    bool IsActive() override { return activeOption; }
    // The same start rule on the source ring (x) and the second-channel ring (y).
    bool FetchPoints(int scope, float* outX, float* outY, int count, int first);

private:
    OldSamples* secondChannel;
};

class PMpx : public PWave {
public:
    PMpx(ParamOwner* model, char* textPool, int32_t id, OldSamples* source, int topFrequency, bool activeOption);
    ~PMpx() override;
    const char* FormatLabel(int scope, int index, float x) override;
    bool IsOwnType() override { return typeCode == TYPE_MPX; }
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    // Width and height, then the number of spectrum columns n and six words per column.
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    int TakeScrollCount(int) override { return -1; }
    bool GetRingRatio() override { return false; }
    bool IsActive() override { return activeOption; }
    // count samples (every k-th, times k) ending delay seconds before the view's end, windowed
    // and transformed in place by the analyser (out holds capacity floats): the complex spectrum,
    // or with magnitudes the magnitude of bin i at out[1 + i]. Returns the transform's order, 0
    // when nothing was fetched or transformed.
    int FetchSamples(int scope, float* out, int count, int capacity, bool magnitudes, float delay);
    int GetTimeScale(int fftSize);
    int GetScaleSetting() const { return topFrequency; }
    OldSamples* GetSource() const { return source; }

private:
    int topFrequency;
    BlackmanHarris* analyser = nullptr;  // null when its allocation failed
    std::mutex analyserMutex;            // web workers window their own blocks one at a time
};

// Web graph-size words: width limited to 0..maxWidth and height to 0..maxHeight; a height below 1
// or a negative width stores width 0.
void store_graph_size(WebUpdateState& state, int32_t width, int32_t height, int maxWidth, int maxHeight);
