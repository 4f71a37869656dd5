#include "params/label_format.h"

#include <algorithm>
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
            default:
                directive.push_back(conversion);
                append_piece(text, directive, take(args.floats, nextFloat, 0.0));
                break;
        }
    }
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}
