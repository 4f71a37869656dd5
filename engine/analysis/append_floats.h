#pragma once
// Copies count floats from source + index to destination + position and advances position by
// count. append_floats_aligned takes 16-byte steps when both pointers are 16-byte aligned and
// count, index and position are multiples of 4; both copy element by element when the ranges lie
// less than 4 floats apart or count is below 4.
void append_floats(int count, int index, int* position, const float* source, float* destination);
void append_floats_aligned(int count, int index, int* position, const float* source, float* destination);
