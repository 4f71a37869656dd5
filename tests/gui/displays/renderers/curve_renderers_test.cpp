// The curve displays rendered from their engine blocks' data; the expected rows and columns are
// worked out here from the displays' formulas.
#include "gui/displays/renderers/curve_renderers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <vector>
#include <memory>

#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "dsp/phase/phase_rotation.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/stereo/stereo_settings.h"
#include "engine/analysis/rf.h"
#include "gui/displays/renderers/curve_grid.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/theme.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/peq_param.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

uint32_t red(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t green(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t blue(uint32_t p) { return p & 0xFF; }
// A one-pixel line of colour blended over the black background, as the grids draw it.
uint32_t over_black(uint32_t colour) {
    uint32_t p = kBlack;
    fill_rect_blended(PixelView{&p, 1, 1}, 0, 1, 0, 1, colour);
    return p;
}

struct RendererRig : ::testing::Test {
    RendererRig() { metrics.pixelScale = 1.0f; }  // half line width 0.5
    Theme theme;  // black display background
    GuiMetrics metrics{true};
    Model model;
};

// ---------------------------------------------------------------- phase rotator

struct PhaseRig : RendererRig {
    std::unique_ptr<PhaseRotation> block{new PhaseRotation(nullptr)};
    PPhaseRotator param{&model, model.GetParSet()->TextPool(), 8301, block.get()};
    GUI_PPhaseRotator view{&theme, &metrics, &param};
    PhaseRig() { view.SetSize(Point{64, 100}); }
    bool Lit(int x, int y) { return view.GetPixel(x, y) != kBlack; }
};

TEST_F(PhaseRig, ZeroTableIsTheCentreLineOfSquareDots) {
    const float zeros[50] = {};
    view.RenderTable(zeros, 50);
    // Entry k on row H - k x H/n (bottom row for entry 0), each a square of side 1 at x = 32.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (x == 31 || x == 32) continue;
            ASSERT_FALSE(Lit(x, y)) << x << "," << y;
        }
    }
    for (int k = 1; k < 50; ++k) EXPECT_TRUE(Lit(31, 100 - 2 * k) || Lit(32, 100 - 2 * k)) << k;
    EXPECT_TRUE(Lit(32, 99));
    EXPECT_FALSE(Lit(32, 0));  // the top entry lies on row 2
}

TEST_F(PhaseRig, LargeStepsClampToTheEdgesAndWrapOnce) {
    struct Case {
        float first, second;
        bool rightEdge;
    };
    // +0.2 is beyond 1/11 half turn: the last column; 0.95 -> -0.95 wraps to +0.1, also the last
    // column (cx + 1.1 cx); -0.2: column 0.
    for (const Case c : {Case{0.0f, 0.2f, true}, Case{0.95f, -0.95f, true}, Case{0.0f, -0.2f, false}}) {
        const float table[2] = {c.first, c.second};
        view.RenderTable(table, 2);
        const int y = 50;  // entry 1 of 2: H - 1 x 50
        EXPECT_EQ(Lit(63, y) || Lit(63, y - 1), c.rightEdge) << c.first << " " << c.second;
        EXPECT_EQ(Lit(0, y) || Lit(0, y - 1), !c.rightEdge) << c.first << " " << c.second;
    }
}

TEST_F(PhaseRig, TheTableCountIsTheBinsBelowTenKilohertzAtOrderTwelve) {
    for (const float rate : {44100.0f, 48000.0f}) {
        block->SetInputs(rate, 2048, 2.0f);  // the block's own order does not matter
        param.RefreshFromEngine(0, 0.0f);
        int count = 0;
        const float* table = param.FetchData(count);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(count, int(10000.0f / rate * 4096.0f)) << rate;  // 928 and 853
        PhaseRotationKey key = block->ShownKey();
        EXPECT_EQ(key.rate, rate);
        EXPECT_EQ(key.rotations, 2.0f);
        key.fftSize = 4096;
        float expected[PhaseRotation::kTable];
        phase_rotation_table(key, expected, nullptr, nullptr);
        for (int k = 0; k < count; ++k) ASSERT_EQ(table[k], expected[k]) << k;
    }
    EXPECT_EQ(block->fft_size, 2048);  // the display wrote nothing into the block
}

// ---------------------------------------------------------------- band display

struct BandRig : RendererRig {
    MultibandSection section;
    std::unique_ptr<Multiband3> block{new Multiband3(false, &section, 30, false, false, false)};
    PMbBands param{&model, model.GetParSet()->TextPool(), 8302, block.get(), nullptr, nullptr};
    GUI_PMbBands view{&theme, &metrics, &param};
    BandRig() {
        view.SetSize(Point{800, 300});
        section.Bands = 1;
        section.Drive = 1.0f;
        block->shownSampleRate.store(48000.0f);
        block->shownFftSize.store(4096);
        block->shownFlatResponse.store(0.0f);
        Fill(1.0f, 1.0f);
    }
    void Fill(float a, float b) {
        for (int i = 0; i < Multiband3::kFftRow; ++i) {
            block->bandWeights[0][i] = a;
            block->bandFlatGains[0][i] = b;
        }
    }
    // The row in column x where band 0's cyan is strongest.
    int BrightestRow(int x) {
        int best = -1;
        uint32_t strongest = 0;
        for (int y = 0; y < 300; ++y) {
            const uint32_t p = view.GetPixel(x, y);
            if (red(p) == 0 && blue(p) > strongest) {
                strongest = blue(p);
                best = y;
            }
        }
        return best;
    }
};

TEST_F(BandRig, UnitGainAtDriveOneIsTheTopRowAndDriveTwoNearTheSixDecibelLine) {
    view.Render();
    for (int x : {3, 200, 400, 700}) EXPECT_EQ(BrightestRow(x), 0) << x;
    section.Drive = 2.0f;
    view.Render();
    // -0.18095602 x H x ln(1/2): row 37.6; the strong grid line m = 6 lies on row trunc(37.5 + 0.5).
    const float y = -0.18095602f * 300.0f * std::log(0.5f);
    const int line = int(6.0f * (300.0f * 0.020833334f) + 0.5f);
    EXPECT_EQ(line, 38);
    for (int x : {3, 200, 400, 700}) EXPECT_NEAR(BrightestRow(x), y, 1.0) << x;
}

TEST_F(BandRig, FlatResponseDrawsTheBandFaintThenCorrected) {
    block->shownFlatResponse.store(0.5f);
    Fill(1.0f, 0.5f);  // corrected curve -6 dB
    view.Render();
    // Row 0 holds the plain curve at gain 0.4: coverage 1 (half the line's thickness lies above
    // the buffer), alpha trunc(0.4 x 255) = 102, cyan premultiplied.
    const uint32_t faint = premultiply(0x00FFFF, 102);
    EXPECT_EQ(view.GetPixel(3, 0) & 0xFFFFFFu, faint & 0xFFFFFFu);
    EXPECT_NEAR(BrightestRow(3), -0.18095602f * 300.0f * std::log(0.5f), 1.0);
    // Without the flat response one pass only: row 0 at full strength.
    block->shownFlatResponse.store(0.0f);
    view.Render();
    EXPECT_EQ(green(view.GetPixel(3, 0)), 255u);
}

TEST(BandColours, MonitoredBandsLightAndDark) {
    struct Case {
        int band;
        bool monitored, any, light;
        uint32_t colour;
    };
    const Case cases[] = {
        {0, true, true, true, 0x000000},   {4, true, true, false, 0xFFFFFF},  {0, false, false, true, 0xFF0000},
        {1, false, false, true, 0x00FF00}, {2, false, false, true, 0x0000FF}, {3, false, false, false, 0x00FFFF},
        {4, false, false, false, 0xFF00FF}, {5, false, false, false, 0xFFFF00}, {0, false, true, true, 0xFF9F9F},
        {7, false, true, true, 0x9FFF9F},  {8, false, true, true, 0x9F9FFF},  {6, false, true, false, 0x006060},
        {1, false, true, false, 0x600060}, {2, false, true, false, 0x606000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUI_PMbBands::BandColour(c.band, c.monitored, c.any, c.light), c.colour) << c.band;
}

TEST_F(BandRig, MonitoredBandIsWhiteOnTheDarkBackground) {
    section.Bands = 2;
    section.monitor[1] = 1;
    for (int i = 0; i < Multiband3::kFftRow; ++i) block->bandWeights[1][i] = 0.5f;
    view.Render();
    const int y = int(-0.18095602f * 300.0f * std::log(0.5f) + 0.5f);
    uint32_t brightest = 0;
    for (int r = y - 1; r <= y + 1; ++r) brightest = std::max(brightest, red(view.GetPixel(3, r)));
    EXPECT_EQ(brightest, 255u);  // white: red as strong as the rest
    // Band 0 (not monitored) faded: 0x006060 on row 0.
    EXPECT_EQ(red(view.GetPixel(3, 0)), 0u);
    EXPECT_LE(green(view.GetPixel(3, 0)), 0x60u);
}

// ---------------------------------------------------------------- equaliser

struct PeqRig : RendererRig {
    std::unique_ptr<peq_data> engine{new peq_data()};
    PPeq* Make(int range, bool unipolar, int points = 256, float value = 0.0f) {
        engine->valueCount = points;
        engine->intC = range;
        for (float& v : engine->values) v = value;
        owned = testsupport::make_peq_param(model, 8303, engine.get(), unipolar);
        return owned.get();
    }
    std::unique_ptr<PPeq> owned;
};

TEST_F(PeqRig, ValueGridRowsBipolarAndUnipolar) {
    struct Case {
        int range;
        bool unipolar;
        int height;
        std::vector<int> rows;
        std::vector<int> medium;
        int strong;
    };
    const Case cases[] = {
        {12, false, 201,
         {8, 17, 25, 33, 42, 50, 58, 67, 75, 83, 92, 100, 108, 117, 125, 133, 142, 150, 158, 167, 175, 183, 192},
         {50, 150}, 100},
        {9, true, 101, {89, 78, 67, 56, 44, 33, 22, 11}, {44}, -1},
    };
    for (const Case& c : cases) {
        PPeq* p = Make(c.range, c.unipolar);
        GUI_PPeq view(&theme, &metrics, p);
        view.SetSize(Point{400, c.height});
        view.Render();
        // The zero-valued curves lie on the middle (bipolar) or bottom (unipolar) rows.
        const int curveRow = c.unipolar ? c.height - 1 : c.height / 2;
        for (int y = 0; y < c.height; ++y) {
            if (std::abs(y - curveRow) <= 2) continue;
            const bool line = std::find(c.rows.begin(), c.rows.end(), y) != c.rows.end();
            const bool medium = std::find(c.medium.begin(), c.medium.end(), y) != c.medium.end();
            const uint32_t expected = !line ? kBlack
                                      : y == c.strong ? over_black(curve_display::grid_strong(&theme))
                                      : medium        ? over_black(curve_display::grid_medium(&theme))
                                                      : over_black(curve_display::grid_faint(&theme));
            EXPECT_EQ(view.GetPixel(3, y), expected) << c.range << " row " << y;
        }
        EXPECT_EQ(view.ValueToY(float(c.range), c.range, c.unipolar), 0.0f);
        EXPECT_EQ(view.ValueToY(c.unipolar ? 0.0f : -float(c.range), c.range, c.unipolar), float(c.height - 1));
    }
    GUI_PPeq view(&theme, &metrics, Make(12, false));
    view.SetSize(Point{400, 201});
    EXPECT_EQ(view.ValueToY(0.0f, 12, false), 100.5f);
}

TEST_F(PeqRig, EffectivePointsAtAndAboveTwentyFourKilohertzLieOnTheLastColumn) {
    const int count = PPeq::kCurveFftSize / 2;
    const float W = 510.0f;
    int onLast = 0;
    for (int k = 0; k < count; ++k) {
        const float x = GUI_PPeq::EffectivePointX(k, count, 96000.0f, W);
        const float f = GUI_PPeq::BinFrequency(k, 48000.0f, count);
        if (f >= 24000.0f) {
            ASSERT_EQ(x, W - 1.0f) << k;
            ++onLast;
        } else if (k > 0) {
            ASSERT_LE(x, W - 1.0f) << k;
            ASSERT_GT(x, 0.0f) << k;
        }
    }
    EXPECT_GE(onLast, count / 2 - 1);
    EXPECT_EQ(GUI_PPeq::EffectivePointX(0, count, 48000.0f, W), 0.0f);
    EXPECT_EQ(GUI_PPeq::EffectivePointX(count - 1, count, 48000.0f, W), W - 1.0f);
}

TEST_F(PeqRig, WithoutPointsOnlyTheEffectiveCurveIsDrawn) {
    std::vector<uint32_t> without;
    for (const int points : {0, 1, 2, 256}) {
        PPeq* p = Make(12, false, points, 1.0f);  // row 46.3: partly covered edge rows
        GUI_PPeq view(&theme, &metrics, p);
        view.SetSize(Point{200, 101});
        view.Render();
        EXPECT_GT(blue(view.GetPixel(100, 46)), 200u) << points;  // the effective curve
        std::vector<uint32_t> picture(view.pixels, view.pixels + 200 * 101);
        // The set curve (0x408030) lies under the effective one; its edges show where the cyan
        // layer is not opaque.
        if (points == 0)
            without = picture;
        else
            EXPECT_NE(picture, without) << points;
    }
}

// ---------------------------------------------------------------- azimuth

struct AzimuthRig : RendererRig {
    StereoSettings settings;
    std::unique_ptr<Stereo> block{new Stereo(&settings)};
    PAzimuth param{&model, model.GetParSet()->TextPool(), 8304, block.get()};
    GUI_PAzimuth view{&theme, &metrics, &param};
    AzimuthRig() {
        view.SetSize(Point{200, 256});
        block->shownAzimuthLimit.store(1.0f);  // history values are fractions of the limit
        for (int i = 0; i < Stereo::kHistory; ++i) {
            block->foundHistory[i].store(0);
            block->appliedHistory[i].store(-1.0f);  // the trace down the left edge
        }
    }
    // Columns of row y holding the grid's medium colour.
    std::vector<int> MediumColumns(int y) {
        std::vector<int> xs;
        for (int x = 0; x < 200; ++x)
            if (view.GetPixel(x, y) == over_black(curve_display::grid_medium(&theme))) xs.push_back(x);
        return xs;
    }
};

TEST_F(AzimuthRig, TenMicrometreLinesFollowTheLimit) {
    struct Case {
        float limit;
        int perSide;
    };
    for (const Case c : {Case{100.0f, 9}, Case{15.9f, 1}, Case{10.0f, 0}, Case{3.0f, 0}}) {
        settings.limitAzimuth = c.limit;
        view.Render();
        std::vector<int> expected;
        const float k = 100.0f / c.limit;
        for (int d = 10; d < int(c.limit); d += 10) {
            const int o = int(float(d) * k + 0.5f);
            expected.push_back(100 - o);
            expected.push_back(100 + o);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected.size(), size_t(2 * c.perSide));
        EXPECT_EQ(MediumColumns(200), expected) << c.limit;  // a row away from the trace's top
        EXPECT_EQ(view.GetPixel(100, 200), over_black(curve_display::grid_strong(&theme)));
    }
}

TEST_F(AzimuthRig, MeasurementDotsAtTheirFractionAndNoneForInvalidEntries) {
    settings.limitAzimuth = 5.0f;  // no grid lines besides the centre
    for (int i = 0; i < Stereo::kHistory; ++i) block->appliedHistory[i].store(Stereo::kEmptyCorrection);
    block->foundHistory[0].store(1);
    block->estimateHistory[0].store(1.0f);  // +1: the right edge
    block->foundHistory[256].store(1);
    block->estimateHistory[256].store(-1.0f);  // -1: the left edge, row 128
    block->foundHistory[100].store(0);
    block->estimateHistory[100].store(0.5f);  // not valid: no dot
    view.Render();
    const auto orange = [&](int x, int y) {
        const uint32_t p = view.GetPixel(x, y);
        return red(p) > 0 && red(p) > blue(p);
    };
    EXPECT_TRUE(orange(199, 0));
    EXPECT_TRUE(orange(0, 128) || orange(0, 127));
    for (int y = 48; y <= 52; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_FALSE(orange(x, y)) << x << "," << y;
    // The empty corrections keep the trace at the centre, straight down.
    for (int y = 10; y < 256; y += 20) EXPECT_GT(blue(view.GetPixel(100, y)) + blue(view.GetPixel(99, y)), 0u) << y;
}

// ---------------------------------------------------------------- RF spectrum

struct RfRig : RendererRig {
    std::unique_ptr<Rf> rf{new Rf(nullptr)};
    PRf param{&model, model.GetParSet()->TextPool(), 8305, rf.get(), 0};
    GUI_PRf view{&theme, &param};
    RfRig() { view.SetSize(Point{340, 250}); }
};

TEST_F(RfRig, MaskGridAndCurveRows) {
    ASSERT_TRUE(view.PollData());  // a new size: one render
    view.Render();
    // Row 1 (below the top grid line): mask from 75 kHz off the carrier, columns 95 and 245.
    EXPECT_EQ(view.GetPixel(95, 1), GUI_PRf::kMaskColour);
    EXPECT_EQ(view.GetPixel(245, 1), GUI_PRf::kMaskColour);
    EXPECT_EQ(view.GetPixel(96, 1), kBlack);
    EXPECT_EQ(view.GetPixel(244, 1), kBlack);
    for (int y : {0, 25, 50, 225}) EXPECT_EQ(view.GetPixel(150, y), GUI_PRf::kGridColour) << y;
    EXPECT_FALSE(view.PollData());  // nothing new

    for (int i = Rf::kFirstPoint; i < Rf::kFirstPoint + Rf::kPoints; ++i) rf->curveB[i].store(0.1f);
    EXPECT_FALSE(view.PollData()) << "a changed held curve alone draws nothing";
    rf->curveA[128].store(0.5f);
    ASSERT_TRUE(view.PollData());
    view.Render();
    // -20 dB at 5 pixels per dB: row -trunc(0.17371778 x 250 x ln 0.1).
    const int row = -int(0.17371778f * 250.0f * std::log(0.1f));
    EXPECT_NEAR(row, 100, 1);
    EXPECT_EQ(view.GetPixel(150, row), GUI_PRf::kHeldColour);
    EXPECT_EQ(rf->CurveA(128), 0.0f) << "the drawing took the current curve";
    // A peak raised after the drawing took its values shows at the next drawing.
    rf->curveA[128].store(1.0f);
    ASSERT_TRUE(view.PollData());
    view.Render();
    EXPECT_EQ(view.GetPixel(170, 0), GUI_PRf::kCurrentColour);
}

}  // namespace
