// Every curve display fed values that are not numbers, infinite or huge, at several sizes: each
// render must end (a watchdog thread waits for it) and stay inside its buffers (the address-
// checked run sees any write outside).
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "dsp/phase/phase_rotation.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/stereo/stereo_settings.h"
#include "engine/analysis/rf.h"
#include "gui/displays/renderers/curve_renderers.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/peq_param.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// 1e30 and -1e30 are finite, so a check for NaN and infinity alone lets them through, yet they lie
// far beyond the range of int.
const float kBadValues[] = {kNan, kInf, -kInf, 1e30f, -1e30f};
const Point kSizes[] = {{1, 1}, {3, 2}, {97, 61}};

// Runs render on a thread of its own; a render that does not end within the limit fails the
// test and ends the program (the thread cannot be stopped).
void render_watched(const std::function<void()>& render) {
    // The thread writes to this local by reference, so the function must not return while the
    // thread still runs.
    std::atomic<bool> done{false};
    std::thread t([&] {
        render();
        done.store(true);
    });
    if (!testsupport::wait_until([&] { return done.load(); }, 60000)) {
        ADD_FAILURE() << "a render did not end";
        // Returning here instead would destroy a joinable std::thread, which calls std::terminate;
        // the failure is reported first so that the log names the cause.
        std::abort();
    }
    // The flag is set just before the thread's function returns, so the join is still needed
    // before t is destroyed.
    t.join();
}

// Each test gets a fresh fixture, whose members outlive the parameters and views that the tests
// declare as locals and hand pointers to them.
struct InputRig : ::testing::Test {
    InputRig() { metrics.pixelScale = 1.0f; }
    Theme theme;
    GuiMetrics metrics{true};
    Model model;
    char* Pool() { return model.GetParSet()->TextPool(); }
};

TEST_F(InputRig, BandDisplay) {
    MultibandSection section;
    std::unique_ptr<Multiband3> block(new Multiband3(false, &section, 30, false, false, false));
    PMbBands param(&model, Pool(), 8401, block.get(), nullptr, nullptr);
    for (const float bad : kBadValues) {
        for (int b = 0; b < Multiband3::kBands; ++b)
            for (int i = 0; i < Multiband3::kFftRow; ++i) {
                // Entries 0, 3, 6 and so on stay at 0.5, so the weights jump between an ordinary
                // number and the bad one within a few bins.
                block->bandWeights[b][i] = i % 3 ? bad : 0.5f;
                block->bandFlatGains[b][i] = bad;
            }
        section.Drive = bad;
        // NaN compares false, so NaN, -inf and -1e30 give -3 bands, while +inf and 1e30 give
        // INT_MAX.
        section.Bands = bad > 0 ? INT_MAX : -3;
        section.monitor[2] = 1;
        block->shownSampleRate.store(bad);
        block->shownFlatResponse.store(bad);
        for (const int fft : {INT_MAX, -5, 0, 1, 4096}) {
            block->shownFftSize.store(fft);
            for (const Point s : kSizes) {
                GUI_PMbBands view(&theme, &metrics, &param);
                view.SetSize(s);
                render_watched([&] { view.Render(); });
            }
        }
        // A count just slightly off, drawn with the bad values still in place and the FFT size
        // left at 4096 by the loop above.
        section.Bands = 9;
        GUI_PMbBands view(&theme, &metrics, &param);
        view.SetSize(Point{97, 61});
        render_watched([&] { view.Render(); });
    }
}

TEST_F(InputRig, EqualiserCurve) {
    std::unique_ptr<peq_data> engine(new peq_data());
    for (const float bad : kBadValues) {
        // The range divides the values in the equaliser's row formula, so 0 is the division edge,
        // and INT_MIN overflows if it is negated.
        for (const int range : {INT_MAX, INT_MIN, 0, 1, 12}) {
            for (float& v : engine->values) v = bad;
            engine->intC = range;
            // Built after the engine's values and range are set; only range 1 uses the unipolar
            // form.
            std::unique_ptr<PPeq> param = testsupport::make_peq_param(model, 8402, engine.get(), range == 1);
            for (const Point s : kSizes) {
                GUI_PPeq view(&theme, &metrics, param.get());
                view.SetSize(s);
                render_watched([&] { view.Render(); });
            }
        }
    }
}

TEST_F(InputRig, PhaseRotator) {
    std::unique_ptr<PhaseRotation> block(new PhaseRotation(nullptr));
    PPhaseRotator param(&model, Pool(), 8403, block.get());
    float table[PPhaseRotator::kTable];
    for (const float bad : kBadValues) {
        // Bad values at the odd entries put one on one side of every step between neighbours.
        for (int i = 0; i < PPhaseRotator::kTable; ++i) table[i] = i % 2 ? bad : 0.3f;
        block->SetInputs(bad, 4096, bad);  // rate and rotations of the block's key
        for (const Point s : kSizes) {
            GUI_PPhaseRotator view(&theme, &metrics, &param);
            view.SetSize(s);
            render_watched([&] {
                view.RenderTable(table, PPhaseRotator::kTable);
                // The array holds kTable entries only, so this claimed count must be cut down
                // inside the display or the read runs past the end.
                view.RenderTable(table, INT_MAX);
                view.Render();
            });
        }
    }
}

TEST_F(InputRig, AzimuthHistory) {
    StereoSettings settings;
    std::unique_ptr<Stereo> block(new Stereo(&settings));
    PAzimuth param(&model, Pool(), 8404, block.get());
    for (const float bad : kBadValues) {
        for (int i = 0; i < Stereo::kHistory; ++i) {
            block->foundHistory[i].store(1);
            // The periods of 2 and 3 mix the cases: entry 0 is ordinary in both histories, 1 is
            // bad in both, 2 is bad only in the applied one and 3 only in the estimate.
            block->estimateHistory[i].store(i % 2 ? bad : 0.2f);
            block->appliedHistory[i].store(i % 3 ? bad : -0.4f);
        }
        for (const float limit : {bad, 0.0f, 60.0f}) {
            settings.limitAzimuth = limit;
            // With 60 the settings hold an ordinary limit while the block shows a bad one;
            // otherwise both hold the same value, and NaN == 60 is false, so NaN is stored as it
            // is.
            block->shownAzimuthLimit.store(limit == 60.0f ? bad : limit);
            for (const Point s : kSizes) {
                GUI_PAzimuth view(&theme, &metrics, &param);
                view.SetSize(s);
                render_watched([&] { view.Render(); });
            }
        }
    }
}

TEST_F(InputRig, RfSpectrum) {
    std::unique_ptr<Rf> rf(new Rf(nullptr));
    PRf param(&model, Pool(), 8405, rf.get(), 0);
    for (const float bad : kBadValues) {
        for (const Point s : kSizes) {
            // Filled again for each size, because drawing takes the current curve out of the block
            // and leaves zeros.
            for (int i = 0; i < Rf::kCurve; ++i) {
                rf->curveA[i].store(i % 2 ? bad : 0.1f);
                rf->curveB[i].store(bad);
            }
            GUI_PRf view(&theme, &param);
            view.SetSize(s);
            render_watched([&] {
                // Polling runs on the watched thread too, so a hang there is also caught; a new
                // view with a new size has a render due.
                if (view.PollData()) view.Render();
            });
        }
    }
}

}  // namespace
