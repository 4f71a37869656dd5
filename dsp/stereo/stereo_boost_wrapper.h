#pragma once
// The multiband stereo boost: splits the two-channel frame into five bands with its six-band
// splitter, raises the side (L-R) of bands 2 .. 5 toward the level of their mid (L+R), leaves
// band 1 alone, sums the bands again and, while the reverb-protection byte is set, runs the band
// post-process of its StereoBoost2 against a copy of the input.
//
// Roles of the splitter's members in this block (per band j = 1 .. 5):
//   gainMemoryA[j] = (mid gain gM, side gain gS), gainMemoryB[j][0] = level peak;
//   gainShadowA / gainShadowB = their checkpoint copies; unitRowA[2j], [2j + 1] = mid and side
//   release ramps, unitRowB the same checkpointed; markerValue = the sample rate of the layout
//   (-1: none); markerRow[j] = band gain of the layout (-1 until the first layout);
//   crossoverMarkers = copies of the record's layout values; spectrumRowsA = the two forward
//   spectra; spectrumRowsB = the two band buffers; bandSignalA[j] = band j's interleaved signal,
//   bandSignalB[j] = its analysis region (overlap-added with the synthesis window);
//   blockCounter counts calls; stateByte1 = has run; split = layout and statistics.
#include <cstdint>
#include <memory>

#include "dsp/common/audio.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/stereo/boost_band_settings.h"
#include "platform/aligned.h"

class StereoBoost2;
struct ChainContext;
struct ScratchRecord;

class StereoBoostWrapper : public AlignedNew<StereoBoostWrapper>, public Audio {
public:
    using Splitter = Multiband2<6, true, false, true, false, false>;
    static constexpr int kMaxOrder = multiband2_detail::SplitterState<true>::kMaxOrder;
    static constexpr int kChannelStride = 4224;
    static constexpr float kCopyScale = 1.175f;

    // reverbProtection: the settings byte that switches the band post-process on (may be null:
    // off). Builds the StereoBoost2, the band record and the splitter (with the record attached),
    // then resets. A failed allocation prints the allocation message and ends the process.
    explicit StereoBoostWrapper(const uint8_t* reverbProtection);
    // Deletes the StereoBoost2 and the splitter, then frees the band record.
    ~StereoBoostWrapper() override;
    // Base reset; refills the band record with its defaults. The splitter and the StereoBoost2
    // keep their state.
    void Reset() override;

    // One frame in place: signal = left channel, right channel kChannelStride floats later, the
    // chain context's frame length each. work: the worker's scratch record; large: the worker's
    // large buffer, handed to the post-process. Orders above kMaxOrder, a context without a
    // positive rate or without its FFT plan leave the signal unchanged. Allocates nothing.
    void Process(const ScratchRecord* work, float* large, const ChainContext* context, float* signal);

    // The side followers of bands 2 .. 5 over the n samples of the splitter's band signals
    // (bandSignalA, in place) and analysis regions (bandSignalB), from the state checkpointed at
    // the previous frame's hop; the state at sample hop is checkpointed again (after the frame
    // when hop >= n) and the state after the frame kept. sums: the statistics of the frame, the
    // mean level, side and output side of each sample summed over the four bands.
    struct FollowerSums {
        double level = 0.0, side = 0.0, out = 0.0;
        int32_t counted = 0;
    };
    static void SideFollowers(Splitter& sp, const BoostBandSettings& b, int n, int hop, FollowerSums& sums);

    multiband2_detail::BoostStatistics& Statistics() { return splitter->split.statistics; }

    std::unique_ptr<StereoBoost2> bandProcessor;
    std::unique_ptr<Splitter> splitter;
    std::unique_ptr<BoostBandSettings> bands;
    const uint8_t* settings = nullptr;

private:
    bool LayoutCurrent(float rate, const float gains[5]) const;
};
