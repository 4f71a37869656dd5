#include "params/number_text.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* skip_blanks(const char* c) {
    while (*c && is_blank(*c)) ++c;
    return c;
}

}  // namespace

double parse_leading_double(const char* text) {
    if (!text) return 0.0;
    const char* c = skip_blanks(text);
    bool negative = false;
    if (*c == '+' || *c == '-') {
        negative = *c == '-';
        ++c;
    }
    // from_chars takes no sign of its own here, so "+-1" stays no number, as with strtod.
    if (*c == '+' || *c == '-') return 0.0;
    const char* end = c + std::strlen(c);
    double value = 0.0;
    const auto result = std::from_chars(c, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the sign of the exponent tells which.
        const char* e = c;
        while (e < result.ptr && *e != 'e' && *e != 'E') ++e;
        const bool underflow = e < result.ptr && e + 1 < result.ptr && e[1] == '-';
        value = underflow ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

float double_to_float(double x) {
    if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(x) <= static_cast<double>(FLT_MAX) || std::isinf(x)) return static_cast<float>(x);
    // Beyond the largest float: what rounds to it stays finite, the rest is infinite.
    const float big = std::fabs(x) < 3.4028235677973366e+38 ? FLT_MAX : std::numeric_limits<float>::infinity();
    return x < 0 ? -big : big;
}

float parse_leading_float(const char* text) { return double_to_float(parse_leading_double(text)); }

bool leads_with_finite_number(const char* text) {
    if (!text) return false;
    const char* c = skip_blanks(text);
    if (*c == '+' || *c == '-') ++c;
    // ".5" is a number; "inf", "nan" and words are none.
    if (!((*c >= '0' && *c <= '9') || (*c == '.' && c[1] >= '0' && c[1] <= '9'))) return false;
    return std::isfinite(parse_leading_double(text));
}

bool parse_leading_int64(const char* text, int64_t& out, bool* overflow) {
    out = 0;
    if (overflow) *overflow = false;
    if (!text) return false;
    const char* c = skip_blanks(text);
    const char* numberStart = c;
    bool negative = false;
    if (*c == '+' || *c == '-') {
        negative = *c == '-';
        ++c;
    }
    if (*c < '0' || *c > '9') {
        // ".5" and the like: a floating number without an integer part.
        if (*c == '.' && c[1] >= '0' && c[1] <= '9') return out = 0, true;
        return false;
    }
    const char* end = c + std::strlen(c);
    uint64_t magnitude = 0;
    const auto result = std::from_chars(c, end, magnitude, 10);
    const bool tooLarge = result.ec == std::errc::result_out_of_range ||
                          magnitude > (negative ? 9223372036854775808ull : 9223372036854775807ull);
    const char next = *result.ptr;
    if (!tooLarge && (next == '.' || next == 'e' || next == 'E')) {
        // A fraction or an exponent: read the whole number and truncate it.
        const double d = std::trunc(parse_leading_double(numberStart));
        if (d >= 9223372036854775807.0) {
            out = std::numeric_limits<int64_t>::max();
            if (overflow) *overflow = true;
        } else if (d <= -9223372036854775808.0) {
            out = std::numeric_limits<int64_t>::min();
            if (overflow) *overflow = d < -9223372036854775808.0;
        } else {
            out = static_cast<int64_t>(d);
        }
        return true;
    }
    if (tooLarge) {
        out = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        if (overflow) *overflow = true;
        return true;
    }
    out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool parse_leading_uint64(const char* text, uint64_t& out) {
    out = 0;
    if (!text) return false;
    const char* c = skip_blanks(text);
    bool negative = false;
    if (*c == '+' || *c == '-') {
        negative = *c == '-';
        ++c;
    }
    if (*c < '0' || *c > '9') return false;
    const char* end = c + std::strlen(c);
    uint64_t magnitude = 0;
    const auto result = std::from_chars(c, end, magnitude, 10);
    if (result.ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<uint64_t>::max();
    out = negative ? 0 - magnitude : magnitude;
    return true;
}

std::string int64_text(int64_t v) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::string uint64_text(uint64_t v) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::string float_setting_text(float v) {
    // The shortest text that reads back to the same float (fixed or exponent form, whichever
    // is shorter): small values such as a -100 dB floor keep all their digits.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    if (text.empty()) text.push_back('0');
    return text;
}
