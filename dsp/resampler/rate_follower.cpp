#include "dsp/resampler/rate_follower.h"

RateFollower::RateFollower() {
    steps[0] = 1.0f;
    steps[1] = 0.1f;
    steps[2] = 0.01f;
    steps[3] = 0.001f;
    for (float& h : history) h = -1.0f;
    for (float& h : ratioHistory) h = -1.0f;
}
