// Web graph encoders: the word runs of the spectrum, RF, band, equalizer, multiplex and
// declipper-capture graphs for known inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/common/spectrum_record.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/analysis/old_samples.h"
#include "engine/analysis/rf.h"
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

// The band record: sets, band count, overlay flag; per set and band its flag word and the rows of
// its curve on the logarithmic axis (10 Hz at column 0, 24 kHz at column W), H right of the last
// bin; the two overlay blocks. The axis table is built again only for a new rate, width or size,
// and bins below 10 Hz are skipped.
struct BandGraphFixture : ::testing::Test {
    Model model;
    MultibandSection section;
    std::unique_ptr<Multiband3> block{new Multiband3(false, &section, 30, false, false, false)};
    OldSamples ringA{nullptr, nullptr}, ringB{nullptr, nullptr};
    WebClient client;
    BandGraphFixture() {
        section.Bands = 2;
        section.monitor[1] = 7;
        section.Drive = 1.0f;
        block->shownSampleRate.store(48000.0f);
        block->shownFftSize.store(4096);
        for (int i = 0; i < Multiband3::kFftRow; ++i) {
            block->bandWeights[0][i] = 1.0f;     // row 0
            block->bandWeights[1][i] = 0.0625f;  // 0.5 + 48 x 0.18095604 x ln 16 = 24.6: row 24
        }
        for (int i = 0; i < 20000; ++i) {
            ringA.Push(8192.0f * static_cast<float>(std::sin(0.1 * i)));
            ringB.Push(0.0f);
        }
        for (OldSamples* r : {&ringA, &ringB}) {
            r->MarkBlock(0);
            r->Publish(0);
            r->SyncReaders(3);
        }
        client.scope = 3;
    }
};

TEST_F(BandGraphFixture, CurvesOnTheLogAxisAndTwoOverlays) {
    PMbBands bands(&model, model.GetParSet()->TextPool(), 8203, block.get(), &ringA, &ringB);
    WebUpdateState st = sized(100, 48);
    st.forced = true;
    Words out;
    bands.WriteWebUpdate(client, st, out.w.data(), out.pos);
    ASSERT_EQ(out.pos, 2 + 3 + 2 * 2 * 101 + 2 * 34);
    const std::vector<uint16_t> head = {100, 48, 2, 2, 1};
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(out.w[i], head[i]) << i;
    EXPECT_EQ(out.w[5], 0);    // band 0 not monitored
    EXPECT_EQ(out.w[106], 7);  // band 1 monitored
    // Bin 1 (11.7 Hz) at column 2, the last bin (23,988 Hz) at column 100: every column drawn.
    for (int c = 0; c < 100; ++c) {
        EXPECT_EQ(out.w[size_t(6 + c)], 0) << c;
        EXPECT_EQ(out.w[size_t(107 + c)], 24) << c;
    }
    const size_t overlays = 2 + 3 + 2 * 2 * 101;
    EXPECT_EQ(out.w[overlays], 33);
    EXPECT_EQ(out.w[overlays + 34], 33);
    EXPECT_EQ(out.w[overlays + 34 + 10], 0);  // ring B is silent: 6 ln 1 - 84 is below 0

    // Without a curve request: 0, 0 and the overlay flag; without rings each overlay is 0.
    PMbBands bare(&model, model.GetParSet()->TextPool(), 8208, block.get(), nullptr, nullptr);
    auto area = std::make_unique<GraphWorkArea>();
    const GraphRun quiet = encode_mb_bands_graph(*area, 3, 100, 48, bare, false, true, 0.0f);
    ASSERT_EQ(quiet.count, 5);
    const uint16_t expected[] = {0, 0, 1, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(quiet.words[i], expected[i]) << i;
}

TEST_F(BandGraphFixture, AxisTableRebuiltOnlyWhenItsKeyChanges) {
    PMbBands bands(&model, model.GetParSet()->TextPool(), 8203, block.get(), &ringA, &ringB);
    auto area = std::make_unique<GraphWorkArea>();
    encode_mb_bands_graph(*area, 3, 100, 48, bands, true, false, 0.0f);
    EXPECT_EQ(area->mbTableBuilds, 1);
    EXPECT_EQ(area->mbColumn[0], -1);  // 0 Hz: below the axis
    EXPECT_EQ(area->mbColumn[1], 2);
    encode_mb_bands_graph(*area, 3, 100, 48, bands, true, false, 0.0f);
    EXPECT_EQ(area->mbTableBuilds, 1);
    encode_mb_bands_graph(*area, 3, 120, 48, bands, true, false, 0.0f);
    EXPECT_EQ(area->mbTableBuilds, 2);

    // At 16 kHz bins 1 and 2 (3.9 and 7.8 Hz) lie below 10 Hz: skipped, not left at the
    // columns the previous table gave them.
    block->shownSampleRate.store(16000.0f);
    encode_mb_bands_graph(*area, 3, 120, 48, bands, true, false, 0.0f);
    EXPECT_EQ(area->mbTableBuilds, 3);
    EXPECT_EQ(area->mbColumn[1], -1);
    EXPECT_EQ(area->mbColumn[2], -1);
    EXPECT_GE(area->mbColumn[3], 0);

    // At 38 kHz the last bin (18,990 Hz) lies at column W - 3 = 97: the rows of columns 0..96
    // come from the curve, columns 97..99 carry H.
    block->shownSampleRate.store(38000.0f);
    const GraphRun run = encode_mb_bands_graph(*area, 3, 100, 48, bands, true, false, 0.0f);
    ASSERT_EQ(run.count, 3 + 2 * 2 * 101);
    const uint16_t* band1 = run.words + 3 + 101 + 1;
    for (int c = 0; c < 97; ++c) EXPECT_EQ(band1[c], 24) << c;
    for (int c = 97; c < 100; ++c) EXPECT_EQ(band1[c], 48) << c;
}

// Column span codes: empty layers take their neighbours' rows in the given order; the wave
// records limit every row to 0..32767 first, the multiplex record does not.
TEST(WaveRaster, SpanCodeRules) {
    struct Case {
        const char* what;
        int32_t top[3], bottom[3];
        bool limit;
        uint16_t words[6];
    };
    const Case cases[] = {
        {"all three layers", {5, 6, 7}, {20, 19, 18}, false, {5, 6, 7, 19, 20, 21}},
        {"level 1 only", {9, kNoTopRow, kNoTopRow}, {30, 0, 0}, false, {9, 9, 9, 10, 10, 31}},
        {"level 3 only", {kNoTopRow, kNoTopRow, 49}, {0, 0, 49}, false, {kNoTopRow, kNoTopRow, 49, 50, 50, 50}},
        {"zero tops take the bottoms", {0, 0, 0}, {0, 0, 12}, false, {12, 12, 12, 13, 13, 13}},
        {"limited rows", {5, 6, 7}, {20, 19, 40000}, true, {5, 6, 7, 32768, 20, 21}},
    };
    auto area = std::make_unique<GraphWorkArea>();
    for (const Case& k : cases) {
        for (int l = 0; l < 3; ++l) {
            area->layers[l + 1].top[2] = k.top[l];
            area->layers[l + 1].bottom[2] = k.bottom[l];
        }
        uint16_t out[6] = {};
        int pos = 0;
        write_span_code(*area, 2, k.limit, out, pos);
        ASSERT_EQ(pos, 6);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], k.words[i]) << k.what << " " << i;
    }
    // A marker column adds the higher high marker and the lower low marker of this and the
    // previous column (column 0 is its own previous).
    area->markHigh[1] = 40;
    area->markHigh[2] = 33;
    area->markLow[1] = 70;
    area->markLow[2] = kNoTopRow;
    std::vector<uint16_t> out(24, 0xEEEE);
    int pos = 0;
    write_marker_columns(*area, 2, 3, out.data(), pos);
    ASSERT_EQ(pos, 8);
    EXPECT_EQ(out[6], 40);
    EXPECT_EQ(out[7], 70);
}

// The vertical map of height 89: 12 rows of margin, 64 rows for the full range (1/1024 of a row a
// unit), the centre at row 44, so these values land exactly on rows.
constexpr int kRasterHeight = 89;
float value_at_row(float row) { return (44.0f - row) * 1024.0f; }

// A flat trace on pixel corners (one column a sample) lights only each pixel itself, at the
// highest level; its neighbours go to layer 0, which is never sent.
TEST(WaveRaster, PointsOnPixelCornersLightThePixelAlone) {
    EXPECT_EQ(coverage_table()[0], 3);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(coverage_table()[i], 0) << i;
    auto area = std::make_unique<GraphWorkArea>();
    const std::vector<float> values(4, value_at_row(30.0f));
    rasterize_wave(*area, 5, kRasterHeight, 4, 0, values.data(), nullptr, false, 0);
    for (int c = 0; c < 5; ++c) {
        const bool lit = c < 4;
        EXPECT_EQ(area->layers[3].top[c], lit ? 30 : kNoTopRow) << c;
        EXPECT_EQ(area->layers[3].bottom[c], lit ? 30 : 0) << c;
        for (int l = 1; l <= 2; ++l) EXPECT_EQ(area->layers[l].top[c], kNoTopRow) << l << " " << c;
    }
    EXPECT_EQ(area->layers[0].top[4], 30);     // the last point's right neighbour
    EXPECT_EQ(area->layers[0].bottom[0], 31);  // the first point's lower neighbours
}

// A steep edge between two samples is filled with one point a row; a gentle one is not.
TEST(WaveRaster, SteepEdgeIsFilledRowByRow) {
    auto area = std::make_unique<GraphWorkArea>();
    const std::vector<float> steep = {value_at_row(44.0f), value_at_row(34.0f)};
    rasterize_wave(*area, 3, kRasterHeight, 2, 0, steep.data(), nullptr, false, 0);
    // Ten points at rows 43..34 at x = 0.1, 0.2, ... 1.0: column 0 is lit from row 35 down.
    int top = kNoTopRow, bottom = 0;
    for (int l = 1; l <= 3; ++l) {
        top = std::min(top, area->layers[l].top[0]);
        bottom = std::max(bottom, area->layers[l].bottom[0]);
    }
    EXPECT_LE(top, 36);
    EXPECT_GE(bottom, 44);
    EXPECT_EQ(area->layers[3].top[1], 34);

    const std::vector<float> gentle = {value_at_row(44.0f), value_at_row(43.5f)};
    rasterize_wave(*area, 3, kRasterHeight, 2, 0, gentle.data(), nullptr, false, 0);
    top = kNoTopRow;
    for (int l = 1; l <= 3; ++l) top = std::min(top, area->layers[l].top[0]);
    EXPECT_GE(top, 43);  // no rows above the two samples' own
}

// The header ints: the scroll value and the first column the new samples change; values off the
// display or not numbers on the middle row; no samples at all sends no column.
TEST(WaveRaster, HeaderIntsMarkersAndEmptyInput) {
    auto area = std::make_unique<GraphWorkArea>();
    std::vector<float> values(4800, 0.0f);
    struct Case {
        int start, scroll, first;
    };
    // 4670 = 4700 new samples less three columns' worth (trunc(3 / 479 x 4800 + 0.5) = 30).
    for (const Case& k : {Case{4670, 480 - (466 + 4), 467}, Case{0, 476, 0}}) {
        rasterize_wave(*area, 480, 300, 4800, k.start, values.data(), nullptr, false, 0);
        EXPECT_EQ(area->scroll, k.scroll) << k.start;
        EXPECT_EQ(area->firstColumn, k.first) << k.start;
    }

    // Marked samples: above the middle the high marker (row + 2), below it the low marker.
    const std::vector<float> marked = {value_at_row(20.0f), value_at_row(20.0f), value_at_row(60.0f),
                                       value_at_row(60.0f)};
    const std::vector<float> flags = {1.0f, 1.0f, std::nanf(""), 1.0f};
    rasterize_wave(*area, 5, kRasterHeight, 4, 0, marked.data(), flags.data(), true, 0);
    EXPECT_EQ(area->markHigh[0], 22);
    EXPECT_EQ(area->markHigh[1], 22);
    EXPECT_EQ(area->markLow[2], kNoTopRow);  // a not-a-number flag is no flag
    EXPECT_EQ(area->markLow[3], 60);
    // The marker shift reads one flag for 2^shift samples.
    const std::vector<float> halfFlags = {0.0f, 1.0f};
    rasterize_wave(*area, 5, kRasterHeight, 4, 0, marked.data(), halfFlags.data(), true, 1);
    EXPECT_EQ(area->markHigh[0], 0);
    EXPECT_EQ(area->markLow[3], 60);

    const std::vector<float> wild = {1e12f, std::nanf(""), -1e12f};
    rasterize_wave(*area, 4, kRasterHeight, 3, 0, wild.data(), nullptr, false, 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(area->layers[3].top[c], kRasterHeight / 2) << c;

    // No samples: the columns are emptied and none is sent.
    rasterize_wave(*area, 6, kRasterHeight, 0, 0, values.data(), nullptr, false, 0);
    EXPECT_EQ(area->firstColumn, 6);
    EXPECT_EQ(area->scroll, 2);
    for (int c = 0; c < 10; ++c) EXPECT_EQ(area->layers[3].top[c], kNoTopRow) << c;
}

// A multiplex spectrum whose scale gives 300 bins on a display 500 columns wide has 301 columns.
TEST(MpxGraph, FewerBinsThanColumnsGiveOneColumnABin) {
    Model model;
    OldSamples ring(nullptr, nullptr, true);
    ring.SetRate(81920.0f);
    // 3000 Hz of 81,920 is 75/2048, exactly 300 of the 8192 bins.
    PMpx mpx(&model, model.GetParSet()->TextPool(), 8205, &ring, 3000, false);
    for (int i = 0; i < 20000; ++i) ring.Push(8192.0f * static_cast<float>(std::sin(0.3 * i)));
    ring.MarkBlock(0);
    ring.Publish(0);
    ring.SyncReaders(3);
    WebClient client;
    client.scope = 3;
    WebUpdateState st = sized(500, 200);
    Words out;
    mpx.WriteWebUpdate(client, st, out.w.data(), out.pos);
    EXPECT_EQ(out.w[0], 301);
    EXPECT_EQ(out.w[1], 200);
    EXPECT_EQ(out.pos, 2 + 301 * 6);

    // A gate that fails (no width) leaves the echo words alone.
    WebUpdateState none = sized(0, 200);
    Words empty;
    mpx.WriteWebUpdate(client, none, empty.w.data(), empty.pos);
    EXPECT_EQ(empty.pos, 2);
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
    // 62 kHz of 192 kHz: trunc(0.3229 x 8192) = 2645 bins, more than the columns.
    ASSERT_EQ(out.w[0], 1024);
    ASSERT_EQ(out.pos, 2 + 1024 * 6);
    // Bin k is drawn at x = k x 1023 / 2645; a point's level sums bins k - 2..k, so the
    // highest point is one or two bins above the sine's.
    const double dx = 1023.0 / 2645.0;
    // The top of a column is the highest of its three layers' tops.
    const auto top = [&](int c) {
        const uint16_t* w = &out.w[size_t(2 + c * 6)];
        return std::min({w[0], w[1], w[2]});
    };
    int highest = height, highestAt = -1;
    for (int c = 0; c < 1024; ++c) {
        if (top(c) < highest) {
            highest = top(c);
            highestAt = c;
        }
    }
    EXPECT_GE(highestAt, static_cast<int>(bin * dx));
    EXPECT_LE(highestAt, static_cast<int>((bin + 2) * dx) + 1);
    EXPECT_LT(highest, height / 4);
    // Far from the sine the window's side lobes lie far below: the bottom rows.
    for (int c : {0, 50, 600}) EXPECT_GE(top(c), height - 3) << c;
}

// The equalizer record: level, percentage flag, overlay flag, (overlay block,) then the band
// and curve data while this worker has not sent the current data or a curve is asked for, else
// the word 0. A transform too large for the curve buffers sends nothing.
TEST(EqualizerGraph, BandsAndCurvesOnlyWhenChangedForThisWorker) {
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
    constexpr int kHalf = PPeq::kCurveFftSize / 2;
    const int whole = 2 + 3 + 1 + 1 + 256 + 2 * (1 + kHalf);
    Words first;
    eq.WriteWebUpdate(client, st, first.w.data(), first.pos);
    ASSERT_EQ(first.pos, whole);
    // Level 12, no per cent, overlay asked (forced) but no ring: the word 0; 256 bands at 0 dB.
    const std::vector<uint16_t> head = {4, 96, 12, 0, 1, 0, 256, 32768};
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(first.w[i], head[i]) << i;
    EXPECT_EQ(first.w[size_t(7 + 256)], kHalf);
    EXPECT_EQ(first.w[size_t(7 + 256 + 1 + kHalf)], kHalf);

    // Unchanged and not forced: level, flag, overlay flag, 0.
    st.forced = false;
    Words again;
    eq.WriteWebUpdate(client, st, again.w.data(), again.pos);
    const std::vector<uint16_t> unchanged = {4, 96, 12, 0, 0, 0};
    ASSERT_EQ(again.pos, static_cast<int>(unchanged.size()));
    for (size_t i = 0; i < unchanged.size(); ++i) EXPECT_EQ(again.w[i], unchanged[i]) << i;

    // Another worker has sent nothing yet: the whole data.
    auto other = std::make_unique<GraphWorkArea>();
    EXPECT_EQ(encode_peq_graph(*other, 3, eq, false, false, 0.0f, PPeq::kCurveFftSize).count, whole - 2 - 1);

    // +6 dB on every point: new data, 6 x 512 above 32768, at 44.1 and 48 kHz alike.
    for (int i = 0; i < 256; ++i) eq.SetPointSliderPosition(i, 6.0f / 32.0f);
    Words raised;
    eq.WriteWebUpdate(client, st, raised.w.data(), raised.pos);
    ASSERT_EQ(raised.pos, whole - 1);  // no overlay block asked
    EXPECT_EQ(raised.w[5], 256);
    EXPECT_EQ(raised.w[6], 32768 + 6 * 512);
    EXPECT_EQ(raised.w[size_t(6 + 256 + 1 + 100)], 32768 + 6 * 512);
    EXPECT_EQ(raised.w[size_t(6 + 256 + 1 + kHalf + 1 + 100)], 32768 + 6 * 512);

    // A transform size above 50,176: the curve buffers cannot hold its curve, nothing is sent.
    EXPECT_EQ(encode_peq_graph(*other, 3, eq, true, true, 0.0f, 65536).count, 0);
    EXPECT_GT(encode_peq_graph(*other, 3, eq, true, false, 0.0f, 32768).count, 32768);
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
ORLAVEX_LABELS("threads");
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
            if (out.pos == 6 + 2 + 512 * 6 && out.w[6] == 512) encoded.fetch_add(1);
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

namespace {

// The 33-band overlay of a 1 kHz sine at 48 kHz peaks in a band that holds 1 kHz, and every band
// word is within one of a numpy model of the same read, window, transform and band sums.
TEST(AudioBands, SinePeaksInItsBandAsNumpyHasIt) {
    OldSamples ring(nullptr, nullptr, true);
    ring.SetRate(48000.0f);
    constexpr int kPushed = 20000;
    for (int i = 0; i < kPushed; ++i)
        ring.Push(8192.0f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 48000.0)));
    ring.MarkBlock(0);
    ring.Publish(0);
    ring.SyncReaders(3);
    auto area = std::make_unique<GraphWorkArea>();
    area->words.assign(5, 0xEEEE);
    ASSERT_EQ(encode_audio_bands(*area, 3, ring, 5, 0.0f, 0.0f), 39);
    ASSERT_EQ(area->words.size(), 39u);
    EXPECT_EQ(area->words[4], 0xEEEE);  // nothing before q is touched
    EXPECT_EQ(area->words[5], 33);
    // The samples read are the 8192 before the last 256 (no display delay).
    const std::vector<double> model = testsupport::python_numbers(R"(
import numpy as np
N, pushed = 8192, 20000
i = np.arange(pushed - 256 - N, pushed - 256)
x = (np.float32(8192.0) * np.sin(2 * np.pi * 1000.0 * i / 48000.0).astype(np.float32)).astype(np.float64)
t = np.arange(N // 2) / N
half = 0.3635819 - 0.4891775 * np.cos(2 * np.pi * t) + 0.1365995 * np.cos(4 * np.pi * t) - 0.0106411 * np.cos(6 * np.pi * t)
X = np.fft.rfft(x * np.concatenate([half, half[::-1]]))
p = np.abs(X) ** 2
s = 96000.0 / 48000.0
third = lambda j: float(np.float32(np.exp(j * 0.23104906018664845)))
for n in range(1, 34):
    lo_f, hi_f = (1.0, third(1)) if n == 1 else (third(n - 2), third(n))
    lo, hi = min(int(s * lo_f), 4095), min(int(s * hi_f), 4095)
    e = 6 * np.log(np.sqrt(p[lo:hi + 1].sum()) + 1) if lo <= hi else 0.0
    print(int(e * 32 + 0.5) if e <= 1023.953125 else 32767)
)");
    ASSERT_EQ(model.size(), 33u);
    int peak = 1;
    for (int n = 1; n <= 33; ++n) {
        // Single-precision window and transform against double: a relative error near 1e-6 in
        // the band power moves 32 x 6 ln(...) by about 1e-4, so only a rounding boundary (one
        // word) can differ.
        EXPECT_NEAR(area->words[size_t(5 + n)], model[size_t(n - 1)], 1.0) << n;
        if (area->words[size_t(5 + n)] > area->words[size_t(5 + peak)]) peak = n;
    }
    // Band n spans 2^((n - 2) / 3) .. 2^(n / 3) of 2 bins of 5.86 Hz: 1 kHz (bin 170.7) lies in
    // bands 20 (bins 161..203) and 21 (203..256).
    EXPECT_TRUE(peak == 20 || peak == 21) << peak;
    const double binHz = 48000.0 / 8192.0;
    EXPECT_LE(2.0 * std::pow(2.0, (peak - 2) / 3.0) * binHz, 1000.0 + binHz);
    EXPECT_GE(2.0 * std::pow(2.0, peak / 3.0) * binHz, 1000.0 - binHz);
    // A floor far below the levels sends 32767.
    encode_audio_bands(*area, 3, ring, 0, 0.0f, -1000.0f);
    EXPECT_EQ(area->words[size_t(peak)], 32767);
}

}  // namespace

namespace {

// The wave record of 4800 samples on 480 columns: with 100 new samples since the last refresh
// only the columns from (479 x 4670 + 4799) div 4800 = 467 on are sent (the new samples and
// three columns before them); forced, all 480 columns from start 0 with the scroll value W - 4.
TEST(WaveGraph, UnforcedRecordSendsTheColumnsOfTheNewSamples) {
    Model model;
    OldSamples ring(nullptr, nullptr);
    ring.SetRate(48000.0f);
    PWave wave(&model, model.GetParSet()->TextPool(), 8209, TYPE_WAVE, &ring, 0.1f, nullptr, nullptr, false,
               false, false, ParamNames{}, ParamNames{}, ParamLabels{}, ParamKey{});
    ASSERT_EQ(wave.GetEffectiveZoom(), 4800);
    wave.HasHistoryFor(3, 4800, 0.0f);  // asks the ring for the history the window needs
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 80000; ++i) ring.Push(4096.0f * static_cast<float>(std::sin(0.01 * i)));
        ring.MarkBlock(0);
        ring.Publish(0);
        ring.Retire();
    }
    ring.SyncReaders(3);
    ASSERT_TRUE(wave.HasHistoryFor(3, 4800, 0.0f));
    WebClient client;
    client.scope = 3;
    struct Case {
        bool forced;
        int scroll, first;
    };
    for (const Case& k : {Case{false, 480 - (466 + 4), 467}, Case{true, 476, 0}}) {
        wave.State(3).scrollCount.store(100);
        WebUpdateState st = sized(480, 300);
        st.forced = k.forced;
        Words out;
        wave.WriteWebUpdate(client, st, out.w.data(), out.pos);
        ASSERT_EQ(out.pos, 7 + (480 - k.first) * 8) << k.forced;
        EXPECT_EQ(out.w[2], 0);  // not active
        EXPECT_EQ(out.w[3], k.scroll) << k.forced;
        EXPECT_EQ(out.w[4], k.first) << k.forced;
        EXPECT_EQ(out.w[5], 205);  // trunc(0.1 x 2048 + 0.5), low word first
        EXPECT_EQ(out.w[6], 0);
        // Every sent column shows the trace: some row of a layer in the picture's middle band.
        for (int c = 0; c < 480 - k.first; ++c) {
            const uint16_t* w = &out.w[size_t(7 + c * 8)];
            EXPECT_LT(std::min({w[0], w[1], w[2]}), 300) << c;
        }
    }
}

}  // namespace
