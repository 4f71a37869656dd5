#pragma once
// One Clip1Ch with its frame set up at 48 kHz (scratch pool, window sets, chain context), and the
// bass-step buffers the column step works in, lent to it on request; shared by the clipper
// channel tests.
#include <memory>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft_table.h"

namespace cliptest {

struct ChannelRig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    std::unique_ptr<Clip1Ch> ch{new Clip1Ch()};
    std::vector<float> bass_part, threshold, env_high, env_low, spread;
    int N = 0;

    // Frame of 2^order at 48 kHz; overlap -1 is half the frame. reset: the channel's Reset first.
    explicit ChannelRig(int order, int overlap = -1, bool reset = true) {
        init_fft_specs();
        N = 1 << order;
        context.scratchPool = pool.get();
        context.frameSize = N;
        context.overlap = overlap < 0 ? N / 2 : overlap;
        context.tail = context.overlap;
        context.fftOrder = order;
        context.sampleRate = 48000.0f;
        context.chainWindows = windows;
        context.SetFrame(false);
        if (reset) ch->Reset();
        ok = ch->SetFrame(&context, windows, nullptr);
    }
    ~ChannelRig() {
        free_chain_windows(windows);
        release_fft_specs();
    }
    ChannelRig(const ChannelRig&) = delete;
    ChannelRig& operator=(const ChannelRig&) = delete;

    // The five bass-step buffers (N + 8 zeros each), lent to the channel.
    void LendBassBuffers() {
        for (auto* v : {&bass_part, &threshold, &env_high, &env_low, &spread}) v->assign(N + 8, 0.0f);
        ch->bass_part = bass_part.data();
        ch->bass_threshold = threshold.data();
        ch->bass_envelope_high = env_high.data();
        ch->bass_envelope_low = env_low.data();
        ch->spread_buffer = spread.data();
    }

    bool ok = false;  // the channel took the frame
};

}  // namespace cliptest
