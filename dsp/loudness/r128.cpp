#include "dsp/loudness/r128.h"

void gui_reset_loudness_meter(R128* meter) {
    if (meter) meter->RequestReset();
}
