// The two-channel forms of the gain kernels: both channels of a stereo block in one call.
#include <array>
#include <utility>

#include "dsp/multiband/gain_kernels/gain_kernel_impl.h"

using namespace gain_kernel_impl;

namespace {

using BothFn = void (*)(Compressor&, uint8_t, const GainKernelArgs&);

// The two-channel forms: kernels 1 .. 113, then the seven inline variants.
template <int... I>
constexpr auto both_table(std::integer_sequence<int, I...>) {
    return std::array<BothFn, sizeof...(I)>{
        &run_both<(I < kGainKernelCount ? kGainKernelTable[I] : kInlineGainVariants[I - kGainKernelCount])>...};
}

}  // namespace

void Compressor::GainKernelBoth(int number, uint8_t lookaheadRequest, const GainKernelArgs& args) {
    static constexpr auto kBoth = both_table(std::make_integer_sequence<int, kGainKernelCount + 7>{});
    int row = -1;
    if (number >= 1 && number <= kGainKernelCount)
        row = number - 1;
    else if (number <= -1 && number >= -7)
        row = kGainKernelCount - number - 1;
    if (row < 0) return;
    kBoth[size_t(row)](*this, lookaheadRequest, args);
}
