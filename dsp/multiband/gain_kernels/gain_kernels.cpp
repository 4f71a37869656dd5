// The gain kernels' entry points and the compile-time checks of the kernel table against the
// kernel choice. The kernels themselves are the template of gain_kernel_impl.h, instantiated in
// shares of the table by the sources that the build writes (gain_kernel_rows_<k>.cpp); the
// members here reach them through the shares' tables of forms.
#include "dsp/multiband/gain_kernels/gain_kernel_impl.h"

namespace gk = gain_kernels_detail;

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


// The shares' functions, share k holding rows [4 k, 4 k + 4).
#define ORLAVEX_GAIN_KERNEL_SHARE_ENTRY(k) &gk::gain_kernel_share_##k,
constexpr const gk::RowForms* (*kShareForms[])() = {ORLAVEX_GAIN_KERNEL_SHARES(ORLAVEX_GAIN_KERNEL_SHARE_ENTRY)};
#undef ORLAVEX_GAIN_KERNEL_SHARE_ENTRY
static_assert(std::size(kShareForms) == gk::kShareCount, "one function per gain kernel share");

// The forms of row r (see gain_kernel_impl.h); r is in the table.
const gk::RowForms& row_forms_of(int row) {
    return kShareForms[row / gk::kRowsPerShare]()[row % gk::kRowsPerShare];
}

}  // namespace

#define ORLAVEX_DEFINE_GAIN_KERNEL(n)                                                                    \
    void Compressor::GainKernel##n(int channel, uint8_t lookaheadRequest, const GainKernelArgs& args) { \
        row_forms_of(1##n - 1001).one(*this, channel, lookaheadRequest, args);                         \
    }
ORLAVEX_GAIN_KERNELS(ORLAVEX_DEFINE_GAIN_KERNEL)
#undef ORLAVEX_DEFINE_GAIN_KERNEL

void Compressor::InlineGainVariant(int variant, int channel, uint8_t lookaheadRequest, const GainKernelArgs& args) {
    if (variant < 1 || variant > 7) return;
    row_forms_of(kGainKernelCount + variant - 1).one(*this, channel, lookaheadRequest, args);
}

void Compressor::GainKernelBoth(int number, uint8_t lookaheadRequest, const GainKernelArgs& args) {
    int row = -1;
    if (number >= 1 && number <= kGainKernelCount)
        row = number - 1;
    else if (number <= -1 && number >= -7)
        row = kGainKernelCount - number - 1;
    if (row < 0) return;
    row_forms_of(row).both(*this, lookaheadRequest, args);
}
