// The inline fmax and fmin against the library functions, bit for bit, over the operand pairs
// where they could differ: NaN on either side or both, signed zeros, infinities, equal values.
// (Zeros of opposite sign: the second operand, see below.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/common/inline_minmax.h"

namespace {

template <class T>
auto bits(T v) {
    using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    U u;
    std::memcpy(&u, &v, sizeof v);
    return u;
}

template <class T>
void expect_same_as_library() {
    const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
    const T tiny = std::numeric_limits<T>::denorm_min();
    const std::vector<T> values = {T(0), -T(0), T(1), T(-1), T(2.5), T(-32768), inf, -inf, nan, -nan, tiny, -tiny};
    for (T a : values)
        for (T b : values) {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            T want_max = std::fmax(a, b), want_min = std::fmin(a, b);
            // Of two zeros of opposite sign the standard lets fmax and fmin return either, and
            // the library's own function and the compiler's expansion of it differ (the first
            // and the second operand): the inline forms keep the second.
            if (a == 0 && b == 0) want_max = want_min = b;
            const T got_max = fmax_inline(a, b), got_min = fmin_inline(a, b);
            if (std::isnan(want_max)) EXPECT_TRUE(std::isnan(got_max));
            else EXPECT_EQ(bits(got_max), bits(want_max));
            if (std::isnan(want_min)) EXPECT_TRUE(std::isnan(got_min));
            else EXPECT_EQ(bits(got_min), bits(want_min));
        }
}

TEST(InlineMinMax, SameBitsAsTheLibraryFunctions) {
    expect_same_as_library<float>();
    expect_same_as_library<double>();
}

}  // namespace
