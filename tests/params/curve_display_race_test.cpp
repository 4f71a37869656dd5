// The curve displays rendering while a chain thread works the blocks behind them: the multiband
// block rebuilding its band tables, the stereo block measuring azimuth, the phase rotator
// rebuilding its table and the RF analyser adding samples. The thread-checked run reports any
// race; the rotator's order and tables stay as the chain set them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "dsp/phase/phase_rotation.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/stereo/stereo_settings.h"
#include "engine/analysis/rf.h"
#include "gui/displays/renderers/curve_renderers.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "platform/fft_table.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/thread_checks.h"
#include "support/test_labels.h"

// Runs a worker thread that drives four signal blocks while the test thread refreshes and renders
// the displays built on them. ChainSide owns the blocks together with the pool, settings and
// buffers they need, and its Block method performs one round of their work. The two threads share
// the blocks themselves, and an atomic flag tells the render loop when the worker has finished.
// After the join, the rotator's table is rebuilt from its stored key and compared entry by entry.
ORLAVEX_FILE_LABELS("threads");

namespace {

// Distance in floats between the two channels inside the rows buffer.
constexpr int kRow = Stereo::kChannelStride;

// The multiband and stereo blocks are created in the constructor body because they take pointers
// to the record and the settings. Those are declared earlier, so they are also destroyed later
// than the blocks that point to them.
struct ChainSide {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainContext context;
    ScratchRecord scratch;
    std::unique_ptr<MultibandSection> record{new MultibandSection()};
    std::unique_ptr<Multiband3> multiband;
    StereoSettings stereoSettings;
    std::unique_ptr<Stereo> stereo;
    std::unique_ptr<PhaseRotation> rotator{new PhaseRotation(nullptr)};
    std::unique_ptr<Rf> rf{new Rf(nullptr)};
    std::vector<float> rows = std::vector<float>(2 * kRow + 64, 0.0f);
    std::vector<float> side = std::vector<float>(65536, 0.0f);
    std::vector<float> io = std::vector<float>(8448, 0.0f);
    uint8_t toggle = 0;

    ChainSide() {
        init_fft_specs();
        scratch.fft_work = alloc_fft_work_buffer();
        context.scratchPool = pool.get();
        // Order and frame size have to agree: 2^11 = 2048.
        context.fftOrder = 11;
        context.frameSize = 2048;
        context.sampleRate = 48000.0f;
        record->Init(2, 2, false, false, false, false);
        record->SetDefaults();
        record->Bands = 3;
        const float corners[3] = {200.0f, 2000.0f, 8000.0f};
        for (int b = 0; b < 3; ++b) record->Freq_band[b] = corners[b];
        for (float& s : record->perBand) s = 12.0f;
        multiband.reset(new Multiband3(false, record.get(), 30, false, false, false));
        // The multiband block works at its own order, 12, and so on 4096 points rather than the
        // context's 2048.
        multiband->SetFftOrder(12);
        multiband->sampleRate = 48000.0f;
        stereoSettings.ApplyPreset(0);
        stereoSettings.azimuthEnabled = 1;
        stereo.reset(new Stereo(&stereoSettings));
        rotator->SetFftOrder(11);
        rf->sampleRate = 192000.0f;
    }
    ~ChainSide() {
        // Members are normally destroyed after this body has ended, so the stereo block is
        // released by hand before the work buffer and the FFT tables go.
        stereo.reset();
        free_fft_work_buffer(scratch.fft_work);
        release_fft_specs();
    }

    // One block of the chain's calls; step alternates the values that change.
    void Block(int step, std::mt19937& gen) {
        std::normal_distribution<float> noise(0.0f, 3000.0f);
        // The settings passes store the record's values; the block set-up publishes rate and size.
        std::atomic_ref<float>(record->Drive).store(step % 2 ? 2.0f : 1.0f, std::memory_order_release);
        // The record holds plain floats, so atomic_ref makes a store that may meet a read on the
        // other thread well defined. Drive changes with every step and this value follows 0, 0.5,
        // 0.5, so the pair repeats after six blocks.
        std::atomic_ref<float>(record->flat_frequency_response).store(step % 3 ? 0.5f : 0.0f, std::memory_order_release);
        multiband->shownSampleRate.store(multiband->sampleRate, std::memory_order_relaxed);
        multiband->shownFftSize.store(multiband->fft_size, std::memory_order_relaxed);
        multiband->UpdateBandTables(nullptr);
        for (int i = 0; i < 2048; ++i) {
            // The second channel repeats the first one sample later, about 20.8 microseconds at 48
            // kHz, which gives the azimuth measurement a steady offset.
            rows[size_t(i)] = noise(gen);
            rows[size_t(kRow + i)] = i > 0 ? rows[size_t(i - 1)] : 0.0f;  // one sample late
        }
        stereo->Process(&scratch, side.data(), &context, io.data(), rows.data(), 0, toggle, 0);
        // The rate changes with every block, so the table's key changes too and UpdateResponse has
        // work to do each time.
        rotator->sample_rate = step % 2 ? 44100.0f : 48000.0f;
        rotator->UpdateResponse();
        for (int i = 0; i < 1024; ++i) rf->AddSample(noise(gen) * 4.0f);
    }
};

TEST(CurveDisplayRace, ChainThreadWritesWhileTheDisplaysRender) {
    ChainSide chain;
    Model model;
    Theme theme;
    GuiMetrics metrics{true};
    char* pool = model.GetParSet()->TextPool();
    PMbBands bands(&model, pool, 8501, chain.multiband.get(), nullptr, nullptr);
    PAzimuth azimuth(&model, pool, 8502, chain.stereo.get());
    PPhaseRotator rotator(&model, pool, 8503, chain.rotator.get());
    PRf rf(&model, pool, 8504, chain.rf.get(), 0);
    GUI_PMbBands bandView(&theme, &metrics, &bands);
    GUI_PAzimuth azimuthView(&theme, &metrics, &azimuth);
    GUI_PPhaseRotator rotatorView(&theme, &metrics, &rotator);
    GUI_PRf rfView(&theme, &rf);
    for (Content* c : {static_cast<Content*>(&bandView), static_cast<Content*>(&azimuthView),
                       static_cast<Content*>(&rotatorView), static_cast<Content*>(&rfView)})
        c->SetSize(Point{160, 90});

    // Thread checking slows execution a great deal, so fewer blocks are run under it.
    const int blocks = testsupport::kUnderThreadChecks ? 12 : 60;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The generator belongs to the worker alone, and its fixed seed gives the same noise in
        // every run.
        std::mt19937 gen(5);
        for (int step = 0; step < blocks; ++step) chain.Block(step, gen);
        done.store(true, std::memory_order_release);
    });
    int renders = 0;
    // At least four renders are made even if the worker finishes first. The acquire load pairs
    // with the worker's release store.
    while (!done.load(std::memory_order_acquire) || renders < 4) {
        for (Param* p : {static_cast<Param*>(&bands), static_cast<Param*>(&azimuth), static_cast<Param*>(&rotator),
                         static_cast<Param*>(&rf)})
            p->RefreshFromEngine(0, 0.0f);
        bandView.Render();
        azimuthView.Render();
        rotatorView.Render();
        // The RF view is drawn only when its poll reports something to show.
        if (rfView.PollData()) rfView.Render();
        ++renders;
    }
    // The join orders all the worker's writes before the checks below, which read the rotator's
    // plain fields directly.
    worker.join();

    // The rotator's block kept the order and the table the chain gave it.
    EXPECT_EQ(chain.rotator->fft_order, 11);
    // The key comes from the fields the block stored, so the expected table belongs to its latest
    // build, whichever rate that used.
    const PhaseRotationKey key{chain.rotator->key_rate,  chain.rotator->key_size,   chain.rotator->key_start,
                               chain.rotator->key_speed, chain.rotator->key_smooth, chain.rotator->key_rotations};
    EXPECT_EQ(key.fftSize, 2048);
    std::vector<float> angle(PhaseRotation::kTable), c(PhaseRotation::kTable), s(PhaseRotation::kTable);
    PhaseRotationKey build = key;
    // A stored rate of 0 stands for a table built at 44100, so it is replaced before rebuilding.
    if (build.rate == 0.0f) build.rate = 44100.0f;
    const int n = phase_rotation_table(build, angle.data(), c.data(), s.data());
    for (int k = 0; k < n; ++k) {
        // Exact equality is intended: the same function with the same key must give the same bits,
        // and a torn or mixed table would differ.
        ASSERT_EQ(chain.rotator->angle[k], angle[size_t(k)]) << k;
        ASSERT_EQ(chain.rotator->cos_table[k], c[size_t(k)]) << k;
    }
}

}  // namespace
