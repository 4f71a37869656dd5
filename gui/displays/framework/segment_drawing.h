#pragma once
// Anti-aliased thick line segments added into a float coverage buffer: the exact box-filtered
// area of a line of thickness 2 hw, strip by strip. A segment steeper than 45 degrees is walked
// row strip by row strip (each fully crossed strip receives 2.0 in total), a flatter one column
// strip by column strip. Coordinates are pixels, x to the right, y downwards; pixel (j, i)
// covers [j, j+1) x [i, i+1). Parts outside the buffer are skipped; a segment with an end point
// that is not finite, or of zero length, adds nothing. The spans are evaluated in double
// precision and added into the float cells. No allocation.
#include <cstdint>

struct CoverageTarget {
    float* cells = nullptr;  // width x height, row-major
    int64_t width = 0;
    int64_t height = 0;
    float halfLineWidth = 0.5f;
};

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
