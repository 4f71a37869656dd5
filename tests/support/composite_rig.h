#pragma once
// A two-channel clipper engine with a plain double-sideband composite model of its own (sum,
// difference on a 38 kHz carrier, a 19 kHz pilot at the four-times rate) and an RF analysis store,
// for the composite transform tests and benches. The model keeps a copy of the composite that
// reaches its post step, so a test can see the clipped composite.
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
    std::vector<float> record = std::vector<float>(kMax), seen = std::vector<float>(kMax);
    bool wide = false;
    int mode = 0;
    std::atomic<int> posts{0};

    DsbModel(float rate, float pilotLevel) {
        const double r4 = 4.0 * rate;
        for (int i = 0; i < kMax; ++i) {
            carrier[i] = float(std::cos(2.0 * M_PI * 38000.0 * i / r4));
            pilot[i] = float(pilotLevel * std::sin(2.0 * M_PI * 19000.0 * i / r4));
        }
    }
    void CombineFrame(int kind, float* a, const float* b, int n, bool) override {
        const int from = kind == 2 ? 2 * n : 0, to = kind == 1 ? 2 * n : 4 * n;
        for (int i = from; i < to; ++i) a[i] = (a[i] - b[i]) * carrier[i] + a[i] + b[i] + pilot[i];
    }
    void FramePost(int kind, float* b0, float* b1, int n, bool side, float, bool direct) override {
        const int from = kind == 2 ? 2 * n : 0, to = kind == 1 ? 2 * n : 4 * n;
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
    bool WideWindow() const override { return wide; }
    int ModelMode() const override { return mode; }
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
