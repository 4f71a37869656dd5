#pragma once
// Displays of engine analyses drawn as graphs: PSpectrum (an audio spectrum over a ring of 1024
// analysis frames), PRf (the FM RF spectrum) and PMbBands (the band layout and gains of a
// multiband block, with the live levels behind it). Each tells the model when its engine
// object produced something new; the renderers and web encoders read the objects directly.
#include <atomic>
#include <cstdint>

#include "params/param.h"

struct SpectrumRecord;
class Multiband3;
class Rf;
class OldSamples;

constexpr int spectrum_history_frames = 1024;

class PSpectrum : public Param {
public:
    PSpectrum(ParamOwner* model, char* textPool, int32_t id, SpectrumRecord* record, int side);
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;

    // The frame age + 1 frames before the view's last seen counter; counter receives its counter.
    const float* GetFrame(int scope, int group, int member, int age, int* counter);
    // The largest frame peak of the group over the last frames + 1 frames (at least 1.0).
    float ReadBand(int scope, int group, int frames);
    int TakeNewFrames(int scope, int kind);
    int GetChannelCount() const { return side; }
    void SetEngineData(SpectrumRecord* record);

private:
    std::atomic<SpectrumRecord*> record;
    int side;
    std::atomic<int32_t> lastSeen[kScopeCount];
    std::atomic<int32_t> lastTaken[kScopeCount];
    std::atomic<int32_t> lastKind[kScopeCount];
};

class PRf : public Param {
public:
    PRf(ParamOwner* model, char* textPool, int32_t id, Rf* analyser, int sizeSetting);
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;
    float GetCurveA(int i) const;
    float GetCurveB(int i) const;
    // The web record's curves by index (the carrier at Rf::kFirstPoint + Rf::kCentrePoint): the
    // level (curve A, which the window's drawing takes) and the peak hold (curve B), which every
    // web record empties, one atomic store a point, so that a peak the analysis stores meanwhile
    // is either kept whole or cleared.
    float GetLevel(int i) const { return GetCurveA(i); }
    float GetPeakHold(int i) const { return GetCurveB(i); }
    void ClearPeakHold();
    // Curve A's value i, left 0 (the window's drawing takes what it draws).
    float TakeCurveA(int i);
    void ResetPeakHold();

private:
    Rf* analyser;
    std::atomic<int32_t> lastCounter{-1};
};

class PMbBands : public Param {
public:
    static constexpr int kMaxBands = 9;
    static constexpr int kCurveRow = 2144;  // values a band curve copy holds at most
    PMbBands(ParamOwner* model, char* textPool, int32_t id, Multiband3* block, OldSamples* ringA, OldSamples* ringB);
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    bool TakeContentChanged(int scope) override;
    bool IsContentChanged(int scope) override;
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;
    void MarkContentChangedFor(int scope);

    OldSamples* GetSourceA() const { return ringA; }
    OldSamples* GetSourceB() const { return ringB; }
    bool HasBands() const { return block != nullptr; }
    // The block's settings and tables, read while the chain may write them: the record's band
    // count (0 .. 9), monitor flags and drive; the rate, FFT size and flat-response amount the
    // block publishes; band curves copied under the block's table lock.
    int GetBandCount() const;
    uint8_t GetBandFlag(int band) const;
    bool AnyBandMonitored() const;
    float GetFloatSetting() const;  // the drive, linear
    float GetSampleRate() const;
    int GetFftSize() const;
    bool IsFlatResponseOn() const;
    // count values (at most kCurveRow) of band j's response curve A and flat-response gains B
    // (either may be null); false (nothing written) without a block or for a band outside 0 .. 8,
    // and false (a torn copy written) when a rebuild of the block's tables kept overlapping it.
    bool CopyBandCurves(int band, float* a, float* b, int count) const;
    bool TakeBandsChanged(int scope) { return changed.Take(scope); }

private:
    Multiband3* block;
    std::atomic<uint8_t> flagCopies[kMaxBands] = {};
    std::atomic<int32_t> bandCountCopy{-1};
    OldSamples* ringA;
    OldSamples* ringB;
    std::atomic<int32_t> lastEndA[kScopeCount];
    std::atomic<int32_t> lastEndB[kScopeCount];
    std::atomic<uint8_t> liveChanged[kScopeCount];
};
