// The loudness meter's sample feed: K-weighting and 100 ms block powers.
#include <cmath>

#include "dsp/loudness/r128.h"

double R128::Biquad::Run(int ch, double x) {
    const double y = b0 * x + b1 * x1[ch] + b2 * x2[ch] - a1 * y1[ch] - a2 * y2[ch];
    x2[ch] = x1[ch];
    x1[ch] = x;
    y2[ch] = y1[ch];
    y1[ch] = std::isfinite(y) ? y : 0.0;
    return y1[ch];
}

void R128::AddSamplesResampled(int rate, int c, int n, const float* planes) {
    int step = 1;
    while (rate > 64000) {
        rate /= 2;
        n /= 2;
        step *= 2;
    }
    const int o = c < 2 ? c : 2;
    if (c <= 0 || n <= 0 || rate <= 0 || !planes) return;
    if (rate != feedRate_) {
        feedRate_ = rate;
        const double fs = rate;
        // The two stages of the K-weighting (a high shelf near 1.7 kHz and the RLB high-pass),
        // designed for fs; at 48 kHz these are the standard's coefficients.
        {
            const double f0 = 1681.974450955533, g = 3.999843853973347, q = 0.7071752369554196;
            const double k = std::tan(M_PI * f0 / fs);
            const double vh = std::pow(10.0, g / 20.0);
            const double vb = std::pow(vh, 0.4996667741545416);
            const double a0 = 1.0 + k / q + k * k;
            shelf_.b0 = (vh + vb * k / q + k * k) / a0;
            shelf_.b1 = 2.0 * (k * k - vh) / a0;
            shelf_.b2 = (vh - vb * k / q + k * k) / a0;
            shelf_.a1 = 2.0 * (k * k - 1.0) / a0;
            shelf_.a2 = (1.0 - k / q + k * k) / a0;
        }
        {
            const double f0 = 38.13547087602444, q = 0.5003270373238773;
            const double k = std::tan(M_PI * f0 / fs);
            const double a0 = 1.0 + k / q + k * k;
            highpass_.b0 = 1.0;
            highpass_.b1 = -2.0;
            highpass_.b2 = 1.0;
            highpass_.a1 = 2.0 * (k * k - 1.0) / a0;
            highpass_.a2 = (1.0 - k / q + k * k) / a0;
        }
        for (Biquad* b : {&shelf_, &highpass_})
            for (int ch = 0; ch < 2; ++ch) b->x1[ch] = b->x2[ch] = b->y1[ch] = b->y2[ch] = 0.0;
        blockLength_ = (rate + 5) / 10;
        if (blockLength_ < 1) blockLength_ = 1;
        blockFill_ = 0;
        blockSum_ = 0.0;
    }
    constexpr double kScale = 1.0 / (32768.0 * 32768.0);
    for (int k = 0; k < n; ++k) {
        for (int ch = 0; ch < o; ++ch) {
            double x = planes[ch * 25088 + k * step];
            if (!std::isfinite(x)) x = 0.0;
            const double y = highpass_.Run(ch, shelf_.Run(ch, x));
            blockSum_ += y * y;
        }
        if (++blockFill_ >= blockLength_) {
            AddBlockPower(blockSum_ * kScale / blockLength_);
            blockFill_ = 0;
            blockSum_ = 0.0;
        }
    }
}
