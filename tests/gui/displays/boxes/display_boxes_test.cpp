// The display boxes on real display parameters of a declared tree, in a small window: the
// equaliser's curve editor (a drag fills every point between two pointer samples on the
// straight line, the edges write the first and last point, values beyond the range pass, an
// empty box ignores presses), the RF box's right press, the wave box's wheel zoom and its
// gesture rule, and the size rules of the goniometer, spectrum and scope boxes.
#include "gui/displays/boxes/display_boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gui/displays/boxes/box_rig.h"
#include "engine/analysis/rf.h"
#include "params/p_eq_curve.h"
#include "params/p_graph.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_labels.h"

namespace {

using boxtest::BoxRig;
using boxtest::first_of_type;

class DisplayBoxes : public BoxRig {
protected:
    void SetUp() override {
        BoxRig::SetUp();
        peq = static_cast<PPeq*>(first_of_type(TYPE_PEQ));
        ASSERT_NE(peq, nullptr);
        boxtest::show_in_window(peq);
        peq->enabled.store(true);
        peq->SetIncluded(true);
    }
    // The window position of curve point i at value fraction fy of the content height.
    Point At(ParametricEQ& box, int i, float fy) {
        const int n = peq->SettingValueCount();
        const int64_t x = box.contentOrigin.x + int64_t((float(i) / float(n)) * float(box.contentSize.x));
        return Point{x, box.contentOrigin.y + int64_t(fy * float(box.contentSize.y))};
    }
    // The value the editor writes at window row y.
    float ValueAt(ParametricEQ& box, int64_t y) {
        const float fy = float(y - box.contentOrigin.y) / float(box.contentSize.y);
        const float u = peq->CurveMode() != 0 ? fy : 2.0f * fy;
        return (u - 1.0f) * -float(peq->EditorRange());
    }
    PPeq* peq = nullptr;
};

ORLAVEX_LABELS("threads");
TEST_F(DisplayBoxes, EqualiserDragFillsThePointsBetweenOnTheStraightLine) {
    ParametricEQ box(sources, peq);
    Place(&box);
    box.UpdateActiveState();
    ASSERT_TRUE(box.IsRendererActive());
    ASSERT_TRUE(peq->IsIncluded(0));
    const int n = peq->SettingValueCount();
    ASSERT_GT(n, 12);
    const float before3 = peq->GetBandValue(3), before11 = peq->GetBandValue(11);

    const Point from = At(box, 10, 0.2f), to = At(box, 4, 0.7f);
    ASSERT_TRUE(Send(MSG_LEFT_DOWN, from));
    EXPECT_TRUE(box.Dragging());
    EXPECT_EQ(box.lastIndex, 10);
    const float v10 = ValueAt(box, from.y), v4 = ValueAt(box, to.y);
    EXPECT_FLOAT_EQ(peq->GetBandValue(10), v10);
    window.pointerPosition = to;
    ASSERT_TRUE(box.OnDrag(&window));
    for (int i = 4; i <= 10; ++i) {
        const float t = float(i - 4) / 6.0f;
        EXPECT_FLOAT_EQ(peq->GetBandValue(i), i == 10 ? v10 : v10 * t + v4 * (1.0f - t)) << i;
    }
    // Nothing outside the stroke.
    EXPECT_EQ(peq->GetBandValue(3), before3);
    EXPECT_EQ(peq->GetBandValue(11), before11);
    // A step that stays on one point rewrites only that point.
    const Point same{to.x, box.contentOrigin.y + box.contentSize.y / 4};
    window.pointerPosition = same;
    ASSERT_TRUE(box.OnDrag(&window));
    EXPECT_FLOAT_EQ(peq->GetBandValue(4), ValueAt(box, same.y));
    EXPECT_FLOAT_EQ(peq->GetBandValue(5), v10 * (1.0f / 6.0f) + v4 * (5.0f / 6.0f));
    // The release ends the drag and is left to others.
    EXPECT_FALSE(box.OnRelease(&window));
    EXPECT_FALSE(box.Dragging());
    EXPECT_FALSE(box.OnDrag(&window));
    window.ReleasePointerGrab();
}

ORLAVEX_LABELS("threads");
TEST_F(DisplayBoxes, EqualiserEdgesWriteTheEndPointsAndValuesAboveTheBoxPass) {
    ParametricEQ box(sources, peq);
    Place(&box);
    box.UpdateActiveState();
    ASSERT_TRUE(peq->IsIncluded(0));
    const int n = peq->SettingValueCount();
    const int64_t mid = box.contentOrigin.y + box.contentSize.y / 3;
    ASSERT_TRUE(Send(MSG_LEFT_DOWN, Point{box.contentOrigin.x, mid}));
    EXPECT_EQ(box.lastIndex, 0);
    box.OnRelease(&window);
    window.ReleasePointerGrab();
    ASSERT_TRUE(Send(MSG_LEFT_DOWN, Point{box.contentOrigin.x + box.contentSize.x - 1, mid}));
    EXPECT_EQ(box.lastIndex, n - 1);
    // Dragged 40 pixels above the top edge: more than the range, not clamped.
    window.pointerPosition = Point{box.contentOrigin.x + box.contentSize.x - 1, box.contentOrigin.y - 40};
    ASSERT_TRUE(box.OnDrag(&window));
    EXPECT_GT(peq->GetBandValue(n - 1), float(peq->EditorRange()));
    box.OnRelease(&window);
    window.ReleasePointerGrab();
}

ORLAVEX_LABELS("threads");
TEST_F(DisplayBoxes, EqualiserWithoutContentIgnoresThePress) {
    ParametricEQ box(sources, peq);  // never laid out: no content area
    box.UpdateActiveState();
    ASSERT_EQ(box.contentSize.x, 0);
    const float before = peq->GetBandValue(0);
    window.hoveredBox = &box;  // as if the pointer were over it
    window.pointerPosition = Point{5, 5};
    int i = -7;
    float v = 0.0f;
    EXPECT_FALSE(box.PointerToPoint(&window, i, v));
    EXPECT_FALSE(box.OnPress(&window));
    EXPECT_FALSE(box.Dragging());
    EXPECT_EQ(peq->GetBandValue(0), before);
    EXPECT_EQ(window.grabBox, nullptr);
    window.hoveredBox = nullptr;
}

ORLAVEX_LABELS("threads");
TEST_F(DisplayBoxes, EqualiserReadoutWaitsForTheComputedCurve) {
    ParametricEQ box(sources, peq);
    Place(&box);
    box.UpdateActiveState();
    window.pointerPosition = Point{box.contentOrigin.x + 10, box.contentOrigin.y + 10};
    if (peq->CurveNyquist() == 0) {
        box.UpdateReadout();
        EXPECT_TRUE(box.readout->hidden || box.readout->effectivelyHidden);
    }
    peq->GetCurve(48000.0f);
    // While dragging the read-out shows wherever the pointer is.
    box.dragAnchor = Point{1, 1};
    box.UpdateReadout();
    EXPECT_FALSE(box.readout->hidden);
    EXPECT_EQ(box.readout->cursorLine.parent, &layer);
    box.dragAnchor = kNoPoint;
}

// A tone fed to an analyser of its own gives a peak hold to clear.
struct HeldRf {
    HeldRf() : rf(new Rf(nullptr)) {
        rf->sampleRate = 192000.0f;
        for (int i = 0; i < 8192; ++i) rf->AddSample(float(8000.0 * std::sin(0.3 * i)));
    }
    float Held() const {
        float s = 0.0f;
        for (int i = 0; i < Rf::kCurve; ++i) s += rf->CurveB(i);
        return s;
    }
    std::unique_ptr<Rf> rf;
};

int32_t id_with_help(bool help) {
    auto& t = boxtest::declared_tree();
    for (int32_t id = 14000; id > 100; --id)
        if (!t.set.GetParam(id) && (t.model.HelpText(id)[0] != '\0') == help) return id;
    return -1;
}

ORLAVEX_LABELS("threads");
TEST_F(DisplayBoxes, RfRightPressClearsThePeakHoldUnlessAHelpTextTakesIt) {
    for (const bool help : {false, true}) {
        SCOPED_TRACE(help ? "with help text" : "without help text");
        const int32_t id = id_with_help(help);
        if (id < 0) continue;
        HeldRf held;
        ASSERT_GT(held.Held(), 0.0f);
        Model own;
        PRf param(&own, own.GetParSet()->TextPool(), id, held.rf.get(), 0);
        boxtest::show_in_window(&param);
        // The reset works on an inactive display as well (bypassed here).
        param.tracksBypass.store(true);
        param.bypassed.store(true);
        RfBox box(sources, &param);
        Place(&box);
        box.UpdateActiveState();
        EXPECT_FALSE(box.IsRendererActive());
        EXPECT_TRUE(Send(MSG_RIGHT_DOWN, Point{box.contentOrigin.x + 3, box.contentOrigin.y + 3}));
        window.DispatchMessage(MSG_RIGHT_UP);
        if (help) {
            EXPECT_GT(held.Held(), 0.0f);
            EXPECT_EQ(window.menuOpenedFor, std::vector<Box*>{&box});
        } else {
            EXPECT_EQ(held.Held(), 0.0f);
            EXPECT_TRUE(window.menuOpenedFor.empty());
        }
        window.menuOpenedFor.clear();
        column.RemoveChild(&box);
        placed.clear();
    }
}

ORLAVEX_LABELS("threads");
TEST_F(DisplayBoxes, WheelZoomsTheWaveUnlessAnotherBoxHoldsTheGesture) {
    auto* wave = static_cast<PWave*>(first_of_type(TYPE_WAVE));
    ASSERT_NE(wave, nullptr);
    WaveBox box(sources, wave);
    Place(&box);
    const Point inside{box.contentOrigin.x + 5, box.contentOrigin.y + 5};
    Box other;
    const float start = wave->GetValue(5);
    // Another box holds the vertical gesture: no zoom.
    scrollGesture.target[1] = &other;
    window.pointerPosition = inside;
    window.DispatchScroll(0.0f, -1.0f);
    EXPECT_EQ(wave->GetValue(5), start);
    scrollGesture.target[1] = nullptr;
    // One step of -1 (d = 1): the zoom times e^0.1.
    window.DispatchScroll(0.0f, -1.0f);
    EXPECT_NEAR(wave->GetValue(5), std::min(start * std::exp(0.1f), 10.0f), 1e-6f * start + 1e-9f);
    EXPECT_EQ(scrollGesture.target[1], &box);
    scrollGesture.target[1] = nullptr;
}

ORLAVEX_LABELS("threads");
TEST_F(DisplayBoxes, SizeRulesOfTheGoniometerSpectrumAndScopes) {
    auto* gonio = static_cast<PGonio*>(first_of_type(TYPE_GONIO));
    auto* spectrum = static_cast<PSpectrum*>(first_of_type(TYPE_SPECTRUM));
    ASSERT_NE(gonio, nullptr);
    ASSERT_NE(spectrum, nullptr);
    boxtest::show_in_window(gonio);
    GonioBox g(sources, gonio);
    ASSERT_FALSE(g.hidden) << g.hiddenByModel << g.hiddenByCode;
    g.layoutLevel = 0;
    g.ApplySize(Point{300, 200}, false);
    EXPECT_EQ(g.fixedSize.x, 200);

    metrics.scopeDisplay.SetExtent(120);
    SpectrumBox s(sources, spectrum);
    EXPECT_EQ(s.fixedSize.x, 240);
    EXPECT_EQ(s.fixedSize.y, 120);
    metrics.scopeDisplay.SetExtent(90);  // a changed extent follows
    EXPECT_EQ(s.fixedSize.x, 180);
    EXPECT_EQ(s.fixedSize.y, 90);
}

}  // namespace

namespace {

// The wave's note over the scope: shown while the scope draws; while it does not, only at the
// smallest zoom or while the wave is bypassed.
ORLAVEX_LABELS("threads");
TEST_F(DisplayBoxes, WaveNoteShowsWhileDrawingOrAtTheSmallestZoomOrBypassed) {
    auto* wave = static_cast<PWave*>(first_of_type(TYPE_WAVE));
    ASSERT_NE(wave, nullptr);
    boxtest::show_in_window(wave);
    const float zoom = wave->GetValue(5);
    WaveBox box(sources, wave);
    Place(&box);
    box.UpdateActiveState();
    ASSERT_TRUE(box.inner.renderer.active);
    EXPECT_FALSE(box.overlay->hiddenByCode);
    struct Case {
        float zoom;
        bool bypassed;
        bool shown;
    } cases[] = {{0.5f, false, false}, {0.0025f, false, true}, {0.5f, true, true}};
    for (const Case& c : cases) {
        wave->SetValue(c.zoom);
        // Inactive through the bypass rule, or through the active flag when not bypassed.
        wave->tracksBypass.store(true);
        wave->bypassed.store(c.bypassed);
        wave->active.store(c.bypassed);
        box.UpdateActiveState();
        ASSERT_FALSE(box.inner.renderer.active);
        EXPECT_EQ(!box.overlay->hiddenByCode, c.shown) << c.zoom << " " << c.bypassed;
        EXPECT_TRUE(box.stateBits & 2);
        EXPECT_TRUE(box.overlay->stateBits & 2);
    }
    wave->tracksBypass.store(false);
    wave->bypassed.store(false);
    boxtest::show_in_window(wave);
    wave->SetValue(zoom);
}

ORLAVEX_LABELS("threads");
TEST_F(DisplayBoxes, EqualiserContextActionsResetTheCurve) {
    ParametricEQ box(sources, peq);
    ASSERT_NE(box.GetContextAction(CA_RESET_FACTORY), nullptr);
    ASSERT_NE(box.GetContextAction(CA_RESET_LAST_LOADED), nullptr);
    const float factory = peq->GetBandValue(2);
    peq->SetPointSliderPosition(2, (factory + 3.0f) / 32.0f);
    ASSERT_NE(peq->GetBandValue(2), factory);
    EXPECT_TRUE(box.GetContextAction(CA_RESET_FACTORY)->Invoke(&window));
    EXPECT_EQ(peq->GetBandValue(2), factory);
}

}  // namespace
