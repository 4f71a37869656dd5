#pragma once
// The frame record that the engine hands to the main framework per sample frame.
struct IoFrame {
    float input[16] = {};
    float side[16] = {};
    float output[16] = {};
    float aux[16] = {};
};
