/*
 * Fills the frame slots of the widget factory with functions that each cast the parameter to its
 * class and make a new widget for it, or return null when the cast fails.
 */
#include "gui/pages/frame/frame_builders.h"

#include <utility>

#include "gui/pages/frame/resample_rate.h"
#include "gui/pages/frame/warning_host.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/warning.h"
#include "gui/pages/widget_factory.h"
#include "params/p_popup.h"
#include "params/p_status.h"

void install_frame_builders(WidgetFactory& factory, VisualSources* sources, WarningHost* warnings,
                            std::function<WarningHost*(int32_t)> questionHost) {
    factory.frame.warning = [sources, warnings](Param* p, const WidgetPlacement&) -> Box* {
        auto* warning = dynamic_cast<PWarning*>(p);
        return warning ? new Warning(sources, warning, warnings) : nullptr;
    };
    // The host function moves into the closure, which outlives this call. It is asked with the
    // parameter's identifier at each build; when it is empty, the question gets a null host.
    factory.frame.question = [sources, hostFor = std::move(questionHost)](Param* p, const WidgetPlacement&) -> Box* {
        auto* question = dynamic_cast<PQuestion*>(p);
        return question ? new Question(sources, question, hostFor ? hostFor(p->id) : nullptr) : nullptr;
    };
    factory.frame.warningBar = [sources](Param* p, const WidgetPlacement&) -> Box* {
        auto* warning = dynamic_cast<PWarning*>(p);
        return warning ? new WarningBar(sources, warning) : nullptr;
    };
    factory.frame.resampleRate = [sources](Param* p, const WidgetPlacement& placement) -> Box* {
        auto* resample = dynamic_cast<PResample*>(p);
        return resample ? new ResampleRate(*sources, resample, placement.placement != 0) : nullptr;
    };
}
