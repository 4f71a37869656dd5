// Compressor2 block step, gain curve smoothing and the fold of the gain rows.
//
// Names. Fields of the stage record read here: mid/side mode switch4 (set by the owning block);
// second level flag variant1 (the fast defaults: the extra channel step and second level step);
// look-ahead enable pair (variant2, switch7): the look-ahead minimum runs unless the first is set
// and the second clear; skip of the limiter analysis of the bins variant4 (the boost defaults); look-ahead
// lookahead (ms); smoothing frequency lowpass_filter_start (Hz); side-from-mid mix
// speedupValues[0]; side gain speedupValues[1]; side scale factors speedupValues[2] and
// matrix_threshold_relative.
#include <algorithm>
#include <utility>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/multiband/band_loop/band_loop.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_lanes.h"
#include "dsp/zivirazid/gain_expand.h"

namespace {

constexpr int kStride = Compressor2::kRow;
constexpr int kProcessClaims = 7;

// The factor that divides the side on encoding and multiplies it on decoding: one floored value
// for both, so the pair is an exact inverse for every setting.
float SideScale(const Compressor2Settings& s) { return std::max(s.speedupValues[2] * s.matrix_threshold_relative, 0.01f); }

}  // namespace

void Compressor2::Process(const ScratchRecord* work, ChainContext* context, float* channels, int count,
                          uint8_t* order) {
    stepLogCount = 0;
    const int frames = context ? std::clamp(context->frameSize, 0, kStride) : 0;
    float* x0 = channels;
    float* x1 = channels ? channels + kStride : nullptr;

    // Settings analysis (claims nine buffers and copies the records), then seven more. Neither
    // reads the samples, so the mid/side encoding follows them: a block whose claims fail leaves
    // its rows untouched.
    Analyze(work, context);
    auto* pool = static_cast<ScratchPool*>(scratchPool);
    bool claimed = scratchReady != 0 && pool;
    for (int held = 0; claimed && held < kProcessClaims; ++held) {
        gainRows[2 + held] = claim_ss(pool);
        if (!gainRows[2 + held]) claimed = false;
    }
    // The block's copy of the record decides mid/side for both ends of the block.
    const Compressor2Settings& cs0 = settingsCopy;
    const bool midSide = channels && count > 1 && cs0.switch4;
    const float k = SideScale(cs0);
    const float s = cs0.speedupValues[1] / k;
    const bool encode = midSide && claimed;
    if (encode) {
        for (int i = 0; i < frames; ++i) {
            const float l = x0[i], r = x1[i];
            x0[i] = (l + r) * 0.5f;
            x1[i] = (l - r) * 0.5f * s;
        }
    }

    if (claimed && channels && count > 0) {
        const int n = std::min(count, 2);
        const Compressor2Settings& cs = settingsCopy;
        uint8_t localOrder = 0;
        uint8_t* ob = order ? order : &localOrder;

        // Band-loop input of every channel.
        bool fromLast = *ob != 0;
        *ob = fromLast ? 0 : 1;
        // The two channels' level steps in one call (each channel's rows alone; the quiet level's
        // sums side by side).
        int levelOrder[2] = {0, 1};
        for (int j = 0; j < n; ++j) levelOrder[j] = fromLast ? n - 1 - j : j;
        SynthesizeChannels(channels, detectRowsA, levelOrder, n);

        // Side level from the mid level.
        const float g = cs.speedupValues[0];
        if (midSide && g > 0.0f) {
            const int m = frames >> decimationShift;
            float* a = detectRowsA;
            float* b = detectRowsA + kStride;
            for (int i = 0; i < m; ++i) b[i] = b[i] * (1.0f - g) + a[i] * s * g;
        }

        // Band loop and smoothing per channel, in the other order. A channel's band loops read
        // and write only that channel's rows and records, so the loops of both channels are
        // gathered and walked side by side (each computes what it computes alone); the merge,
        // blend and tail of each channel and its smoothing follow in the channel order.
        fromLast = *ob != 0;
        *ob = fromLast ? 0 : 1;
        band_loop::RunArgs runs[2 * kSlots];
        int gathered = 0;
        bool walked[2] = {false, false};
        for (int j = 0; j < n; ++j) {
            const int c = fromLast ? n - 1 - j : j;
            int m = 0;
            walked[j] = PrepareBands(detectRowsA, detectRowsB, c, nullptr, 0, 1.0f, frames, runs + gathered, m);
            gathered += m;
        }
        band_loop::RunForSettings(*this, runs, gathered);
        // A channel's merge, blend and tail and its smoothing read and write only that channel's
        // rows and values: the tails come first, then the smoothing passes of both channels
        // (and of the second level rows) side by side, logged in the channel order.
        int channelOrder[2] = {0, 1};
        for (int j = 0; j < n; ++j) {
            channelOrder[j] = fromLast ? n - 1 - j : j;
            if (walked[j]) CompleteBands(detectRowsA, channelOrder[j], 0, frames);
        }
        ChannelSteps(channelOrder, n, cs.variant1 != 0);

        // Level rows.
        LevelStep(bandGainRow[0], n, 1, 0);
        if (decimated)
            for (int c = 0; c < n; ++c) FoldBins(bandGainRow[c], fft_size);
        if (cs.variant1) {
            LevelStep(abruptRows, n, 0, 0);
            if (decimated)
                for (int c = 0; c < n; ++c) FoldBins(abruptRows + c * kStride, fft_size);
        }

        // Limiter analysis of the bins, in the order of step 4.
        if (!cs.variant4) {
            fromLast = *ob != 0;
            *ob = fromLast ? 0 : 1;
            for (int j = 0; j < n; ++j) AnalyzeBins(channels, fromLast ? n - 1 - j : j, count == 1, 0);
        }
    }

    // Mid/side decoding with the encoding's factor.
    if (encode) {
        const float u = k;
        for (int i = 0; i < frames; ++i) {
            const float m = x0[i], d = x1[i];
            x0[i] = m + d * u;
            x1[i] = m - d * u;
        }
    }

    // The seven buffers, then Analyze's nine.
    for (int i = 0; i < kProcessClaims; ++i) {
        if (gainRows[2 + i] && pool) release_ss(pool, gainRows[2 + i]);
        gainRows[2 + i] = nullptr;
    }
    ReleaseScratch();
}

void Compressor2::ChannelKernel(const float* source, float* destination, int channel, int u) {
    const int n = std::min(fft_size >> decimationShift, static_cast<int>(kStride));
    const float* src[1] = {source + channel * kStride};
    float* dst[1] = {destination + channel * kStride};
    compressor2_lanes::centred_means(src, dst, 1, n, u);
}

void Compressor2::ChannelStep(int p) {
    const int entry = LogStep({Step::kChannelStep, static_cast<int8_t>(p), 0, 0, nullptr});
    const auto [L, u] = SmoothChannels(&p, 1, 0);
    if (entry >= 0 && entry < kStepLog) {
        stepLog[entry].a = L;
        stepLog[entry].b = u;
    }
}

void Compressor2::ChannelSteps(const int* channels, int count, bool second) {
    SmoothPass passes[4 * kMostPasses];
    int made = 0;
    for (int j = 0; j < std::clamp(count, 0, 2); ++j) {
        const int c = channels[j];
        const int entry = LogStep({Step::kChannelStep, static_cast<int8_t>(c), 0, 0, nullptr});
        std::pair<int, int> Lu;
        made += SmoothPasses(&c, 1, 0, passes + made, Lu);
        if (entry >= 0 && entry < kStepLog) {
            stepLog[entry].a = Lu.first;
            stepLog[entry].b = Lu.second;
        }
        if (second) {
            LogStep({Step::kApplyChannel, static_cast<int8_t>(c), 1, 0, nullptr});
            made += SmoothPasses(&c, 1, 1, passes + made, Lu);
        }
    }
    RunSmoothPasses(passes, made);
}

void Compressor2::ChannelStepBoth() {
    Compressor2* self = this;
    ChannelStepsBoth(&self, 1);
}

// Each band's smoothing reads and writes only that band's rows (of one channel: its gain rows in,
// its smoothed rows out), so the passes of several bands' two channels are made side by side, up
// to four of the same length and half-width in one loop, each lane its own row's sum.
void Compressor2::ChannelStepsBoth(Compressor2* const* bands, int count) {
    constexpr int kMostBands = 16;
    SmoothPass passes[kMostBands * kMostPasses];
    int made = 0;
    const int both[2] = {0, 1};
    for (int b = 0; b < count; b += kMostBands) {
        made = 0;
        for (int k = b; k < std::min(count, b + kMostBands); ++k) {
            Compressor2* band = bands[k];
            int entries[2];
            for (int p = 0; p < 2; ++p)
                entries[p] = band->LogStep({Step::kChannelStep, static_cast<int8_t>(p), 0, 0, nullptr});
            std::pair<int, int> Lu;
            made += band->SmoothPasses(both, 2, 0, passes + made, Lu);
            for (int entry : entries)
                if (entry >= 0 && entry < kStepLog) {
                    band->stepLog[entry].a = Lu.first;
                    band->stepLog[entry].b = Lu.second;
                }
        }
        RunSmoothPasses(passes, made);
    }
}

void Compressor2::ApplyChannel(int channel, int row) {
    LogStep({Step::kApplyChannel, static_cast<int8_t>(channel), row, 0, nullptr});
    SmoothChannels(&channel, 1, row);
}

std::pair<int, int> Compressor2::SmoothChannel(int p, int row) { return SmoothChannels(&p, 1, row); }

std::pair<int, int> Compressor2::SmoothChannels(const int* channels, int count, int row) {
    SmoothPass passes[kMostPasses];
    std::pair<int, int> Lu;
    RunSmoothPasses(passes, SmoothPasses(channels, count, row, passes, Lu));
    return Lu;
}

int Compressor2::SmoothPasses(const int* channels, int count, int row, SmoothPass* out, std::pair<int, int>& Lu) {
    const Compressor2Settings& cs = settingsCopy;
    const float rate = sample_rate;
    int L = (static_cast<int>(rate * 0.001f * cs.lookahead + 0.5f) + 4) & ~7;
    const float smoothing = cs.lowpass_filter_start;
    int w = smoothing > 0.0f ? static_cast<int>(rate * 0.5f / smoothing) : fft_size / 4;
    int u = (std::min(fft_size / 4, std::max(w, 0)) + 4) & ~7;
    int n = fft_size;
    if (decimated) {
        L >>= decimationShift;
        u >>= decimationShift;
        n >>= decimationShift;
    }
    n = std::min(n, static_cast<int>(kStride));
    Lu = {L, u};
    count = std::clamp(count, 0, 2);
    for (int j = 0; j < count; ++j)
        if (channels[j] < 0 || channels[j] > 1) return 0;
    if (count == 2 && channels[0] == channels[1]) count = 1;
    if (count == 0 || row < 0 || row >= kSlots) return 0;
    const bool lookahead = L > 0 && !(cs.variant2 && !cs.switch7) && n > 0;
    const int kernelN = std::min(fft_size >> decimationShift, static_cast<int>(kStride));
    int made = 0;
    // A channel's passes: the linked rows (when in use), then the gain row of the slot. They read
    // and write different rows, so the passes of both channels may run in any order.
    auto pass = [&](const float* source, float* destination, int p) {
        if (!source || !destination) return;
        out[made++] = {source + p * kStride, destination + p * kStride, kernelN, u, L, n, lookahead};
    };
    const bool even = (row & 1) == 0;
    for (int j = 0; j < count; ++j)
        if (even && linkedInUse[channels[j]] == 1) pass(linkSourceRows, linkedGainRows, channels[j]);
    float* destination = even ? bandGainRow[0] : abruptRows;
    if (row < WalkedSlots()) {
        for (int j = 0; j < count; ++j) pass(gainRows[row], destination, channels[j]);
    } else if (destination && n > 0) {
        // The band walk wrote no gains into this slot's row this block (what it holds is left
        // over from the buffer's last user): the slot asks for no reduction.
        for (int j = 0; j < count; ++j) std::fill_n(destination + channels[j] * kStride, n, 1.0f);
    }
    return made;
}

void Compressor2::RunSmoothPasses(const SmoothPass* passes, int count) {
    // The moving averages, up to four of one length and half-width side by side.
    for (int i = 0; i < count;) {
        int k = 1;
        while (k < 4 && i + k < count && passes[i + k].n == passes[i].n && passes[i + k].u == passes[i].u) ++k;
        const float* src[4];
        float* dst[4];
        for (int j = 0; j < k; ++j) {
            src[j] = passes[i + j].source;
            dst[j] = passes[i + j].destination;
        }
        compressor2_lanes::centred_means(src, dst, k, passes[i].n, passes[i].u);
        i += k;
    }
    // The look-ahead minimum of each row.
    for (int i = 0; i < count; ++i) {
        const SmoothPass& p = passes[i];
        if (!p.lookahead) continue;
        float* v = p.destination;
        const int n = p.lookaheadN, L = p.lag;
        for (int j = 0; j + L < n; ++j) v[j] = std::min(v[j], v[j + L]);
        const float last = v[n - 1];
        for (int j = std::max(n - L, 0); j < n; ++j) v[j] = std::min(v[j], last);
    }
}

void Compressor2::FoldBins(float* row, int count) {
    LogStep({Step::kFoldBins, -1, count, 0, row});
    if (!row) return;
    count = std::min(count, static_cast<int>(kStride));
    const int b = count / 16;
    if (decimationFactor == 16 && b >= 1) {
        if (detectorMode == 7) {
            row[b] = row[b - 1];
            expand_gain_x16_min(b, row, row[0]);
        } else {
            expand_gain_x16(count, b, row, row[0], row[b - 1]);
        }
        return;
    }
    // Another factor: every element takes the point it stands for.
    for (int i = count - 1; i >= 1; --i) row[i] = row[i >> decimationShift];
}

void Compressor2::ReleaseScratch() {
    LogStep({Step::kReleaseScratch, -1, 0, 0, nullptr});
    // The nine buffers of the analysis step in the order of the block's other steps; a null
    // entry (a failed claim) is skipped.
    float** rows[kAnalysisClaims] = {&gainRows[0],    &gainRows[1],     &coupledGainRows,
                                     &abruptRows,     &linkSourceRows,  &linkedGainRows,
                                     &detectRowsB,    &bandOutput,      &detectRowsA};
    auto* pool = static_cast<ScratchPool*>(scratchPool);
    for (float** row : rows) {
        if (*row && pool) release_ss(pool, *row);
        *row = nullptr;
    }
    scratchReady = 0;
}
