#include "dsp/resampler/rate_follower.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/aligned.h"

namespace {

constexpr int kTableSize = (kFollowerHalfLength + 2) * kFollowerSubSteps + 2;

// sinc(x) times a Blackman window over the taps; built once, shared read-only.
const float* shared_table() {
    static const float* table = [] {
        static float t[kTableSize];
        const double span = kFollowerHalfLength + 1.0;
        for (int i = 0; i < kTableSize; ++i) {
            double x = static_cast<double>(i) / kFollowerSubSteps;
            double s = i == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            double w = 0.0;
            if (x < span) {
                double u = 0.5 + 0.5 * x / span;  // 0.5 at the centre, 1 at the edge
                w = 0.42 - 0.5 * std::cos(2.0 * M_PI * u) + 0.08 * std::cos(4.0 * M_PI * u);
            }
            t[i] = static_cast<float>(s * w);
        }
        return t;
    }();
    return table;
}

}  // namespace

RateFollower::RateFollower() : table(shared_table()) {
    for (float& v : ring) v = 0.0f;
    for (auto& ch : scratch)
        for (float& v : ch) v = 0.0f;
    steps[0] = 1.0f;
    steps[1] = 0.1f;
    steps[2] = 0.01f;
    steps[3] = 0.001f;
    for (float& h : history) h = -1.0f;
    for (float& h : ratioHistory) h = -1.0f;
}

int rate_follower_table_size() { return kTableSize; }

void RateFollower::SetRatio(RateFollower* f, int rate, float fill, float sc, double r) {
    if (!f) return;
    if (!(r >= 0.5 && r <= 2.0)) r = 1.0;
    f->deviceRate = rate;
    f->targetFill = fill;
    f->scale = sc;
    f->ratio = static_cast<float>(r);
    f->step = static_cast<float>(r);
    f->params.measured[0] = static_cast<float>(r);
    f->params.measured[2] = fill;
    f->params.measured[3] = sc;
    f->params.measuredValid = true;
}

float RateFollower::Weight(double d) const {
    double pos = std::fabs(d) * tableStep;
    int i = static_cast<int>(pos);
    if (i >= kTableSize - 1) return 0.0f;
    double frac = pos - i;
    return static_cast<float>(table[i] + (table[i + 1] - table[i]) * frac);
}

void RateFollower::Interpolate(float& l, float& r) const {
    const int base = static_cast<int>(readPosition);
    const double frac = readPosition - base;
    double sl = 0.0, sr = 0.0, sw = 0.0;
    for (int k = -halfLength; k <= halfLength; ++k) {
        float w = Weight(k - frac);
        int idx = (base + k) & (kFollowerRingFrames - 1);
        sl += ring[2 * idx] * w;
        sr += ring[2 * idx + 1] * w;
        sw += w;
    }
    if (sw == 0.0) sw = 1.0;
    l = static_cast<float>(sl / sw);
    r = static_cast<float>(sr / sw);
}

int RateFollower::Producible() const {
    int backlog = (writeIndex - static_cast<int>(readPosition) - halfLength) & (kFollowerRingFrames - 1);
    if (backlog >= kFollowerRingFrames / 2) return 0;  // the read position is ahead of the data
    int n = static_cast<int>(backlog / step) - 1;
    return n > 0 ? n : 0;
}

RateFollower* rate_follower_create() {
    void* p = aligned_alloc_or_report_large(sizeof(RateFollower), 64);
    if (!p) return nullptr;
    return new (p) RateFollower();
}

void rate_follower_free(RateFollower* f) {
    if (!f) return;
    f->~RateFollower();
    std::free(f);
}

int follower_output_frames(const RateFollower& f, int extra) {
    const double ringLength = kFollowerRingFrames;
    double ahead = std::fmod(double(f.writeIndex) + double(extra) - f.readPosition, ringLength);
    if (ahead < 0.0) ahead += ringLength;
    const double step = f.step > 0.0f ? double(f.step) : 1.0;
    if (!(ahead > double(f.halfLength))) return 0;
    const int n = int(std::ceil((ahead - double(f.halfLength)) / step));
    return n > 0 ? n : 0;
}
