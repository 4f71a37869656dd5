#pragma once
// Web graph encoders: turn a display parameter's data into the rows a browser draws; the
// display parameters call them while they write their web records. The wave encoder
// rasterises a wave's window per column (top and bottom rows at three intensity steps and the
// marker limits); the column words follow the wave's web record layout. The spectrum, RF,
// band and equalizer encoders return a run of 16-bit words that the parameter appends
// unchanged; the multiplex encoder fills per-column rows that its parameter writes.
//
// Rows count from the top of the graph (row 0) to its height; levels are drawn on decibel
// scales. Each web worker thread has its own work area (graph_work_area), so encoders need no
// lock of their own; the parameters lock what they share.
#include <cstdint>
#include <vector>

class PWave;
class PMpx;
class PDcWave;
class PSpectrum;
class PRf;
class PMbBands;
class PPeq;
struct FftSpec;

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

// The scratch of one web worker: sample and spectrum buffers, transform set-ups made on first
// use, and the run of words an encoder returns (valid until the next encoder call).
struct GraphWorkArea {
    GraphWorkArea() = default;
    ~GraphWorkArea();
    GraphWorkArea(const GraphWorkArea&) = delete;
    GraphWorkArea& operator=(const GraphWorkArea&) = delete;
    // The transform of 2^order points (null when it cannot be made).
    FftSpec* Fft(int order);

    std::vector<uint16_t> words;
    std::vector<float> samples;
    std::vector<float> spectrum;
    std::vector<float> response;
    std::vector<int32_t> traces[4];
    FftSpec* fft[17] = {};
};
// This thread's work area.
GraphWorkArea& graph_work_area();

// A run of words to append: words[0 .. count - 1].
struct GraphRun {
    const uint16_t* words = nullptr;
    int count = 0;
};

// Row of a level on a decibel scale: 0 dB (relative to reference) at row 0, rangeDb below it at
// row height; limited to 0..height.
int32_t db_row(float level, float reference, float rangeDb, int height);

// Rasterises the view's window of the wave into width columns of height rows; false when the
// ring does not yet hold the window (the graph is not sent this time).
bool encode_wave_columns(PWave& wave, int scope, int width, int height, WaveColumns& out);
// Eight words per column from startDataX on: start2, start3, start4, end4, end3, end2, endred1,
// startred2, each limited to 0..32767.
void write_wave_column_words(const WaveColumns& cols, uint16_t* out, int& pos);

// The declipper's capture: min(captured length, 512) points around the loudest one, rasterised
// as a wave (trace 1 at the first intensity step, trace 2 at the second, the marker trace as the
// red limits), whole each time. False when there is nothing captured.
bool encode_dc_wave_graph(GraphWorkArea& area, int width, int height, PDcWave& wave, float displayDelay,
                          WaveColumns& out);

// The multiplex spectrum: GetEffectiveZoom samples of the view's window (rounded down to a power
// of two), Blackman-Harris windowed, transformed; the magnitudes up to the top frequency on a
// 90 dB scale below full scale, one column per display column (at most one per bin). Each column
// is lit from its level down to the bottom row. Returns the number of columns, 0 when nothing
// could be read.
int encode_mpx_graph(GraphWorkArea& area, int scope, int width, int height, PMpx& mpx, float displayDelay,
                     WaveColumns& out);
// Six words per column (T1, T2, T3, B3 + 1, B2 + 1, B1 + 1) by the multiplex display's rules.
void write_mpx_column_words(const WaveColumns& cols, int n, uint16_t* out, int& pos);

// The spectrogram: width frames of the view's bank (the parameter's channel count; none when it
// is negative), oldest first, each the word height - 1 and height point bytes packed two a word
// (an odd count repeats its last byte). Point 0 sums the highest bins; a point's byte is
// 1024 x (sum / max(peak, 512))^(1/4), at most 1023, divided by 4, the peak being the largest
// frame peak of the newest width + 1 frames.
GraphRun encode_spectrum_graph(GraphWorkArea& area, int scope, int width, int height, PSpectrum& spectrum);
// The RF view over 340 mask units, 170 either side of the carrier: width mask words, then width
// pairs of level and peak-hold rows (2 % of the height a dB below 1.0, bins -122..122
// interpolated; height, height outside). Empties the peak hold afterwards, also for width 0.
GraphRun encode_rf_graph(GraphWorkArea& area, int width, int height, PRf& rf);
// Band graph: a flags word (bit 0 band curves follow, bit 1 live levels follow); with the curves
// the band count, then per band its flag byte and width rows of its curve A (48 dB scale); with
// the live levels the peak rows (60 dB below full scale) of the last 256 samples of ring A and
// ring B, ending the display delay back.
GraphRun encode_mb_bands_graph(GraphWorkArea& area, int scope, int width, int height, PMbBands& bands,
                               bool curveChanged, float displayDelay, bool liveChanged);
// Equalizer graph: a flags word (bit 0 curve follows, bit 1 live spectrum follows) and the graph
// range R (dB); with the curve, width rows of the response at 10 x 2400^(x / (width - 1)) Hz
// (+R dB at row 0, -R at the bottom, limited to the Nyquist frequency); with the live spectrum,
// width rows of the ring's last 4096 samples (Hann window) on a 96 dB scale below full scale at
// the same frequencies.
GraphRun encode_peq_graph(GraphWorkArea& area, int scope, int width, int height, PPeq& peq, bool curveChanged,
                          float displayDelay, bool liveChanged, int viewIndex, float sampleRate);
