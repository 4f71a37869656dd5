#pragma once
// ResampleRate: the widget of a resampler status: the resampling-rate meter above the
// buffer-filling meter, both scaled meters of the one parameter. Bare meters (in the top bar)
// show no captions.
#include "gui/displays/meters/level_meters.h"
#include "gui/widgets/containers.h"

class PResample;

class ResampleRate : public OrderedMultiBox {
public:
    ResampleRate(const VisualSources& sources, PResample* param, bool bare);
    // The filling meter, then the rate meter.
    ~ResampleRate() override;

    ScaledMeter<PResample, PResample> rateMeter;
    ScaledMeter<PResample, PResample> fillingMeter;
};
