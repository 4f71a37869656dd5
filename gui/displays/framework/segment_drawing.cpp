#include "gui/displays/framework/segment_drawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace segment_drawing {

namespace {

bool finite4(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Adds the box-filtered profile of one strip to count cells starting at cell first of a line of
// cells step apart (a row: step 1; a column: step width). The strip's centre line runs from lo
// to hi (lo <= hi) along the line, its half thickness is h.
// Returns the cells it touched as [first, last] (first > last: none).
std::pair<int64_t, int64_t> add_span(float* cells, int64_t step, int64_t cellCount, double lo, double hi, double weight,
                                     double h) {
    constexpr std::pair<int64_t, int64_t> none{1, 0};
    if (!(std::isfinite(lo) && std::isfinite(hi) && std::isfinite(weight) && std::isfinite(h))) return none;
    const double p = hi - lo;
    const double s = 2.0 * h;
    const double q = p > 0.0 ? 0.5 / p : 0.0;
    const double a = lo - h;
    const double b = hi + h;
    // Cells floor(a) .. ceil(b) - 1, cut to the line before any conversion to an integer.
    const double first = std::max(std::floor(a), 0.0);
    const double last = std::min(std::ceil(b) - 1.0, double(cellCount - 1));
    if (!(first <= last)) return none;
    const int64_t j0 = static_cast<int64_t>(first);
    const int64_t j1 = static_cast<int64_t>(last);
    for (int64_t j = j0; j <= j1; ++j) {
        const double u0 = std::max(double(j), a) - a;
        const double u1 = std::min(double(j + 1), b) - a;
        double cov = u1 - u0;
        if (u0 < p) {
            const double e0 = p - u0;
            const double e1 = std::max(p - u1, 0.0);
            cov -= (e0 * e0 - e1 * e1) * q;
        }
        if (u1 > s) {
            const double f1 = u1 - s;
            const double f0 = std::max(u0 - s, 0.0);
            cov -= (f1 * f1 - f0 * f0) * q;
        }
        cells[j * step] += static_cast<float>(cov * weight);
    }
    return {j0, j1};
}

void mark(const CoverageTarget& t, int64_t row, int64_t first, int64_t last) {
    if (!t.chunkMask || first > last) return;
    uint64_t* m = t.chunkMask + row * t.maskWords;
    for (int64_t c = first >> kChunkShift; c <= (last >> kChunkShift); ++c) m[c >> 6] |= uint64_t{1} << (c & 63);
}

// The segment drawing along one axis: "major" is the axis whose strips are walked (y for rows),
// "minor" the other. strips: the number of strips along the major axis; spanCells: the number
// of cells along the minor axis. addSpan(strip, minorFrom, minorTo, weight, half).
template <class AddSpan>
void draw_by_strips(double minor0, double major0, double minor1, double major1, float hw, int64_t strips,
                    AddSpan addSpan) {
    if (major0 > major1) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
    }
    const double d = major1 - major0;
    if (!(d > 0.0)) return;
    const double m = (minor1 - minor0) / d;
    const double c = minor0 - m * major0;
    const auto at = [&](double u) { return c + m * u; };
    const double length2 = (minor1 - minor0) * (minor1 - minor0) + d * d;
    const double h = double(hw) * d / std::sqrt(length2);
    if (!(h > 0.0) || !std::isfinite(h)) return;
    const double k = 1.0 / h;
    const double fFirst = std::floor(major0);
    const double fLast = std::floor(major1);
    const double top = double(strips);
    const bool firstWhole = major0 == fFirst;
    if (!firstWhole && fFirst >= 0.0 && fFirst < top)
        addSpan(static_cast<int64_t>(fFirst), minor0, at(fFirst + 1.0), (std::min(major1, fFirst + 1.0) - major0) * k, h);
    const double from = std::max(std::ceil(major0), 0.0);
    const double to = std::min(fLast, top);
    if (from < to) {
        const int64_t i0 = static_cast<int64_t>(from);
        const int64_t i1 = static_cast<int64_t>(to);
        for (int64_t i = i0; i < i1; ++i) addSpan(i, at(double(i)), at(double(i + 1)), k, h);
    }
    if (major1 != fLast && fLast >= 0.0 && fLast < top && (fLast != fFirst || firstWhole))
        addSpan(static_cast<int64_t>(fLast), at(fLast), minor1, (major1 - fLast) * k, h);
}

}  // namespace

void add_row_span(const CoverageTarget& t, int64_t row, double xa, double xb, double weight, double h) {
    if (!t.cells || row < 0 || row >= t.height || t.width <= 0) return;
    const auto [first, last] = add_span(t.cells + row * t.width, 1, t.width, std::min(xa, xb), std::max(xa, xb), weight, h);
    mark(t, row, first, last);
}

void add_column_span(const CoverageTarget& t, int64_t column, double ya, double yb, double weight, double v) {
    if (!t.cells || column < 0 || column >= t.width || t.height <= 0) return;
    const auto [first, last] = add_span(t.cells + column, t.width, t.height, std::min(ya, yb), std::max(ya, yb), weight, v);
    if (t.chunkMask)
        for (int64_t row = first; row <= last; ++row) mark(t, row, column, column);
}

void draw_segment_by_rows(const CoverageTarget& t, float x0, float y0, float x1, float y1) {
    if (!finite4(x0, y0, x1, y1)) return;
    draw_by_strips(x0, y0, x1, y1, t.halfLineWidth, t.height,
                   [&](int64_t row, double a, double b, double w, double h) { add_row_span(t, row, a, b, w, h); });
}

void draw_segment_by_columns(const CoverageTarget& t, float x0, float y0, float x1, float y1) {
    if (!finite4(x0, y0, x1, y1)) return;
    draw_by_strips(y0, x0, y1, x1, t.halfLineWidth, t.width,
                   [&](int64_t column, double a, double b, double w, double v) { add_column_span(t, column, a, b, w, v); });
}

void draw_segment(const CoverageTarget& t, float x0, float y0, float x1, float y1) {
    if (!finite4(x0, y0, x1, y1)) return;
    if (std::fabs(y1 - y0) > std::fabs(x1 - x0))
        draw_segment_by_rows(t, x0, y0, x1, y1);
    else
        draw_segment_by_columns(t, x0, y0, x1, y1);
}

}  // namespace segment_drawing
