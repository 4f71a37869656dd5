#pragma once
// Anti-aliased thick line segments added into a float coverage buffer: the exact box-filtered
// area of a line of thickness 2 hw, strip by strip. A segment steeper than 45 degrees is walked
// row strip by row strip (each fully crossed strip receives 2.0 in total), a flatter one column
// strip by column strip. Coordinates are pixels, x to the right, y downwards; pixel (j, i)
// covers [j, j+1) x [i, i+1). Parts outside the buffer are skipped; a segment with an end point
// that is not finite, or of zero length, adds nothing. The spans are evaluated in double
// precision and added into the float cells. No allocation.
#include <algorithm>
#include <bit>
#include <cstdint>

struct CoverageTarget {
    float* cells = nullptr;  // width x height, row-major
    int64_t width = 0;
    int64_t height = 0;
    float halfLineWidth = 0.5f;
    // Optional: per row, maskWords words of bits, bit c set when the drawing touched a column of
    // the chunk c (columns 16 c .. 16 c + 15).
    uint64_t* chunkMask = nullptr;
    int64_t maskWords = 0;
};

namespace segment_drawing {
constexpr int kChunkShift = 4;  // 16 columns a chunk
inline int64_t mask_words(int64_t width) { return ((width + 15) / 16 + 63) / 64; }
// Calls run(first, end) for each run of touched columns [first, end) of one row's mask (runs do
// not continue across words).
template <class F>
void for_each_run(const uint64_t* mask, int64_t words, int64_t width, F run) {
    for (int64_t w = 0; w < words; ++w) {
        uint64_t bits = mask[w];
        while (bits) {
            const int start = std::countr_zero(bits);
            const uint64_t from_start = bits >> start;
            const int length = from_start == ~uint64_t{0} ? 64 - start : std::countr_zero(~from_start);
            const int64_t from = (w * 64 + start) << kChunkShift;
            const int64_t to = std::min<int64_t>((w * 64 + start + length) << kChunkShift, width);
            if (from < to) run(from, to);
            bits = start + length >= 64 ? 0 : bits & (~uint64_t{0} << (start + length));
        }
    }
}
}  // namespace segment_drawing

namespace segment_drawing {
// By rows when |dy| > |dx|, else by columns.
void draw_segment(const CoverageTarget& t, float x0, float y0, float x1, float y1);
void draw_segment_by_rows(const CoverageTarget& t, float x0, float y0, float x1, float y1);
void draw_segment_by_columns(const CoverageTarget& t, float x0, float y0, float x1, float y1);
// One row strip in which the centre line runs from xa to xb, horizontal half thickness h,
// scaled by weight; the column form exchanges the axes.
void add_row_span(const CoverageTarget& t, int64_t row, double xa, double xb, double weight, double h);
void add_column_span(const CoverageTarget& t, int64_t column, double ya, double yb, double weight, double v);
}  // namespace segment_drawing
