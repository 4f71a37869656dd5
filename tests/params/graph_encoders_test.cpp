// Web graph encoders: the word runs of the spectrum, RF, band, equalizer, multiplex and
// declipper-capture graphs for known inputs.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/common/spectrum_record.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/old_samples.h"
#include "engine/rf.h"
#include "params/graph_encoders.h"
#include "params/p_eq_curve.h"
#include "params/p_graph.h"
#include "params/spectrum_displays.h"
#include "params/web_client.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

struct Words {
    std::vector<uint16_t> w = std::vector<uint16_t>(200000, 0xEEEE);
    int pos = 0;
};

WebUpdateState sized(int width, int height, int scope = 3) {
    WebUpdateState st;
    st.width = width;
    st.height = height;
    st.viewScope = scope;
    return st;
}

TEST(DbRow, LevelsOnADecibelScale) {
    EXPECT_EQ(db_row(1.0f, 1.0f, 96.0f, 96), 0);
    EXPECT_EQ(db_row(0.001f, 1.0f, 96.0f, 96), 60);
    EXPECT_EQ(db_row(2.0f, 1.0f, 96.0f, 96), 0);     // above the reference: the top row
    EXPECT_EQ(db_row(1e-9f, 1.0f, 96.0f, 96), 96);   // below the range: the bottom row
    EXPECT_EQ(db_row(0.0f, 1.0f, 96.0f, 96), 96);
    EXPECT_EQ(db_row(0.5f, 0.5f, 60.0f, 30), 0);
}

TEST(SpectrumGraph, NewestFramesOfBothMembers) {
    Model model;
    auto record = std::make_unique<SpectrumRecord>();
    PSpectrum spectrum(&model, model.GetParSet()->TextPool(), 8201, record.get(), 0);
    WebClient client;
    client.scope = 3;
    std::vector<float> loud(SpectrumRecord::kFrameFloats, 1.0f), quiet(SpectrumRecord::kFrameFloats, 0.001f);
    quiet[0] = 0.01f;  // the first bins of member 1 are 20 dB louder
    std::vector<float> half(SpectrumRecord::kFrameFloats, 0.5f);
    const float* data[4] = {loud.data(), quiet.data(), half.data(), loud.data()};
    const float peaks[2] = {1.0f, 2.0f};  // group 1's peak is 6 dB above its loud member
    record->WriteFrame(data, peaks);
    spectrum.RefreshFromEngine(3, 0.0f);  // the model's periodic update: the view's newest frame

    Words out;
    WebUpdateState st = sized(4, 96);
    spectrum.WriteWebUpdate(client, st, out.w.data(), out.pos);
    ASSERT_EQ(out.pos, 2 + 16);
    EXPECT_EQ(out.w[0], 4);
    EXPECT_EQ(out.w[1], 96);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out.w[2 + c], 0) << c;   // member 0 at the peak
    EXPECT_EQ(out.w[6], 40);                                          // -40 dB
    for (int c = 1; c < 4; ++c) EXPECT_EQ(out.w[6 + c], 60) << c;   // -60 dB
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(out.w[10 + c], 12) << c;  // group 1: 12 dB below its peak
        EXPECT_EQ(out.w[14 + c], 6) << c;   // 6 dB below
    }

    // Nothing new for this view: only the size words.
    Words again;
    spectrum.WriteWebUpdate(client, st, again.w.data(), again.pos);
    EXPECT_EQ(again.pos, 2);
    record->WriteFrame(data, peaks);
    spectrum.RefreshFromEngine(3, 0.0f);
    Words next;
    spectrum.WriteWebUpdate(client, st, next.w.data(), next.pos);
    EXPECT_EQ(next.pos, 18);
}

TEST(RfGraph, PeakCurvesBelowTheCarrier) {
    Model model;
    std::unique_ptr<Rf> rf(new Rf(nullptr));
    PRf param(&model, model.GetParSet()->TextPool(), 8202, rf.get(), 0);
    for (int i = 0; i < Rf::kCurve; ++i) {
        rf->curveA[i].store(0.01f);
        rf->curveB[i].store(0.0f);
    }
    rf->curveB[Rf::kCentrePoint + Rf::kFirstPoint].store(1.0f);  // the carrier
    WebClient client;
    client.scope = 3;
    Words out;
    WebUpdateState st = sized(5, 100);
    param.WriteWebUpdate(client, st, out.w.data(), out.pos);
    ASSERT_EQ(out.pos, 2 + 10);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(out.w[2 + c], 40) << c;  // -40 dB everywhere
    // 245 points over 5 columns: the carrier (point 122) lies in the middle column.
    const uint16_t expectedB[] = {100, 100, 0, 100, 100};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(out.w[7 + c], expectedB[c]) << c;

    // A hidden display sends only its size.
    param.enabled.store(false);
    Words hidden;
    param.WriteWebUpdate(client, st, hidden.w.data(), hidden.pos);
    EXPECT_EQ(hidden.pos, 2);
}

TEST(BandGraph, CurvesWhenChangedAndLiveLevels) {
    Model model;
    MultibandSection section;
    std::unique_ptr<Multiband3> block(new Multiband3(false, &section, 30, false, false, false));
    OldSamples ringA(nullptr, nullptr), ringB(nullptr, nullptr);
    PMbBands bands(&model, model.GetParSet()->TextPool(), 8203, block.get(), &ringA, &ringB);
    section.Bands = 2;
    section.monitor[1] = 7;
    for (int i = 0; i < Multiband3::kFftRow; ++i) {
        block->bandWeights[0][i] = 1.0f;     // band 0 at 0 dB
        block->bandWeights[1][i] = 0.0625f;  // band 1 about -24 dB
    }
    for (int i = 0; i < 2000; ++i) {
        ringA.Push(16384.0f);  // -6 dB
        ringB.Push(32.768f);   // -60 dB
    }
    for (OldSamples* r : {&ringA, &ringB}) {
        r->MarkBlock(0);
        r->Publish(0);
        r->SyncReaders(3);
    }
    WebClient client;
    client.scope = 3;
    WebUpdateState st = sized(3, 48);
    st.forced = true;  // a new client: everything
    Words out;
    bands.WriteWebUpdate(client, st, out.w.data(), out.pos);
    const std::vector<uint16_t> expected = {3, 48, 3, 2, 0, 0, 0, 0, 7, 24, 24, 24, 5, 48};
    ASSERT_EQ(out.pos, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out.w[i], expected[i]) << i;

    // Not forced and nothing changed: only the flags word.
    st.forced = false;
    bands.TakeChanged(3);
    Words quiet;
    bands.WriteWebUpdate(client, st, quiet.w.data(), quiet.pos);
    ASSERT_EQ(quiet.pos, 3);
    EXPECT_EQ(quiet.w[2], 0);
}

TEST(MpxGraph, ColumnWordRules) {
    WaveColumns cols;
    cols.columns.resize(4);
    // Complete column.
    cols.columns[0].top[0] = 5; cols.columns[0].top[1] = 6; cols.columns[0].top[2] = 7;
    cols.columns[0].bottom[0] = 20; cols.columns[0].bottom[1] = 19; cols.columns[0].bottom[2] = 18;
    // Only the first step: T2 and T3 take T1; the bottoms follow B1.
    cols.columns[1].top[0] = 9;
    cols.columns[1].bottom[0] = 30;
    // No bottom at all: B3 takes T3, B1 and B2 take B3.
    cols.columns[2].top[0] = 4; cols.columns[2].top[1] = 4; cols.columns[2].top[2] = 8;
    // Zero tops take the bottoms.
    cols.columns[3].top[0] = 0; cols.columns[3].top[1] = 0; cols.columns[3].top[2] = 0;
    cols.columns[3].bottom[2] = 12;
    std::vector<uint16_t> out(64, 0xEEEE);
    int pos = 0;
    write_mpx_column_words(cols, 4, out.data(), pos);
    const std::vector<uint16_t> expected = {5, 6, 7, 19, 20, 21,  9, 9, 9, 10, 10, 31,
                                            4, 4, 8, 9,  9,  9,   12, 12, 12, 13, 13, 13};
    ASSERT_EQ(pos, 24);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

// A sine of half full scale on a bin of the 8192-point transform shows as a column 6 dB below the
// top; far from it the window's side lobes are below the 90 dB range.
TEST(MpxGraph, SineShowsAtItsBin) {
    Model model;
    OldSamples ring(nullptr, nullptr, true);
    ring.SetRate(192000.0f);
    PMpx mpx(&model, model.GetParSet()->TextPool(), 8204, &ring, 62000, false);
    const int bin = 800;  // 18,750 Hz
    for (int i = 0; i < 20000; ++i)
        ring.Push(16384.0f * static_cast<float>(std::sin(2.0 * M_PI * bin * i / 8192.0)));
    ring.MarkBlock(0);
    ring.Publish(0);
    ring.SyncReaders(3);
    WebClient client;
    client.scope = 3;
    const int height = 900;
    WebUpdateState st = sized(1024, height);
    Words out;
    mpx.WriteWebUpdate(client, st, out.w.data(), out.pos);
    const int bins = mpx.GetTimeScale(8192);
    ASSERT_EQ(bins, 2645);
    ASSERT_EQ(out.w[2], 1024);  // one column per display column (fewer columns than bins)
    ASSERT_EQ(out.pos, 3 + 1024 * 6);
    int column = -1;  // the column whose bins hold the sine's
    for (int c = 0; c < 1024; ++c)
        if (c * bins / 1024 <= bin && bin < (c + 1) * bins / 1024) column = c;
    ASSERT_GE(column, 0);
    int highest = height, highestAt = -1;
    for (int c = 0; c < 1024; ++c) {
        if (out.w[3 + c * 6] < highest) {
            highest = out.w[3 + c * 6];
            highestAt = c;
        }
    }
    EXPECT_EQ(highestAt, column);
    EXPECT_NEAR(highest, 60, 1);  // -6 dB of 90 over 900 rows
    EXPECT_EQ(out.w[3 + column * 6 + 5], height + 1);  // lit down to the bottom
    for (int c : {0, 50, 600})
        EXPECT_GE(out.w[3 + c * 6], height - 1) << c;
}

TEST(EqualizerGraph, CurveRowsAndGraphRange) {
    Model model;
    std::unique_ptr<peq_data> engine(new peq_data());
    ParamNames names;
    make_param_names(names, "Curve", "");
    PPeq eq(&model, model.GetParSet()->TextPool(), 8205, 0, engine.get(), nullptr, ParamKey{}, ParamNames{}, names,
            ParamLabels{});
    WebClient client;
    client.scope = 3;
    WebUpdateState st = sized(4, 96);
    st.forced = true;
    Words flat;
    eq.WriteWebUpdate(client, st, flat.w.data(), flat.pos);
    // Flags (curve only: no ring), the range of 12 dB, then 0 dB in the middle row.
    const std::vector<uint16_t> expectedFlat = {4, 96, 1, 12, 48, 48, 48, 48};
    ASSERT_EQ(flat.pos, static_cast<int>(expectedFlat.size()));
    for (size_t i = 0; i < expectedFlat.size(); ++i) EXPECT_EQ(flat.w[i], expectedFlat[i]) << i;

    // +6 dB everywhere a quarter down; a parametric band through the engine's settings.
    for (int i = 0; i < 256; ++i) eq.SetPointSliderPosition(i, 6.0f / 32.0f);
    st.forced = false;
    Words raised;
    eq.WriteWebUpdate(client, st, raised.w.data(), raised.pos);
    ASSERT_EQ(raised.pos, 8);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(raised.w[4 + c], 24) << c;
    Words none;
    eq.WriteWebUpdate(client, st, none.w.data(), none.pos);
    ASSERT_EQ(none.pos, 4);  // flags and range only: nothing changed
    EXPECT_EQ(none.w[2], 0);
}

}  // namespace

namespace {

// The road of a client's update request: the display is refreshed from the engine for the
// client's view, so a new analysis reaches the client once, and nothing is sent until the next.
TEST(RfGraph, NewAnalysisReachesTheClientOnce) {
    Model model;
    std::unique_ptr<Rf> rf(new Rf(nullptr));
    PRf param(&model, model.GetParSet()->TextPool(), 8206, rf.get(), 0);
    for (int i = 0; i < Rf::kCurve; ++i) rf->curveA[i].store(1.0f);
    WebClient client;
    client.scope = 3;
    const int32_t request[] = {8206, 5, 100};
    const auto ask = [&] {
        Words out;
        param.WriteWebRecord(client, request, 2, out.w.data(), out.pos);
        return out;
    };
    Words first = ask();
    ASSERT_EQ(first.pos, 6 + 2 + 10);  // record head, size words, two curves of five columns
    EXPECT_EQ(first.w[0], RF);
    EXPECT_EQ(first.w[8], 0);          // curve A at the carrier's level
    EXPECT_EQ(ask().pos, 0);           // nothing new: no record
    rf->spectra.fetch_add(1);          // the analyser finished another spectrum
    EXPECT_EQ(ask().pos, 18);
    EXPECT_EQ(ask().pos, 0);
}

}  // namespace

namespace {

// Web workers of two clients encode the multiplex spectrum while the engine writes the ring.
TEST(MpxGraph, WorkersEncodeWhileTheEngineWrites) {
    Model model;
    OldSamples ring(nullptr, nullptr, true);
    ring.SetRate(192000.0f);
    PMpx mpx(&model, model.GetParSet()->TextPool(), 8207, &ring, 62000, false);
    for (int i = 0; i < 10000; ++i) ring.Push(0.0f);
    ring.MarkBlock(0);
    ring.Publish(0);
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        int i = 0;
        while (!stop.load()) {
            for (int k = 0; k < 256; ++k, ++i)
                ring.Push(8192.0f * static_cast<float>(std::sin(2.0 * M_PI * 400.0 * i / 8192.0)));
            ring.MarkBlock(0);
            ring.Publish(0);
            std::this_thread::yield();
        }
    });
    std::atomic<int> encoded{0};
    const auto worker = [&](int scope) {
        WebClient client;
        client.scope = scope;
        const int32_t request[] = {static_cast<int32_t>(8207 | (1u << 16)), 512, 100};  // forced
        for (int round = 0; round < 40; ++round) {
            ring.SyncReaders(scope);
            Words out;
            mpx.WriteWebRecord(client, request, 2, out.w.data(), out.pos);
            if (out.pos > 9 && out.w[8] == 512) encoded.fetch_add(1);
        }
    };
    std::thread a(worker, 3), b(worker, 7);
    a.join();
    b.join();
    stop.store(true);
    engine.join();
    EXPECT_EQ(encoded.load(), 80);  // every request got its 512 columns
}

}  // namespace
