#pragma once
// Web graph encoders: turn a display parameter's data into the rows a browser draws. The wave
// encoder rasterises a wave's window per column (top and bottom rows at three intensity steps
// and the marker limits); the column words follow the wave's web record layout.
#include <cstdint>
#include <vector>

class PWave;

struct WaveColumn {
    int32_t top[3] = {9999, 9999, 9999};  // 9999 = none
    int32_t bottom[3] = {0, 0, 0};        // 0 = none
    int32_t markerHigh = 0;
    int32_t markerLow = 0;
};

struct WaveColumns {
    int32_t scrollX = 0;
    int32_t startDataX = 0;
    std::vector<WaveColumn> columns;
};

// Rasterises the view's window of the wave into width columns of height rows; false when the
// ring does not yet hold the window (the graph is not sent this time).
bool encode_wave_columns(PWave& wave, int scope, int width, int height, WaveColumns& out);
// Eight words per column from startDataX on: start2, start3, start4, end4, end3, end2, endred1,
// startred2, each limited to 0..32767.
void write_wave_column_words(const WaveColumns& cols, uint16_t* out, int& pos);
