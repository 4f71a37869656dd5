// The level meters against the real model and the window's paint step: a level written into a
// meter's history reaches the window (the bar and the value text over it, repainted as a fresh
// drawing of the whole tree gives them) after the model's periodic update and one paint, and a
// hidden meter stops watching its parameter. A wall of scaled meters (single, dual stereo and
// mono, rate, filling) painted on the dark and the light theme and written as PNG pictures,
// checked against a reference painted from the meters' geometry: the bar, secondary, zone,
// opposite, indicator, marker and separator rectangles and the tick lines; the scales show
// nothing but their labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/analysis/analysis_block.h"
#include "gui/controls/text_box.h"
#include "gui/displays/meters/level_meters.h"
#include "gui/pixel_buffer_pool.h"
#include "gui/png_golden.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/p_status.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"

namespace {

// The colours the meters take from the theme (straight alpha).
constexpr uint32_t kCurve = 0xFF00D2FF, kSecondCurve = 0xFFFF6400, kTick = 0x4C808080, kLabelTick = 0xCC666666,
                   kIndicator = 0xCC821E82, kZoneMid = 0xFFFF6400;

int64_t rnd(double x) { return static_cast<int64_t>(x + 0.5); }

// The window's root: a column that counts as shown without a parent.
class WallRoot : public OrderedMultiBox {
public:
    WallRoot() : OrderedMultiBox(1) { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
};

MeterHistory* fresh_track(std::vector<std::unique_ptr<MeterHistory>>& tracks) {
    tracks.push_back(std::make_unique<MeterHistory>());
    MeterHistory* t = tracks.back().get();
    t->Clear();
    t->entryInterval.store(-1.0f);  // the meters show the newest entry
    return t;
}

// Pool entries lent out now.
size_t entries_in_use() {
    PixelBufferPool& pool = PixelBufferPool::Instance();
    size_t n = 0;
    for (size_t i = 0; i < pool.EntryCount(); ++i) n += pool.EntryAt(i).inUse;
    return n;
}

// Pixels of colour along the first row of a meter's content (above the caption row's glyphs).
int64_t bar_pixels(DrawBufferBase& buffer, const Box& meter, uint32_t colour) {
    const Rect& r = meter.childrenRect;
    int64_t n = 0;
    for (int64_t x = r.left; x < r.right; ++x) n += buffer.Row(r.top)[x] == colour;
    return n;
}

TEST(MeterWithTheModel, LevelReachesTheWindowAfterThePeriodicUpdateAndOnePaint) {
    Model model;
    GuiMetrics metrics(true);
    Theme theme;
    VisualSources sources{&metrics, &theme};
    std::vector<std::unique_ptr<MeterHistory>> tracks;
    MeterHistory* track = fresh_track(tracks);
    ParamLabels labels;
    make_param_labels_cleared(labels, "Level|%.2f");
    PDisplayOne p(&model, model.GetParSet()->TextPool(), 7201, SCALE_NONE, 10, 0, -1, -1, track, 0, true, 5, nullptr,
                  0, true, labels);
    const size_t inUseBefore = entries_in_use();

    WallRoot root;
    root.SetColourStyle(&theme.windowBackground);
    CompoundMeter<PDisplayOne> meter(sources, &p, 0, false);
    root.AddChild(&meter);
    WidgetWindow window;
    DrawBufferBase buffer;
    window.SetRoot(&root);
    window.windowSize = Point{320, 40};
    window.resizePending = true;
    paint_window(window, buffer);
    EXPECT_EQ(p.liveWatchers.load(), 1);
    const Box& bar = meter.meter;
    const int64_t length = bar.contentSize.x;
    ASSERT_GT(length, 200);
    ASSERT_GT(bar.contentSize.y, 2);
    EXPECT_EQ(bar_pixels(buffer, bar, kCurve), 0);  // nothing measured yet

    // The parameter reads the history at an update and judges what it read at the next one
    // (a redraw when the value changed visibly since it was last drawn): from then on, one paint
    // shows the bar the parameter reports.
    for (float level : {0.6f, 0.25f, 0.93f}) {
        SCOPED_TRACE(level);
        track->Append(level, -1.0f, -1.0f, -1.0f, -1.0f);
        track->displayValue.store(-1.0f);
        paint_window(window, buffer);  // the history alone changes nothing
        EXPECT_EQ(meter.meter.damageLevel, DAMAGE_NONE);
        model.PeriodicUpdate();
        EXPECT_FLOAT_EQ(p.CurrentValues(0).v[kActual], level);
        model.PeriodicUpdate();
        EXPECT_GE(meter.meter.damageLevel, DAMAGE_CONTENT);
        paint_window(window, buffer);
        const float reported = meter_inputs(p.ReadLevels(0)).level;
        EXPECT_FLOAT_EQ(reported, level);
        EXPECT_EQ(bar_pixels(buffer, bar, kCurve), rnd(double(reported) * double(length)));
        // The value text over the bar follows, and the repaint of the damaged bar leaves the
        // window as a whole fresh drawing of the tree gives it.
        char text[16];
        std::snprintf(text, sizeof(text), "%.2f", double(level));
        EXPECT_EQ(meter.label->value->codepoints, make_codepoints(text));
        DrawBufferBase fresh;
        fresh.Resize(Point{buffer.width, buffer.height});
        root.Draw(&fresh, Rect{0, fresh.width, 0, fresh.height}, DAMAGE_FULL, true);
        EXPECT_TRUE(golden::pictures_match("meter_refresh", fresh.Row(0), buffer.Row(0), int(buffer.width),
                                           int(buffer.height)));
    }
    // The bar meters paint straight into the window: they hold no pool entry.
    EXPECT_EQ(entries_in_use(), inUseBefore);

    // Hidden, the meter no longer watches its parameter, which stops reading the history.
    meter.SetVisible(false);
    EXPECT_EQ(p.liveWatchers.load(), 0);
    EXPECT_EQ(entries_in_use(), inUseBefore);
    track->Append(0.1f, -1.0f, -1.0f, -1.0f, -1.0f);
    model.PeriodicUpdate();
    EXPECT_FLOAT_EQ(p.CurrentValues(0).v[kActual], 0.93f);
    meter.SetVisible(true);
    EXPECT_EQ(p.liveWatchers.load(), 1);
    model.PeriodicUpdate();
    model.PeriodicUpdate();
    paint_window(window, buffer);
    EXPECT_EQ(bar_pixels(buffer, bar, kCurve), rnd(0.1 * double(length)));
    root.RemoveChild(&meter);
}

// ---- The meter wall ----

// What one meter shows, as the geometry draws it.
struct MeterGeometry {
    IDrawBufferBase* buffer;
    Rect r;  // the meter's content
    bool vertical = false;
    int64_t L() const { return vertical ? r.bottom - r.top : r.right - r.left; }
    int64_t C() const { return vertical ? r.right - r.left : r.bottom - r.top; }
    // Along-axis start a, size s; cross offset o, size c; non-reversed meters only.
    void Fill(int64_t a, int64_t s, int64_t o, int64_t c, uint32_t colour) const {
        if (vertical)
            buffer->FillRect(int32_t(r.left + o), int32_t(r.top + a), int32_t(c), int32_t(s), colour);
        else
            buffer->FillRect(int32_t(r.left + a), int32_t(r.top + o), int32_t(s), int32_t(c), colour);
    }
    // A bar of fraction f from the origin end (left, or bottom).
    void Bar(double f, int64_t o, int64_t c, uint32_t colour) const {
        const int64_t s = rnd(f * double(L()));
        Fill(vertical ? L() - s : 0, s, o, c, colour);
    }
    void BarFromFarEnd(double f, int64_t o, int64_t c, uint32_t colour) const {
        const int64_t s = rnd(f * double(L()));
        Fill(vertical ? 0 : L() - s, s, o, c, colour);
    }
    // Lines at the interior units of a scale that are multiples of tick or label.
    void Ticks(int span, int start, int label, int tick, int64_t o, int64_t c) const {
        const float step = float(L()) / float(span);  // a float, as the meters compute it
        for (int i = 1; i < span; ++i) {
            const int u = vertical ? start + span - i : start + i;
            const bool labelled = u % label == 0;
            if (!labelled && u % tick != 0) continue;
            Fill(std::min(rnd(double(float(i) * step)), L() - 1), 1, o, c, labelled ? kLabelTick : kTick);
        }
    }
    // A marker two pixels thick (half thickness 1) at fraction f.
    void Marker(double f, int64_t o, int64_t c, uint32_t colour) const {
        int64_t p = rnd(std::clamp(f * double(L()) - 1.0, 0.0, double(L() - 2)));
        if (vertical) p = L() - p;
        Fill(p, std::min<int64_t>(2, L() - p), o, c, colour);
    }
};

struct Wall {
    explicit Wall(uint32_t background) {
        theme.backgroundColour = background;
        theme.Recompute(nullptr);
        ParamLabels labels;
        make_param_labels_cleared(labels, "Level");
        MeterHistory* t = fresh_track(tracks);
        t->Append(0.6f, 0.8f, 0.1f, 0.5f, -1.0f);
        t->displayValue.store(0.3f);
        single = std::make_unique<PDisplayOne>(&model, model.GetParSet()->TextPool(), 7301, SCALE_PERCENT, 100, 0, 25,
                                               5, t, 0, true, 34, nullptr, 0, false, labels);
        MeterHistory* a = fresh_track(tracks);
        MeterHistory* b = fresh_track(tracks);
        a->Append(0.4f, -1.0f, -1.0f, -1.0f, -1.0f);
        a->displayValue.store(0.5f);
        b->Append(0.7f, -1.0f, -1.0f, -1.0f, -1.0f);
        b->displayValue.store(-1.0f);
        stereo = std::make_unique<PDisplayTwo>(&model, model.GetParSet()->TextPool(), 7302, SCALE_PERCENT, 10, 0, 5, 1,
                                               a, b, 0, true, 5, "", 4);
        MeterHistory* c = fresh_track(tracks);
        MeterHistory* d = fresh_track(tracks);
        c->Append(0.3f, -1.0f, -1.0f, -1.0f, -1.0f);
        c->displayValue.store(-1.0f);
        d->Append(0.5f, -1.0f, -1.0f, -1.0f, -1.0f);
        d->displayValue.store(-1.0f);
        mono = std::make_unique<PDisplayTwo>(&model, model.GetParSet()->TextPool(), 7303, SCALE_PERCENT, 10, 0, 5, 1, c,
                                             d, 0, true, 5, "", 4);
        ruler = std::make_unique<PDisplayDbs>(&model, model.GetParSet()->TextPool(), 7304, -40, 0, 10, 5, 0);
        resampler = std::make_unique<PResample>(&model, model.GetParSet()->TextPool(), 7305, nullptr, nullptr);
        const float status[PResample::kStatusCount] = {1.0f, 0.8f, 0.994f, 1.0f, 1.0f};
        resampler->SetStatus(true, status);
        resampler->ApplyPendingStatus();
        for (Param* p : {static_cast<Param*>(single.get()), static_cast<Param*>(stereo.get()),
                         static_cast<Param*>(mono.get())})
            p->RefreshFromEngine(0, 0.0f);

        root.SetColourStyle(&theme.windowBackground);
        root.SetSizeStyle(&metrics.blockPanel);
        root.SetAlignment(DISTRIBUTE_FROM_FIRST);
        s1 = std::make_unique<ScaledMeter<PDisplayOne, PDisplayOne>>(sources, single.get(), single.get(), 0, false);
        s2 = std::make_unique<ScaledMeter<PDisplayTwo, PDisplayDbs>>(sources, stereo.get(), ruler.get(), 0, false);
        s3 = std::make_unique<ScaledMeter<PDisplayTwo, PDisplayDbs>>(sources, mono.get(), ruler.get(), 0, false, true);
        s4 = std::make_unique<ScaledMeter<PResample, PResample>>(sources, resampler.get(), resampler.get(), 0, false);
        s5 = std::make_unique<ScaledMeter<PResample, PResample>>(sources, resampler.get(), resampler.get(), 1, false);
        for (Box* box : Boxes()) root.AddChild(box);
        window.SetRoot(&root);
        window.windowSize = Point{440, 420};
        window.resizePending = true;
        paint_window(window, buffer);
    }
    ~Wall() {
        for (Box* box : Boxes()) root.RemoveChild(box);
    }
    std::vector<Box*> Boxes() { return {s1.get(), s2.get(), s3.get(), s4.get(), s5.get()}; }

    GuiMetrics metrics{true};
    Theme theme;
    VisualSources sources{&metrics, &theme};
    Model model;
    std::vector<std::unique_ptr<MeterHistory>> tracks;
    std::unique_ptr<PDisplayOne> single;
    std::unique_ptr<PDisplayTwo> stereo, mono;
    std::unique_ptr<PDisplayDbs> ruler;
    std::unique_ptr<PResample> resampler;
    WallRoot root;
    std::unique_ptr<ScaledMeter<PDisplayOne, PDisplayOne>> s1;
    std::unique_ptr<ScaledMeter<PDisplayTwo, PDisplayDbs>> s2, s3;
    std::unique_ptr<ScaledMeter<PResample, PResample>> s4, s5;
    WidgetWindow window;
    DrawBufferBase buffer;
};

// The label rectangles of a scale of content rectangle r: the labelled interior divisions,
// each label centred on its division and kept inside the content.
std::vector<Rect> label_rects(GuiMetrics& metrics, const Rect& r, int span, int start, int labelStep, int kind) {
    std::vector<Rect> out;
    const int64_t length = r.right - r.left;
    const int n = std::abs(span);
    int v = span < 0 ? start + span : start;
    const float pitch = float(length) / float(n);
    for (int i = 1; i < n; ++i) {
        ++v;
        if (v % labelStep != 0) continue;
        Text* label = metrics.ScaleLabels()->GetLabel(v, kind);
        const int64_t centre = int64_t(float(i) * pitch + 0.5f);
        int64_t offset = centre - label->size.x / 2;
        offset = std::max<int64_t>(std::min(offset, std::max<int64_t>(length - label->size.x, 0)), 0);
        out.push_back(Rect{r.left + offset, r.left + offset + label->size.x, r.top, r.top + label->size.y});
    }
    return out;
}

bool inside_any(const std::vector<Rect>& rects, int64_t x, int64_t y) {
    for (const Rect& q : rects)
        if (x >= q.left && x < q.right && y >= q.top && y < q.bottom) return true;
    return false;
}

class MeterWall : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MeterWall, PaintedAsTheGeometrySays) {
    Wall wall(GetParam());
    const bool light = is_light_colour(GetParam());
    const uint32_t bg = 0xFF000000u | GetParam();
    const uint32_t contrast = light ? 0xA9000000u : 0xA9FFFFFFu;
    DrawBufferBase& picture = wall.buffer;

    // The reference: the picture outside the meters and scales, the geometry inside them.
    DrawBufferBase reference;
    reference.Resize(Point{picture.width, picture.height});
    for (int64_t y = 0; y < picture.height; ++y) std::copy_n(picture.Row(y), picture.width, reference.Row(y));
    std::vector<Rect> compared, skipped;
    auto meter_area = [&](const Box& meter) {
        EXPECT_GT(meter.contentSize.x, 100);
        EXPECT_GT(meter.contentSize.y, 6);
        compared.push_back(meter.childrenRect);
        reference.SetClip(meter.childrenRect);
        reference.FillRect(0, 0, int32_t(reference.width), int32_t(reference.height), bg);
        return MeterGeometry{&reference, meter.childrenRect, false};
    };
    auto scale_area = [&](const Box& scaledMeter, const Box& scale, std::vector<Rect> labels) {
        compared.push_back(scale.childrenRect);
        reference.SetClip(scale.childrenRect);
        reference.FillRect(0, 0, int32_t(reference.width), int32_t(reference.height), scaledMeter.backgroundColour);
        ASSERT_FALSE(labels.empty());
        for (const Rect& q : labels) {
            // Each label is drawn: some of its pixels differ from what lies under the scale.
            int64_t inked = 0;
            for (int64_t y = q.top; y < q.bottom; ++y)
                for (int64_t x = q.left; x < q.right; ++x) inked += picture.Row(y)[x] != scaledMeter.backgroundColour;
            EXPECT_GT(inked, 0);
            skipped.push_back(q);
        }
    };
    auto caption_texts = [&](const CompoundMeterLabel* row) {
        ASSERT_NE(row, nullptr);
        for (const TextBox* t : {row->caption, row->value})
            if (!t->hidden) skipped.push_back(t->childrenRect);
    };

    // Single meter, zone style: secondary bar, level bar in the middle zone's colour, the bar
    // from the far end, the end-zone indicator, the percent ticks and the marker.
    {
        const MeterGeometry g = meter_area(wall.s1->meter.meter);
        g.Bar(0.8, 0, g.C(), blend_over(kZoneMid, 0x7F000000));
        g.Bar(0.6, 0, g.C(), kZoneMid);
        g.BarFromFarEnd(0.1, 0, g.C(), contrast);
        const int64_t z = rnd(0.1 * double(g.L()));
        g.Fill(g.L() - z, z, 0, rnd(0.5 * double(g.C())), kIndicator);
        g.Ticks(100, 0, 25, 5, 0, g.C());
        g.Marker(0.3, 0, g.C(), contrast);
        scale_area(*wall.s1, wall.s1->scale, label_rects(wall.metrics, wall.s1->scale.childrenRect, 100, 0, 25, 2));
        caption_texts(wall.s1->meter.label);
    }
    // Dual stereo: channel bands of C / 2 with the separator between them.
    {
        const MeterGeometry g = meter_area(wall.s2->meter.meter);
        const int64_t h = g.C() / 2;
        g.Bar(0.4, 0, h, kCurve);
        g.Ticks(10, 0, 5, 1, 0, h);
        g.Marker(0.5, 0, h, contrast);
        g.Bar(0.7, h + 1, h, kCurve);
        g.Ticks(10, 0, 5, 1, h + 1, h);
        g.Fill(0, g.L(), h, 1, kLabelTick);
        scale_area(*wall.s2, wall.s2->scale, label_rects(wall.metrics, wall.s2->scale.childrenRect, -40, 0, 10, 1));
    }
    // Dual mono: the mean of the two channels over the whole cross extent.
    {
        const MeterGeometry g = meter_area(wall.s3->meter.meter);
        g.Bar(0.5 * (0.3 + 0.5), 0, g.C(), kCurve);
        g.Ticks(10, 0, 5, 1, 0, g.C());
        scale_area(*wall.s3, wall.s3->scale, label_rects(wall.metrics, wall.s3->scale.childrenRect, -40, 0, 10, 1));
    }
    // Rate: 0.6 % below the nominal rate, left of the centre, on the fixed -2 .. 2 % scale.
    {
        const MeterGeometry g = meter_area(wall.s4->meter.meter);
        const int64_t c = (g.L() + 1) / 2;
        const int64_t s = rnd(25.0 * double(g.L()) * double(std::fabs(0.994f - 1.0f)));
        g.Fill(c - s, s, 0, g.C(), kCurve);
        for (int i = 1; i <= 3; ++i) g.Fill(rnd(i * double(g.L()) / 4.0), 1, 0, g.C(), kLabelTick);
        scale_area(*wall.s4, wall.s4->scale, label_rects(wall.metrics, wall.s4->scale.childrenRect, 4, -2, 1, 2));
        caption_texts(wall.s4->meter.label);
        EXPECT_EQ(wall.s4->meter.label->value->codepoints, make_codepoints("-0.6000%"));
    }
    // Filling: 0.8 fills 40 % from the left, on the fixed 0 .. 100 % scale.
    {
        const MeterGeometry g = meter_area(wall.s5->meter.meter);
        g.Bar(0.4, 0, g.C(), kCurve);
        g.Ticks(100, 0, 25, 5, 0, g.C());
        scale_area(*wall.s5, wall.s5->scale, label_rects(wall.metrics, wall.s5->scale.childrenRect, 100, 0, 25, 2));
        caption_texts(wall.s5->meter.label);
    }
    reference.SetClip(Rect{0, reference.width, 0, reference.height});

    testsupport::TempDir folder;
    const std::string name = light ? "meter_wall_light" : "meter_wall_dark";
    const int w = int(picture.width), hgt = int(picture.height);
    ASSERT_TRUE(golden::write_png(folder.file(name + ".png"), picture.Row(0), w, hgt));
    ASSERT_TRUE(golden::write_png(folder.file(name + ".reference.png"), reference.Row(0), w, hgt));
    std::vector<uint32_t> back;
    int bw = 0, bh = 0;
    ASSERT_TRUE(golden::read_png(folder.file(name + ".png"), back, bw, bh));
    ASSERT_EQ(bw, w);
    ASSERT_EQ(bh, hgt);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), picture.Row(0)));

    int64_t checked = 0, differing = 0;
    for (const Rect& q : compared)
        for (int64_t y = q.top; y < q.bottom; ++y)
            for (int64_t x = q.left; x < q.right; ++x) {
                if (inside_any(skipped, x, y)) continue;
                ++checked;
                if (picture.Row(y)[x] != reference.Row(y)[x] && ++differing <= 10)
                    ADD_FAILURE() << name << ": pixel " << x << "," << y << " is " << std::hex << picture.Row(y)[x]
                                  << ", the geometry gives " << reference.Row(y)[x];
            }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(checked, 10000);
}

INSTANTIATE_TEST_SUITE_P(Themes, MeterWall, ::testing::Values(0x000000u, 0xFFFFFFu),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::string(info.param ? "Light" : "Dark");
                         });

}  // namespace
