#pragma once
// Loading of one 256-sample analysis frame.

// Each 128-sample half of frame is src times the matching half of window when its flag is set,
// else src copied.
void window_frame(float* frame, const float* src, bool first_half, bool second_half, const float* window);
