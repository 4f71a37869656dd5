// The one-channel forms of the gain kernels (GainKernel001 .. 113 and the inline variants), and
// the compile-time checks of the kernel table against the kernel choice.
#include <array>
#include <utility>

#include "dsp/multiband/gain_kernels/gain_kernel_impl.h"

using namespace gain_kernel_impl;

namespace {

// ---------------------------------------------------------------- compile-time checks

constexpr AttackCap expected_cap(FeedbackClass fb, ContinuousReleaseClass cr, bool l) {
    if (fb == FeedbackClass::Other) return AttackCap::MixedLeft;
    if (fb == FeedbackClass::One && cr == ContinuousReleaseClass::Other) return l ? AttackCap::RcpFirst : AttackCap::CapFirst;
    return AttackCap::Template;
}

// The switch values that a combination of the choice stands for (continuous release alone has
// no dynamic release).
constexpr GainKernelSwitches expected_switches(FeedbackClass fb, ContinuousReleaseClass cr, bool l, bool fa, bool k,
                                               bool j) {
    GainKernelSwitches s;
    s.detection = fb == FeedbackClass::Other ? KernelDetection::Mixed
                  : fb == FeedbackClass::One ? KernelDetection::Gain
                                             : KernelDetection::Level;
    s.release = cr == ContinuousReleaseClass::Other ? KernelRelease::TableAndContinuous
                : cr == ContinuousReleaseClass::One ? KernelRelease::Continuous
                                                    : KernelRelease::Table;
    s.dynamicRelease = k && cr != ContinuousReleaseClass::One;
    s.fastAttack = fa;
    s.attackCap = j ? expected_cap(fb, cr, l) : AttackCap::None;
    s.lookahead = l;
    return s;
}

// Every combination of the choice reaches the row (kernel or inline variant) whose switches it
// stands for, and every row is reached.
constexpr bool table_matches_choice() {
    bool kernelSeen[kGainKernelCount] = {};
    bool inlineSeen[7] = {};
    const FeedbackClass fbs[3] = {FeedbackClass::Other, FeedbackClass::One, FeedbackClass::Zero};
    const ContinuousReleaseClass crs[3] = {ContinuousReleaseClass::Other, ContinuousReleaseClass::One,
                                           ContinuousReleaseClass::Zero};
    for (FeedbackClass fb : fbs)
        for (ContinuousReleaseClass cr : crs)
            for (int bits = 0; bits < 16; ++bits) {
                const bool l = bits & 8, fa = bits & 4, k = bits & 2, j = bits & 1;
                const GainKernelChoice c = choose_gain_kernel(fb, cr, l, fa, k, j);
                const GainKernelSwitches want = expected_switches(fb, cr, l, fa, k, j);
                if (c.kernel >= 1 && c.kernel <= kGainKernelCount) {
                    if (!(kGainKernelTable[c.kernel - 1] == want)) return false;
                    kernelSeen[c.kernel - 1] = true;
                } else if (c.inlineVariant >= 1 && c.inlineVariant <= 7) {
                    if (!(kInlineGainVariants[c.inlineVariant - 1] == want)) return false;
                    inlineSeen[c.inlineVariant - 1] = true;
                } else {
                    return false;
                }
            }
    for (bool seen : kernelSeen)
        if (!seen) return false;
    for (bool seen : inlineSeen)
        if (!seen) return false;
    return true;
}

// No two rows (kernels and inline variants together) hold the same switch values.
constexpr bool rows_distinct() {
    GainKernelSwitches all[kGainKernelCount + 7] = {};
    for (int i = 0; i < kGainKernelCount; ++i) all[i] = kGainKernelTable[i];
    for (int i = 0; i < 7; ++i) all[kGainKernelCount + i] = kInlineGainVariants[i];
    for (int a = 0; a < kGainKernelCount + 7; ++a)
        for (int b = a + 1; b < kGainKernelCount + 7; ++b)
            if (all[a] == all[b]) return false;
    return true;
}

static_assert(sizeof(kGainKernelTable) / sizeof(kGainKernelTable[0]) == kGainKernelCount, "one row per kernel");
static_assert(rows_distinct(), "two gain kernels with the same switches");
static_assert(table_matches_choice(), "gain kernel table and kernel choice disagree");

using KernelFn = void (*)(Compressor&, int, uint8_t, const GainKernelArgs&);

template <int... I>
constexpr auto inline_table(std::integer_sequence<int, I...>) {
    return std::array<KernelFn, sizeof...(I)>{&run_one<kInlineGainVariants[I]>...};
}

}  // namespace

#define ORLAVEX_DEFINE_GAIN_KERNEL(n)                                                                    \
    void Compressor::GainKernel##n(int channel, uint8_t lookaheadRequest, const GainKernelArgs& args) { \
        run_one<kGainKernelTable[1##n - 1001]>(*this, channel, lookaheadRequest, args);                 \
    }
ORLAVEX_GAIN_KERNELS(ORLAVEX_DEFINE_GAIN_KERNEL)
#undef ORLAVEX_DEFINE_GAIN_KERNEL

void Compressor::InlineGainVariant(int variant, int channel, uint8_t lookaheadRequest, const GainKernelArgs& args) {
    static constexpr auto kInline = inline_table(std::make_integer_sequence<int, 7>{});
    if (variant < 1 || variant > 7) return;
    kInline[variant - 1](*this, channel, lookaheadRequest, args);
}
