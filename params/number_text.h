#pragma once
// Numbers in settings-file and typed texts, read and written in the "C" form whatever the
// process locale: exact 64-bit integers, floats in the shortest text that reads back exactly.
#include <cstdint>
#include <string>

// The leading decimal number of a text by strtod's rules (leading blanks, a sign, a
// fraction and an exponent; "inf" and "nan"); 0 when there is none. Overflow gives an
// infinity, underflow 0.
double parse_leading_double(const char* text);
// The same number as a float: magnitudes beyond the float range become infinities.
float parse_leading_float(const char* text);
// True when the text begins (after blanks and one sign) with a decimal number that is finite:
// not empty, no word, no "inf" or "nan".
bool leads_with_finite_number(const char* text);
// A double as a float; magnitudes beyond the float range become infinities.
float double_to_float(double x);

// The leading decimal integer of a text (leading blanks and a sign allowed), exactly. A
// number beyond the range is limited to it and reported in *overflow. A fraction or an
// exponent behind the digits ("12.7", "1e3") is read as a floating number and truncated
// toward zero. Returns false (and 0) when the text does not begin with a number.
bool parse_leading_int64(const char* text, int64_t& out, bool* overflow = nullptr);
// The same for unsigned 64-bit numbers; a leading '-' gives the two's complement of the
// magnitude, so that texts written as signed numbers read back to the same bits.
bool parse_leading_uint64(const char* text, uint64_t& out);

std::string int64_text(int64_t v);
std::string uint64_text(uint64_t v);
// The shortest text that reads back to the same float ("2.5", "100", "0.1", "1e-10").
// Older texts with nine decimals ("0.100000001") read back as before.
std::string float_setting_text(float v);
