#pragma once
// The spectral multiband blocks with a fixed number of bands B: the eleven-band block
// <11, true, true, true, true, true>, the eight-band block <8, false, true, true, false, true>
// and the six-band splitter <6, true, false, true, false, false>. This file holds their
// construction, reset and the two band routines their processing shares; the eleven-band
// processing is in multiband2_process11.cpp, the eight-band gate's in multiband2_gate.cpp and the
// six-band splitter's in the stereo boost (dsp/stereo). Here the member groups carry their
// construction and reset values.
#include <atomic>
#include <cstdint>

#include "dsp/common/audio.h"
#include "dsp/multiband/multiband2_eleven.h"
#include "dsp/multiband/multiband2_gate.h"
#include "dsp/multiband/multiband2_splitter.h"
#include "platform/aligned.h"

struct ChainContext;

// For every bin k in [start, end): outA[k] = inA[k] x gains[k], outB[k] = inB[k] x gains[k]
// (complex rows of interleaved re, im). Writes exactly those bins; nothing when start >= end.
void multiband2_split_bands(int start, int end, const float* gains, const float* inA, const float* inB, float* outA,
                            float* outB);
// The same on whole groups of four bins from start while a group's first bin is below end: up to
// three bins past end are written too. start must be a multiple of four and the rows 16-byte
// aligned there, with room past end.
void multiband2_apply_gains(int start, int end, const float* gains, const float* inA, const float* inB, float* outA,
                            float* outB);

namespace multiband2_detail {
// Per-band state that only the eleven-band block has.
template <int B, bool Present>
struct ElevenBandState {};
template <int B>
struct ElevenBandState<B, true> {
    float unitGroups[6][B][2];
    float unitGroupCopies[6][B][2];
    float zeroGroups[2][B][2];
    float zeroRow[B];
    float unitRowCopiesA[B][2 * B];
    float unitRowCopiesB[B][2 * B];
};
// The further unit row of the eight-band block and the splitter.
template <int B, bool Present>
struct WideUnitRow {};
template <int B>
struct WideUnitRow<B, true> {
    float row[4 * B];
};
}  // namespace multiband2_detail

template <int Bands, bool A, bool B, bool C, bool D, bool E>
class Multiband2 : public AlignedNew<Multiband2<Bands, A, B, C, D, E>>, public Audio {
public:
    static constexpr int kBands = Bands;
    static constexpr bool kEleven = D;  // only the eleven-band block has D set
    static constexpr int kCtorUnit = Bands == 6 ? 4 : Bands;
    static constexpr int kBandRow = 8192;

    explicit Multiband2(void* settings);
    ~Multiband2() override;
    Multiband2(const Multiband2&) = delete;
    Multiband2& operator=(const Multiband2&) = delete;

    // Clears the band rows, counters and history; limits every gain memory to at most 1.0.
    void Reset() override;
    // The ten-band compressor of the eleven-band block (dsp/multiband/multiband2_process11.cpp):
    // the band engine of Process8 on ten bands whose centres the settings give, with the
    // neighbour term of the band level, the three-band gain coupling, locking of bands 1 and 2,
    // the voice protection, the stereo enhancer of bands 3 .. 10, the slope protection and the
    // final limiter over the band sum. channels is not used (both channels are processed);
    // subtract: 1 gives the frame minus the processed bands, 0 the processed bands. Frames above
    // 2^12 samples, or a context without its window set, pass unchanged.
    void Process11(void* fftWork, float* pair, ChainContext* context, float* frame, int channels, bool subtract);

    // The seven-band band limiter of the eight-band block (dsp/multiband/multiband2_gate.cpp).
    // fftWork: the FFT work buffer of the call. pair: two runs of 4,096 floats for the time
    // output of the re-band-limited bands (null: worked in the block's own accumulators).
    // frame: the two channels (the second 4,224 floats after the first), N samples each, in
    // place. subtract: 1 gives the frame minus the sum of the limited bands (the gate), 0 the
    // sum itself. Frames above 2^12 samples, or a context without its window set, pass
    // unchanged.
    void Process8(void* fftWork, float* pair, ChainContext* context, float* frame, bool subtract);
    // What the first Process8 call for this context's frame geometry would build, built ahead of
    // it: the FFT order and rate taken from the context, one copy of the settings and the band
    // layout for them. The first Process8 then finds the layout current and builds nothing (the
    // layout is the one it would have made); a settings change later still rebuilds it there.
    // Runs where Process8 would (never beside a Process8 call of the block).
    void PrepareLayout8(const ChainContext* context);

    float gainMemoryA[Bands][2];
    float gainMemoryB[Bands][2];
    float gainShadowA[Bands][2];
    float gainShadowB[Bands][2];
    float unitRowShort[2 * Bands - 2];
    float unitRowA[2 * Bands];
    float unitRowB[2 * Bands];
    [[no_unique_address]] multiband2_detail::WideUnitRow<Bands, !D> wideUnitRow;
    float ctorUnitRow[kCtorUnit];
    float zeroRows[3][2 * Bands];
    float zeroSmall[Bands];
    float eightValues[8];
    float history[Bands][512];
    float crossoverMarkers[Bands - 1];
    float markerRow[Bands];
    float markerValue = -1.0f;
    int32_t markerInts[2];
    uint8_t flagBytes[4 * Bands + 2];
    alignas(64) float spectrumRowsA[2][4112];
    alignas(64) float spectrumRowsB[2][8208];
    float bandSignalA[Bands][kBandRow];
    float bandSignalB[Bands][kBandRow];
    int32_t blockCounter = 0;
    int64_t blockCounter64 = 0;
    uint8_t stateByte1 = 0;
    uint8_t stateByte2 = 0;
    [[no_unique_address]] multiband2_detail::ElevenBandState<Bands, D> eleven;
    // The six-band splitter's layout and statistics (dsp/multiband/multiband2_splitter.h).
    [[no_unique_address]] multiband2_detail::SplitterState<Bands == 6 && !B> split;
    // The seven-band band limiter's state (dsp/multiband/multiband2_gate.h).
    [[no_unique_address]] multiband2_detail::GateState<Bands == 8> gate;
    // The ten-band compressor's state (dsp/multiband/multiband2_eleven.h).
    [[no_unique_address]] multiband2_detail::ElevenState<Bands == 11> wide;
    // Block values the Audio base does not carry: the sample rate (0 until the chain sets it)
    // and the byte the chain sets per block.
    float sampleRate = 0.0f;
    uint8_t threaded = 0;
    void* settings;
    void* settings2 = nullptr;  // the splitter's second record, set by its wrapper

    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> bandFigures[Bands][2][4] = {};  // per band and channel: peak, level, level scale, gain
    std::atomic<uint8_t> bandRead[Bands][2] = {};      // set by the collector: a new measuring period starts
    std::atomic<float> gateFigures[Bands][2] = {};     // noise gates: two gate figures per band
    std::atomic<uint8_t> gateEnabled = 1;
    std::atomic<double> stereoSums[3] = {};            // main multiband: the three stereo boost sums
    std::atomic<int32_t> stereoCount = 0;              // samples in the sums
    std::atomic<uint8_t> stereoRestart = 0;            // set by the collector: the next call starts the sums again
};

extern template class Multiband2<11, true, true, true, true, true>;
extern template class Multiband2<8, false, true, true, false, true>;
extern template class Multiband2<6, true, false, true, false, false>;
