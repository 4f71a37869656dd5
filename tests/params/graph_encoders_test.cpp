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
#include "support/test_support.h"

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

// The spectrogram record: W frames oldest first, each H - 1 and the H point bytes two a word (an
// odd count repeating its last byte); the intensities as a numpy model of the point sums reads
// them, from bins 0..526 only (the frame's last float is no bin: a huge value planted there must
// not reach point 0).
TEST(SpectrumGraph, FramesOldestFirstWithPackedPointBytes) {
    Model model;
    auto record = std::make_unique<SpectrumRecord>();
    PSpectrum spectrum(&model, model.GetParSet()->TextPool(), 8201, record.get(), 0);
    WebClient client;
    client.scope = 3;
    std::vector<float> data0(SpectrumRecord::kFrameFloats), other(SpectrumRecord::kFrameFloats, 7.0f);
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < SpectrumRecord::kFrameFloats - 1; ++i) data0[size_t(i)] = float((i + 1) * 50 * (f + 1));
        const float* data[4] = {data0.data(), other.data(), other.data(), other.data()};
        const float peaks[2] = {2e7f, 1.0f};
        record->WriteFrame(data, peaks);
        record->frames[0][f][SpectrumRecord::kFrameFloats - 1] = 1e9f;
    }
    spectrum.RefreshFromEngine(3, 0.0f);

    Words out;
    WebUpdateState st = sized(3, 5);
    spectrum.WriteWebUpdate(client, st, out.w.data(), out.pos);
    ASSERT_EQ(out.pos, 2 + 3 * (1 + 3));
    EXPECT_EQ(out.w[0], 3);
    EXPECT_EQ(out.w[1], 5);
    const std::vector<double> model_bytes = testsupport::python_numbers(R"(
import numpy as np
g, H, scale = 527, 5, 1.0 / float(np.float32(2e7))
for f in range(3):
    F = np.array([(i + 1) * 50.0 * (f + 1) for i in range(g)])
    b = lambda j: F[g - j] if 0 <= g - j < g else 0.0
    m = g / H
    for i in range(H):
        t, e = i * m, (i + 1) * m
        s = b(int(np.floor(t))) * (np.ceil(t) - t) + b(int(np.ceil(e))) * (e - np.floor(e))
        s += sum(b(j) for j in range(int(np.ceil(t)), int(np.floor(e)) + 1))
        print(min(int(1024 * np.sqrt(np.sqrt(s * scale))), 1023) // 4)
)");
    ASSERT_EQ(model_bytes.size(), 15u);
    for (int f = 0; f < 3; ++f) {
        const uint16_t* frame = &out.w[size_t(2 + f * 4)];
        EXPECT_EQ(frame[0], 4) << f;
        const int bytes[6] = {frame[1] & 0xFF, frame[1] >> 8, frame[2] & 0xFF, frame[2] >> 8, frame[3] & 0xFF,
                              frame[3] >> 8};
        EXPECT_EQ(bytes[5], bytes[4]) << f;  // the sixth byte repeats the fifth
        // Float sums carry a relative error near 1e-6, which moves a byte only at a boundary: one step.
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(bytes[i], model_bytes[size_t(f * 5 + i)], 1.0) << f << " " << i;
    }
    EXPECT_LT(out.w[3] & 0xFF, 255);  // point 0 is not lifted by the planted value

    // No data (a negative bank) or no width: the echo words alone.
    PSpectrum none(&model, model.GetParSet()->TextPool(), 8207, record.get(), -1);
    none.RefreshFromEngine(3, 0.0f);
    Words empty;
    none.WriteWebUpdate(client, st, empty.w.data(), empty.pos);
    EXPECT_EQ(empty.pos, 2);
}

// The RF record: the mask over 340 units, the level and peak-hold rows (2 % of the height a dB)
// of bins -122..122, H, H outside them; each record empties the peak hold of those bins only.
TEST(RfGraph, MaskLevelPairsAndPeakHoldClearedByEachRecord) {
    Model model;
    std::unique_ptr<Rf> rf(new Rf(nullptr));
    PRf param(&model, model.GetParSet()->TextPool(), 8202, rf.get(), 0);
    for (int i = 0; i < Rf::kCurve; ++i) {
        rf->curveA[i].store(0.01f);
        rf->curveB[i].store(i < Rf::kFirstPoint ? 0.5f : 0.0f);
    }
    rf->curveB[Rf::kCentrePoint + Rf::kFirstPoint].store(1.0f);  // the carrier
    WebClient client;
    client.scope = 3;
    Words out;
    WebUpdateState st = sized(340, 100);
    param.WriteWebUpdate(client, st, out.w.data(), out.pos);
    ASSERT_EQ(out.pos, 2 + 3 * 340);
    const uint16_t* mask = &out.w[2];
    const uint16_t* pairs = &out.w[2 + 340];
    struct MaskCase {
        int column, word;
    };
    // The centre and 153 units out carry no mask; 142 out lies on the 124..152.5 slope:
    // ((142 - 124) x 0.3508772 + 30) x 2 = 72.6.
    for (const MaskCase& c : {MaskCase{170, 0}, MaskCase{17, 0}, MaskCase{28, 73}, MaskCase{0, 0}})
        EXPECT_EQ(mask[c.column], c.word) << c.column;
    // -40 dB level: 80 rows; the carrier's peak hold at the centre: 0; no peak: the 0.0001 floor, 160.
    EXPECT_EQ(pairs[2 * 170], 80);
    EXPECT_EQ(pairs[2 * 170 + 1], 0);
    EXPECT_EQ(pairs[2 * 100], 80);
    EXPECT_EQ(pairs[2 * 100 + 1], 160);
    for (int x : {0, 1, 338, 339}) {  // beyond bin -122 or 122
        EXPECT_EQ(pairs[2 * x], 100) << x;
        EXPECT_EQ(pairs[2 * x + 1], 100) << x;
    }
    for (int i = 0; i < Rf::kCurve; ++i) {
        const bool drawn = i >= Rf::kFirstPoint && i < Rf::kFirstPoint + Rf::kPoints;
        EXPECT_EQ(rf->curveB[i].load(), drawn ? 0.0f : (i < Rf::kFirstPoint ? 0.5f : 0.0f)) << i;
        EXPECT_EQ(rf->curveA[i].load(), 0.01f) << i;
    }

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
    ASSERT_EQ(first.pos, 6 + 2 + 15);  // record head, size words, mask and level pairs of five columns
    EXPECT_EQ(first.w[0], RF);
    EXPECT_EQ(first.w[8], 0);          // no mask at the left edge
    EXPECT_EQ(ask().pos, 0);           // nothing new: no record
    rf->spectra.fetch_add(1);          // the analyser finished another spectrum
    EXPECT_EQ(ask().pos, 23);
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
