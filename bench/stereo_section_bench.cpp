// The stereo section's blocks at 48 kHz, stereo, N = 4,096 (hop 2,048 = 42.7 ms): the one-channel
// delay's frame, the stereo band limit on a 4,096-sample frame, the stereo delay's frame, and the
// reverb's frame with a build step of its full share (55,296 images of a restarted room) plus
// the convolution of the difference, and these with the FFT phase rotator as stage 14 runs them.
// Counter hop_fraction: wall time per call over the hop's duration.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "frame_bench_rig.h"
#include "dsp/delay/channel_delay.h"
#include "dsp/phase/phase_rotation.h"
#include "dsp/reverb/reverb.h"
#include "dsp/stereo/stereo_band_process.h"
#include "dsp/stereo/stereo_boost2.h"
#include "dsp/stereo/stereo_delay.h"

namespace {

using namespace benchrig;

// A 14 m room (x images -25 .. 25): the nearest cell, the first of every restarted build, is a
// whole one of 48 x 48 x 24 = 55,296 images.
constexpr float kRoomX = 14.0f;

// The shared rig with a scratch arena besides.
struct Rig : StereoFrameRig {
    Rig() { scratch.arena = new float[kScratchArenaFloats](); }
    ~Rig() { delete[] scratch.arena; }
};

void BM_ChannelDelayFrame(benchmark::State& state) {
    Rig r;
    ChannelDelaySettings s;
    s.delay = 0.001f;
    std::unique_ptr<ChannelDelay<false>> d(new ChannelDelay<false>(&s));
    timed(state, kHop, [&] {
        r.rows = r.input;
        d->Process(&r.context, r.rows.data(), 2, r.toggle);
        benchmark::DoNotOptimize(r.rows.data());
    });
}
BENCHMARK(BM_ChannelDelayFrame)->Unit(benchmark::kMicrosecond);

void BM_StereoBandProcess(benchmark::State& state) {
    Rig r;
    std::unique_ptr<StereoBoost2> b(new StereoBoost2());
    b->boost = 1;
    std::vector<float> reference(r.input);
    for (float& v : reference) v *= 0.5f;
    timed(state, kHop, [&] {
        r.rows = r.input;
        r.pool->Reset();
        stereo_band_process(b.get(), &r.scratch, nullptr, r.pool.get(), r.rows.data(), reference.data(), 12, kC, kC, 0);
        benchmark::DoNotOptimize(r.rows.data());
    });
}
BENCHMARK(BM_StereoBandProcess)->Unit(benchmark::kMicrosecond);

void BM_StereoDelayFrame(benchmark::State& state) {
    Rig r;
    std::unique_ptr<StereoDelaySettings> s(new StereoDelaySettings());
    std::unique_ptr<StereoDelay> d(new StereoDelay(s.get()));
    timed(state, kHop, [&] {
        r.rows = r.input;
        r.pool->Reset();
        d->Process(&r.scratch, &r.context, r.rows.data());
        benchmark::DoNotOptimize(r.rows.data());
    });
}
BENCHMARK(BM_StereoDelayFrame)->Unit(benchmark::kMillisecond);

// Every call restarts the room (a changed wall factor) and adds its full share of images.
void BM_ReverbFrameWithBuildAtItsCap(benchmark::State& state) {
    Rig r;
    std::unique_ptr<ReverbSettings> s(new ReverbSettings());
    s->room[0] = kRoomX;
    uint8_t eq = 0;
    std::unique_ptr<Reverb> v(new Reverb(s.get(), &eq, 0));
    int images = 0;
    timed(state, kHop, [&] {
        s->wallReflectiveness = s->wallReflectiveness == 0.7f ? 0.71f : 0.7f;
        r.rows = r.input;
        r.pool->Reset();
        v->Process(&r.scratch, &r.context, r.rows.data(), 2, &r.toggle);
        images = v->last_images;
        benchmark::DoNotOptimize(r.rows.data());
    });
    state.counters["images"] = images;
}
BENCHMARK(BM_ReverbFrameWithBuildAtItsCap)->Unit(benchmark::kMillisecond);

// Stage 14 on one stereo block: the FFT phase rotator, the stereo delay, then the reverb with a
// build step at its cap (a restarted room every call) and the convolution, then the fake-stereo
// delay.
void BM_Stage14StereoDelayReverbAndChannelDelay(benchmark::State& state) {
    Rig r;
    std::unique_ptr<PhaseRotation> rot(new PhaseRotation(nullptr));
    rot->sample_rate = kFs;
    rot->SetFftOrder(12);
    rot->UpdateResponse();
    std::unique_ptr<StereoDelaySettings> ds(new StereoDelaySettings());
    std::unique_ptr<StereoDelay> d(new StereoDelay(ds.get()));
    std::unique_ptr<ReverbSettings> rs(new ReverbSettings());
    rs->room[0] = kRoomX;
    uint8_t eq = 0;
    std::unique_ptr<Reverb> v(new Reverb(rs.get(), &eq, 0));
    ChannelDelaySettings cs;
    cs.delay = 0.001f;
    std::unique_ptr<ChannelDelay<false>> c(new ChannelDelay<false>(&cs));
    timed(state, kHop, [&] {
        rs->wallReflectiveness = rs->wallReflectiveness == 0.7f ? 0.71f : 0.7f;
        r.rows = r.input;
        r.pool->Reset();
        rot->UpdateResponse();
        rot->ProcessSpectrum(&r.scratch, r.rows.data(), 2, &r.toggle);
        d->Process(&r.scratch, &r.context, r.rows.data());
        v->Process(&r.scratch, &r.context, r.rows.data(), 2, &r.toggle);
        c->Process(&r.context, r.rows.data(), 2, r.toggle);
        benchmark::DoNotOptimize(r.rows.data());
    });
}
BENCHMARK(BM_Stage14StereoDelayReverbAndChannelDelay)->Unit(benchmark::kMillisecond);

}  // namespace
