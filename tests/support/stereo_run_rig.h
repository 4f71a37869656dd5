#pragma once
// A stereo clipper engine ready for its frame step: two channel engines at 48 kHz with their
// bass buffers, the engine's frame geometry, and programme-like frames (+6 dBFS peaks from bass
// and speech-band tones over a little noise), optionally with a composite model for the transforms
// to clip. Shared by the frame step's tests and its bench.
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/stereo_clipper.h"
#include "tests/support/clip_channel_rig.h"
#include "tests/support/composite_rig.h"

namespace cliptest {

struct StereoRunRig {
    static constexpr float kRate = 48000.0f;
    ChannelRig c0, c1;
    std::unique_ptr<DsbModel> model;  // the composite the transforms clip (none until UseComposite)
    std::unique_ptr<Clip2Ch> e{new Clip2Ch(nullptr, 41)};
    int N;
    bool ok;
    std::vector<float> frame[2];
    float* pair[2];

    explicit StereoRunRig(int order) : c0(order), c1(order), N(1 << order) {
        c0.LendBassBuffers();
        c1.LendBassBuffers();
        ok = c0.ok && c1.ok && e->SetFrame(kRate, order);
        e->channel_blocks[0] = c0.ch.get();
        e->channel_blocks[1] = c1.ch.get();
        for (int c = 0; c < 2; ++c) {
            frame[c].assign(N + 8, 0.0f);
            pair[c] = frame[c].data();
        }
    }

    // The transforms form, clip and split a stereo composite (sum, difference on the 38 kHz carrier)
    // instead of leaving the multiplex out.
    void UseComposite() {
        model.reset(new DsbModel(kRate, 0.0f));
        e->composite = model.get();
    }

    // Bass (70 Hz at full scale) plus two speech-band tones (700 Hz, 2.3 kHz at half scale): peaks
    // of about twice full scale. mono: both channels the same; seed: the noise and the phases.
    static std::vector<float> Programme(int n, int channel, bool mono, uint32_t seed, int offset = 0) {
        const int c = mono ? 0 : channel;
        std::mt19937 gen(seed + 7u * uint32_t(c));
        std::normal_distribution<float> noise(0.0f, 300.0f);
        const double phase = 0.9 * c;
        std::vector<float> x(n + 8, 0.0f);
        for (int i = 0; i < n; ++i) {
            const double t = double(i + offset) / kRate;
            x[i] = float(32768.0 * std::sin(2 * M_PI * 70.0 * t + phase) +
                         16384.0 * std::sin(2 * M_PI * 700.0 * t + 2 * phase) +
                         16384.0 * std::sin(2 * M_PI * 2300.0 * t + 3 * phase)) +
                   noise(gen);
        }
        return x;
    }

    // The frame (and the engine's stored input) from the programme at sample offset.
    void Load(bool mono, uint32_t seed, int offset = 0) {
        for (int c = 0; c < 2; ++c) {
            frame[c] = Programme(N, c, mono, seed, offset);
            pair[c] = frame[c].data();
            std::memcpy(e->stored_input[c], frame[c].data(), sizeof(float) * size_t(N));
        }
    }
};

}  // namespace cliptest
