#pragma once
// The band display's and the equaliser's formulas, written out again for the picture tests
// (compiled without floating-point contraction, as the renderers' own arithmetic may be).
#include <cstdint>
#include <vector>

namespace curve_reference {

// Columns of the vertical frequency grid on a display W pixels wide.
std::vector<int> frequency_grid_columns(int width);
// Rows of the band display's level grid (m = 1 .. 47) on a display H pixels high.
std::vector<int> level_grid_rows(int height);
// Rows of the equaliser's value grid.
std::vector<int> value_grid_rows(int height, int range, bool unipolar);
// The band display's row of gain g (drive 1).
float gain_row(float g, int height);
// Frequency at the centre of column x.
float column_frequency(int x, int width);
// The equaliser's row of value v.
float value_row(float v, int height, int range, bool unipolar);

}  // namespace curve_reference
