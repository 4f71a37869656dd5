// The zivirazid's and dequantizer's channel 1 as job codes 10 and 50 on a real job thread of the
// chain: the threaded run, and the run whose slot runs channel 1 on the caller, give the same
// output as the run on one thread.
#include "engine/chain_blocks/declip_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/zivirazid/declip_block.h"
#include "dsp/zivirazid/declip_settings.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr int kOrder = 11;
constexpr int kN = 1 << kOrder;
constexpr int kHop = kN / 2;
constexpr int kStride = kDeclipChannelStride;

struct Rig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext ctx;
    std::vector<float> spectrum = std::vector<float>(2 * kStride + 64);
    Rig() {
        ctx.frameSize = kN;
        ctx.overlap = ctx.tail = kN - kHop;
        ctx.fftOrder = kOrder;
        ctx.sampleRate = 48000.0f;
        ctx.chainWindows = windows;
        ctx.scratchPool = pool.get();
        ctx.SetFrame(false);
    }
    ~Rig() { free_chain_windows(windows); }
    // Eight frames of a clipped (and coarsely quantised) stereo pair; every output frame in turn.
    template <int K>
    std::vector<float> Run(ZivirazidWrapper<K>& z, Declip<K>& d, DeclipJobSlot* slot) {
        std::vector<float> all, b(2 * kStride + 64);
        for (int f = 0; f < 8; ++f) {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kN; ++i) {
                    const double t = f * kHop + i;
                    double v = 30000.0 * std::sin(2 * M_PI * (900.0 + 250.0 * c) * t / 48000.0);
                    v = std::round(std::clamp(v, -17000.0, 17000.0) / 256.0) * 256.0;
                    b[size_t(c * kStride + i)] = float(v) * windows->window[i];
                }
            z.Process(pool.get(), slot, &ctx, spectrum.data(), b.data(), &d, 2);
            all.insert(all.end(), b.begin(), b.end());
        }
        return all;
    }
};

template <int K, class Settings>
void threaded_equals_plain(int code) {
    init_fft_specs();
    {
        Rig rig;
        Settings settings;
        if constexpr (K == 2) settings.bits = 8;
        std::unique_ptr<Declip<K>> plain(new Declip<K>(&settings, code)), threaded(new Declip<K>(&settings, code));
        std::unique_ptr<ZivirazidWrapper<K>> zp(new ZivirazidWrapper<K>()), zt(new ZivirazidWrapper<K>());
        zp->chain_flag = 0;
        zt->chain_flag = 1;
        const std::vector<float> expect = rig.Run(*zp, *plain, nullptr);

        std::unique_ptr<ProcessingChain> chain(new ProcessingChain());
        chain->InitStages(4);
        if constexpr (K == 1)
            RegisterDeclipJobs(*chain, threaded.get(), nullptr);
        else
            RegisterDeclipJobs(*chain, nullptr, threaded.get());
        ASSERT_TRUE(chain->StartJobThread(0, 1, nullptr));
        ChainDeclipJobSlot slot(chain->Job(0, 1));
        ASSERT_FALSE(slot.Failed());
        ASSERT_NE(slot.Thread(), pthread_t(0));
        const std::vector<float> got = rig.Run(*zt, *threaded, &slot);
        ASSERT_EQ(got.size(), expect.size());
        EXPECT_EQ(got, expect);
        EXPECT_EQ(chain->Job(0, 1).jobCode.load(), code);
        chain->StopStages();
        // A job record without a thread: channel 1 runs on the calling thread.
        std::unique_ptr<Declip<K>> alone(new Declip<K>(&settings, code));
        std::unique_ptr<ZivirazidWrapper<K>> za(new ZivirazidWrapper<K>());
        za->chain_flag = 1;
        ChainDeclipJobSlot none(chain->Job(1, 1));
        EXPECT_TRUE(none.Failed());
        EXPECT_EQ(rig.Run(*za, *alone, &none), expect);
        // A slot without a thread: the caller's wait runs the posted job on the block registered
        // for the code, the threaded form's steps on one thread.
        std::unique_ptr<Declip<K>> inlined(new Declip<K>(&settings, code));
        std::unique_ptr<ZivirazidWrapper<K>> zi(new ZivirazidWrapper<K>());
        zi->chain_flag = 1;
        if constexpr (K == 1)
            RegisterDeclipJobs(*chain, inlined.get(), nullptr);
        else
            RegisterDeclipJobs(*chain, nullptr, inlined.get());
        InlineDeclipJobSlot here(*chain);
        EXPECT_EQ(rig.Run(*zi, *inlined, &here), expect);
    }
    release_fft_specs();
}

}  // namespace

TEST(DeclipJobs, ZivirazidChannelOneOnTheJobThread) { threaded_equals_plain<1, ZivirazidSettings>(10); }

TEST(DeclipJobs, DequantizerChannelOneOnTheJobThread) { threaded_equals_plain<2, DequantizerSettings>(50); }
