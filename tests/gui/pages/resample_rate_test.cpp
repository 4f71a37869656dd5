// The resampling-rate group: the rate meter above the filling meter, both on the one resampler
// parameter; in the top bar (bare) neither shows a caption.
#include <gtest/gtest.h>

#include <memory>

#include "gui/controls/control_rig.h"
#include "gui/pages/frame/resample_rate.h"
#include "gui/pages/interface.h"
#include "params/p_status.h"
#include "settings/model.h"

using namespace controltest;

namespace {

struct ResampleRig : ControlRig {
    void TearDown() override {
        if (group) root.RemoveChild(group.get());
        group.reset();
        ControlRig::TearDown();
    }
    Model model;
    std::unique_ptr<ResampleRate> group;
};

TEST_F(ResampleRig, BareMetersShowNoCaptions) {
    PResample resampler(&model, model.GetParSet()->TextPool(), 7405, nullptr, nullptr);
    for (bool bare : {false, true}) {
        SCOPED_TRACE(bare ? "bare" : "with captions");
        if (group) root.RemoveChild(group.get());
        group = std::make_unique<ResampleRate>(sources, &resampler, bare);
        root.AddChild(group.get());
        Open(Point{400, 300});
        EXPECT_EQ(group->children, (std::vector<Box*>{&group->rateMeter, &group->fillingMeter}));
        EXPECT_EQ(group->axis, 1);
        EXPECT_EQ(group->sizeStyle, &metrics.blockExtent);
        EXPECT_EQ(group->rateMeter.meter.controller->GetParam(), &resampler);
        EXPECT_EQ(group->fillingMeter.meter.controller->GetParam(), &resampler);
        if (bare) {
            EXPECT_EQ(group->rateMeter.meter.label, nullptr);
            EXPECT_EQ(group->fillingMeter.meter.label, nullptr);
        } else {
            ASSERT_NE(group->rateMeter.meter.label, nullptr);
            ASSERT_NE(group->fillingMeter.meter.label, nullptr);
            EXPECT_EQ(std::string(group->rateMeter.meter.label->captionBuffer).rfind("Resampl", 0), 0u);
            EXPECT_EQ(std::string(group->fillingMeter.meter.label->captionBuffer), "Buffer filling");
        }
    }
    // The widgets go before their parameter.
    root.RemoveChild(group.get());
    group.reset();
}

// The interface's factory makes the group for the resampler's type code: with captions in a
// page (placement 0), bare anywhere else (the top bar's placement 2).
TEST_F(ResampleRig, TheInterfacesFactoryMakesBareMetersOutsidePages) {
    PResample resampler(&model, model.GetParSet()->TextPool(), 7405, nullptr, nullptr);
    {
        Interface ui(&metrics, &theme, &model);
        const struct {
            int16_t placement;
            bool bare;
        } cases[] = {{0, false}, {2, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.placement);
            WidgetPlacement placement;
            placement.placement = c.placement;
            auto* made = dynamic_cast<ResampleRate*>(ui.CreateParamWidget(&resampler, placement));
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->rateMeter.meter.controller->GetParam(), &resampler);
            EXPECT_EQ(made->fillingMeter.meter.controller->GetParam(), &resampler);
            EXPECT_EQ(made->rateMeter.meter.label == nullptr, c.bare);
            EXPECT_EQ(made->fillingMeter.meter.label == nullptr, c.bare);
        }
    }  // the interface deletes the widgets its factory made before the parameter goes
}

}  // namespace
