// The meter boxes and their numbered scales on a memory draw buffer, bound to real meter
// parameters: the bar a sliding meter shows for a level, the marker thickness its size style
// gives, the resampler meters' active rules; the scale's labels at the interior divisions the
// scale's geometry gives (kept inside the content), its measured size, and its parameter link.
#include "gui/displays/meters/level_meters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "audio_io/io_settings.h"
#include "dsp/loudness/r128.h"
#include "engine/analysis/analysis_block.h"
#include "gui/controls/text_box.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/widget_window.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "params/p_status.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/comma_locale.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kUnder = 0xFF202020;  // what lies under a scale
constexpr uint32_t kInk = 0xFFF0F0F0;    // the colour the scale is drawn in
constexpr Point kAt{7, 4};               // where scales are painted in the window

// A root that counts as shown without a parent.
class Root : public OverlayBox {
public:
    Root() { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
};

class LevelMeters : public ::testing::Test {
protected:
    LevelMeters() {
        theme.backgroundColour = 0x101820;
        theme.Recompute(nullptr);
        track.Clear();
        track.entryInterval.store(-1.0f);  // the meters show the newest entry
    }
    std::unique_ptr<PDisplayOne> One(int32_t scaleType, int32_t range, int32_t start, int32_t label, int32_t tick,
                                     float level = -1.0f) {
        ParamLabels labels;
        make_param_labels_cleared(labels, "Level");
        auto p = std::make_unique<PDisplayOne>(&model, model.GetParSet()->TextPool(), 7101, scaleType, range, start,
                                               label, tick, &track, 0, true, 5, nullptr, 0, false, labels);
        Feed(level);
        p->RefreshFromEngine(0, 0.0f);
        return p;
    }
    // A single meter with everything chosen: its style code, whether its label's value part
    // is its value text, the I/O whose error text is its own caption, the label.
    std::unique_ptr<PDisplayOne> OneWith(int32_t id, int32_t style, bool valueText, const IoStatusBlock* io,
                                         const char* label, float level, float secondary = -1.0f) {
        ParamLabels labels;
        make_param_labels_cleared(labels, label);
        auto p = std::make_unique<PDisplayOne>(&model, model.GetParSet()->TextPool(), id, SCALE_PERCENT, 100, 0, 25,
                                               5, &track, 0, true, style, io, 4, valueText, labels);
        Feed(level, secondary);
        p->RefreshFromEngine(0, 0.0f);
        return p;
    }
    void Feed(float level, float secondary = -1.0f) {
        track.Append(level, secondary, -1.0f, -1.0f, -1.0f);
        track.displayValue.store(-1.0f);
    }
    // Sets the resampler's status: locked, the filling and rate ratio, no rate warning unless asked.
    static void Status(PResample* r, float filling, float ratio, bool warning = false) {
        const float s[PResample::kStatusCount] = {warning ? 1.5f : 1.0f, filling, ratio, 1.0f, 1.0f};
        r->SetStatus(true, s);
        r->ApplyPendingStatus();
    }
    PResample* Resampler() {
        auto* r = new PResample(&model, model.GetParSet()->TextPool(), 8101, nullptr, nullptr);
        model.GetParSet()->Own(r);
        return r;
    }
    // Lays a box out alone in a root of the given outer size and clears its damage.
    void Lay(Box& box, Point outer) {
        root.AddChild(&box);
        root.ApplySize(outer, false);
        if (root.layoutLevel != 0) root.ApplySize(root.allocatedSize, true);
        root.damageLevel = DAMAGE_NONE;
        box.damageLevel = DAMAGE_NONE;
    }
    Text* Label(int32_t value, int kind) { return metrics.ScaleLabels()->GetLabel(value, kind); }

    GuiMetrics metrics{true};
    Theme theme;
    VisualSources sources{&metrics, &theme};
    Model model;
    MeterHistory track;
    Root root;
    DrawBufferBase window;
};

// ---- Sliding meters ----

// The bar a sliding meter draws for a level, through the box's layout and drawing: it runs
// from the origin end over rnd(level x length) pixels of the box's content.
TEST_F(LevelMeters, SlidingMeterShowsTheLevelAsTheBarOfItsContent) {
    struct Case {
        const char* what;
        int orientation;
        float level;
        double fraction;  // of the content length; negative: no bar
    } cases[] = {
        {"empty at 0", 0, 0.0f, -1.0},       {"a quarter", 0, 0.25f, 0.25},  {"half", 0, 0.5f, 0.5},
        {"full at 1", 0, 1.0f, 1.0},         {"beyond: full", 0, 1.2f, 1.0}, {"negative: none", 0, -0.5f, -1.0},
        {"not a number: none", 0, kNaN, -1.0}, {"vertical quarter from the bottom", 1, 0.25f, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = One(SCALE_NONE, 10, 0, -1, -1, c.level);
        SlidingMeter<PDisplayOne> box(sources, p.get(), c.orientation);
        const bool vertical = c.orientation == 1;
        Lay(box, vertical ? Point{14, 122} : Point{122, 14});
        ASSERT_EQ(box.kind, 2);
        ASSERT_EQ(box.orientation, c.orientation);
        const Point s = box.contentSize;
        const int64_t length = vertical ? s.y : s.x;
        ASSERT_GT(length, 50);
        ASSERT_GT(vertical ? s.x : s.y, 2);
        window.Resize(Point{200, 200});
        window.Fill(0xFF777777);
        box.DrawContent(&window);
        const uint32_t bar = meter_detail::curve(&theme);
        const Rect& at = box.childrenRect;
        int64_t first = -1, last = -1;
        for (int64_t a = 0; a < length; ++a) {
            const int64_t x = vertical ? at.left + s.x / 2 : at.left + a;
            const int64_t y = vertical ? at.top + a : at.top + s.y / 2;
            if (window.Row(y)[x] != bar) continue;
            if (first < 0) first = a;
            last = a;
        }
        const int64_t n = c.fraction < 0 ? 0 : int64_t(c.fraction * double(length) + 0.5);
        if (n == 0) {
            EXPECT_EQ(first, -1);
        } else if (vertical) {
            EXPECT_EQ(first, length - n);
            EXPECT_EQ(last, length - 1);
        } else {
            EXPECT_EQ(first, 0);
            EXPECT_EQ(last, n - 1);
        }
        // The meter paints inside its content only.
        EXPECT_EQ(window.Row(at.bottom)[at.left], 0xFF777777u);
        EXPECT_EQ(window.Row(at.top)[at.right], 0xFF777777u);
        root.RemoveChild(&box);
    }
}

// A new level written into the meter's history reaches the box's next paint once the
// parameter has read it.
TEST_F(LevelMeters, SlidingMeterFollowsTheHistoryAtEachRefresh) {
    auto p = One(SCALE_NONE, 10, 0, -1, -1, 0.3f);
    SlidingMeter<PDisplayOne> box(sources, p.get(), 0);
    Lay(box, Point{122, 14});
    const int64_t length = box.contentSize.x;
    const uint32_t bar = meter_detail::curve(&theme);
    const auto barLength = [&] {
        window.Resize(Point{200, 40});
        window.Fill(0xFF777777);
        box.DrawContent(&window);
        int64_t n = 0;
        for (int64_t a = 0; a < length; ++a) n += window.Row(box.childrenRect.top + 1)[box.childrenRect.left + a] == bar;
        return n;
    };
    EXPECT_EQ(barLength(), int64_t(0.3 * double(length) + 0.5));
    Feed(0.8f);
    EXPECT_EQ(barLength(), int64_t(0.3 * double(length) + 0.5));  // not read yet
    p->RefreshFromEngine(0, 0.0f);
    box.UpdateValue();
    EXPECT_EQ(box.damageLevel, DAMAGE_CONTENT);
    EXPECT_EQ(barLength(), int64_t(0.8 * double(length) + 0.5));
    root.RemoveChild(&box);
}

TEST_F(LevelMeters, MarkerThicknessFollowsTheSizeStylesExtent) {
    auto p = One(SCALE_NONE, 10, 0, -1, -1, 0.5f);
    {
        SlidingMeter<PDisplayOne> box(sources, p.get(), 0);
        EXPECT_EQ(box.sizeStyle, &metrics.thinExtent);
        ASSERT_TRUE(metrics.thinExtent.extentSet);
        EXPECT_EQ(static_cast<GUI_PDisplayOne*>(box.content)->markerHalfThickness, metrics.thinExtent.extent);
        metrics.thinExtent.SetExtent(3);
        EXPECT_EQ(static_cast<GUI_PDisplayOne*>(box.content)->markerHalfThickness, 3);
    }
    SlidingMeter<PDisplayOne> later(sources, p.get(), 0);  // the style's extent is taken at once
    EXPECT_EQ(static_cast<GUI_PDisplayOne*>(later.content)->markerHalfThickness, 3);
}

TEST_F(LevelMeters, ResamplerMetersActiveRulesAndUnknownKind) {
    PResample* r = Resampler();
    SlidingMeter<PResample> rate(sources, r, 0);
    SlidingMeter<PResample> filling(sources, r, 1);
    SlidingMeter<PResample> other(sources, r, 5);
    EXPECT_NE(dynamic_cast<RateMeter*>(rate.content), nullptr);
    EXPECT_NE(dynamic_cast<FillingMeter*>(filling.content), nullptr);
    EXPECT_EQ(other.content, nullptr);
    EXPECT_EQ(rate.orientation, 0);
    EXPECT_EQ(filling.kind, 1);

    EXPECT_FALSE(rate.IsParamActive());  // not locked
    EXPECT_FALSE(filling.IsParamActive());
    const float status[PResample::kStatusCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    r->SetStatus(true, status);
    r->ApplyPendingStatus();
    ASSERT_TRUE(r->IsLocked());
    EXPECT_TRUE(rate.IsParamActive());
    EXPECT_TRUE(filling.IsParamActive());
    r->tracksBypass = true;
    r->bypassed = true;
    EXPECT_TRUE(rate.IsParamActive());  // the rate meter ignores the bypass
    EXPECT_FALSE(filling.IsParamActive());
    r->active = false;
    EXPECT_FALSE(rate.IsParamActive());

    // A kind without a renderer lays out, updates and draws nothing.
    Lay(other, Point{60, 14});
    other.UpdateValue();
    other.UpdateActiveState();
    window.Resize(Point{80, 30});
    window.Fill(0xFF777777);
    other.DrawContent(&window);
    for (int64_t y = 0; y < 30; ++y)
        for (int64_t x = 0; x < 80; ++x) ASSERT_EQ(window.Row(y)[x], 0xFF777777u);
    root.RemoveChild(&other);
}

// ---- Scales ----

struct Expected {
    int32_t value;
    int64_t centre;  // along the axis, from the content origin
};

struct ScaleCase {
    const char* what;
    bool rate;  // the resampler's fixed rate scale instead of a meter's own
    int axis;
    int32_t scaleType, span, start, labelStep;
    int64_t length;
    std::vector<Expected> labels;
};

// Draws the scale's labels over kUnder into window, and the expected labels by hand into
// reference: each cached label at its centre less half its extent, kept inside the content.
TEST_F(LevelMeters, ScaleLabelsSitAtTheirDivisions) {
    const ScaleCase cases[] = {
        {"percent quarters: 25, 50, 75 % at a quarter, half, three quarters", false, 0, SCALE_PERCENT, 100, 0, 25, 200,
         {{25, 50}, {50, 100}, {75, 150}}},
        {"the rate scale reads -1, 0, 1 %", true, 0, 0, 0, 0, 0, 120, {{-1, 30}, {0, 60}, {1, 90}}},
        {"vertical: 1 % at the top quarter, -1 % at the bottom quarter", false, 1, SCALE_PERCENT, 4, -2, 1, 80,
         {{1, 20}, {0, 40}, {-1, 60}}},
        {"reversed decibel span rises from start - 60 to start", false, 0, SCALE_DECIBEL, -60, 0, 10, 120,
         {{-50, 20}, {-40, 40}, {-30, 60}, {-20, 80}, {-10, 100}}},
        {"reversed vertical: start at the top", false, 1, SCALE_DECIBEL, -40, 0, 10, 80,
         {{-10, 20}, {-20, 40}, {-30, 60}}},
        {"a label near the far end is pushed inside", false, 0, SCALE_PERCENT, 10, 0, 9, 40, {{9, 36}}},
        {"a label wider than the scale starts at the origin", false, 0, SCALE_PERCENT, 2, 0, 1, 6, {{1, 3}}},
        {"a label step of 0 labels nothing", false, 0, SCALE_PERCENT, 100, 0, 0, 200, {}},
        {"a negative label step labels nothing", false, 0, SCALE_PERCENT, 100, 0, -25, 200, {}},
        {"a span of 1 has no interior division", false, 0, SCALE_PERCENT, 1, 0, 1, 200, {}},
    };
    PResample* r = Resampler();
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = One(c.scaleType, c.span, c.start, c.labelStep, 1);
        std::unique_ptr<Content> text;
        if (c.rate)
            text = std::make_unique<ScaleText<PResample>>(&metrics, r, 0, 0);
        else
            text = std::make_unique<ScaleText<PDisplayOne>>(&metrics, p.get(), c.axis, 2);
        const int kind = c.rate ? SCALE_PERCENT : c.scaleType;
        const Point size = c.axis == 0 ? Point{c.length, 30} : Point{40, c.length};
        text->SetSize(size);
        DrawBufferBase reference;
        for (DrawBufferBase* b : {&window, &reference}) {
            b->Resize(Point{kAt.x + size.x + 30, kAt.y + size.y + 30});
            b->Fill(kUnder);
        }
        text->Draw(&window, kAt, kInk);
        for (const Expected& e : c.labels) {
            Text* label = Label(e.value, kind);
            const int64_t along = c.axis == 0 ? label->size.x : label->size.y;
            ASSERT_GT(along, 0);
            int64_t offset = std::min(e.centre - along / 2, std::max<int64_t>(c.length - along, 0));
            offset = std::max<int64_t>(offset, 0);
            if (c.length == 40 && c.axis == 0) {
                EXPECT_EQ(offset, 40 - along);
            }
            if (c.length == 6) {
                ASSERT_GT(along, 6);
                EXPECT_EQ(offset, 0);
            }
            const Point at = c.axis == 0 ? Point{kAt.x + offset, kAt.y} : Point{kAt.x, kAt.y + offset};
            const Rect old = reference.IntersectClip(Rect{at.x, at.x + label->size.x, at.y, at.y + label->size.y});
            label->Draw(&reference, at, kInk);
            reference.SetClip(old);
        }
        int64_t inked = 0;
        for (int64_t y = 0; y < reference.height; ++y)
            for (int64_t x = 0; x < reference.width; ++x) {
                ASSERT_EQ(window.Row(y)[x], reference.Row(y)[x]) << x << "," << y;
                inked += window.Row(y)[x] != kUnder;
            }
        EXPECT_EQ(inked > 0, !c.labels.empty());
    }
}

TEST_F(LevelMeters, ScaleMeasuresItsLabelsAndSizesItsBox) {
    auto quarters = One(SCALE_PERCENT, 100, 0, 25, 5);
    Scale<PDisplayOne> scale(sources, quarters.get(), quarters.get(), 0, 2);
    int64_t w = 0, h = 0;
    for (int32_t v : {25, 50, 75}) {
        w = std::max(w, Label(v, SCALE_PERCENT)->size.x);
        h = std::max(h, Label(v, SCALE_PERCENT)->size.y);
    }
    EXPECT_EQ(scale.text.measured.x, w + Label(75, SCALE_PERCENT)->size.x);
    EXPECT_EQ(scale.text.measured.y, h);
    EXPECT_EQ(scale.GetMinContentSize().x, scale.text.measured.x);
    EXPECT_EQ(scale.GetPreferredContentSize().y, scale.text.measured.y);
    EXPECT_EQ(scale.colourStyle, &theme.scaleText);

    ScaleText<PDisplayOne> vertical(&metrics, quarters.get(), 1, 2);
    vertical.Measure();
    EXPECT_EQ(vertical.measured.x, w);
    EXPECT_EQ(vertical.measured.y, h + Label(25, SCALE_PERCENT)->size.y);  // 25 % is the last, lowest label

    auto unlabelled = One(SCALE_PERCENT, 100, 0, 0, 5);
    ScaleText<PDisplayOne> none(&metrics, unlabelled.get(), 0, 2);
    none.Measure();
    EXPECT_EQ(none.measured.x, 0);
    EXPECT_EQ(none.measured.y, 0);
}

TEST_F(LevelMeters, ScaleActiveRulesAndItsParameterWatch) {
    PResample* r = Resampler();
    Scale<PResample> rate(sources, r, r, 0, 0);
    Scale<PResample> filling(sources, r, r, 0, 1);
    EXPECT_EQ(rate.text.scale, &RateMeter::Scale());
    EXPECT_EQ(filling.text.scale, &FillingMeter::Scale());
    EXPECT_FALSE(rate.IsParamActive());  // not locked
    const float steady[PResample::kStatusCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    r->SetStatus(true, steady);
    r->ApplyPendingStatus();
    EXPECT_TRUE(rate.IsParamActive());
    EXPECT_TRUE(filling.IsParamActive());
    // Far off the nominal rate the rate warning holds, and the rate scale shows inactive.
    const float off[PResample::kStatusCount] = {1.5f, 1.0f, 1.5f, 1.0f, 1.0f};
    r->SetStatus(true, off);
    r->ApplyPendingStatus();
    ASSERT_TRUE(r->IsRateWarning());
    EXPECT_FALSE(rate.IsParamActive());
    EXPECT_TRUE(filling.IsParamActive());
    r->tracksBypass = true;
    r->bypassed = true;
    EXPECT_FALSE(filling.IsParamActive());

    // The inactive state reaches the box's state bit; the labels are drawn all the same.
    rate.UpdateActiveState();
    EXPECT_EQ(rate.stateBits & 2, 2u);
    EXPECT_TRUE(rate.text.IsReady());

    // The scale's link counts it as a watcher of its parameter while it is shown.
    auto p = One(SCALE_PERCENT, 100, 0, 25, 5);
    {
        Scale<PDisplayOne> scale(sources, p.get(), p.get(), 0, 2);
        Lay(scale, Point{200, 30});
        EXPECT_EQ(p->liveWatchers.load(), 1);
        scale.SetVisible(false);
        EXPECT_EQ(p->liveWatchers.load(), 0);
        scale.SetVisible(true);
        EXPECT_EQ(p->liveWatchers.load(), 1);
        root.RemoveChild(&scale);
    }
    EXPECT_EQ(p->liveWatchers.load(), 0);
}

// The resampler meters' caption and value texts, written with a '.' under a process locale
// with a decimal comma.
TEST(ResampleLabels, TextsAndStretchInTheCNotation) {
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.active);
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");  // the process locale does write a comma
    struct Case {
        int kind;
        float ratio;
        bool warning;
        const char* caption;
        const char* value;
        int32_t stretch;
    } cases[] = {
        {0, 1.00012f, false, "Resample rate", "0.0120%", 1},
        {0, 0.9999f, false, "Resample rate", "-0.0100%", 2},
        {0, 1.03f, true, "Resample rate (turbo mode)", "3.0000%", 2},
        {1, 0.5f, false, "Buffer filling", "25%", 2},
        {1, 1.2f, false, "Buffer filling", "60%", 1},
        {1, 1.0f, false, "Buffer filling", "50%", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const ResampleLabelTexts t = resample_label_texts(c.kind, c.ratio, c.warning);
        EXPECT_STREQ(t.caption, c.caption);
        EXPECT_STREQ(t.value, c.value);
        EXPECT_EQ(t.valueStretch, c.stretch);
    }
    // A value too long for its buffer is cut, never written past it.
    const ResampleLabelTexts huge = resample_label_texts(1, 1e30f, false);
    EXPECT_EQ(std::strlen(huge.value), sizeof(huge.value) - 1);
}

// ---- Compound and scaled meters ----

// Which compound meters have a caption row, and how it is built: the single meter only when
// horizontal and not bare, the resampler's unless bare, the dual meter never.
TEST_F(LevelMeters, CompoundMetersBuildTheirCaptionRowByKind) {
    auto p = One(SCALE_PERCENT, 100, 0, 25, 5, 0.5f);
    PResample* r = Resampler();
    auto q = std::make_unique<PDisplayTwo>(&model, model.GetParSet()->TextPool(), 7102, SCALE_PERCENT, 100, 0, 25, 5,
                                           &track, &track, 0, true, 5, "", 4);
    CompoundMeter<PDisplayOne> horizontal(sources, p.get(), 0, false);
    CompoundMeter<PDisplayOne> vertical(sources, p.get(), 1, false);
    CompoundMeter<PDisplayOne> bare(sources, p.get(), 0, true);
    CompoundMeter<PDisplayTwo> dual(sources, q.get(), 0, false);
    CompoundMeter<PResample> rate(sources, r, 0, false);
    CompoundMeter<PResample> filling(sources, r, 1, false);
    CompoundMeter<PResample> bareRate(sources, r, 0, true);
    EXPECT_NE(horizontal.label, nullptr);
    EXPECT_EQ(vertical.label, nullptr);
    EXPECT_EQ(bare.label, nullptr);
    EXPECT_EQ(dual.label, nullptr);
    ASSERT_NE(rate.label, nullptr);
    ASSERT_NE(filling.label, nullptr);
    EXPECT_EQ(bareRate.label, nullptr);
    EXPECT_EQ(vertical.meter.orientation, 1);
    EXPECT_EQ(filling.meter.kind, 1);

    // The bar first, the row over it; the meter's, the row's and the texts' styles.
    ASSERT_EQ(horizontal.children.size(), 2u);
    EXPECT_EQ(horizontal.children[0], &horizontal.meter);
    EXPECT_EQ(horizontal.children[1], horizontal.label->row);
    EXPECT_EQ(vertical.children, std::vector<Box*>{&vertical.meter});
    EXPECT_EQ(horizontal.colourStyle, &theme.blockFrame);
    // A meter of its full size across or upright (a bar of 7 pixels would be unreadable); bare
    // ones take the small set.
    EXPECT_EQ(horizontal.sizeStyle, &metrics.meterBox);
    EXPECT_EQ(vertical.sizeStyle, &metrics.narrowDisplay);
    EXPECT_EQ(dual.sizeStyle, &metrics.meterBox);
    EXPECT_EQ(rate.sizeStyle, &metrics.meterBox);
    EXPECT_EQ(bare.sizeStyle, &metrics.smallDisplay);
    EXPECT_EQ(bareRate.sizeStyle, &metrics.smallDisplay);
    EXPECT_EQ(horizontal.meter.sizeStyle, &metrics.thinExtent);
    const CompoundMeterLabel& row = *horizontal.label;
    EXPECT_EQ(row.row->sizeStyle, &metrics.sliderRow);
    EXPECT_EQ(row.row->colourStyle, &theme.pressHidesContent);
    EXPECT_EQ(row.row->distribution, DISTRIBUTE_FROM_LAST);
    EXPECT_EQ(row.row->children, (std::vector<Box*>{row.caption, row.value}));
    EXPECT_EQ(row.caption->colourStyle, &theme.meterLabelText);
    EXPECT_EQ(row.value->colourStyle, &theme.meterLabelText);
    EXPECT_EQ(row.caption->layoutMode, TEXT_ELIDE);
    EXPECT_EQ(row.value->layoutMode, TEXT_FIXED);
    // The single meter centres its caption and puts its value at the end; the resampler's
    // caption keeps its natural size.
    EXPECT_EQ(row.caption->stretch[0], 3);
    EXPECT_EQ(row.value->stretch[0], 2);
    EXPECT_EQ(rate.label->caption->stretch[0], 0);
    // No own caption and no value text: both texts hidden, so the row draws nothing.
    EXPECT_TRUE(row.caption->hidden);
    EXPECT_TRUE(row.value->hidden);
    EXPECT_EQ(filling.label->caption->codepoints, make_codepoints("Buffer filling"));
}

// The resampler meters' value texts under a process locale with a decimal comma, and where
// they sit (stretch mode 1 at the start, 2 at the end of the row).
TEST_F(LevelMeters, ResamplerCaptionRowsFollowTheStatusInTheCNotation) {
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.active);
    PResample* r = Resampler();
    CompoundMeter<PResample> rate(sources, r, 0, false);
    CompoundMeter<PResample> filling(sources, r, 1, false);
    struct Case {
        float filling, ratio;
        bool warning;
        const char* caption;
        const char* rateText;
        int32_t rateStretch;
        const char* fillingText;
        int32_t fillingStretch;
    } cases[] = {
        {0.5f, 1.00012f, false, "Resample rate", "0.0120%", 1, "25%", 2},
        {1.2f, 0.9999f, false, "Resample rate", "-0.0100%", 2, "60%", 1},
        {1.0f, 1.03f, true, "Resample rate (turbo mode)", "3.0000%", 2, "50%", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rateText);
        Status(r, c.filling, c.ratio, c.warning);
        rate.UpdateValue();
        filling.UpdateValue();
        EXPECT_EQ(rate.label->caption->codepoints, make_codepoints(c.caption));
        EXPECT_EQ(rate.label->value->codepoints, make_codepoints(c.rateText));
        EXPECT_EQ(rate.label->value->stretch[0], c.rateStretch);
        EXPECT_EQ(rate.label->value->stretch[1], 3);
        EXPECT_EQ(filling.label->caption->codepoints, make_codepoints("Buffer filling"));
        EXPECT_EQ(filling.label->value->codepoints, make_codepoints(c.fillingText));
        EXPECT_EQ(filling.label->value->stretch[0], c.fillingStretch);
    }
}

// The single meter's row: its own caption (the I/O's error text) while it has one, the value
// part of its label when it shows one, and dark ink over a bright state colour.
TEST_F(LevelMeters, SingleMeterCaptionRowFollowsItsParameter) {
    IoStatusBlock io;
    auto p = OneWith(7103, 5, true, &io, "Level|%.1f%%", 0.5f);
    CompoundMeter<PDisplayOne> box(sources, p.get(), 0, false);
    const CompoundMeterLabel& row = *box.label;
    EXPECT_TRUE(row.caption->hidden);
    EXPECT_FALSE(row.value->hidden);
    EXPECT_EQ(row.value->codepoints, make_codepoints("50.0%"));

    io.overflow[4].store(true);
    Feed(0.25f);
    p->RefreshFromEngine(0, 0.0f);
    box.UpdateValue();
    EXPECT_FALSE(row.caption->hidden);
    EXPECT_EQ(row.caption->codepoints, make_codepoints("Stream restarted after BUFFER OVERFLOW"));
    EXPECT_EQ(row.value->codepoints, make_codepoints("25.0%"));
    io.overflow[4].store(false);
    p->RefreshFromEngine(0, 0.0f);
    box.UpdateValue();
    EXPECT_TRUE(row.caption->hidden);

    // Without the value-text flag the value stays hidden.
    auto plain = OneWith(7104, 5, false, nullptr, "Level|%.1f%%", 0.5f);
    CompoundMeter<PDisplayOne> quiet(sources, plain.get(), 0, false);
    EXPECT_TRUE(quiet.label->value->hidden);

    // A state display: the state code's colour decides the ink of both texts.
    const uint32_t ink = resolve_state_colour(theme.meterLabelText.content, 0);
    ASSERT_EQ(ink, 0xFFFFFFFFu);  // white on the dark display
    struct Case {
        float code;
        bool bright;
    } cases[] = {{-1, true}, {-2, false}, {-3, false}, {-4, true}, {-7, true}, {-8, true}, {0, false}, {-6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto state = OneWith(7105, -1, true, nullptr, "State|%.1f%%", 0.5f, c.code);
        CompoundMeter<PDisplayOne> meter(sources, state.get(), 0, false);
        const CompoundMeterLabel& l = *meter.label;
        const uint32_t colour = static_cast<GUI_PDisplayOne*>(meter.meter.content)->StateColour(int(c.code));
        const uint32_t sum = ((colour >> 16) & 255) + ((colour >> 8) & 255) + (colour & 255);
        ASSERT_EQ(sum > 272, c.bright);
        EXPECT_EQ((l.caption->stateBits & 8) != 0, c.bright);
        EXPECT_EQ((l.value->stateBits & 8) != 0, c.bright);
        EXPECT_EQ(l.value->contentColour, c.bright ? 0xFF000000u : ink);
    }
}

TEST_F(LevelMeters, CompoundMeterActiveStateMarksTheBoxAndHidesTheRow) {
    auto p = One(SCALE_PERCENT, 100, 0, 25, 5, 0.5f);
    CompoundMeter<PDisplayOne> box(sources, p.get(), 0, false);
    EXPECT_EQ(box.stateBits & 2, 0u);
    EXPECT_FALSE(box.label->row->hiddenByCode);
    p->active = false;
    box.UpdateActiveState();
    EXPECT_EQ(box.stateBits & 2, 2u);
    EXPECT_EQ(box.meter.stateBits & 2, 2u);
    EXPECT_TRUE(box.label->row->hiddenByCode);
    p->active = true;
    box.UpdateActiveState();
    EXPECT_EQ(box.stateBits & 2, 0u);
    EXPECT_FALSE(box.label->row->hiddenByCode);

    // The resampler's meter is inactive until the converter locks.
    PResample* r = Resampler();
    CompoundMeter<PResample> rate(sources, r, 0, false);
    EXPECT_EQ(rate.stateBits & 2, 2u);
    EXPECT_TRUE(rate.label->row->hiddenByCode);
    Status(r, 1.0f, 1.0f);
    rate.UpdateActiveState();
    EXPECT_EQ(rate.stateBits & 2, 0u);
    EXPECT_FALSE(rate.label->row->hiddenByCode);
}

// A window that records the context menus it is asked to open.
class MenuWindow : public WidgetWindow {
public:
    void OpenContextMenu(Box* box) override { opened.push_back(box); }
    std::vector<Box*> opened;
};

// A right press on the integrated-loudness meter resets the loudness meter; without the
// pointer grab nothing happens. On a meter with a help entry the press runs the meter's action
// and never opens the context menu that the help entry brought, which the resampler's meter
// (no click action) opens.
TEST_F(LevelMeters, RightPressRunsTheMetersClickAction) {
    R128 loudness;
    ParamLabels labels;
    make_param_labels_cleared(labels, "Integrated");
    PDisplayOne integrated(&model, model.GetParSet()->TextPool(), kR128NormalLevelId, SCALE_DECIBEL, 30, -30, 6, 1,
                           &track, 0, false, 4, nullptr, 0, false, labels);
    integrated.SetLoudnessMeter(&loudness);
    MenuWindow window;
    CompoundMeter<PDisplayOne> box(sources, &integrated, 0, false);
    root.AddChild(&box);
    EXPECT_FALSE(box.DispatchMessage(MSG_RIGHT_DOWN, &window));  // not under the pointer
    EXPECT_FALSE(loudness.ResetPending());
    window.SetHoveredBox(&box);
    EXPECT_TRUE(box.DispatchMessage(MSG_RIGHT_DOWN, &window));
    EXPECT_TRUE(loudness.ResetPending());
    EXPECT_EQ(window.grabBox, &box);
    window.ReleasePointerGrab();
    root.RemoveChild(&box);

    int32_t helped = 1;
    while (helped < kLastParamId && model.HelpText(helped)[0] == '\0') ++helped;
    ASSERT_LT(helped, kLastParamId);
    PDisplayOne plain(&model, model.GetParSet()->TextPool(), helped, SCALE_PERCENT, 100, 0, 25, 5, &track, 0, false,
                      5, nullptr, 0, false, labels);
    CompoundMeter<PDisplayOne> meter(sources, &plain, 0, false);
    ASSERT_NE(meter.GetContextAction(CA_WHAT_IS_THIS), nullptr);
    auto* r = new PResample(&model, model.GetParSet()->TextPool(), helped, nullptr, nullptr);
    model.GetParSet()->Own(r);
    CompoundMeter<PResample> rate(sources, r, 0, false);
    ASSERT_NE(rate.GetContextAction(CA_WHAT_IS_THIS), nullptr);
    for (Box* b : {static_cast<Box*>(&meter), static_cast<Box*>(&rate)}) {
        root.AddChild(b);
        window.SetHoveredBox(b);
        EXPECT_TRUE(b->DispatchMessage(MSG_RIGHT_DOWN, &window));
        window.ReleasePointerGrab();
        root.RemoveChild(b);
    }
    EXPECT_EQ(window.opened, std::vector<Box*>{&rate});
}

// The scaled meters: the compound meter over its scale, the scale drawn from the scale
// parameter and watching the meter's.
TEST_F(LevelMeters, ScaledMetersStackTheMeterOverItsScale) {
    auto p = One(SCALE_PERCENT, 100, 0, 25, 5, 0.5f);
    auto q = std::make_unique<PDisplayTwo>(&model, model.GetParSet()->TextPool(), 7106, SCALE_DECIBEL, -40, 0, 10, 5,
                                           &track, &track, 0, true, 5, "", 4);
    PDisplayDbs dbs(&model, model.GetParSet()->TextPool(), 7107, -40, 0, 10, 5, 0);
    PResample* r = Resampler();
    ScaledMeter<PDisplayOne, PDisplayOne> single(sources, p.get(), p.get(), 0, false);
    ScaledMeter<PDisplayTwo, PDisplayDbs> dual(sources, q.get(), &dbs, 0, false, true);
    ScaledMeter<PResample, PResample> filling(sources, r, r, 1, true);
    EXPECT_EQ(single.children, (std::vector<Box*>{&single.meter, &single.scale}));
    EXPECT_EQ(single.axis, 1);
    EXPECT_EQ(single.distribution, DISTRIBUTE_FROM_FIRST);
    EXPECT_EQ(single.sizeStyle, &metrics.meterBox);
    EXPECT_EQ(single.meter.sizeStyle, &metrics.wideDisplay);
    EXPECT_NE(single.meter.label, nullptr);
    EXPECT_EQ(single.scale.text.scale, static_cast<const ParamScaled*>(p.get()));
    EXPECT_EQ(single.scale.text.kind, 2);
    EXPECT_EQ(dual.scale.text.scale, static_cast<const ParamScaled*>(&dbs));
    EXPECT_EQ(dual.scale.paramControl->watched_param, q.get());
    EXPECT_EQ(dual.meter.label, nullptr);
    EXPECT_TRUE(static_cast<GUI_PDisplayTwo*>(dual.meter.meter.content)->mono);
    EXPECT_EQ(filling.meter.label, nullptr);  // bare
    EXPECT_EQ(filling.scale.text.scale, &FillingMeter::Scale());
    EXPECT_EQ(filling.meter.meter.kind, 1);

    Lay(single, Point{300, 80});
    EXPECT_GE(single.scale.outerRect.top, single.meter.outerRect.bottom);
    EXPECT_GT(single.meter.meter.contentSize.x, 200);
    EXPECT_GT(single.meter.meter.contentSize.y, 0);
    root.RemoveChild(&single);
}

// The scale of a meter that shows its own caption is drawn in the inactive colours.
TEST_F(LevelMeters, ScaleOfAMeterWithItsOwnCaptionShowsInactive) {
    IoStatusBlock io;
    auto p = OneWith(7108, 5, false, &io, "Level", 0.5f);
    Scale<PDisplayOne> scale(sources, p.get(), p.get(), 0, 2);
    EXPECT_EQ(scale.stateBits & 2, 0u);
    io.overflow[4].store(true);
    p->RefreshFromEngine(0, 0.0f);
    ASSERT_TRUE(p->HasCaption());
    scale.UpdateActiveState();
    EXPECT_EQ(scale.stateBits & 2, 2u);
    EXPECT_EQ(scale.contentColour, resolve_state_colour(theme.scaleText.content, 2));
    EXPECT_NE(scale.contentColour, resolve_state_colour(theme.scaleText.content, 0));
    EXPECT_TRUE(scale.text.IsReady());  // the labels are still drawn
}

}  // namespace
