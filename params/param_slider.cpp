/*
 * Turns web input and step requests into moves on a grid of slider positions, and writes the
 * records that tell web clients the result. A request passes through handle_number_web_input to
 * Step or SetPositionFromWeb; both end in MoveBy, which snaps the target and hands a fraction to
 * SetSliderPos. The step sizes are cached against the position count, so UpdateSteps has to run
 * before they are read. The record writers append at a running index, and the caller must provide
 * enough room in the buffer.
 */
#include "params/param_slider.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "params/param.h"
#include "params/value_param.h"
#include "params/web_client.h"

namespace {

// Nearest integer, halves away from zero, as the slider rounds positions.
double round_position(double x) {
    const double magnitude = std::trunc(std::fabs(x) + 0.49999997);
    // Rounding the magnitude and then restoring the sign treats both directions alike: 2.6 gives 3
    // and -2.6 gives -3.
    return x < 0 ? -magnitude : magnitude;
}

// A position or count as a 32-bit word pair: truncated, limited to what 32 bits carry.
uint32_t to_word32(double x) {
    // NaN fails every comparison below and would reach the last cast, where converting it to an
    // integer is undefined.
    if (std::isnan(x)) return 0;
    x = std::trunc(x);
    if (x <= -2147483648.0) return 0x80000000u;
    if (x >= 4294967295.0) return 0xFFFFFFFFu;
    // Converting a negative double straight to an unsigned type is undefined, so it goes through
    // int32_t: -1 becomes 0xFFFFFFFF.
    if (x < 0) return static_cast<uint32_t>(static_cast<int32_t>(x));
    return static_cast<uint32_t>(x);
}

constexpr int kWebTextLimit = 8192;
constexpr int kTypedTextLimit = 2048;

}  // namespace

// ---------------------------------------------------------------- ParamTextfield

ParamTextfield::ParamTextfield(Param* param) : fieldParam(param) {}
ParamTextfield::~ParamTextfield() = default;

const char* ParamTextfield::GetFieldText(int scope) {
    // A missing parameter or label part becomes an empty string, so callers need no null check.
    const char* text = fieldParam ? fieldParam->GetLabelValuePart(scope, 0) : nullptr;
    return text ? text : "";
}

int ParamTextfield::GetReservedLen() { return GetMaxLen(); }
bool ParamTextfield::IsPassword() { return false; }
bool ParamTextfield::DontStorePassword() { return false; }
int32_t ParamTextfield::GetHashWithId() { return -1; }
bool ParamTextfield::SupportsNewline() { return false; }

void ParamTextfield::WriteFieldState(uint16_t* values, int& count) { AppendFieldValues(values, count); }

void ParamTextfield::AppendFieldValues(uint16_t* values, int& count) {
    values[count++] = static_cast<uint16_t>(GetMaxLen());
    values[count++] = IsPassword() ? 1 : 0;
    values[count++] = DontStorePassword() ? 1 : 0;
    values[count++] = SupportsNewline() ? 1 : 0;
    // Going through uint32_t makes the shift below well defined; the default of -1 is sent as
    // 0xFFFF in both halves.
    const auto hash = static_cast<uint32_t>(GetHashWithId());
    values[count++] = static_cast<uint16_t>(hash & 0xFFFFu);
    values[count++] = static_cast<uint16_t>(hash >> 16);
}

bool ParamTextfield::ReadWebText(const int32_t* values, int inputCount, int first, int limit, std::string& text) {
    text.clear();
    if (!values || first < 1 || inputCount < first) return false;
    const int32_t length = values[first];
    // values[0] is not counted, so inputCount is itself the last valid index. With first 2 and
    // inputCount 5, the characters can only be at 3, 4 and 5, so a length above 3 is refused.
    if (length < 0 || length > inputCount - first) return false;
    const int keep = std::min<int>(length, std::max(limit, 0));
    for (int i = 0; i < keep; ++i) {
        const char c = static_cast<char>(values[first + 1 + i] & 0xFF);
        if (c == '\0') break;
        text.push_back(c);
    }
    return true;
}

// ---------------------------------------------------------------- ParamSlider

ParamSlider::ParamSlider(Param* param, ParamTextfield* field) : sliderParam(param), sliderField(field) {}
ParamSlider::~ParamSlider() = default;

void ParamSlider::GetStepSizes(int& normal, int& normalDrag, int& fast) {
    normal = 1;
    normalDrag = 1;
    fast = 10;
}

void ParamSlider::WriteSliderState(uint16_t* values, int& count) {
    UpdateSteps();
    values[count++] = static_cast<uint16_t>(steps_normal.load());
    values[count++] = static_cast<uint16_t>(steps_normal_drag.load());
    values[count++] = static_cast<uint16_t>(steps_fast.load());
    if (sliderField) sliderField->AppendFieldValues(values, count);
}

bool ParamSlider::UpdateSteps() {
    const float n = GetNumberSliderPos();
    // The initial count of -1 makes the first call with a real count fetch the sizes; later calls
    // ask again only when the count changes.
    if (n != positionCount.load()) {
        positionCount.store(n);
        int normal = 1, normalDrag = 1, fast = 10;
        GetStepSizes(normal, normalDrag, fast);
        // Step multiplies the amount by these sizes, so a size of 0 would cancel the step and a
        // negative one would reverse it.
        steps_normal.store(std::max(normal, 1));
        steps_normal_drag.store(std::max(normalDrag, 1));
        steps_fast.store(std::max(fast, 1));
    }
    return n > 0.0f;
}

void ParamSlider::MoveBy(int grid, float delta) {
    if (!UpdateSteps() || !std::isfinite(delta)) return;
    const double count = positionCount.load();
    const double g = std::max(grid, 1);
    const double current = static_cast<double>(GetSliderPos(kValueCurrent)) * count;
    if (!std::isfinite(current)) return;
    // Start and target are rounded separately, so that the comparison with p0 at the end is
    // between whole positions.
    const double p0 = round_position(current);
    const double t = round_position(current + delta);
    double p;
    if (t <= 0) {
        p = 0;
    } else if (t >= count) {
        p = round_position(count);
    } else {
        // Snapping depends on the direction. On a grid of 10 starting from 47, a delta of 10 gives
        // t 57 and lands on 50. A delta of -10 gives t 37, which is not above p0 - g, so it lands
        // on 40; a delta of -3 gives t 44, which is, and also lands on 40.
        const double r = std::fmod(t, g);
        if (r == 0)
            p = t;
        else if (delta < 0)
            p = t > p0 - g ? t - r : t - r + g;
        else
            p = t - r;
    }
    // A move that ends on the same position stops here, so the setter raises no user change for
    // it.
    if (p == p0) return;
    // A count that is not whole can round up past itself: 10.6 gives position 11 and a fraction
    // above 1, which the clamp brings back.
    SetSliderPos(std::clamp(static_cast<float>(p / count), 0.0f, 1.0f));
}

void ParamSlider::Step(int kind, float amount) {
    if (!UpdateSteps() || !std::isfinite(amount)) return;
    if (kind == 1) {
        MoveBy(1, amount);
    } else if (kind == 2) {
        const int fast = steps_fast.load();
        MoveBy(fast, amount * static_cast<float>(fast));
    } else {
        const int normal = steps_normal.load();
        MoveBy(normal, amount * static_cast<float>(normal));
    }
}

void ParamSlider::SetPositionFromWeb(int mode, float fraction) {
    if (!UpdateSteps() || !std::isfinite(fraction)) return;
    const float count = positionCount.load();
    // The fraction is an absolute place on the travel; MoveBy needs the signed distance from the
    // current value, as its snapping depends on the sign.
    const float delta = fraction - GetSliderPos(kValueCurrent);
    switch (mode) {
        case 0: MoveBy(steps_normal_drag.load(), delta * count); break;
        // Fine mode scales by the drag step instead of the whole count: with 1000 positions and a
        // drag step of 10, half the travel moves 5 positions, not 500.
        case 1: MoveBy(1, delta * static_cast<float>(steps_normal_drag.load())); break;
        case 2: MoveBy(steps_fast.load(), delta * count); break;
        default: MoveBy(1, delta * count); break;
    }
}

// ---------------------------------------------------------------- web records of numbers

void append_web_word32(uint16_t* out, int& pos, uint32_t value) {
    out[pos++] = static_cast<uint16_t>(value & 0xFFFFu);
    out[pos++] = static_cast<uint16_t>(value >> 16);
}

void append_web_text(uint16_t* out, int& pos, const char* text) {
    const int length = text ? static_cast<int>(strnlen(text, kWebTextLimit)) : 0;
    out[pos++] = static_cast<uint16_t>(length);
    for (int i = 0; i < length; i += 2) {
        const auto high = static_cast<uint16_t>(static_cast<unsigned char>(text[i]));
        // Bytes pass through unsigned char so that one above 0x7F does not spread its sign bits
        // into the other half. An odd length leaves the last low byte 0: "abc" is sent as 3,
        // 0x6162, 0x6300.
        const auto low = i + 1 < length ? static_cast<uint16_t>(static_cast<unsigned char>(text[i + 1])) : 0;
        out[pos++] = static_cast<uint16_t>((high << 8) | low);
    }
}

bool handle_number_web_input(Param& param, ParamSlider& slider, ParamTextfield& field, const int32_t* values,
                             int inputCount, int scope, bool acceptText) {
    if (!values || inputCount < 1) return false;
    switch (values[1]) {
        case 1:
            if (inputCount < 3 || !param.IsIncluded(scope)) return false;
            // The fraction comes from raw bits and may be NaN or infinite; the slider ignores such
            // values. True means the command was accepted, even if the slider did not move.
            slider.SetPositionFromWeb(values[3], std::bit_cast<float>(values[2]));
            return true;
        case 2:
            if (inputCount < 3 || !param.IsIncluded(scope)) return false;
            slider.Step(values[3], std::bit_cast<float>(values[2]));
            return true;
        case 3: {
            std::string text;
            const int limit = std::min(field.GetMaxLen(), kTypedTextLimit);
            if (!ParamTextfield::ReadWebText(values, inputCount, 2, limit, text)) return false;
            if (!acceptText || !param.IsIncluded(scope)) return false;
            return field.SetFieldText(text.c_str(), false);
        }
        default:
            return false;
    }
}

void write_number_web_update(Param& param, ParamSlider& slider, ParamTextfield& field, WebUpdateState& state,
                             uint16_t* out, int& pos) {
    // The flag is taken before the values are read, so a change marked while the record is being
    // built stays pending for the next one.
    const bool taken = param.changed.Take(state.viewScope);
    if (!taken && !state.forced && !state.sendSetup) return;
    const uint32_t count = to_word32(slider.GetNumberSliderPos());
    append_web_word32(out, pos, count);
    // Adding 0.5 before to_word32 truncates rounds to the nearest position: 0.26 of 10 positions
    // is 2.6, then 3.1, and goes out as 3.
    append_web_word32(out, pos, to_word32(static_cast<double>(slider.GetSliderPos(kValueCurrent)) * count + 0.5));
    append_web_word32(out, pos, to_word32(static_cast<double>(slider.GetSliderPos(kValueReference)) * count + 0.5));
    append_web_text(out, pos, field.GetFieldText(state.viewScope));
    append_web_text(out, pos, field.IsPassword() ? "" : field.GetText(state.viewScope));
}
