#pragma once
// Test frequencies of the FM transmitter calibration points.

// The frequency in Hz of calibration point index: 0, then 20 Hz doubling up to 10,240 Hz
// (indices 1 - 10), then 19, 23, 28, 33, 38, 43, 48, 53 and 57 kHz (indices 11 - 19); any
// larger index gives 192,000 Hz.
float frequency_choice(unsigned index);
