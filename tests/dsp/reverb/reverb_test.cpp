// The room reverb: the image-source response against a numpy reference (room and plate, sample
// 0 included), the per-call share of images, images past the response, the stereo and mono audio
// paths, the low-latency frames' convolution against the exact one, and what restarts the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/phase/frame_rig.h"
#include "dsp/reverb/reverb.h"
#include "platform/fft_table.h"

namespace {

using phasetest::FrameRig;
using phasetest::kRow;

struct ReverbRig {
    FrameRig rig;
    std::unique_ptr<ReverbSettings> settings{new ReverbSettings()};
    uint8_t eqOn = 0;
    std::unique_ptr<Reverb> block;
    // lowLatency: the block of the low-latency chain, on its frames of 128 samples.
    explicit ReverbRig(int lowLatency = 0) : block(new Reverb(settings.get(), &eqOn, lowLatency)) {
        if (lowLatency)
            rig.Geometry(128, 96);
        else
            rig.Geometry(1024, 512);
    }
    void Run(int channels) {
        rig.pool->Reset();
        block->Process(&rig.scratch, &rig.context, rig.rows.data(), channels, &rig.toggle);
    }
    // Calls until the build is complete and the convolution uses its response; returns the largest
    // number of images of one call. most_spectra: the most spectra the convolution transformed in
    // one call.
    int BuildAll(int channels = 2, int* most_spectra = nullptr) {
        int most = 0;
        for (int i = 0; i < 100000; ++i) {
            Run(channels);
            most = std::max(most, int(block->last_images));
            if (most_spectra) *most_spectra = std::max(*most_spectra, int(block->impulse->spectra_built));
            if (block->cells_done == block->cells_total && !block->impulse->Staging()) break;
        }
        return most;
    }
};

// The numpy image-source reference of the build, in single precision like the block.
std::vector<double> numpy_response(const ReverbSettings& s, float rate, int dims) {
    std::vector<double> x = {rate, double(dims), s.micDistance, s.room[0], s.room[1], s.room[2],
                             s.microphone[0], s.microphone[1], s.microphone[2], s.source[0], s.source[1],
                             s.source[2], s.wallReflectiveness};
    return phasetest::python_on(x, R"(
f=np.float32
rate=f(x[0]); dims=int(x[1]); e=f(x[2]); L=x[3:6].astype(f); mic=x[6:9].astype(f); src=x[9:12].astype(f); beta=f(x[12])
three = dims == 3
def lim(l, add): q = 343.0/float(l); return 512 if q >= 512 else min(int(q)+add, 512)
nx=lim(L[0],1); ny=lim(L[1],1); nz=(min(lim(L[2],0),511)+1) if three else 0
if three:
    r0=f(f(3)*e/(f(1)/L[0]+f(1)/L[1]+f(1)/L[2])); gain=f(r0*r0)
else:
    r0=f(f(2)*e/(f(1)/L[0]+f(1)/L[1])); gain=r0
p=mic*L; q=src*L
ix=np.arange(-nx,nx+1); iy=np.arange(-ny,ny+1); iz=np.arange(-nz,nz+1)
def coord(i, a):
    i32=i.astype(f)
    return (i32*L[a]-p[a]) + np.where(i%2!=0, L[a]-q[a], q[a]).astype(f)
X,Y,Z=np.meshgrid(coord(ix,0),coord(iy,1),coord(iz,2) if three else np.zeros(1,f),indexing='ij')
I,J,K=np.meshgrid(ix,iy,iz,indexing='ij')
X=X.astype(f);Y=Y.astype(f);Z=Z.astype(f)
r=np.sqrt(X*X+Y*Y+Z*Z).astype(f)
o=((r-r0)*rate).astype(f)
keep=(~((I==0)&(J==0)&(K==0)))&(o<f(21073920))
s=np.trunc((o*f(0.002915452)+f(0.5)).astype(f)).astype(np.int64)
keep&=(s>=0)&(s<61440)
n=np.abs(I)+np.abs(J)+np.abs(K)
amp=(beta.astype(np.float64)**n)*float(gain)*np.where(three,1.0/(r.astype(np.float64)**2),1.0/r.astype(np.float64))
y=np.zeros(61440)
np.add.at(y,s[keep],amp[keep])
)",
                                Reverb::kResponse);
}

TEST(Reverb, BuiltResponseMatchesTheImageSourceReferenceWithSampleZero) {
    // Listener and source in the middle (the first reflections all at r0, in sample 0), then off
    // the middle by a different amount on each axis, so that an index paired with the wrong
    // axis or parity moves the images.
    const struct {
        float listener[3], source[3];
    } places[] = {{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, {{0.3f, 0.6f, 0.45f}, {0.7f, 0.2f, 0.55f}}};
    for (int dims : {3, 2})
        for (const auto& at : places) {
            const bool middle = at.listener[0] == 0.5f;
            ReverbRig r;
            ReverbSettings& s = *r.settings;
            s.shape = dims == 2 ? 1 : 0;
            s.room[0] = 30.0f;
            s.room[1] = 25.0f;
            s.room[2] = 20.0f;
            for (int a = 0; a < 3; ++a) {
                s.microphone[a] = at.listener[a];
                s.source[a] = at.source[a];
            }
            s.wallReflectiveness = 0.8f;
            s.wallRoughness = 0.0f;
            // The reference distance at the first reflection, so that images land in sample 0.
            const float inv = 1.0f / 30.0f + 1.0f / 25.0f + (dims == 3 ? 1.0f / 20.0f : 0.0f);
            s.micDistance = 30.0f * inv / float(dims);
            std::fill(r.rig.rows.begin(), r.rig.rows.end(), 0.0f);
            r.BuildAll();
            const std::vector<double> want = numpy_response(s, 48000.0f, dims);
            ASSERT_EQ(want.size(), size_t(Reverb::kResponse)) << "python3 with numpy";
            if (middle) {
                ASSERT_NE(want[0], 0.0);
            }
            double peak = 0.0;
            for (double v : want) peak = std::max(peak, std::fabs(v));
            for (int m = 0; m < Reverb::kResponse; ++m)
                ASSERT_NEAR(r.block->response[m], want[size_t(m)], 1e-5 * std::fabs(want[size_t(m)]) + 1e-9 * peak)
                    << dims << "D, middle " << middle << ", sample " << m;
            // Reversed into the convolution state, sample 0 in the zero-delay tap.
            EXPECT_EQ(r.block->impulse->pre_taps, 0);
            EXPECT_EQ(r.block->impulse->post_taps, Reverb::kResponse - 1);
            for (int m = 0; m < Reverb::kResponse; ++m)
                ASSERT_EQ(r.block->impulse->taps[Reverb::kResponse - 1 - m], r.block->response[m]) << m;
            EXPECT_GT(s.computedDistance, 0.0f);
        }
}

TEST(Reverb, NoCallAddsMoreThanItsShareOfImages) {
    ReverbRig r;  // the default room: 15 x 10 x 2.5 m, about 924,000 images
    const int most = r.BuildAll();
    EXPECT_LE(most, Reverb::kImagesPerCall);
    EXPECT_GE(r.block->builds, 924000 / Reverb::kImagesPerCall);
    EXPECT_EQ(r.block->cells_done, r.block->cells_total);
}

// The low-latency block walks the cells in slices: no call adds more than its share, the response
// is the main block's bit for bit (the same images, jitter draws and sums in the same order), for
// the nearest-first and the stored cell order, the room and the plate, and it reaches the
// convolution once complete.
TEST(Reverb, LowLatencyBuildInSlicesGivesTheSameResponseInSmallerShares) {
    for (const uint8_t order : {uint8_t(0), uint8_t(1)})
        for (const int shape : {0, 1}) {
            SCOPED_TRACE("cell order " + std::to_string(order) + " shape " + std::to_string(shape));
            ReverbRig whole, sliced(1);
            for (ReverbRig* r : {&whole, &sliced}) {
                r->settings->collectImmediately = order;
                r->settings->shape = shape;
                std::fill(r->rig.rows.begin(), r->rig.rows.end(), 0.0f);
            }
            whole.BuildAll();
            // A build in progress is not handed to the low-latency convolution.
            sliced.Run(2);
            const bool done = sliced.block->cells_done == sliced.block->cells_total;
            const float* taps = sliced.block->impulse->taps;
            EXPECT_EQ(done, std::any_of(taps, taps + Reverb::kResponse, [](float t) { return t != 0.0f; }));
            if (shape == 0) {
                EXPECT_FALSE(done) << "the room takes many calls";
            }
            // The convolution's split is chosen at the first call; the later calls, the build's
            // completion included, transform no more than the filter's share of spectra.
            EXPECT_GT(sliced.block->impulse->partition.block, 0);
            int most_spectra = 0;
            const int most = std::max(int(sliced.block->last_images), sliced.BuildAll(2, &most_spectra));
            EXPECT_LE(most_spectra, ImpulseFIR<16>::kSpectraPerFrame);
            EXPECT_EQ(0, std::memcmp(sliced.block->impulse->taps + 0, whole.block->impulse->taps,
                                     sizeof(float) * Reverb::kResponse));
            ASSERT_EQ(sliced.block->cells_done, sliced.block->cells_total);
            EXPECT_LE(most, Reverb::kLowLatencyImagesPerCall);
            const Reverb& b = *sliced.block;
            const int64_t images = int64_t(2 * b.index_limit_x + 1) * (2 * b.index_limit_y + 1) * (2 * b.index_limit_z + 1);
            EXPECT_GE(b.builds, (images + Reverb::kLowLatencyImagesPerCall - 1) / Reverb::kLowLatencyImagesPerCall);
            EXPECT_EQ(sliced.block->building_cell, -1);
            ASSERT_EQ(0, std::memcmp(whole.block->response, sliced.block->response, sizeof(whole.block->response)));
        }
}

TEST(Reverb, ImagesRoundingPastTheResponseAreLeftOut) {
    // A plate with r0 = 0 whose first reflections lie 61,439.73 samples away: they round to
    // 61,440, one past the response; every other image is farther than the response.
    ReverbRig r;
    ReverbSettings& s = *r.settings;
    s.shape = 1;
    s.micDistance = 0.0f;
    s.room[0] = 439.038f;
    s.room[1] = 600.0f;
    s.microphone[0] = s.microphone[1] = 0.5f;
    s.source[0] = s.source[1] = 0.5f;
    s.wallRoughness = 0.0f;
    r.BuildAll();
    EXPECT_EQ(r.block->cells_done, r.block->cells_total);
    EXPECT_TRUE(std::all_of(r.block->response, r.block->response + Reverb::kResponse, [](float v) { return v == 0.0f; }));
}

TEST(Reverb, IdenticalChannelsStayUnchangedAndMonoIsConvolved) {
    ReverbRig r;
    r.settings->room[0] = 30.0f;
    r.settings->room[1] = 25.0f;
    r.settings->room[2] = 20.0f;
    r.BuildAll();
    const std::vector<float> x = [] {
        std::vector<float> v(1024 * 12);
        for (size_t i = 0; i < v.size(); ++i) v[i] = float(std::sin(0.01 * double(i * i % 7919)) * 5000.0);
        return v;
    }();
    // Stereo, the same signal on both channels: bit for bit unchanged.
    for (int k = 0; k < 8; ++k) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1024; ++i) r.rig.Row(c)[i] = r.rig.windows->window[i] * x[size_t(k) * 512 + i];
        const std::vector<float> before = r.rig.rows;
        r.Run(2);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1024; ++i) ASSERT_EQ(r.rig.Row(c)[i], before[size_t(c) * kRow + i]) << k << " " << i;
    }
    // Mono: a click comes out as the response.
    std::vector<float> click(1024 * 12, 0.0f);
    click[2048] = 1.0f;
    const std::vector<double> y = r.rig.Stream(click, 1, [&] { r.Run(1); });
    double peak = 0.0;
    for (int m = 0; m < 4096; ++m) peak = std::max(peak, double(std::fabs(r.block->response[m])));
    ASSERT_GT(peak, 0.0);
    for (int m = 0; m < 4096; ++m)
        ASSERT_NEAR(y[size_t(2048 + m)], r.block->response[m], 1e-4 * peak) << m;
}

// The low-latency chain's frames (128 samples, hop 32) through the stereo path, against the
// difference signal convolved with the built response in double precision. The long taps convolve
// in pieces (ImpulseFIR's partitioned form): each output sample is the head's transform pair plus
// one inverse of the sum of n piece products, each over a forward transform of K points. In the
// usual model of rounding (every operation off by at most 2^-24 relative, the errors independent),
// a transform of K points leaves an rms error of about 2^-24 sqrt(log2 K) of its input's norm, so
// the output's rms error is at most about 2^-24 c sqrt(2 log2 K + 1 + n + h) rms(d) |response|_2:
// two transforms and the products, the n terms of the sum, h = 8 for the head's pair and the frame
// windows' sums; c = 8 covers the constant of the transform's error. For the default room (K =
// 1,024, n = 159) that is 2^-24 x 8 x 13.7, -104 dB under rms(d) |response|_2. A batch's spectrum
// read from the wrong slot moves every piece and lands near 0 dB; a piece left out at the end is
// below this bound for the room (its last taps are silent) and is the filter's own stream test's.
//
// changed: the default room is built and in use first, then its length changes as an operator
// would change it on air; the new response is built while the frames run, no frame transforms more
// than the filter's share of spectra, and the stream is checked against the new response.
struct LowLatencyCase {
    const char* name;
    int shape;         // 0 room, 1 plate
    const char* signal;  // "noise" or a tone "tone <Hz>"
    bool changed = false;
};

class ReverbLowLatency : public ::testing::TestWithParam<LowLatencyCase> {};

TEST_P(ReverbLowLatency, FramesConvolveWithinTheRoundingOfTheExactConvolution) {
    const LowLatencyCase k = GetParam();
    ReverbRig r(1);
    // The factory presets leave the reverb at its defaults; the plate is the default room as a plate.
    r.settings->shape = k.shape;
    std::fill(r.rig.rows.begin(), r.rig.rows.end(), 0.0f);
    r.BuildAll();
    if (k.changed) {
        const int restarts = r.block->restarts;
        r.settings->room[0] = 13.0f;
        int most_spectra = 0;
        r.BuildAll(2, &most_spectra);
        ASSERT_EQ(r.block->restarts, restarts + 1);
        EXPECT_GT(most_spectra, 0);
        EXPECT_LE(most_spectra, ImpulseFIR<16>::kSpectraPerFrame) << "a frame built the whole response";
    }
    ASSERT_EQ(r.block->cells_done, r.block->cells_total);
    const auto& q = r.block->impulse->partition;
    ASSERT_GT(q.block, 0) << "the low-latency frames take the partitioned form";
    ASSERT_GT(q.pieces, 1);

    // A stream longer than the response and two batches, silent for its first frame.
    const int F = r.rig.F(), hop = r.rig.Hop();
    const size_t N = size_t(Reverb::kResponse) + 8192;
    std::vector<float> left(N, 0.0f), right(N, 0.0f);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-8000.0f, 8000.0f);
    const bool tone = std::string(k.signal) != "noise";
    const double hz = tone ? std::atof(k.signal + 5) : 0.0;
    for (size_t n = size_t(F); n < N; ++n) {
        if (tone) {
            left[n] = float(8000.0 * std::sin(2.0 * M_PI * hz * double(n) / 48000.0));
            right[n] = float(3000.0 * std::sin(2.0 * M_PI * hz * double(n) / 48000.0 + 1.0));
        } else {
            left[n] = u(gen);
            right[n] = u(gen);
        }
    }
    const float w = r.settings->wet;
    std::vector<double> out(N, 0.0);  // the output's L - R, overlap-added
    const int frames = int((N - size_t(F)) / size_t(hop)) + 1;
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < F; ++i) {
            const size_t n = size_t(f) * hop + i;
            r.rig.Row(0)[i] = r.rig.windows->window[i] * left[n];
            r.rig.Row(1)[i] = r.rig.windows->window[i] * right[n];
        }
        r.Run(2);
        for (int i = 0; i < F; ++i)
            out[size_t(f) * hop + i] += double(r.rig.windows->analysis[i]) * (double(r.rig.Row(0)[i]) - r.rig.Row(1)[i]);
    }
    std::vector<double> x;
    for (size_t n = 0; n < N; ++n) x.push_back(double(left[n] - right[n]));
    x.insert(x.end(), r.block->response, r.block->response + Reverb::kResponse);
    const std::vector<double> y = phasetest::python_on(
        x, "N=" + std::to_string(N) + "\ny=ss.fftconvolve(x[:N], x[N:])[:N]", N);
    ASSERT_EQ(y.size(), N) << "python3 with numpy and scipy";

    double err = 0.0, dry = 0.0, norm = 0.0;
    const size_t end = size_t(frames - 1) * hop;  // the last frame's overlap is not complete
    for (size_t n = size_t(F); n < end; ++n) {
        const double d = x[n], want = d + 2.0 * double(w) * y[n];
        err += (out[n] - want) * (out[n] - want);
        dry += d * d;
    }
    for (int m = 0; m < Reverb::kResponse; ++m) norm += double(r.block->response[m]) * r.block->response[m];
    const double count = double(end - size_t(F));
    const double rmsErr = std::sqrt(err / count), scale = 2.0 * double(w) * std::sqrt(dry / count * norm);
    ASSERT_GT(scale, 0.0);
    const double bound = 8.0 * std::sqrt(2.0 * std::log2(double(q.tail)) + 1.0 + double(q.pieces) + 8.0) *
                         std::ldexp(1.0, -24);
    EXPECT_LT(rmsErr / scale, bound) << "rms error " << 20.0 * std::log10(rmsErr / scale) << " dB, bound "
                                     << 20.0 * std::log10(bound) << " dB";
}

INSTANTIATE_TEST_SUITE_P(DefaultRoomAndPlate, ReverbLowLatency,
                         ::testing::Values(LowLatencyCase{"room_noise", 0, "noise"},
                                           LowLatencyCase{"room_tone_1000", 0, "tone 1000"},
                                           LowLatencyCase{"room_tone_55", 0, "tone 55"},
                                           LowLatencyCase{"plate_noise", 1, "noise"},
                                           LowLatencyCase{"plate_tone_3150", 1, "tone 3150"},
                                           LowLatencyCase{"room_changed_noise", 0, "noise", true}),
                         [](const ::testing::TestParamInfo<LowLatencyCase>& i) { return std::string(i.param.name); });

TEST(Reverb, WetChangeKeepsTheBuildAndARoomChangeRestartsIt) {
    ReverbRig r;
    for (int i = 0; i < 3; ++i) r.Run(2);
    ASSERT_EQ(r.block->restarts, 1);
    const int done = r.block->cells_done;
    r.settings->wet = 0.125f;
    r.Run(2);
    EXPECT_EQ(r.block->restarts, 1);
    EXPECT_GT(r.block->cells_done, done);
    r.settings->room[1] = 11.0f;
    r.Run(2);
    EXPECT_EQ(r.block->restarts, 2);
    EXPECT_EQ(r.block->cells_done, 1);  // one cell of about 54,000 images per call
}

}  // namespace
