#pragma once
// Web graph encoders: turn a display parameter's data into the words a browser draws; the
// display parameters call them while they write their web records. The wave, declipper-capture
// and multiplex encoders draw anti-aliased points into coverage layers (top and bottom row per
// column at three intensity steps, and the marker limits), which their parameters write as
// column span codes. The spectrum, RF, band and equalizer encoders return a run of 16-bit words
// that the parameter appends unchanged.
//
// Rows count from the top of the graph (row 0) to its height. Each web worker thread has its
// own work area (graph_work_area), so encoders need no lock of their own; the parameters lock
// what they share.
#include <cstdint>
#include <vector>

class PWave;
class PMpx;
class PDcWave;
class PSpectrum;
class PRf;
class PMbBands;
class PPeq;
class OldSamples;
class BlackmanHarris;

// Columns of the coverage layers (the widest wave record and its four columns of margin fit).
constexpr int kGraphColumns = 4096;
constexpr int32_t kNoTopRow = 9999;
// Transform bins the band display's column table holds (a transform of at most 4096 points).
constexpr int kMbTableBins = 2048;

// The rows a layer covers in each column: top kNoTopRow and bottom 0 when it covers none.
struct CoverageLayer {
    int32_t top[kGraphColumns];
    int32_t bottom[kGraphColumns];
};

// The scratch of one web worker: sample buffers, the coverage layers, the caches of the
// equalizer and band records, and the run of words an encoder returns (valid until the next
// encoder call).
struct GraphWorkArea {
    GraphWorkArea();
    ~GraphWorkArea();
    GraphWorkArea(const GraphWorkArea&) = delete;
    GraphWorkArea& operator=(const GraphWorkArea&) = delete;

    std::vector<uint16_t> words;
    std::vector<float> samples;
    std::vector<int32_t> traces[4];

    // The wave raster: layer 0 takes the pixels of coverage level 0 and is never sent; layers 1
    // to 3 the three intensity steps. The marker limits per column (high empty 0, low empty
    // kNoTopRow) and the two header ints the raster writes.
    CoverageLayer layers[4];
    int32_t markHigh[kGraphColumns];
    int32_t markLow[kGraphColumns];
    int32_t scroll = 0;
    int32_t firstColumn = 0;
    std::vector<float> samplesB;
    // The 33-band overlay: the ring's last samples (kept while a ring is frozen), their spectrum
    // and the analyser that windows and transforms them (made on first use).
    std::vector<float> audioBands;
    std::vector<float> audioSpectrum;
    BlackmanHarris* analyser = nullptr;
    // The equalizer this worker sent last and its data's change counter then (-1: none), and
    // the two response curves (44.1 and 48 kHz) of its records.
    uint64_t peqSent = 0;  // the equalizer's serial
    int32_t peqCounter = -1;
    std::vector<float> peqCurves[2];
    // The band display's column of each transform bin (-1: below 10 Hz, not drawn), the rate,
    // width and transform size it was built for, and how often it was built.
    int32_t mbColumn[kMbTableBins] = {};
    float mbRate = -1.0f;
    int32_t mbWidth = -1;
    int32_t mbSize = -1;
    int32_t mbTableBuilds = 0;
};
// This thread's work area.
GraphWorkArea& graph_work_area();

// A run of words to append: words[0 .. count - 1].
struct GraphRun {
    const uint16_t* words = nullptr;
    int count = 0;
};


// The coverage levels (0..3) of a point by its horizontal and vertical eighths: 8 rows of 32
// entries, the group of eighth fx in row fy holding the levels of the pixel, its right
// neighbour, the pixel below and the pixel below-right.
const uint8_t* coverage_table();

// Anti-aliased raster of samples start..count - 1 of values (one column step (width - 1) / count a
// sample, the rows of +-32768 spanning the middle of the height) into layers 1 to 3, with the
// marker limits of the samples whose marker value (markers[i >> markerShift]) is set when marked
// is true. Writes the header ints: the scroll value and the first column the new samples
// changed. Without samples (count 0) the columns are cleared and the first column is width: no
// column is sent.
void rasterize_wave(GraphWorkArea& area, int width, int height, int count, int start, const float* values,
                    const float* markers, bool marked, int markerShift);
// The six words of column c of layers 1 to 3 (tops of levels 1, 2, 3, bottoms + 1 of levels 3, 2,
// 1, empty layers taking their neighbours' rows); limited first to 0..32767 when limit is set.
void write_span_code(const GraphWorkArea& area, int c, bool limit, uint16_t* out, int& pos);
// Columns from..width - 1, eight words each: the limited span code, the higher of this and the
// previous column's high markers and the lower of their low markers.
void write_marker_columns(const GraphWorkArea& area, int from, int width, uint16_t* out, int& pos);

// The newest samples of a wave or goniometer: sets the header ints to 0, then rasterises the
// samples the view's window holds when the ring holds them; unless forced only those from the
// samples the last refresh brought (and three columns before them) on.
void encode_wave_graph(GraphWorkArea& area, int scope, int width, int height, PWave& wave, bool forced,
                       float displayDelay);
// The declipper's capture: at most 512 points of trace 1 around the loudest one, rasterised
// whole with the capture's marker trace.
void encode_dc_wave_graph(GraphWorkArea& area, int width, int height, PDcWave& wave, float displayDelay);
// The multiplex spectrum drawn as points: GetEffectiveZoom samples of the view's window (rounded
// down to a power of two), Blackman-Harris windowed and transformed, bins up to the scale
// frequency, the sum of three neighbouring magnitudes on a logarithmic row scale. Returns the
// number of columns: one a bin plus one when there are fewer bins than columns, else width.
int encode_mpx_graph(GraphWorkArea& area, int scope, int width, int height, PMpx& mpx, float displayDelay);

// Samples of the 33-band overlay.
constexpr int kAudioBandSamples = 8192;
// The 33-band overlay of the equalizer and band displays at words[q .. q + 33] (words grows to
// hold them): 33, then per band of two thirds of an octave (band n from 2^((n - 2) / 3) to
// 2^(n / 3) of 96 kHz / rate bins, band 1 from 1) 32 x max(6 ln(sqrt(band power) + 1) - floor, 0),
// 32767 above 1023.953125. The last 8192 samples (times the ring's step) of the ring's reader
// slot, ending the display delay back (256 steps back without a delay), Blackman-Harris windowed
// and transformed. Returns q + 34.
int encode_audio_bands(GraphWorkArea& area, int scope, OldSamples& ring, int q, float displayDelay,
                       float floorValue);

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
// Band graph: sets (2 with the flat-response set, else 1), the band count and the overlay flag
// (0, 0 and the overlay flag when no curve is asked for); with the curves, per set and band its
// flag word (1 for every band while none is monitored) and width rows of curve A (set 0) or A x B
// (set 1) on a logarithmic axis from 10 Hz at column 0 to 24 kHz at column width, H right of the
// last bin; with the overlay flag the 33-band overlays of rings A and B (floor 84; 0 without a
// ring). The axis table is rebuilt only when the rate, width or transform size changes.
GraphRun encode_mb_bands_graph(GraphWorkArea& area, int scope, int width, int height, PMbBands& bands,
                               bool curveFlag, bool overlayFlag, float displayDelay);
// The largest transform size whose curve (N / 2 values) an equalizer record carries.
constexpr int kPeqMaxFftSize = 50176;
// Equalizer graph: the display level, the percentage flag and the overlay flag; with the overlay
// flag the 33-band overlay of the ring (floor 108 - 4 x level; the word 0 without a ring); then
// the word 0 while this worker already sent the equalizer's current data and no curve is asked
// for, else the band count, a word per band (512 a unit around 32768) and the response at 44.1
// and 48 kHz as N / 2 followed by N / 2 words on the same scale. Empty without a model, and for
// a transform size above kPeqMaxFftSize (its curve does not fit the record's buffers).
GraphRun encode_peq_graph(GraphWorkArea& area, int scope, PPeq& peq, bool curveFlag, bool overlayFlag,
                          float displayDelay, int fftSize);
