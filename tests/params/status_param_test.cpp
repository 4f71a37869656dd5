// Status display parameters: the resampler's report carried from the audio thread by the model's
// periodic update, the band-pass caption and text, and the change bytes of the block records.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "dsp/loudness/bs412.h"
#include "dsp/phase/phase_rotation.h"
#include "params/p_status.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_labels.h"

namespace {

template <class P, class... Args>
P* own(Model& model, Args&&... args) {
    auto* p = new P(&model, model.GetParSet()->TextPool(), std::forward<Args>(args)...);
    ParSet* set = model.GetParSet();
    set->AddParam(p, static_cast<int>(set->Params().size()));
    set->Own(p);
    return p;
}

TEST(ResampleStatus, AudioThreadReportReachesTheParameterAtThePeriodicUpdate) {
    Model model;
    PResample* r = own<PResample>(model, 8001, nullptr, nullptr);
    const float unity[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const float drift[5] = {0.999f, 1.0002f, 1.0001f, 1.0f, 1.0f};
    r->SetStatus(true, drift);
    // Nothing reaches the parameter until the model's update carries the report out.
    EXPECT_FALSE(r->IsLocked());
    EXPECT_FALSE(r->IsRateWarning());
    model.PeriodicUpdate();
    EXPECT_TRUE(r->IsLocked());
    EXPECT_FLOAT_EQ(r->GetBufferFilling(), 1.0002f);
    EXPECT_FLOAT_EQ(r->GetMeasuredRatio(), 1.0001f);
    EXPECT_TRUE(r->IsRateWarning());  // no threshold: the first float is not 1
    EXPECT_TRUE(r->TakeStateChanged(4));
    r->SetStatus(true, drift);
    EXPECT_FALSE(r->ApplyPendingStatus());  // the same report changes nothing
    r->SetStatus(false, unity);
    model.PeriodicUpdate();
    EXPECT_FALSE(r->IsRateWarning());
    r->SetWarningEnabled(false);
    r->SetStatus(false, drift);
    model.PeriodicUpdate();
    EXPECT_FALSE(r->IsRateWarning());
}

// An audio thread reports at full speed while the model's update applies; every applied report
// must be one the writer made whole (all five floats from the same report).
ORLAVEX_LABELS("threads");
TEST(ResampleStatus, ReportsAreNeverTorn) {
    Model model;
    PResample* r = own<PResample>(model, 8002, nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        float n = 2.0f;
        while (!stop.load()) {
            const float v[5] = {n, n, n, n, n};
            r->SetStatus(static_cast<int>(n) % 2 == 0, v);
            n += 1.0f;
            if (n > 1e6f) n = 2.0f;
        }
    });
    int applied = 0, torn = 0;
    for (int i = 0; i < 20000 && applied < 500; ++i) {
        if (r->ApplyPendingStatus()) {
            ++applied;
            const float a = r->GetStatus(0);
            for (int k = 1; k < 5; ++k)
                if (r->GetStatus(k) != a) ++torn;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(applied, 0);
    EXPECT_EQ(torn, 0);
}

TEST(BandpassMini, CaptionAndTransmitterText) {
    Model model;
    ParamLabels labels;
    make_param_labels_cleared(labels, "%d-%d Hz|");
    PBandpassMini* b = own<PBandpassMini>(model, 8003, labels);
    b->SetState(30, 15000, 12000);
    EXPECT_STREQ(b->GetLabelText(0, 0), "30-12000 Hz|");
    EXPECT_EQ(b->GetLabelText(0, 1), nullptr);
    EXPECT_EQ(b->CaptionLength(0), static_cast<int>(std::string("20000-20000 Hz|").size()));
    b->SetFrequencies(1, 2);
    EXPECT_EQ(b->UpdateText(), "FM transmitter is removing audio above 12000 Hz");
    b->SetFrequencies(1, 1);
    EXPECT_EQ(b->UpdateText(), "AM transmitter is removing audio above 12000 Hz");
    b->SetFrequencies(1, 0);
    EXPECT_EQ(b->UpdateText(), "Error: the lowpass frequency comes from an unknown transmitter");
    b->SetFrequencies(2, 0);
    EXPECT_EQ(b->UpdateText(), "Error: the lowpass frequency comes from an unknown transmitter");
    // The line follows the filter settings: its changes wake no autosave.
    EXPECT_EQ(model.ChangeSignalCount(), 0u);
    int pending = 0;
    EXPECT_FALSE(model.WaitForChangeSignal(std::chrono::milliseconds(0), &pending));
}

TEST(StatusRecords, ChangeBytesAreTakenBySelector) {
    Model model;
    std::unique_ptr<BS412> limiter(new BS412(nullptr));
    PBs412* peak = own<PBs412>(model, 8004, limiter.get(), false, true);
    limiter->history_changed[BS412::kHistoryPower].store(1);
    peak->RefreshFromEngine(0, 0.0f);
    EXPECT_EQ(limiter->history_changed[BS412::kHistoryPower].load(), 1);  // the power kind's flag stays
    EXPECT_FALSE(peak->TakeChanged(0));
    limiter->history_changed[BS412::kHistoryPeak].store(1);
    peak->RefreshFromEngine(0, 0.0f);
    EXPECT_EQ(limiter->history_changed[BS412::kHistoryPeak].load(), 0);
    EXPECT_TRUE(peak->TakeChanged(7));
    EXPECT_TRUE(peak->HasData());
    EXPECT_EQ(PBs412::Read(peak->GetThresholdRing(), 0), -1.0f);  // no value yet

    std::unique_ptr<PhaseRotation> owned(new PhaseRotation(nullptr));
    PhaseRotation& block = *owned;
    PPhaseRotator* rot = own<PPhaseRotator>(model, 8005, &block);
    block.SetInputs(48000.0f, 4096, 1.0f);
    rot->RefreshFromEngine(0, 0.0f);
    EXPECT_TRUE(rot->TakeChanged(0));
    rot->RefreshFromEngine(0, 0.0f);
    EXPECT_FALSE(rot->TakeChanged(0));
    int count = 0;
    const float* table = rot->FetchData(count);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(count, 853);  // the bins below 10 kHz at 48 kHz and order 12
}

}  // namespace
