#pragma once
// A two-channel clipper engine with a plain double-sideband composite model of its own (sum,
// difference on a 38 kHz carrier, a 19 kHz pilot at the four-times rate) and an RF analysis store,
// for the composite transform tests and benches. The model keeps a copy of the composite that
// reaches its post step, so a test can see the clipped composite.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/composite_link.h"
#include "dsp/clipper/rf_analysis.h"
#include "dsp/clipper/stereo_clipper.h"
#include "platform/fft_table.h"

namespace cliptest {

class DsbModel final : public CompositeLink {
public:
    static constexpr int kMax = 4 * 4096;
    std::vector<float> carrier = std::vector<float>(kMax), pilot = std::vector<float>(kMax);
    std::vector<float> carrier_half, pilot_half;  // the half-frame set (split halves)
    std::vector<float> record = std::vector<float>(kMax), seen = std::vector<float>(kMax);
    bool wide = false;
    int mode = 0;
    int iterations = -1;  // the count the frame loop wrote last
    std::atomic<int> posts{0};

    DsbModel(float rate, float pilotLevel) : rate_(rate), pilot_level_(pilotLevel) { StartAt(0, 0); }
    // The carrier and pilot of a frame that starts `start` samples (at the chain rate) after the
    // oscillators' zero phase: a modulator runs on from frame to frame, and a hop that is not a
    // whole number of carrier cycles moves the phase that a frame position sees. With the frame
    // length n the half-frame set is blended as the engine's multiplex block blends it: the start
    // of the first half continues from the middle, the end of the second half leads into it, over
    // the split's fade (32 samples at orders above 10, 24 at 10, 16 below; twice that with the
    // wide window), so that a half's wrapped-around samples see the carrier of what they hold.
    void StartAt(long start, int n) {
        const double r4 = 4.0 * rate_;
        for (int i = 0; i < kMax; ++i) {
            const double s = 4.0 * double(start) + i;
            carrier[i] = float(std::cos(2.0 * M_PI * 38000.0 * s / r4));
            pilot[i] = float(pilot_level_ * std::sin(2.0 * M_PI * 19000.0 * s / r4));
        }
        carrier_half = carrier;
        pilot_half = pilot;
        if (n < 1 || 4 * n > kMax) return;
        int order = 0;
        while ((1 << order) < n) ++order;
        const int S0 = order <= 9 ? 16 : order == 10 ? 24 : 32;
        const int L = wide ? 8 * S0 : 4 * S0, flat = wide ? L / 2 : L / 4;
        const int len = 4 * n, m = len / 2;
        if (L > m) return;
        for (std::vector<float>* X : {&carrier_half, &pilot_half})
            for (int j = 0; j < L; ++j) {
                const double x = std::clamp(double(j - flat) / double(L - flat), 0.0, 1.0);
                const float w = float(0.5 * (1.0 + std::cos(M_PI * x)));
                std::vector<float>& v = *X;
                v[size_t(j)] = v[size_t(m + j)] * w + v[size_t(j)] * (1.0f - w);
                v[size_t(len - 1 - j)] = v[size_t(m - 1 - j)] * w + v[size_t(len - 1 - j)] * (1.0f - w);
            }
    }
    void CombineFrame(int kind, float* a, const float* b, int n, bool) override {
        const int from = kind == 2 ? 2 * n : 0, to = kind == 1 ? 2 * n : 4 * n;
        const std::vector<float>& carrier = kind == 3 ? this->carrier : carrier_half;
        const std::vector<float>& pilot = kind == 3 ? this->pilot : pilot_half;
        for (int i = from; i < to; ++i) a[i] = (a[i] - b[i]) * carrier[i] + a[i] + b[i] + pilot[i];
    }
    void FramePost(int kind, float* b0, float* b1, int n, bool side, float, bool direct) override {
        const int from = kind == 2 ? 2 * n : 0, to = kind == 1 ? 2 * n : 4 * n;
        const std::vector<float>& carrier = kind == 3 ? this->carrier : carrier_half;
        const std::vector<float>& pilot = kind == 3 ? this->pilot : pilot_half;
        ++posts;
        for (int i = from; i < to; ++i) {
            seen[i] = b0[i];
            const float u = b0[i] - pilot[i];
            if (side) record[i] = u;
            if (direct && side) continue;
            b0[i] = u * (0.5f + carrier[i]);
            b1[i] = u * (0.5f - carrier[i]);
        }
    }
    bool ExtraEnabled() const override { return false; }
    bool ExtraUsed() const override { return false; }
    void ClearExtraUsed() override {}
    float* ExtraSignal() override { return nullptr; }
    const float* FrameCarrier() const override { return carrier.data(); }
    const float* FramePilot() const override { return pilot.data(); }
    float* FrameRecord() override { return record.data(); }
    void SetIterationCount(int count) override { iterations = count; }
    bool WideWindow() const override { return wide; }
    int ModelMode() const override { return mode; }
    // The hand-off the composite path makes: the cut-off it sets, the switches it reads, and the
    // model's own signal (empty unless a test gives it arrays). The band limit here halves the
    // frame, so that a test sees it ran before the overlap-add.
    float cutoff_hz = -1.0f;
    bool option_a = false, option_b = false, quadrature = false;
    CompositeModelSignal signal;
    int band_limits = 0;
    void SetCutoffHz(float hz) override { cutoff_hz = hz; }
    float CutoffHz() const override { return cutoff_hz; }
    bool OptionA() const override { return option_a; }
    bool OptionB() const override { return option_b; }
    bool QuadratureSwitch() const override { return quadrature; }
    CompositeModelSignal ModelSignal() override { return signal; }
    void BandLimitFrame() override {
        ++band_limits;
        for (int i = 0; signal.frame && i < signal.length; ++i) signal.frame[i] *= 0.5f;
    }

private:
    float rate_, pilot_level_;
};

struct FftTables {
    FftTables() { init_fft_specs(); }
    ~FftTables() { release_fft_specs(); }
};

// The engine, its model and an RF store with its own sine table.
struct CompositeRig {
    std::unique_ptr<Clip2Ch> e{new Clip2Ch()};
    std::unique_ptr<DsbModel> model;
    std::unique_ptr<Clip2ChRfStore> store{new Clip2ChRfStore()};
    std::vector<float> sine = std::vector<float>(4096);
    int N = 0;

    explicit CompositeRig(int order, float rate = 48000.0f, float pilotLevel = 0.0f) {
        N = 1 << order;
        e->SetFrame(rate, order);
        model.reset(new DsbModel(rate, pilotLevel));
        e->composite = model.get();
        for (int k = 0; k < 4096; ++k) sine[k] = float(std::sin(2.0 * M_PI * k / 4096.0));
        store->sine = sine.data();
        e->rf_store = store.get();
    }
};

// A frame pair in two buffers of N + 8 floats.
struct Pair {
    std::vector<float> l, r;
    float* p[2];
    Pair(int N, uint32_t seed, float level) : l(N + 8), r(N + 8) {
        std::mt19937 gen(seed);
        std::normal_distribution<float> d(0.0f, level);
        for (int i = 0; i < N; ++i) {
            l[i] = d(gen);
            r[i] = 0.5f * l[i] + d(gen);
        }
        p[0] = l.data();
        p[1] = r.data();
    }
    Pair(const Pair& o) : l(o.l), r(o.r) {
        p[0] = l.data();
        p[1] = r.data();
    }
};

}  // namespace cliptest
