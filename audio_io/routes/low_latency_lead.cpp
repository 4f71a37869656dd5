#include "audio_io/routes/low_latency_lead.h"

#include <algorithm>
#include <numeric>

int low_latency_lead_frames(int leadFrames, int hopFrames, int period) {
    if (leadFrames <= 0 || period < 0) return -1;
    int lead = leadFrames;
    // One device period more, counted to the frame: the frames of a period arrive together, and
    // the processing threads have the lead beyond the frame for the last of them. Rounding the
    // lead down to whole periods would leave them as little as one period for all the hops of a
    // period; rounding it up would add latency the path does not need.
    if (period > 0) lead += period;
    if (period > 0 && hopFrames > 0 && period % hopFrames != 0) {
        // A period that ends inside a block leaves its last frames waiting: at most a hop less
        // the common step of period and hop, taking whole periods to arrive; then one period for
        // the processing of the completed block.
        const int wait = hopFrames - std::gcd(period, hopFrames);
        const int waitPeriods = (wait + period - 1) / period;
        lead = std::max(lead, period * (1 + waitPeriods));
    }
    return lead;
}

float low_latency_output_seconds(int leadFrames, int hopFrames, int period, int rate) {
    const int lead = low_latency_lead_frames(leadFrames, hopFrames, period);
    if (lead < 0 || rate <= 0) return -1.0f;
    return static_cast<float>(static_cast<double>(lead) / rate);
}
