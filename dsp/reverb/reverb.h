#pragma once
// The room reverb: builds the impulse response of a rectangular room (or plate) by the image-
// source method, a few cells of images per frame (slices of a cell in the low-latency chain),
// hands it to its convolution state (the low-latency block once complete) and convolves
// the difference signal of a stereo frame with it (a mono frame directly).
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "dsp/common/audio.h"
#include "dsp/filters/impulse_fir.h"
#include "dsp/reverb/reverb_settings.h"
#include "platform/aligned.h"

class Equalizer;
struct ChainContext;
struct ScratchRecord;

class Reverb : public AlignedNew<Reverb>, public Audio {
public:
    static constexpr int kOrder = 12;
    static constexpr int kEqualizerIndex = 2;
    static constexpr int kResponse = 61440;      // longest response (samples)
    static constexpr int kMaxIndex = 512;        // image indices per axis: -512 .. 512
    static constexpr int kCellSide = 48;         // image indices per cell side (x and y)
    static constexpr int kCellDepth = 24;        // and z, so that a cell holds at most 55,296 images
    static constexpr int kCellsPerAxis = (2 * kMaxIndex + 1 + kCellSide - 1) / kCellSide;    // 22
    static constexpr int kCellsDepth = (2 * kMaxIndex + 1 + kCellDepth - 1) / kCellDepth;    // 43
    static constexpr int kMaxCells = kCellsPerAxis * kCellsPerAxis * kCellsDepth;
    static constexpr int kImagesPerCall = 55296;
    // The low-latency chain's share: its 32-sample hop cannot carry a whole cell (55,296 images
    // took more than half of a 667 us hop on the bench machine), so it walks the cells in slices
    // of one x index (at most 48 x 24 images), four full slices a call: the same images in the
    // same order, over 12 times as many calls.
    static constexpr int kLowLatencyImagesPerCall = 4 * kCellSide * kCellDepth;
    static constexpr float kTaken = 1000001.0f;   // distance of a taken cell

    // settings: the reverb record (a ReverbSettings or null: frames pass); equalizerSettings: its
    // equalizer-on byte; both kept as given. Builds the ImpulseFIR<16> and the Equalizer (index 2,
    // the chain's low-latency flag, order 12); a failed allocation prints the allocation message
    // and ends the process. The settings object's equaliser record is not an EqualizerSettings
    // yet, so the Equalizer is built without a record and leaves the audio unchanged.
    Reverb(void* settings, void* equalizerSettings, int lowLatency);
    // Deletes the ImpulseFIR<16>, then the Equalizer.
    ~Reverb() override;
    // Base reset; clears the two build counters. The owned blocks and the response keep their state.
    void Reset() override;
    // One frame over the planar channel buffers (channel c at 4224 x c), in place: a build step,
    // then the convolution (of the difference signal, mixed back by the wet level, when count > 1).
    void Process(const ScratchRecord* work, const ChainContext* context, float* channels, int count, uint8_t* toggle);
    // What the first Process call at this context's rate and FFT order would start, started ahead
    // of it: the room response restarted for the rate (its build steps stay with the frames) and
    // the convolution's split and spectra built for the frame geometry.
    // Runs where Process would (never beside a Process call of the block).
    void Prepare(const ChainContext* context);
    // The jitter's generator (the block's own, glibc's random_r; seeded 1 at construction).
    void Seed(unsigned seed);

    void* settings;
    void* equalizerSettings;
    int lowLatency;
    std::unique_ptr<ImpulseFIR<16>> impulse;
    std::unique_ptr<Equalizer> equalizer;
    float cached[4];  // last rate, build marker (65536), dimensions, the unused fourth: -1 = none
    int32_t stateWords[2] = {};  // build counter, consecutive skipped builds

    // Build state.
    float rate = 0.0f;
    float key[16] = {};  // path scale, sizes, listener, source, reflection, jitter of the last restart
    float position[6] = {};  // listener x, y, z and source x, y, z times the sizes
    alignas(64) float response[kResponse];
    float cellDistance[kMaxCells];
    int16_t cellStart[kMaxCells][3];
    int32_t index_limit_x = 0, index_limit_y = 0, index_limit_z = 0;
    float reflection_table[3 * kMaxIndex + 1];
    float reference_distance = 0.0f, reference_gain = 0.0f;
    int32_t cells_total = 0, cells_done = 0;  // a cell is done when its last image is added
    int32_t building_cell = -1;  // the cell being walked in slices (-1: none), and its next x index
    int32_t building_x = 0;
    int32_t last_images = 0;   // images added by the last build step
    int32_t builds = 0;        // build steps that added images
    int32_t restarts = 0;

private:
    void Restart(const ReverbSettings& s, int dims);
    // Restarts the response when the rate, the shape or the room differ from the last restart's.
    // False when the settings and rate cannot make a room.
    bool TakeRoom(ReverbSettings& s, int dims);
    // The context's rate and FFT order.
    void TakeContext(const ChainContext* context);
    int CellImages(int cell) const;
    void BuildStep(ReverbSettings& s, int dims);
    float Jitter();
    random_data rng_{};
    char rng_buffer_[64] = {};
};
