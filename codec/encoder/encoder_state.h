#pragma once
// The record in which an encoder keeps what outlives a block: the quantizer parameter blocks and
// prediction histories of its three signals (index 0 channel 1, index 1 channel 2, index 2 the
// side signal, channel 3), its rate configuration, its stream format and its bit reservoir. The
// double-precision and legacy encoders use the double set of blocks, the single-precision encoder
// the float set. One encoder owns the record: entries 0 and 2 belong to its own thread, entry 1 to
// its worker during a block; the configuration and the reservoir are written between blocks.
//
// Names: this is the codec state of the encoders, its parameter blocks their quantizer states;
// `lowFloor` is the halve-minimum flag, `useSecondRate` the variable-rate flag, `scaleFactor`
// the step factor and `secondRate` the alternative bit rate.
#include <cstdint>

#include "codec/encoder/quantizer_params.h"

// The reconstructed samples a prediction stage works from: a ring over `samples` whose length the
// stage chooses, the next slot to write and the count written so far; `dirty` tells the stage to
// recompute what it carries over from the previous sample (set while the history is short,
// cleared when the history is reloaded from the bytes of a reset packet). The float form also
// keeps the stage's last two predictions (the last first).
template <class T>
struct alignas(64) PredictionHistory {
    T samples[512];
    uint64_t writePos;
    uint64_t written;
    bool dirty;
};

template <>
struct alignas(64) PredictionHistory<float> {
    float samples[512];
    uint64_t writePos;
    uint64_t written;
    float lastPredictions[2] = {0.0f, 0.0f};
    bool dirty;
};

class EncoderState {
public:
    static constexpr int kChannels = 3;

    EncoderState() { Reset(); }

    // Every field to its starting value: parameter blocks and histories cleared, no start marker
    // yet, rates 0 (second rate -1), scale factor 1, stream format -1, reservoir empty.
    void Reset();
    // Only the markers, the spare values, the stream format, the rate and the reservoir; the rate
    // configuration flags, scale factor, second rate and mono flag keep their values.
    void ResetControl();

    DoubleQuantizerParams& DoubleParams(int i) { return doubleParams_[i]; }
    FloatQuantizerParams& FloatParams(int i) { return floatParams_[i]; }
    PredictionHistory<double>& DoubleHistory(int i) { return doubleHistory_[i]; }
    PredictionHistory<float>& FloatHistory(int i) { return floatHistory_[i]; }
    // The block of one precision.
    template <class T>
    QuantizerParams<T>& Params(int i) {
        if constexpr (sizeof(T) == sizeof(double))
            return doubleParams_[i];
        else
            return floatParams_[i];
    }

    template <class T>
    PredictionHistory<T>& History(int i) {
        if constexpr (sizeof(T) == sizeof(double))
            return doubleHistory_[i];
        else
            return floatHistory_[i];
    }

    // Records a start marker; returns whether a start was still pending.
    bool MarkStart(uint64_t marker) {
        const bool pending = startPending_;
        startMarker_ = marker;
        lastMarker_ = marker;
        startPending_ = false;
        return pending;
    }
    uint64_t GetLastMarker() const { return lastMarker_; }
    void SetLastMarker(uint64_t marker) { lastMarker_ = marker; }
    // True once a start is recorded, when marker is the last one and the marker flag is clear.
    bool ContinuesFrom(uint64_t marker) const { return !startPending_ && lastMarker_ == marker && !markerFlag_; }
    bool IsStartPending() const { return startPending_; }
    uint64_t GetStartMarker() const { return startMarker_; }
    bool GetMarkerFlag() const { return markerFlag_; }
    void SetMarkerFlag(bool flag) { markerFlag_ = flag; }
    float GetSpareLevelA() const { return spareLevelA_; }
    void SetSpareLevelA(float level) { spareLevelA_ = level; }
    float GetSpareLevelB() const { return spareLevelB_; }
    void SetSpareLevelB(float level) { spareLevelB_ = level; }
    bool GetSpareFlag() const { return spareFlag_; }
    void SetSpareFlag(bool flag) { spareFlag_ = flag; }

    void SetLowFloor(bool on) { lowFloor_ = on; }
    bool GetLowFloor() const { return lowFloor_; }
    void SetUseSecondRate(bool on) { useSecondRate_ = on; }
    bool UsesSecondRate() const { return useSecondRate_; }
    void SetScaleFactor(int32_t factor) { scaleFactor_ = factor; }
    int32_t GetScaleFactor() const { return scaleFactor_; }
    void SetSecondRate(int32_t rate) { secondRate_ = rate; }
    void SetMono(bool on) { mono_ = on; }
    bool IsMono() const { return mono_; }
    // The rate the bit accounting counts with: the second rate when it is in use, else the rate.
    int32_t EffectiveRate() const { return useSecondRate_ ? secondRate_ : rate_; }
    int32_t GetStreamFormat() const { return streamFormat_; }
    void SetStreamFormat(int32_t format) { streamFormat_ = format; }
    int32_t GetRate() const { return rate_; }
    void SetRate(int32_t rate) { rate_ = rate; }
    int32_t GetReservoir() const { return reservoir_; }
    void SetReservoir(int32_t bits) { reservoir_ = bits; }

private:
    DoubleQuantizerParams doubleParams_[kChannels];
    PredictionHistory<double> doubleHistory_[kChannels];
    FloatQuantizerParams floatParams_[kChannels];
    PredictionHistory<float> floatHistory_[kChannels];
    bool startPending_;
    uint64_t startMarker_;
    uint64_t lastMarker_;
    bool markerFlag_;
    float spareLevelA_;
    float spareLevelB_;
    bool spareFlag_;
    bool lowFloor_;
    bool useSecondRate_;
    int32_t scaleFactor_;
    int32_t secondRate_;
    bool mono_;
    int32_t streamFormat_;
    int32_t rate_;
    int32_t reservoir_;
};
