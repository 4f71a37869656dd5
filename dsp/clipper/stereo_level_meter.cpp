/*
 * Accumulates squared sums, peaks and a count from sample pairs, and turns the sums into means on
 * demand. A clear is only requested through a flag: the next added pair carries it out before
 * being counted itself, so until then the means still show the old data. The mean functions load
 * count and sum separately and take no lock.
 */
#include "dsp/clipper/stereo_level_meter.h"

#include <cmath>

double StereoLevelMeter::SumMeanSquare() const {
    const int64_t n = count.load(std::memory_order_relaxed);
    return n > 0 ? sum_square.load(std::memory_order_relaxed) / double(n) : 0.0;
}

double StereoLevelMeter::DifferenceMeanSquare() const {
    const int64_t n = count.load(std::memory_order_relaxed);
    return n > 0 ? difference_square.load(std::memory_order_relaxed) / double(n) : 0.0;
}

void level_meter_add_stereo(StereoLevelMeter* meter, float left, float right) {
    if (!meter) return;
    if (meter->clear_request.exchange(0, std::memory_order_acq_rel)) {
        meter->sum_square.store(0.0, std::memory_order_relaxed);
        meter->difference_square.store(0.0, std::memory_order_relaxed);
        meter->sum_peak.store(0.0f, std::memory_order_relaxed);
        meter->difference_peak.store(0.0f, std::memory_order_relaxed);
        meter->count.store(0, std::memory_order_relaxed);
    }
    if (!std::isfinite(left) || std::fabs(left) > 4e8f) left = 0.0f;
    if (!std::isfinite(right) || std::fabs(right) > 4e8f) right = 0.0f;
    const float s = 0.5f * (left + right);
    const float d = 0.5f * (left - right);
    // A separate load and store is enough with a single writer; a second one could lose additions.
    // The pair 1 and 0 gives s = d = 0.5 and adds 0.25 to both sums.
    meter->sum_square.store(meter->sum_square.load(std::memory_order_relaxed) + double(s) * s,
                            std::memory_order_relaxed);
    meter->difference_square.store(meter->difference_square.load(std::memory_order_relaxed) + double(d) * d,
                                   std::memory_order_relaxed);
    if (std::fabs(s) > meter->sum_peak.load(std::memory_order_relaxed))
        meter->sum_peak.store(std::fabs(s), std::memory_order_relaxed);
    if (std::fabs(d) > meter->difference_peak.load(std::memory_order_relaxed))
        meter->difference_peak.store(std::fabs(d), std::memory_order_relaxed);
    meter->count.store(meter->count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}
