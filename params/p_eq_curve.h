#pragma once
// PPeq: the parameter behind a drawn equalizer curve. Its value is a whole equalizer record whose
// value array holds one gain per point; every point is saved as a setting of its own, named after
// the point's frequency. The four stored values are records owned by the parameter.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "params/value_param.h"

struct peq_data;
class OldSamples;

class PPeq : public ValueParam<peq_data*> {
public:
    PPeq(ParamOwner* model, char* textPool, int32_t id, int curveMode, peq_data* engineRecord, OldSamples* engineRing,
         const ParamKey& key, const ParamNames& altNames, const ParamNames& longNames, const ParamLabels& labels);
    ~PPeq() override;

    // ---- Param slots ----
    const char* GetLabelText(int scope, int index) override;
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    bool TakeContentChanged(int scope) override;
    bool IsContentChanged(int scope) override;
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;
    int SettingValueCount() override { return valueCount; }
    bool HasKey() override { return valueCount != 0; }
    const char* GetSettingName(int index) override;
    const char* GetOlderSettingName(int index) override;
    std::string GetSettingValueText(int index) override;
    bool SetFromSettingText(int index, const char* text) override;
    bool TakesSettingText(int index, const char* text) override;
    std::string GetDisplayText() override { return "peq"; }
    float GetSliderPosition() override { return GetBandValue(0) / 32.0f; }
    // Point index is given with the position through SetPointSliderPosition.
    bool SetSliderPosition(float position) override { return SetPointSliderPosition(0, position); }

    // ---- value layer ----
    bool SetValue(peq_data* record) override;
    const char* FormatLabel(int scope, int index, peq_data*) override;
    bool IsOwnType() override { return typeCode == TYPE_PEQ; }
    bool ValuesEqual(peq_data* a, peq_data* b) override;
    void StoreValue(std::atomic<peq_data*>* target, peq_data* x) override;
    peq_data* ParseValueText(int, const char*) override { return nullptr; }
    peq_data* SliderPositionToValue(float) override { return nullptr; }
    bool IsValidValue(peq_data*) override { return true; }

    // ---- curve ----
    float GetBandValue(int index);
    float GetPointSliderPosition(int index) { return GetBandValue(index) / 32.0f; }
    bool SetPointSliderPosition(int index, float position);
    // Marks the live content behind the curve changed for a view (queues the parameter once).
    void MarkContentChangedFor(int scope);
    void SetCurveOffset(float x);
    // Copies the 256 values into the engine's record and raises its change counter.
    void CopyCurve(peq_data* destination);
    // The engine transfer's copy: CopyCurve when the points differ from the ones this parameter
    // copied last (the first call always copies), so that an unchanged curve leaves the
    // destination's change counter alone. True when it copied.
    bool CopyCurveIfChanged(peq_data* destination);
    // The point's frequency in Hz as its setting name shows it.
    static int PointFrequency(int index, int count);
    // The same unrounded (single precision, as the name's rounding starts from).
    static float PointFrequencyExact(int index, int count);
    int CurveMode() const { return curveMode; }

    // The names record of point i: its setting name as the long name.
    using ValueParam<peq_data*>::GetLongNames;
    ParamNames GetLongNames(int index);
    // The editor's response (FFT of kCurveFftSize points at the rate) into the curve cache;
    // returns the Nyquist frequency. A new curve marks the web views changed.
    float GetCurve(float sampleRate);
    // The same at the engine's rate as far as the parameter knows it (EngineSampleRate).
    float GetCurve() { return GetCurve(EngineSampleRate()); }
    const float* CurveCache() const { return curveCache; }
    int CurveNyquist() const { return nyquist.load(); }
    // The same computation into the caller's array of fftSize / 2 + 1 values on its own slot.
    bool ComputeResponse(float sampleRate, float* out, int fftSize, int slot, bool force);
    OldSamples* Ring() const { return ring; }
    // The change counter of the current record (raised by every edit and recomputation).
    int32_t ChangeCounter();
    // A number no other equalizer of the process has (a cache that remembers an equalizer by it
    // cannot mistake a later one at the same address for it).
    uint64_t Serial() const { return serial; }
    // The editor record's graph range (dB above and below 0).
    int EditorRange();

    // The rate the web graph draws at: the ring's, or the engine's usual rate without one.
    float EngineSampleRate() const;
    static constexpr float kDefaultSampleRate = 48000.0f;
    static constexpr int kCurveCacheSize = 2112;
    static constexpr int kCurveFftSize = 4096;
    // The largest gain of a point (dB either way): the web editor's coded range.
    static constexpr float kPointLimit = 64.0f;

private:
    // Stores one value when it differs; the change tail follows.
    bool ChangeOne(int index, float x);
    void ChangeTail();
    bool UpdateResponse(float sampleRate, float* out, int fftSize, int slot, bool force);

    int valueCount;
    uint64_t serial;
    OldSamples* ring;
    int curveMode;
    std::vector<std::string> settingNames;  // fixed at construction: prefix and count never change
    std::vector<std::string> olderNames;    // per point: the whole-hertz name it shares, or empty
    std::mutex recordMutex;                 // guards the contents of the four records
    // The points of the last engine transfer's copy (guarded by recordMutex).
    static constexpr int kCopiedPoints = 256;
    float copiedPoints[kCopiedPoints] = {};
    bool copiedOnce = false;
    std::atomic<int32_t> lastEnd[kScopeCount];
    std::atomic<uint8_t> contentChanged[kScopeCount];
    float curveCache[kCurveCacheSize] = {};
    std::atomic<int> nyquist{0};
};
