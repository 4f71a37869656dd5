// The gain kernels of the wideband compressor and its inline variants, as stand-ins: each
// records its number and the floats it takes, leaves the compressor gain at 1.0 (binGainRow) and
// ends with the limiter stage and the block's histogram entry. The kernels proper replace the
// body of one stand-in at a time.
#include <algorithm>

#include "dsp/multiband/compressor.h"

namespace {

// The flags of each kernel number, found by walking the choice over every switch combination.
struct KernelClass {
    int argCount = 6;
    bool lookahead = false;
};

struct KernelClasses {
    KernelClass byNumber[kGainKernelCount + 1];
    KernelClass byVariant[8];
    KernelClasses() {
        const FeedbackClass fbs[3] = {FeedbackClass::Other, FeedbackClass::One, FeedbackClass::Zero};
        const ContinuousReleaseClass crs[3] = {ContinuousReleaseClass::Other, ContinuousReleaseClass::One,
                                               ContinuousReleaseClass::Zero};
        for (auto fb : fbs)
            for (auto cr : crs)
                for (int bits = 0; bits < 16; ++bits) {
                    const GainKernelChoice ch = Compressor::ChooseGainKernel(fb, cr, bits & 8, bits & 4, bits & 2, bits & 1);
                    KernelClass& k = ch.kernel ? byNumber[ch.kernel] : byVariant[ch.inlineVariant];
                    k.argCount = ch.argCount;
                    k.lookahead = ch.lookahead;
                }
    }
};

const KernelClasses& classes() {
    static const KernelClasses table;
    return table;
}

// The floats of a kernel of argCount in the order of its parameter list.
int ordered_args(const GainKernelArgs& a, int argCount, float* out) {
    if (argCount == 5) {
        const float v[5] = {a.outputFactor, a.holdRate, a.kneeLow, a.kneeHigh, a.threshold};
        std::copy(v, v + 5, out);
        return 5;
    }
    const float v[8] = {a.outputFactor, a.holdRate, a.gateInverse, a.kneeLow,
                        a.kneeHigh,     a.threshold, a.releaseStep, a.fastReleaseStep};
    const int n = std::clamp(argCount, 6, 8);
    std::copy(v, v + n, out);
    return n;
}

void stand_in(Compressor& c, int number, const KernelClass& k, int channel, uint8_t lookaheadRequest,
              const GainKernelArgs& a) {
    GainKernelCall& call = c.kernelCall[channel];
    call.number = number;
    call.channel = channel;
    call.lookaheadRequest = k.lookahead ? lookaheadRequest : 0;
    call.argCount = ordered_args(a, k.argCount, call.args);
    ++call.calls;
    const int n = std::min(c.fft_size, 4096);
    std::fill(c.binGainRow[channel], c.binGainRow[channel] + n, 1.0f);
    c.BinGain(channel, 0, a.outputFactor);
    c.CountGain(channel, 1.0f);
}

}  // namespace

#define ORLAVEX_DEFINE_GAIN_KERNEL(n)                                                                    \
    void Compressor::GainKernel##n(int channel, uint8_t lookaheadRequest, const GainKernelArgs& args) { \
        if (channel < 0 || channel > 1) return;                                                          \
        constexpr int number = 1##n - 1000;                                                              \
        stand_in(*this, number, classes().byNumber[number], channel, lookaheadRequest, args);            \
    }
ORLAVEX_GAIN_KERNELS(ORLAVEX_DEFINE_GAIN_KERNEL)
#undef ORLAVEX_DEFINE_GAIN_KERNEL

void Compressor::InlineGainVariant(int variant, int channel, uint8_t lookaheadRequest, const GainKernelArgs& args) {
    if (channel < 0 || channel > 1 || variant < 1 || variant > 7) return;
    stand_in(*this, -variant, classes().byVariant[variant], channel, lookaheadRequest, args);
}
