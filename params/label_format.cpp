#include "params/label_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

template <class T>
T take(const std::initializer_list<T>& list, size_t& next, T fallback) {
    if (next >= list.size()) return fallback;
    return list.begin()[next++];
}

// Appends one conversion printed with its argument; a piece that would exceed the limit of
// a label is left out.
template <class A>
void append_piece(std::string& text, const std::string& directive, A arg) {
    constexpr int kPieceLimit = 16384;
    char small[256];
    const int n = std::snprintf(small, sizeof small, directive.c_str(), arg);
    if (n < 0 || n > kPieceLimit) return;
    if (static_cast<size_t>(n) < sizeof small) {
        text.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), arg);
    text.append(big.data(), static_cast<size_t>(n));
}

constexpr long long kFieldLimit = 8192;

// "%f", "%.Nf" and "%+.Nf" of a finite value, the forms nearly every label uses, through
// std::to_chars, which prints exactly what printf prints for them in the "C" locale at a
// fraction of its cost. False for any other directive: printf prints it.
bool append_fixed(std::string& text, const std::string& directive, double v) {
    if (!std::isfinite(v)) return false;
    size_t at = 1;
    const bool plus = at < directive.size() && directive[at] == '+';
    if (plus) ++at;
    int precision = 6;
    if (at < directive.size()) {
        if (directive[at] != '.') return false;
        precision = 0;
        for (++at; at < directive.size(); ++at) {
            if (directive[at] < '0' || directive[at] > '9') return false;
            precision = precision * 10 + (directive[at] - '0');
            if (precision > 64) return false;
        }
    }
    char digits[400];
    char* first = digits;
    if (plus && !std::signbit(v)) *first++ = '+';
    const std::to_chars_result r = std::to_chars(first, digits + sizeof digits, v, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) return false;
    text.append(digits, static_cast<size_t>(r.ptr - digits));
    return true;
}

}  // namespace

int format_label(char* out, size_t capacity, const char* format, const LabelArgs& args) {
    if (!out || capacity == 0) return 0;
    std::string text;
    size_t nextInt = 0, nextFloat = 0, nextText = 0;
    const char* c = format ? format : "";
    while (*c) {
        if (*c != '%') {
            text.push_back(*c++);
            continue;
        }
        const char* start = c++;
        if (*c == '%') {
            text.push_back('%');
            ++c;
            continue;
        }
        // The conversion directive without its length modifier, '*' fields replaced by numbers.
        std::string directive = "%";
        while (*c && std::strchr("-+ #0'", *c)) directive.push_back(*c++);
        // Widths and precisions are limited to what a label can hold, so that no format
        // makes the printer pad for ever.
        auto field = [&](bool precision) {
            long long n = 0;
            if (*c == '*') {
                n = take(args.ints, nextInt, 0LL);
                ++c;
            } else {
                if (*c < '0' || *c > '9') return;
                while (*c >= '0' && *c <= '9') {
                    n = std::min(n * 10 + (*c - '0'), 1000000LL);
                    ++c;
                }
            }
            if (precision && n < 0) {
                directive.pop_back();  // a negative precision counts as none
                return;
            }
            directive += std::to_string(std::clamp(n, -kFieldLimit, kFieldLimit));
        };
        field(false);
        if (*c == '.') {
            directive.push_back(*c++);
            field(true);
        }
        while (*c && std::strchr("hlLqjzt", *c)) ++c;
        const char conversion = *c;
        if (!conversion || !std::strchr("diouxXeEfFgGaAcspn", conversion)) {
            // Not a conversion: the text stands as it is.
            text.append(start, static_cast<size_t>(c - start));
            continue;
        }
        ++c;
        if (args.textValue && conversion != 's' && conversion != 'n' && conversion != 'p') {
            const char* s = take(args.texts, nextText, static_cast<const char*>(""));
            append_piece(text, "%s", s ? s : "");
            continue;
        }
        switch (conversion) {
            case 'd':
            case 'i':
                directive += "ll";
                directive.push_back(conversion);
                append_piece(text, directive, take(args.ints, nextInt, 0LL));
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                directive += "ll";
                directive.push_back(conversion);
                append_piece(text, directive, static_cast<unsigned long long>(take(args.ints, nextInt, 0LL)));
                break;
            case 'c':
                directive.push_back('c');
                append_piece(text, directive, static_cast<int>(take(args.ints, nextInt, 0LL)));
                break;
            case 's': {
                const char* s = take(args.texts, nextText, static_cast<const char*>(""));
                directive.push_back('s');
                append_piece(text, directive, s ? s : "");
                break;
            }
            case 'n':
            case 'p':
                break;
            default: {
                const double v = take(args.floats, nextFloat, 0.0);
                if ((conversion == 'f' || conversion == 'F') && append_fixed(text, directive, v)) break;
                directive.push_back(conversion);
                append_piece(text, directive, v);
                break;
            }
        }
    }
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}
