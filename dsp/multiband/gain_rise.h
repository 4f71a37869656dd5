#pragma once
// The coupled or linked gains of a nine-band block's Compressor bands: a gain row may rise by at
// most 0.75 % an element towards lower elements (a pass from the top element down, written back),
// and a second pass up from element 0, continuing the first, scales the band's signal row by the
// band's output gain times the limited gain. The passes are recurrences along the row; separate
// rows are independent.

struct RiseLimitedRow {
    float* gains;   // m elements, limited in place by the downward pass
    float* signal;  // m elements, scaled in place
    float outputGain;
};

// One row.
void limit_rise_and_apply(const RiseLimitedRow& row, int m);
// Four rows side by side, one a lane, each with the one-row form's operations in their order:
// every row comes out as limit_rise_and_apply leaves it, bit for bit.
void limit_rise_and_apply4(const RiseLimitedRow rows[4], int m);
