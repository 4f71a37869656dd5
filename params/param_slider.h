#pragma once
// The two widget interfaces of the number classes. ParamTextfield: anything a text field
// shows and edits. ParamSlider: anything a slider moves, with the stepping rules that turn
// key presses, wheel turns and drags into value changes on a grid of slider positions.
// Both hold a pointer back to the Param part of the same object.
#include <atomic>
#include <cstdint>
#include <string>

class Param;
struct WebClient;
struct WebUpdateState;

class ParamTextfield {
public:
    explicit ParamTextfield(Param* param);
    ParamTextfield(const ParamTextfield&) = delete;
    ParamTextfield& operator=(const ParamTextfield&) = delete;
    virtual ~ParamTextfield();

    // The text shown in the field: the value part of label 0 formatted for the scope (empty
    // when the label has no '|').
    virtual const char* GetFieldText(int scope);
    virtual int GetMaxLen() = 0;
    virtual int GetReservedLen();
    // Applies text typed by a user; true when the value changed.
    virtual bool SetFieldText(const char* text, bool raw) = 0;
    virtual bool IsPassword();
    virtual bool DontStorePassword();
    virtual int32_t GetHashWithId();
    virtual bool SupportsNewline();
    // Appends the text-field record for web clients (six words).
    virtual void WriteFieldState(uint16_t* values, int& count);
    // The current value as text.
    virtual const char* GetText(int scope) = 0;

    // The six words of the text-field record: maximum length, password, do not store,
    // newline, the hash partner's identifier as two halves (low first).
    void AppendFieldValues(uint16_t* values, int& count);

    // Typed text of a web request: values[first] is the length n, the next n values hold one
    // character each. At most `limit` characters are kept. False when the request holds
    // fewer values than the length word names (inputCount values follow values[0]).
    static bool ReadWebText(const int32_t* values, int inputCount, int first, int limit, std::string& text);

    Param* fieldParam;
    std::atomic<bool> highlighted{false};
};

class ParamSlider {
public:
    ParamSlider(Param* param, ParamTextfield* field);
    ParamSlider(const ParamSlider&) = delete;
    ParamSlider& operator=(const ParamSlider&) = delete;
    virtual ~ParamSlider();

    // Slider fraction (0..1) of the value of a value kind.
    virtual float GetSliderPos(int kind) = 0;
    virtual bool EqualsValueOfKind(int kind) = 0;
    // Number of slider positions.
    virtual float GetNumberSliderPos() = 0;
    // Sets the value from a slider fraction (a user change: checked, set and notified).
    virtual bool SetSliderPos(float fraction) = 0;
    // Positions per step in the three step modes.
    virtual void GetStepSizes(int& normal, int& normalDrag, int& fast);
    // Appends the slider record for web clients: the three step sizes, then the six words
    // of the text-field record.
    virtual void WriteSliderState(uint16_t* values, int& count);

    // Brings the step sizes up to date with the position count; false when the count is 0
    // (or negative): the slider then ignores every step and drag.
    bool UpdateSteps();
    // Moves by delta positions and snaps the result to multiples of grid.
    void MoveBy(int grid, float delta);
    // kind 1: amount positions without a grid; 2: amount fast steps on the fast grid; other:
    // amount normal steps on the normal grid.
    void Step(int kind, float amount);
    // Drags to a fraction of the travel: mode 0 normal, 1 fine, 2 fast, other on a grid of 1.
    void SetPositionFromWeb(int mode, float fraction);

    Param* sliderParam;
    ParamTextfield* sliderField;
    std::atomic<float> positionCount{-1.0f};
    std::atomic<int> steps_normal{1};
    std::atomic<int> steps_normal_drag{1};
    std::atomic<int> steps_fast{10};
};

// The web input of a number (slider and text field): command 1 drags (word 2 the fraction as
// float bits, word 3 the mode), 2 steps (word 2 the amount as float bits, word 3 the kind),
// 3 applies typed text (word 2 the length, then one character per word; refused unless
// acceptText). Every word read is checked against inputCount. A user change is notified by
// the slider and text-field setters.
bool handle_number_web_input(Param& param, ParamSlider& slider, ParamTextfield& field, const int32_t* values,
                             int inputCount, int scope, bool acceptText);

// The update record of a number: position count, current and reference position (32-bit
// numbers as two words, low first), then the field text and the value text, each as a
// length word and the characters packed two to a word, first in the high byte.
void write_number_web_update(Param& param, ParamSlider& slider, ParamTextfield& field, WebUpdateState& state,
                             uint16_t* out, int& pos);

// Appends a text as a length word (at most 8192) and the characters packed two to a word.
void append_web_text(uint16_t* out, int& pos, const char* text);
// Appends a 32-bit number as two words, low half first.
void append_web_word32(uint16_t* out, int& pos, uint32_t value);
