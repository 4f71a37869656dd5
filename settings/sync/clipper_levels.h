#pragma once
// Engine values derived from the limiting and highs settings, computed one way by the builder and
// every pass (the file is built without fused multiply-add, so an unchanged setting always gives
// the same bits and counts no change).

// A gate level of the Dezedere Rediv from its threshold t and a band weight w:
// ((3276.8 t) w) 0.125 in single precision; below 0.1, or not a number, it is 0.1.
float highs_gate_level(float t, float w);
// The controlled distortion's curve offset in dB from its base level v: 20 log10(1 + max(0, v)),
// as the natural logarithm times 20 over 2.3025851 in single precision.
float distortion_offset_db(float v);
