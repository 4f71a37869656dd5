// Spectrum, RF and band displays: graph sizes, refresh on new analysis, the RF peak-hold reset
// and the live-content rules of the band graph.
#include <gtest/gtest.h>

#include <memory>

#include "dsp/common/spectrum_record.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/analysis/old_samples.h"
#include "engine/analysis/rf.h"
#include "params/spectrum_displays.h"
#include "params/web_client.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

TEST(SpectrumDisplay, SizesFramesAndBands) {
    Model model;
    auto record = std::make_unique<SpectrumRecord>();
    PSpectrum spectrum(&model, model.GetParSet()->TextPool(), 8101, record.get(), 1);
    WebClient client;
    WebUpdateState st;
    // The first element is the parameter's number. The count passed along, 2, covers only the
    // width and height after it.
    const int32_t tall[] = {8101, 500, 300};
    spectrum.HandleWebInput(client, tall, 2, st);
    EXPECT_EQ(st.width, 500);
    EXPECT_EQ(st.height, 256);
    // A height of zero gives no usable graph, so the width is expected to be zero as well.
    const int32_t flat[] = {8101, 500, 0};
    spectrum.HandleWebInput(client, flat, 2, st);
    EXPECT_EQ(st.width, 0);

    float frame[SpectrumRecord::kFrameFloats] = {};
    // All four channels point at the same frame, so changing frame[0] changes the data of each.
    const float* data[4] = {frame, frame, frame, frame};
    for (int i = 0; i < 5; ++i) {
        frame[0] = static_cast<float>(i);
        const float peaks[2] = {0.5f + i, 0.25f};
        record->WriteFrame(data, peaks);
    }
    spectrum.RefreshFromEngine(4, 0.0f);
    EXPECT_TRUE(spectrum.TakeChanged(4));
    int counter = -1;
    // The fourth argument is the age of the frame: 0 is the newest, with counter 4, and 2 is the
    // frame written two earlier, which holds 2.0.
    const float* newest = spectrum.GetFrame(4, 1, 1, 0, &counter);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(newest[0], 4.0f);
    EXPECT_EQ(spectrum.GetFrame(4, 0, 0, 2, &counter)[0], 2.0f);
    // The peaks written were 0.5, 1.5, 2.5, 3.5 and 4.5, so the larger of the last two is 4.5.
    EXPECT_FLOAT_EQ(spectrum.ReadBand(4, 0, 1), 4.5f);   // the last two frames
    EXPECT_FLOAT_EQ(spectrum.ReadBand(4, 1, 4), 1.0f);   // nothing above 1.0
    spectrum.RefreshFromEngine(4, 0.0f);
    EXPECT_FALSE(spectrum.TakeChanged(4));
    // The first take reports the full history, although only five frames were written. Later takes
    // count the frames since the previous one, and the second argument selects a separate count,
    // so its own first take is full again.
    EXPECT_EQ(spectrum.TakeNewFrames(4, 0), spectrum_history_frames);
    record->WriteFrame(data, frame);
    record->WriteFrame(data, frame);
    EXPECT_EQ(spectrum.TakeNewFrames(4, 0), 2);
    EXPECT_EQ(spectrum.TakeNewFrames(4, 1), spectrum_history_frames);
}

TEST(RfDisplay, ResetRedrawsAtTheNextRefresh) {
    Model model;
    std::unique_ptr<Rf> rf(new Rf(nullptr));
    ASSERT_NE(rf, nullptr);
    PRf param(&model, model.GetParSet()->TextPool(), 8102, rf.get(), 0);
    param.RefreshFromEngine(0, 0.0f);
    EXPECT_TRUE(param.TakeChanged(0));
    param.RefreshFromEngine(0, 0.0f);
    EXPECT_FALSE(param.TakeChanged(0));
    WebClient client;
    WebUpdateState st;
    // A message with one value asks for the reset and returns true. The longer one below only sets
    // the size, which is limited to 1024 by 1023, and returns false.
    const int32_t reset[] = {8102, 1};
    EXPECT_TRUE(param.HandleWebInput(client, reset, 1, st));
    param.RefreshFromEngine(0, 0.0f);
    EXPECT_TRUE(param.TakeChanged(0));
    const int32_t sized[] = {8102, 2000, 2000, 0};
    EXPECT_FALSE(param.HandleWebInput(client, sized, 3, st));
    EXPECT_EQ(st.width, 1024);
    EXPECT_EQ(st.height, 1023);
}

TEST(BandDisplay, LayoutChangesAndLiveContent) {
    Model model;
    MultibandSection section;
    std::unique_ptr<Multiband3> block(new Multiband3(false, &section, 30, false, false, false));
    OldSamples ringA(nullptr, nullptr), ringB(nullptr, nullptr);
    PMbBands bands(&model, model.GetParSet()->TextPool(), 8103, block.get(), &ringA, &ringB);
    section.Bands = 5;
    bands.RefreshFromEngine(0, 0.0f);
    EXPECT_TRUE(bands.TakeBandsChanged(0));
    bands.RefreshFromEngine(0, 0.0f);
    EXPECT_FALSE(bands.TakeBandsChanged(0));
    // The band count is unchanged, but a monitor switch counts as a change of layout too.
    section.monitor[3] = 1;
    bands.RefreshFromEngine(0, 0.0f);
    EXPECT_TRUE(bands.TakeBandsChanged(0));

    // Feeds both rings equally. The samples are published before the readers of scopes 0 and 3 are
    // synchronised, so the next refresh of either scope can see them.
    auto move = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ringA.Push(1.0f);
            ringB.Push(1.0f);
        }
        ringA.MarkBlock(0);
        ringB.MarkBlock(0);
        ringA.Publish(0);
        ringB.Publish(0);
        ringA.SyncReaders(0);
        ringB.SyncReaders(0);
        ringA.SyncReaders(3);
        ringB.SyncReaders(3);
    };
    move(1000);
    bands.RefreshFromEngine(0, 0.0f);
    EXPECT_FALSE(bands.IsContentChanged(0));  // the window's scope never
    bands.RefreshFromEngine(3, 0.0f);
    EXPECT_TRUE(bands.IsContentChanged(3));
    // Refreshing scope 3 also marks scope 4, which shares its group.
    EXPECT_TRUE(bands.IsContentChanged(4));
    EXPECT_TRUE(bands.TakeContentChanged(3));
    EXPECT_FALSE(bands.IsContentChanged(3));
    move(256);  // not more than 256 samples: no live change
    bands.RefreshFromEngine(3, 0.0f);
    EXPECT_FALSE(bands.IsContentChanged(3));
    // The 256 samples that were not enough still count: this one makes 257 since the last reported
    // change, so a refresh without a result must not move the reference position.
    move(1);
    bands.RefreshFromEngine(3, 0.0f);
    EXPECT_TRUE(bands.IsContentChanged(3));
}

}  // namespace
