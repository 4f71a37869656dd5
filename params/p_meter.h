#pragma once
// Level meters as parameters: PDisplayOne (a single bar), PDisplayTwo (a two-channel bar) and
// PDisplayDbs (the scale ruler beside a group of meters). A meter reads the level histories that
// the engine fills, condenses the points written since the view last looked, converts them to a
// 0..1 bar position, decides whether the change is visible enough to redraw and sends the values
// to web clients as 14-bit fractions.
//
// Threads: the model's update thread refreshes, the window and the web workers read the values;
// the engine writes the histories at the same time. Per-view values are atomics.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "params/param.h"

struct MeterHistory;
struct IoStatusBlock;
class R128;

// The integrated-loudness meter ("ID_r128_normal_level"): a click on it resets the loudness meter.
constexpr int32_t kR128NormalLevelId = 11753;

enum ScaleType : int32_t { SCALE_NONE = 0, SCALE_DECIBEL = 1, SCALE_PERCENT = 2, SCALE_HERTZ = 3, SCALE_INTEGER = 4 };

// The scale of a meter as the renderers and the web interface draw it.
class ParamScaled {
public:
    ParamScaled(int32_t scaleType, int32_t range, int32_t start, int32_t primaryStep, int32_t secondaryStep);
    // Decibel conversions of a value v (v >= 0): the bar form floors at 0, the plain form does not,
    // the reduction form takes a gain factor 1 - v.
    float BarForm(float v) const;
    float PlainForm(float v) const;
    float ReductionForm(float v) const;
    // The five 32-bit scale values, low word first (10 words).
    void WriteScaleWords(uint16_t* out, int& pos) const;

    int32_t scaleType;
    int32_t range;
    int32_t start;
    int32_t primary_step;
    int32_t secondary_step;
    float dbFactor;
};

// The six values of a view, in this order.
enum MeterValue { kMedian = 0, kActual, kGray, kBlack, kGate, kPeak, kMeterValues };

struct MeterValues {
    float v[kMeterValues] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
};

// Reads one history for one view: folds the points since the view's read position (maxima with
// peakMode, else minima) up to delay seconds before the newest, the peak over the last second.
MeterValues read_meter_history(MeterHistory& track, int scope, float delay, bool peakMode);
// A value changed visibly between old (last drawn) and new for a view.
bool meter_changed_visibly(float oldValue, float newValue, int scope);
// 14-bit fraction of a level: 0xFFFF for a negative value, else round(min(v, 1) x 16384).
uint16_t meter_fraction(float v);
// Checks a value read for a view: NaN or beyond +-4e11 becomes 0 and is recorded as the last
// error with its code ("1a", ...) and the parameter's identifier; others are limited below.
float check_meter_value(float v, const char* code, int32_t id);

class PDisplayOne : public Param, public ParamScaled {
public:
    PDisplayOne(ParamOwner* model, char* textPool, int32_t id, int32_t scaleType, int32_t range, int32_t start,
                int32_t primaryStep, int32_t secondaryStep, MeterHistory* source, uint8_t displayOption,
                bool peakMode, int32_t color, const IoStatusBlock* ioList, int ioEntry, bool labelShowsValue,
                const ParamLabels& labels);

    const char* GetLabelText(int scope, int index) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    void WriteWebSetup(uint16_t* out, int& pos) override;
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;

    // The scope's values, checked and converted for drawing.
    MeterValues ReadLevels(int scope);
    MeterValues CurrentValues(int scope) const;

    int32_t GetStyle() const { return color.load(); }
    uint8_t GetDisplayOption() const { return displayOption; }
    // The window renderer draws the secondary bar faded into the background.
    bool HasFadedSecondary() const { return displayOption != 0; }
    bool HasCaption();
    bool CopyCaption(char* out);
    // The meter's value text is the value part of its label (fixed at declaration).
    bool ShowsValueText() const { return labelShowsValue; }
    void SetColor(int32_t c) { color.store(c); }
    // The loudness meter that a click on the integrated-loudness meter resets (set by the
    // builder that declares it).
    void SetLoudnessMeter(R128* meter) { loudnessMeter.store(meter); }
    // A click on the meter: the integrated-loudness meter resets the loudness meter (true);
    // every other meter does nothing.
    bool OnClick();

private:
    void UpdateErrorText();

    bool labelShowsValue;
    MeterHistory* source;
    uint8_t displayOption;
    bool peakMode;
    std::atomic<int32_t> color;
    std::atomic<int32_t> lastColor{-1};
    std::mutex errorMutex;  // guards errorText
    char errorText[128] = {};
    std::atomic<float> current[kScopeCount][kMeterValues];
    float lastDrawn[kScopeCount][kMeterValues];
    const IoStatusBlock* ioList;
    int ioEntry;
    std::atomic<R128*> loudnessMeter{nullptr};
};

class PDisplayTwo : public Param, public ParamScaled {
public:
    PDisplayTwo(ParamOwner* model, char* textPool, int32_t id, int32_t scaleType, int32_t range, int32_t start,
                int32_t primaryStep, int32_t secondaryStep, MeterHistory* trackA, MeterHistory* trackB,
                uint8_t mode, bool peakMode, int32_t color, const char* shortText, int32_t extra);
    // A meter without histories or model (the sound I/O's alert tests and tools).
    explicit PDisplayTwo(int32_t id);

    const char* GetLabelText(int scope, int index) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    void WriteWebSetup(uint16_t* out, int& pos) override;
    // A live display: the model refreshes it while a view watches it.
    bool IsLiveDisplay() override { return true; }
    void RefreshFromEngine(int scope, float displayDelay) override;

    // The scope's values of channel 0 and 1, checked and converted for drawing.
    void ReadLevels(int scope, MeterValues& a, MeterValues& b);
    MeterValues CurrentValues(int scope, int channel) const;

    void SetRange(int flashMode, int flashStyle);
    void SetAlertStyle(int style) { alertStyle.store(style); }
    // Sets the alert flag; a new value marks the meter changed for every view.
    void SetAlert(bool on);
    bool Alert() const { return alert.load(std::memory_order_relaxed); }
    // Whether the meter changed for the window since the last call; clears the mark.
    using Param::TakeChanged;
    bool TakeChanged() { return changed.Take(0); }
    void SetDecayFactor(bool slow) { overloadThreshold.store(slow ? 1.0005f : 1.025f); }
    // The unit text (at most 9 characters) from a format with one integer conversion ("%d Hz");
    // a new text marks the meter changed for every view.
    void SetNumber(const char* format, int32_t number);
    std::string UnitText();
    float OverloadThreshold() const { return overloadThreshold.load(); }
    // The window renderer's style of one channel at a paint: each counts its own flash timer
    // down by 1/frames (frames > 0; the window's frames per second over 60, at most 1) and gives
    // the flash style while that timer ran, else the alert or the normal style. A's timer is
    // channel 1's, B's channel 0's.
    int32_t CurrentStyleA(float frames) { return StepStyle(1, frames); }
    int32_t CurrentStyleB(float frames) { return StepStyle(0, frames); }
    // The same for a meter drawn as one bar: B's timer first, A's when B was not running.
    int32_t AdvanceFlash(float frames);
    float FlashTimer(int channel) const { return flashTimer[channel].load(); }
    // The multiband block ('a' to 'e') whose band state a click on this meter resets, 0 for none.
    char OnClick() const;

    int32_t GetStyle() const { return color; }
    bool IsStyle27() const { return color == 27; }
    uint8_t GetMode() const { return mode; }

private:
    int32_t StyleOf(int channel) const;
    // Counts a timer down; true when it was running.
    bool StepTimer(int timer, float frames);
    int32_t StepStyle(int timer, float frames);

    MeterHistory* trackA;
    MeterHistory* trackB;
    uint8_t mode;
    bool peakMode;
    int32_t color;
    std::mutex shortTextMutex;  // guards shortText
    char shortText[10] = {};
    int32_t ints[3] = {0, -1, 4};
    std::atomic<float> current[kScopeCount][2][kMeterValues];
    float lastDrawn[kScopeCount][2][kMeterValues];
    std::atomic<uint8_t> refreshForced[kScopeCount];
    std::atomic<int32_t> flashMode{0};
    std::atomic<int32_t> flashStyle{-1};
    std::atomic<bool> alert{false};
    std::atomic<int32_t> alertStyle{-1};
    std::atomic<float> flashTimer[2];
    bool timerRunning[2] = {false, false};
    std::atomic<uint8_t> flagCopy{0};
    std::atomic<float> overloadThreshold{1.0005f};
};

class PDisplayDbs : public Param, public ParamScaled {
public:
    PDisplayDbs(ParamOwner* model, char* textPool, int32_t id, int32_t range, int32_t start, int32_t primaryStep,
                int32_t secondaryStep, int32_t extra);
    const char* GetLabelText(int scope, int index) override;
    void WriteWebUpdate(WebClient&, WebUpdateState&, uint16_t*, int&) override {}
    void WriteWebSetup(uint16_t* out, int& pos) override { WriteScaleWords(out, pos); }

    int32_t extra;
};
