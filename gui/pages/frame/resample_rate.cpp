/*
 * Stacks two meters of one resampler parameter, set apart by the index 0 or 1, and takes them out
 * again before the members are destroyed.
 */
#include "gui/pages/frame/resample_rate.h"

#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"

ResampleRate::ResampleRate(const VisualSources& s, PResample* param, bool bare)
    : OrderedMultiBox(1), rateMeter(s, param, param, 0, bare), fillingMeter(s, param, param, 1, bare) {
    SetSizeStyle(&s.metrics->blockExtent);
    AddChild(&rateMeter);
    AddChild(&fillingMeter);
}

ResampleRate::~ResampleRate() {
    RemoveChild(&fillingMeter);
    RemoveChild(&rateMeter);
}
