#pragma once
// The toolkit's value types: the half-open rectangle Rect, the 64-bit point Point (also sizes
// and scroll offsets) and the compact Point32, with the no-value point (-1000, -1000); and the
// code-point texts that every label, caption and entry field holds, decoded from UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int64_t NO_POINT_VALUE = -1000;

struct Point {
    int64_t x = 0;
    int64_t y = 0;

    Point& operator+=(const Point& other) {
        x += other.x;
        y += other.y;
        return *this;
    }
    friend Point operator+(Point a, const Point& b) { return a += b; }
    friend bool operator==(const Point&, const Point&) = default;
};

struct Point32 {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point32&, const Point32&) = default;
};

// Covers left <= x < right and top <= y < bottom; empty when left >= right or top >= bottom
// (an empty rectangle may carry any values; {0, 0, 0, 0} is the empty result of a failed
// intersection).
struct Rect {
    int64_t left = 0;
    int64_t right = 0;
    int64_t top = 0;
    int64_t bottom = 0;

    bool IsEmpty() const { return left >= right || top >= bottom; }
    // True when other is empty or lies inside; the receiver is not tested for emptiness.
    bool Contains(const Rect& other) const;
    // False when other is empty; else an edge test (a zero-width receiver inside other counts).
    bool Intersects(const Rect& other) const;
    // Bounding box; an empty receiver becomes a copy of other, an empty other changes nothing.
    void Unite(const Rect& other);
    // Overlap; an empty receiver is left alone, no overlap gives {0, 0, 0, 0}.
    void Intersect(const Rect& other);
    // Merges other only when the union is exactly a rectangle covering both; returns whether the
    // receiver now covers both.
    bool TryUnite(const Rect& other);
    static Rect Offset(const Rect& rect, Point by);

    friend bool operator==(const Rect&, const Rect&) = default;
};

// The widths of the four sides of a frame or of a box's insets.
struct Insets {
    int64_t left = 0;
    int64_t right = 0;
    int64_t top = 0;
    int64_t bottom = 0;
    friend bool operator==(const Insets&, const Insets&) = default;
};

inline constexpr Point kNoPoint{NO_POINT_VALUE, NO_POINT_VALUE};

bool point_in_rect(const Rect& rect, Point point);
inline Point make_no_point() { return kNoPoint; }
inline Point32 make_no_point32() { return Point32{static_cast<int32_t>(NO_POINT_VALUE), static_cast<int32_t>(NO_POINT_VALUE)}; }
inline void clear_point(Point& p) { p = kNoPoint; }
inline void clear_point32(Point32& p) { p = make_no_point32(); }
// True unless both coordinates are -1000.
inline bool point_is_set(const Point& p) { return !(p.x == NO_POINT_VALUE && p.y == NO_POINT_VALUE); }
inline bool point32_is_set(const Point32& p) { return !(p.x == NO_POINT_VALUE && p.y == NO_POINT_VALUE); }

struct PointPair {
    Point first = kNoPoint;
    Point second = kNoPoint;
    void Reset() { first = second = kNoPoint; }
    // True when any of the four coordinates differs from -1000.
    bool IsSet() const { return !(first == kNoPoint && second == kNoPoint); }
};

// An interface text: code points, no terminator; line breaks are 10.
using CodePoints = std::vector<uint32_t>;

// Decodes at most maxBytes of UTF-8 (stopping at a zero byte) into text in place and returns
// whether its contents changed. Decoding never fails and never makes a replacement character:
// a lead byte does not clear the accumulator (a cut sequence adds into the next code point), a
// lone continuation byte gives 0x00-0x3F, 0xF8-0xFF count as four-byte leads and an unfinished
// sequence at the end gives nothing. With newlineToSpace, 10 becomes 32.
bool assign_utf8_codepoints(CodePoints& text, const char* bytes, size_t maxBytes, bool newlineToSpace);
bool assign_utf8_codepoints(CodePoints& text, const std::string& bytes, bool newlineToSpace);
// A new text from the whole string, line breaks kept.
CodePoints make_codepoints(const std::string& bytes);
