#pragma once
// Small display parameters that show the state of one engine block in the window: the RDS texts,
// the BS.412 limiter, the stereo azimuth, the phase rotator, the pre-clipper, the FM hiss removal,
// the band-pass limits of the transmitter and the adaptive resampler. They send no web data.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "params/param.h"

class RdsSettings;
class BS412;
class Stereo;
class PhaseRotation;
struct PreclipDisplay;
struct FmHissDisplay;
class PFloat;

class PRds : public Param {
public:
    static constexpr int kTextLength = 8192;
    PRds(ParamOwner* model, char* textPool, int32_t id, RdsSettings* rds, int displayMode);
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;
    std::string GetTextA();  // live free text
    std::string GetTextB();  // live radio text
    std::string GetTextC();  // live PS
    // Whether the encoder has handed over its texts at least once (before that they are absent).
    bool HasTexts() const { return received.load(std::memory_order_relaxed); }
    // Stores the three texts as a refresh from the encoder does (free text, RadioText, PS).
    void SetTexts(const std::string& a, const std::string& b, const std::string& c);
    int GetMode() const { return mode; }

private:
    RdsSettings* rds;
    int mode;
    std::mutex textMutex;  // guards the three texts
    std::string texts[3];
    std::atomic<bool> received{false};
};

// The BS.412 limiter's history as the window draws it: a power display (the measured 60-second
// power, gain, threshold and the ranges of three stages on a decibel scale) or a peak display
// (the multiplex output peaks on a percent scale). The rings are the block's own, written by the
// chain and meter threads while the window reads them: read them only through Read.
class PBs412 : public Param {
public:
    PBs412(ParamOwner* model, char* textPool, int32_t id, BS412* block, bool powerKind, bool peakKind,
           int historySeconds = 300, float rangeDb = 9.0f);
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    // Takes the block's new-data flag of this display's kind.
    void RefreshFromEngine(int scope, float displayDelay) override;

    bool IsPowerKind() const { return powerKind; }
    bool IsPeakKind() const { return peakKind; }
    int GetHistorySeconds() const { return historySeconds; }
    float GetRangeDb() const { return rangeDb; }
    // Whether the block's rings exist.
    bool HasData() const;
    // The newest entry (0 .. kRingLength - 1) and how many entries were started so far (older
    // entries hold no value).
    int GetWriteIndex() const;
    int GetFilledCount() const;
    const float* GetThresholdRing() const { return Ring(0); }
    const float* GetPowerRing() const { return Ring(1); }
    const float* GetGainRing() const { return Ring(2); }
    const float* GetRangeCLow() const { return Ring(3); }
    const float* GetRangeCHigh() const { return Ring(4); }
    const float* GetRangeALow() const { return Ring(5); }
    const float* GetRangeAHigh() const { return Ring(6); }
    const float* GetRangeBLow() const { return Ring(7); }
    const float* GetRangeBHigh() const { return Ring(8); }
    const float* GetPeakRing() const { return Ring(9); }
    static float Read(const float* ring, int i) {
        return std::atomic_ref<float>(const_cast<float&>(ring[i])).load(std::memory_order_relaxed);
    }
    static constexpr int kRingLength = 345600;

private:
    const float* Ring(int a) const;

    BS412* block;
    bool powerKind;
    bool peakKind;
    int historySeconds;
    float rangeDb;
};

// The azimuth history of a stereo block: 512 entries, newest first, each a measured displacement
// with its valid flag and the applied correction, in units of the block's azimuth limit.
class PAzimuth : public Param {
public:
    static constexpr int kEntries = 512;
    PAzimuth(ParamOwner* model, char* textPool, int32_t id, Stereo* block);
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;
    // Entry i's measurement over the limit (+-1 = +-the limit) when it is valid.
    bool GetMeasurement(int i, float* out) const;
    // Entry i's applied correction over the limit; -10000 or less: no value.
    float GetCorrection(int i) const;
    // The azimuth limit setting in micrometres.
    float GetLimit() const;

private:
    float Reference() const;
    Stereo* block;
};

// The phase rotator's display: the rotation table of its block computed here, at FFT order 12,
// from the key the block publishes; the window never touches the block's own tables.
class PPhaseRotator : public Param {
public:
    static constexpr int kTable = 2048;
    PPhaseRotator(ParamOwner* model, char* textPool, int32_t id, PhaseRotation* block);
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;
    // The table (2048 entries) and in count the entries below 10 kHz; null without a block.
    // Window thread only.
    const float* FetchData(int& count);

private:
    PhaseRotation* block;
    std::mutex keyMutex;  // guards seenKey and the table's key (refresh and fetch may run apart)
    bool seen = false;
    int64_t seenKey[6] = {};
    bool built = false;
    int64_t builtKey[6] = {};
    int builtCount = 0;
    float table[kTable] = {};
};

// The pre-clipper and the FM hiss removal: a change byte taken at each refresh.
template <class Record, int32_t TypeCode>
class PChangeByteDisplay : public Param {
public:
    PChangeByteDisplay(ParamOwner* model, char* textPool, int32_t id, Record* record_)
        : Param(model, textPool, id, TypeCode), record(record_) {
        webHeight = 100;
    }
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int, float) override {
        if (record && record->changed.exchange(0) != 0) MarkChangedAllScopes();
    }
    Record* GetRecord() const { return record; }

private:
    Record* record;
};
using PPreclip = PChangeByteDisplay<PreclipDisplay, TYPE_PRECLIP>;
using PFmHiss = PChangeByteDisplay<FmHissDisplay, TYPE_FMHISS>;

class PBandpassMini : public Param {
public:
    PBandpassMini(ParamOwner* model, char* textPool, int32_t id, const ParamLabels& labels);
    const char* GetLabelText(int scope, int index) override;
    int CaptionLength(int scope) override;
    void SetState(int low, int high, int transmitterLimit);
    void SetFrequencies(int infoKind, int transmitterKind);
    int Low() const { return low.load(); }
    int High() const { return high.load(); }
    int TransmitterLimit() const { return transmitterLimit.load(); }
    int InfoKind() const { return infoKind.load(); }
    int TransmitterKind() const { return transmitterKind.load(); }
    // Rebuilds the information text from the info and transmitter kinds; returns it.
    std::string UpdateText();

private:
    std::atomic<int> low{0}, high{0}, transmitterLimit{0};
    std::atomic<int> infoKind{0}, transmitterKind{0};
    std::mutex textMutex;
    char info[65] = {};
};

// The sound card's buffer granularity and the latency it gives: the sample period, the
// granularity in samples, the processing delay in samples and the buffering delay in samples.
// Written by the sound I/O's status refresh, read by the window; each value is one atomic.
class PAsioBufferInfo : public Param {
public:
    PAsioBufferInfo(ParamOwner* model, char* textPool, int32_t id);
    // Stores the four values; marks the parameter changed for every view when any differs.
    void SetInfo(float samplePeriod, int32_t granularity, int32_t processingDelay, float bufferingDelay);
    float SamplePeriod() const { return samplePeriod.load(std::memory_order_relaxed); }
    int32_t Granularity() const { return granularity.load(std::memory_order_relaxed); }
    int32_t ProcessingDelay() const { return processingDelay.load(std::memory_order_relaxed); }
    float BufferingDelay() const { return bufferingDelay.load(std::memory_order_relaxed); }

private:
    std::atomic<float> samplePeriod{0.0f};
    std::atomic<int32_t> granularity{0};
    std::atomic<int32_t> processingDelay{0};
    std::atomic<float> bufferingDelay{0.0f};
};

// The adaptive resampler's lock state: whether a sample-rate synchroniser is locked, how far
// its resampling ratio is from 1 and how full its buffer is. The per-block processing entry
// reports through a single-writer slot (it runs on an audio thread and must not queue at the
// model); the model's periodic update carries the report into the parameter.
class PResample : public Param {
public:
    static constexpr int kStatusCount = 5;
    // threshold: the maximum allowed deviation of the ratio (the HD output's maximum change);
    // adjustment: the synchronisation's relative adjustment, the test value when there is no
    // threshold; warning: whether the rate warning applies at all (the HD output only).
    PResample(ParamOwner* model, char* textPool, int32_t id, PFloat* threshold, PFloat* adjustment,
              bool warning = true);
    ~PResample() override;

    // Audio thread: publishes the lock flag and the five status floats (status value 1, buffer
    // filling, rate ratio, status values 4 and 5). Never blocks or allocates.
    void SetStatus(bool locked, const float status[kStatusCount]);
    // Model thread: takes a published report; when it differs from the stored state, stores it and
    // marks the parameter changed for every view. Returns whether it changed anything.
    bool ApplyPendingStatus();

    void SetWarningEnabled(bool on) { warningEnabled.store(on); }
    bool IsLocked() const { return locked.load(); }
    float GetStatus(int i) const { return status[i].load(); }
    // The buffer filling as a ratio (1 = nominal).
    float GetBufferFilling() const { return status[1].load(); }
    float GetMeasuredRatio() const { return status[2].load(); }
    // False without the warning; else whether the ratio deviates from 1 by more than the
    // threshold (or, without one, the relative adjustment); with neither, whether status value 1
    // differs from 1.
    bool IsRateWarning();

private:
    std::atomic<bool> locked{false};
    std::atomic<bool> warningEnabled{true};
    std::atomic<float> status[kStatusCount];
    PFloat* threshold;
    PFloat* adjustment;

    // The slot: a sequence count (odd while the writer fills it) around the values.
    std::atomic<uint32_t> slotSequence{0};
    std::atomic<bool> slotLocked{false};
    std::atomic<float> slotStatus[kStatusCount];
    std::atomic<bool> slotPending{false};
    int hookId = -1;
};
