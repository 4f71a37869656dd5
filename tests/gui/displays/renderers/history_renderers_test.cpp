// The BS.412 history charts over a real limiter's rings and the spectrogram over a spectrum record
// filled here: rows of the decibel and percent scales, entries without a value, the columns that
// move as frames arrive, and a colour-scale change redrawing all.
#include "gui/displays/renderers/history_renderers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/common/spectrum_record.h"
#include "dsp/loudness/bs412.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/theme.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct HistoryRig : ::testing::Test {
    HistoryRig() {
        theme.backgroundColour = 0x000000;
        theme.Recompute(nullptr);
        window.Resize(Point{1, 1});
    }
    // Starts count entries on the limiter's rings with each ring's value, as its history does.
    void Entries(int count, const float values[BS412::kHistoryArrays]) {
        for (int e = 0; e < count; ++e) {
            const int idx = (limiter->history_index.load() + 1) % BS412::kHistoryLength;
            for (int a = 0; a < BS412::kHistoryArrays; ++a) limiter->history[a][idx] = values[a];
            limiter->history_index.store(idx);
            limiter->history_filled.fetch_add(1);
        }
    }
    template <class R>
    void Show(R& r) {
        r.PollData();
        r.Draw(&window, Point{0, 0}, 0);
    }
    static std::vector<int> RowsOf(GUI_KZ_BufferedContent<PBs412>& r, int x, uint32_t colour) {
        std::vector<int> rows;
        for (int y = 0; y < r.size.y; ++y)
            if (r.GetPixel(x, y) == colour) rows.push_back(y);
        return rows;
    }

    Model model;
    Theme theme;
    DrawBufferBase window;
    std::unique_ptr<BS412> limiter{new BS412(nullptr)};
};

using Bs412Chart = HistoryRig;

// Only the power trace: every other ring holds no value.
const float kNone[BS412::kHistoryArrays] = {-1, -1, -1, 0, 0, 100, 0, 100, 0, -1};

TEST_F(Bs412Chart, PowerRowsPerDecibel) {
    PBs412 power(&model, model.GetParSet()->TextPool(), 8001, limiter.get(), true, false);
    for (float dB : {0.0f, -1.0f, -4.0f}) {
        float values[BS412::kHistoryArrays];
        std::copy(kNone, kNone + BS412::kHistoryArrays, values);
        values[1] = std::pow(10.0f, dB / 20.0f);
        Entries(1200, values);
        GUI_PBs412 r(&theme, &power);
        r.SetSize(Point{300, 180});
        Show(r);
        // p = 20: 0 dB on row 10, one line per decibel below it.
        const std::vector<int> white = RowsOf(r, 150, 0xFFFFFFFFu);
        ASSERT_EQ(white.size(), 1u) << dB;
        EXPECT_EQ(white[0], 10 - int(std::lround(dB * 20.0f))) << dB;
        for (int y = 10; y < 180; y += 20) {
            if (y == white[0]) continue;
            const uint32_t px = r.GetPixel(5, y);
            EXPECT_GE(px & 0xFF, y == 10 ? 128u : 85u) << y;
            EXPECT_LT(r.GetPixel(299, y) & 0xFF, 85u) << y;  // the last column is left alone
        }
    }
}

TEST_F(Bs412Chart, PeakFillsFromItsRowToTheBottom) {
    PBs412 peak(&model, model.GetParSet()->TextPool(), 8002, limiter.get(), false, true);
    float values[BS412::kHistoryArrays];
    std::copy(kNone, kNone + BS412::kHistoryArrays, values);
    values[9] = 0.5f;
    Entries(1200, values);
    GUI_PBs412 r(&theme, &peak);
    r.SetSize(Point{200, 160});
    Show(r);
    const std::vector<int> filled = RowsOf(r, 100, 0xFFC0C0C0u);
    ASSERT_FALSE(filled.empty());
    EXPECT_EQ(filled.front(), 90);
    EXPECT_EQ(filled.back(), 159);
}

TEST_F(Bs412Chart, NoDataOrNoValuesDrawOnlyTheBackground) {
    PBs412 power(&model, model.GetParSet()->TextPool(), 8003, limiter.get(), true, false);
    PBs412 none(&model, model.GetParSet()->TextPool(), 8004, nullptr, true, false);
    GUI_PBs412 empty(&theme, &none);
    empty.SetSize(Point{100, 90});
    Show(empty);
    for (int i = 0; i < 100 * 90; ++i) ASSERT_EQ(empty.pixels[i], 0xFF000000u);
    // Not-a-number and infinite entries, and entries past what was filled, draw no trace.
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[BS412::kHistoryArrays] = {kNaN, inf, kNaN, kNaN, inf, kNaN, kNaN, kNaN, inf, kNaN};
    Entries(1200, odd);
    GUI_PBs412 r(&theme, &power);
    r.SetSize(Point{100, 90});
    Show(r);
    PBs412 peak(&model, model.GetParSet()->TextPool(), 8005, limiter.get(), false, true);
    GUI_PBs412 q(&theme, &peak);
    q.SetSize(Point{100, 90});
    Show(q);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint32_t a = r.GetPixel(x, y), b = q.GetPixel(x, y);
            // Only grid rows differ from the background: grey levels, no trace colour.
            ASSERT_TRUE(a == 0xFF000000u || ((a & 0xFF) == ((a >> 8) & 0xFF) && (a & 0xFF) == ((a >> 16) & 0xFF)));
            ASSERT_TRUE(b == 0xFF000000u || ((b & 0xFF) == ((b >> 8) & 0xFF) && (b & 0xFF) == ((b >> 16) & 0xFF)));
        }
}

// ---------------------------------------------------------------- spectrogram

struct SpectrogramRig : HistoryRig {
    std::unique_ptr<SpectrumRecord> record = std::make_unique<SpectrumRecord>();
    PSpectrum spectrum{&model, model.GetParSet()->TextPool(), 8100, record.get(), 0};
    // Writes one frame whose bins all hold value, N = count.
    void Frame(float value, float count = 512.0f) {
        const int slot = record->frameCounter.load() & (SpectrumRecord::kFrames - 1);
        for (int r = 0; r < SpectrumRecord::kRings; ++r) {
            for (int i = 0; i < 527; ++i) record->frames[r][slot][i] = value;
            record->frames[r][slot][527] = count;
        }
        record->peaks[0][slot] = 1.0f;
        record->peaks[1][slot] = 1.0f;
        record->frameCounter.fetch_add(1);
    }
};

TEST_F(SpectrogramRig, ColumnsFollowTheirSlotsAndMoveWithFrames) {
    for (int f = 0; f < 1024; ++f) Frame(float(f % 7) * 1000.0f);
    GUI_PSpectrum r(&theme, &spectrum);
    r.SetSize(Point{800, 50});
    Show(r);
    // Column x shows slot x + 224, that is the frame 1023 - 224 - x frames before the newest.
    const float t = 1e-5f;
    for (int x : {0, 100, 799}) {
        const int frame = x + 224;
        const float value = float(frame % 7) * 1000.0f;
        // Every row of 50 covers 10.24 bins plus the partial ones: 11.24 bins of value.
        EXPECT_EQ(r.GetPixel(x, 10), spectrogram_colour(value * 11.24f, t)) << x;
    }
    std::vector<uint32_t> before(r.pixels, r.pixels + 800 * 50);
    for (int f = 0; f < 5; ++f) Frame(float((1024 + f) % 7) * 1000.0f);
    Show(r);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 795; ++x) ASSERT_EQ(r.GetPixel(x, y), before[size_t(y) * 800 + x + 5]);
}

TEST_F(SpectrogramRig, StretchedWidthInterpolatesNewColumns) {
    for (int f = 0; f < 1024; ++f) Frame(500.0f);
    GUI_PSpectrum r(&theme, &spectrum);
    r.SetSize(Point{2046, 20});
    Show(r);
    std::vector<uint32_t> before(r.pixels, r.pixels + 2046 * 20);
    for (int f = 0; f < 3; ++f) Frame(9000.0f);
    Show(r);
    // step 0.5: three frames are six columns; the rest of the picture moved six to the left.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 2040; ++x) ASSERT_EQ(r.GetPixel(x, y), before[size_t(y) * 2046 + x + 6]);
    EXPECT_NE(r.GetPixel(2045, 5), before[5 * 2046 + 2045]);
    EXPECT_FLOAT_EQ(r.scrollRemainder, 0.0f);
}

TEST_F(SpectrogramRig, ColourScaleChangeEqualsAFreshRender) {
    for (int f = 0; f < 1024; ++f) Frame(float(f % 13) * 300.0f);
    GUI_PSpectrum r(&theme, &spectrum);
    r.SetSize(Point{300, 40});
    Show(r);
    // A loud frame raises the colour scale: everything is redrawn under it.
    Frame(1000.0f);
    record->peaks[0][(record->frameCounter.load() - 1) & 1023] = 4e6f;
    Show(r);
    EXPECT_FLOAT_EQ(r.colourScale, 1.0f / 4e6f);
    PSpectrum again{&model, model.GetParSet()->TextPool(), 8101, record.get(), 0};
    GUI_PSpectrum fresh(&theme, &again);
    fresh.SetSize(Point{300, 40});
    Show(fresh);
    for (int i = 0; i < 300 * 40; ++i) ASSERT_EQ(r.pixels[i], fresh.pixels[i]) << i;
}

TEST_F(SpectrogramRig, CountsAndValuesNoFrameShouldHold) {
    const float odd[] = {kNaN, -5.0f, 1e30f, std::numeric_limits<float>::infinity(), 1e9f, 527.0f, 600.0f};
    for (float count : odd)
        for (float value : odd) Frame(value, count);
    record->peaks[0][3] = kNaN;
    GUI_PSpectrum r(&theme, &spectrum);
    r.SetSize(Point{500, 37});
    Show(r);
    Frame(kNaN, kNaN);
    Show(r);
    EXPECT_EQ(spectrogram_colour(kNaN, 1e-5f), 0xFF000000u);
    EXPECT_EQ(spectrogram_colour(-1.0f, 1e-5f), 0xFF000000u);
    EXPECT_EQ(spectrogram_colour(1e5f, 1e-5f), 0xFFFFFFFFu);  // D = 1024: white
    EXPECT_EQ(spectrogram_colour(1e30f, 1e-5f), 0xFFFFFFFFu);
}

}  // namespace
