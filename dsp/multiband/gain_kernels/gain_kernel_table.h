#pragma once
// The switches of the wideband compressor's gain kernels, the kernel choice over them, and the
// table that gives each kernel number (and each of the seven combinations that the dispatcher
// runs itself) its switch values. The kernels are one template instantiated once per table row;
// gain_kernels.cpp checks the table against the choice at compile time.
//
// Names of the switches in the two descriptions of the kernels:
//   detection      = DetectorMix       (mixed, gain = "feedback", level)
//   release        = ReleaseSplit      (table and continuous = "mixed", continuous = "constant
//                                        only", table = "program only")
//   dynamicRelease = ReleaseBlend
//   fastAttack     = SlowTrack
//   attackCap      = LimitedAttackLevel, with the grouping of its product
//   lookahead      = DeferredLimiter
#include <cstdint>

// The switch classes of the kernel choice.
enum class FeedbackClass : uint8_t { Other, One, Zero };          // feedback exactly 1, exactly 0
enum class ContinuousReleaseClass : uint8_t { Other, One, Zero };  // continuous release 1, 0

// What the kernel choice gives for one combination of switches: a kernel number 1 .. 113, or
// (kernel 0) one of the seven inline variants that ApplyGains runs itself.
struct GainKernelChoice {
    int kernel = 0;         // 1 .. 113, or 0 for an inline variant
    int inlineVariant = 0;  // 1 .. 7 when kernel is 0
    int argCount = 6;       // floats the kernel takes (5 .. 8)
    bool lookahead = false; // the kernel belongs to the lookahead family (takes the request byte)
};

enum class KernelDetection : uint8_t { Mixed, Gain, Level };
enum class KernelRelease : uint8_t { TableAndContinuous, Continuous, Table };
// Limit before compress: the attack level is capped at the limit level Q over the gain. The
// product is grouped differently in four families of kernels (z = L x H, F the mixed factor,
// x0 the uncapped attack level):
//   MixedLeft ((F x min(z, Q)) x L) x rcp(z)          mixed detection (001 .. 035)
//   CapFirst  (min(z, Q) x z) x rcp(z)               gain detection, no lookahead (036 .. 043)
//   RcpFirst  (z x rcp(z)) x min(z, Q)               gain detection, lookahead (044 .. 051)
//   Template  min(z, Q) x (rcp(z) x x0)              052 .. 113; mixed: (min(z, Q) x F) x (rcp(z) x L)
enum class AttackCap : uint8_t { None, MixedLeft, CapFirst, RcpFirst, Template };

struct GainKernelSwitches {
    KernelDetection detection = KernelDetection::Mixed;
    KernelRelease release = KernelRelease::TableAndContinuous;
    bool dynamicRelease = false;
    bool fastAttack = false;
    AttackCap attackCap = AttackCap::None;
    bool lookahead = false;
    constexpr bool operator==(const GainKernelSwitches&) const = default;
};

// The kernel choice over the six switches: feedback and continuous-release classes, lookahead
// (L), fast attack (FA), dynamic release (K) and limit before compress (J).
constexpr GainKernelChoice choose_gain_kernel(FeedbackClass fb, ContinuousReleaseClass cr, bool l, bool fa, bool k,
                                              bool j) {
    GainKernelChoice out;
    const int L = l, FA = fa, K = k, J = j;
    // A block of sixteen kernels numbered base + 8L + 4FA + 2K + J.
    auto full = [&](int base) { return base + 8 * L + 4 * FA + 2 * K + J; };
    // The continuous-release-1 blocks of seven kernels (K does not count): base for FA, L and J
    // clear (J set: inline variant), base + 1 + J with FA set and L clear, base + 3 + 2FA + J with
    // L set.
    auto seven = [&](int base, int variant) {
        if (!L && !FA) {
            if (J) return -variant;
            return base;
        }
        if (!L) return base + 1 + J;
        return base + 3 + 2 * FA + J;
    };
    int n = 0;
    if (fb == FeedbackClass::Other) {
        if (cr == ContinuousReleaseClass::Other) {
            if (!L)
                n = 1 + 4 * FA + 2 * K + J;
            else if (!K)
                n = 9 + 2 * FA + J;
            else
                n = -(1 + 2 * FA + J);  // inline variants 1 .. 4
        } else if (cr == ContinuousReleaseClass::One) {
            n = seven(13, 5);
        } else {
            n = full(20);
        }
    } else if (fb == FeedbackClass::One) {
        if (cr == ContinuousReleaseClass::Other)
            n = full(36);
        else if (cr == ContinuousReleaseClass::One)
            n = seven(52, 6);
        else
            n = full(59);
    } else {
        if (cr == ContinuousReleaseClass::Other) {
            n = full(75);
        } else if (cr == ContinuousReleaseClass::One) {
            n = 91 + 4 * L + 2 * FA + J;
        } else if (!L && !FA) {
            if (!K)
                n = 99 + J;
            else if (J)
                n = 101;
            else
                n = -7;
        } else if (!L) {
            n = 102 + 2 * K + J;
        } else {
            n = 106 + 4 * FA + 2 * K + J;
        }
    }
    if (n > 0)
        out.kernel = n;
    else
        out.inlineVariant = -n;
    out.lookahead = l;
    if (cr == ContinuousReleaseClass::One)
        out.argCount = 5;
    else
        out.argCount = 6 + (K ? (FA ? 2 : 1) : 0);
    return out;
}

namespace gain_kernel_rows {
using D = KernelDetection;
using R = KernelRelease;
using C = AttackCap;
constexpr D Mix = D::Mixed, Gai = D::Gain, Lev = D::Level;
constexpr R Bot = R::TableAndContinuous, Con = R::Continuous, Tab = R::Table;
constexpr C No = C::None, ML = C::MixedLeft, CF = C::CapFirst, RF = C::RcpFirst, TP = C::Template;
constexpr bool y = true, n = false;
}  // namespace gain_kernel_rows

// Row k - 1 holds kernel k: detection, release, dynamic release, fast attack, attack cap,
// lookahead.
inline constexpr GainKernelSwitches kGainKernelTable[113] = {
#define ORLAVEX_ROW(d, r, k, fa, j, l) GainKernelSwitches{gain_kernel_rows::d, gain_kernel_rows::r, gain_kernel_rows::k, gain_kernel_rows::fa, gain_kernel_rows::j, gain_kernel_rows::l}
    // 001 .. 012: mixed detection, table and continuous release
    ORLAVEX_ROW(Mix, Bot, n, n, No, n), ORLAVEX_ROW(Mix, Bot, n, n, ML, n),  // 001 002
    ORLAVEX_ROW(Mix, Bot, y, n, No, n), ORLAVEX_ROW(Mix, Bot, y, n, ML, n),  // 003 004
    ORLAVEX_ROW(Mix, Bot, n, y, No, n), ORLAVEX_ROW(Mix, Bot, n, y, ML, n),  // 005 006
    ORLAVEX_ROW(Mix, Bot, y, y, No, n), ORLAVEX_ROW(Mix, Bot, y, y, ML, n),  // 007 008
    ORLAVEX_ROW(Mix, Bot, n, n, No, y), ORLAVEX_ROW(Mix, Bot, n, n, ML, y),  // 009 010
    ORLAVEX_ROW(Mix, Bot, n, y, No, y), ORLAVEX_ROW(Mix, Bot, n, y, ML, y),  // 011 012
    // 013 .. 019: mixed detection, continuous release
    ORLAVEX_ROW(Mix, Con, n, n, No, n),                                      // 013
    ORLAVEX_ROW(Mix, Con, n, y, No, n), ORLAVEX_ROW(Mix, Con, n, y, ML, n),  // 014 015
    ORLAVEX_ROW(Mix, Con, n, n, No, y), ORLAVEX_ROW(Mix, Con, n, n, ML, y),  // 016 017
    ORLAVEX_ROW(Mix, Con, n, y, No, y), ORLAVEX_ROW(Mix, Con, n, y, ML, y),  // 018 019
    // 020 .. 035: mixed detection, table release
    ORLAVEX_ROW(Mix, Tab, n, n, No, n), ORLAVEX_ROW(Mix, Tab, n, n, ML, n),  // 020 021
    ORLAVEX_ROW(Mix, Tab, y, n, No, n), ORLAVEX_ROW(Mix, Tab, y, n, ML, n),  // 022 023
    ORLAVEX_ROW(Mix, Tab, n, y, No, n), ORLAVEX_ROW(Mix, Tab, n, y, ML, n),  // 024 025
    ORLAVEX_ROW(Mix, Tab, y, y, No, n), ORLAVEX_ROW(Mix, Tab, y, y, ML, n),  // 026 027
    ORLAVEX_ROW(Mix, Tab, n, n, No, y), ORLAVEX_ROW(Mix, Tab, n, n, ML, y),  // 028 029
    ORLAVEX_ROW(Mix, Tab, y, n, No, y), ORLAVEX_ROW(Mix, Tab, y, n, ML, y),  // 030 031
    ORLAVEX_ROW(Mix, Tab, n, y, No, y), ORLAVEX_ROW(Mix, Tab, n, y, ML, y),  // 032 033
    ORLAVEX_ROW(Mix, Tab, y, y, No, y), ORLAVEX_ROW(Mix, Tab, y, y, ML, y),  // 034 035
    // 036 .. 051: gain detection, table and continuous release
    ORLAVEX_ROW(Gai, Bot, n, n, No, n), ORLAVEX_ROW(Gai, Bot, n, n, CF, n),  // 036 037
    ORLAVEX_ROW(Gai, Bot, y, n, No, n), ORLAVEX_ROW(Gai, Bot, y, n, CF, n),  // 038 039
    ORLAVEX_ROW(Gai, Bot, n, y, No, n), ORLAVEX_ROW(Gai, Bot, n, y, CF, n),  // 040 041
    ORLAVEX_ROW(Gai, Bot, y, y, No, n), ORLAVEX_ROW(Gai, Bot, y, y, CF, n),  // 042 043
    ORLAVEX_ROW(Gai, Bot, n, n, No, y), ORLAVEX_ROW(Gai, Bot, n, n, RF, y),  // 044 045
    ORLAVEX_ROW(Gai, Bot, y, n, No, y), ORLAVEX_ROW(Gai, Bot, y, n, RF, y),  // 046 047
    ORLAVEX_ROW(Gai, Bot, n, y, No, y), ORLAVEX_ROW(Gai, Bot, n, y, RF, y),  // 048 049
    ORLAVEX_ROW(Gai, Bot, y, y, No, y), ORLAVEX_ROW(Gai, Bot, y, y, RF, y),  // 050 051
    // 052 .. 058: gain detection, continuous release
    ORLAVEX_ROW(Gai, Con, n, n, No, n),                                      // 052
    ORLAVEX_ROW(Gai, Con, n, y, No, n), ORLAVEX_ROW(Gai, Con, n, y, TP, n),  // 053 054
    ORLAVEX_ROW(Gai, Con, n, n, No, y), ORLAVEX_ROW(Gai, Con, n, n, TP, y),  // 055 056
    ORLAVEX_ROW(Gai, Con, n, y, No, y), ORLAVEX_ROW(Gai, Con, n, y, TP, y),  // 057 058
    // 059 .. 074: gain detection, table release
    ORLAVEX_ROW(Gai, Tab, n, n, No, n), ORLAVEX_ROW(Gai, Tab, n, n, TP, n),  // 059 060
    ORLAVEX_ROW(Gai, Tab, y, n, No, n), ORLAVEX_ROW(Gai, Tab, y, n, TP, n),  // 061 062
    ORLAVEX_ROW(Gai, Tab, n, y, No, n), ORLAVEX_ROW(Gai, Tab, n, y, TP, n),  // 063 064
    ORLAVEX_ROW(Gai, Tab, y, y, No, n), ORLAVEX_ROW(Gai, Tab, y, y, TP, n),  // 065 066
    ORLAVEX_ROW(Gai, Tab, n, n, No, y), ORLAVEX_ROW(Gai, Tab, n, n, TP, y),  // 067 068
    ORLAVEX_ROW(Gai, Tab, y, n, No, y), ORLAVEX_ROW(Gai, Tab, y, n, TP, y),  // 069 070
    ORLAVEX_ROW(Gai, Tab, n, y, No, y), ORLAVEX_ROW(Gai, Tab, n, y, TP, y),  // 071 072
    ORLAVEX_ROW(Gai, Tab, y, y, No, y), ORLAVEX_ROW(Gai, Tab, y, y, TP, y),  // 073 074
    // 075 .. 090: level detection, table and continuous release
    ORLAVEX_ROW(Lev, Bot, n, n, No, n), ORLAVEX_ROW(Lev, Bot, n, n, TP, n),  // 075 076
    ORLAVEX_ROW(Lev, Bot, y, n, No, n), ORLAVEX_ROW(Lev, Bot, y, n, TP, n),  // 077 078
    ORLAVEX_ROW(Lev, Bot, n, y, No, n), ORLAVEX_ROW(Lev, Bot, n, y, TP, n),  // 079 080
    ORLAVEX_ROW(Lev, Bot, y, y, No, n), ORLAVEX_ROW(Lev, Bot, y, y, TP, n),  // 081 082
    ORLAVEX_ROW(Lev, Bot, n, n, No, y), ORLAVEX_ROW(Lev, Bot, n, n, TP, y),  // 083 084
    ORLAVEX_ROW(Lev, Bot, y, n, No, y), ORLAVEX_ROW(Lev, Bot, y, n, TP, y),  // 085 086
    ORLAVEX_ROW(Lev, Bot, n, y, No, y), ORLAVEX_ROW(Lev, Bot, n, y, TP, y),  // 087 088
    ORLAVEX_ROW(Lev, Bot, y, y, No, y), ORLAVEX_ROW(Lev, Bot, y, y, TP, y),  // 089 090
    // 091 .. 098: level detection, continuous release
    ORLAVEX_ROW(Lev, Con, n, n, No, n), ORLAVEX_ROW(Lev, Con, n, n, TP, n),  // 091 092
    ORLAVEX_ROW(Lev, Con, n, y, No, n), ORLAVEX_ROW(Lev, Con, n, y, TP, n),  // 093 094
    ORLAVEX_ROW(Lev, Con, n, n, No, y), ORLAVEX_ROW(Lev, Con, n, n, TP, y),  // 095 096
    ORLAVEX_ROW(Lev, Con, n, y, No, y), ORLAVEX_ROW(Lev, Con, n, y, TP, y),  // 097 098
    // 099 .. 113: level detection, table release
    ORLAVEX_ROW(Lev, Tab, n, n, No, n), ORLAVEX_ROW(Lev, Tab, n, n, TP, n),  // 099 100
    ORLAVEX_ROW(Lev, Tab, y, n, TP, n),                                      // 101
    ORLAVEX_ROW(Lev, Tab, n, y, No, n), ORLAVEX_ROW(Lev, Tab, n, y, TP, n),  // 102 103
    ORLAVEX_ROW(Lev, Tab, y, y, No, n), ORLAVEX_ROW(Lev, Tab, y, y, TP, n),  // 104 105
    ORLAVEX_ROW(Lev, Tab, n, n, No, y), ORLAVEX_ROW(Lev, Tab, n, n, TP, y),  // 106 107
    ORLAVEX_ROW(Lev, Tab, y, n, No, y), ORLAVEX_ROW(Lev, Tab, y, n, TP, y),  // 108 109
    ORLAVEX_ROW(Lev, Tab, n, y, No, y), ORLAVEX_ROW(Lev, Tab, n, y, TP, y),  // 110 111
    ORLAVEX_ROW(Lev, Tab, y, y, No, y), ORLAVEX_ROW(Lev, Tab, y, y, TP, y),  // 112 113
};

// The combinations without a kernel of their own, run by ApplyGains from the same template:
// row v - 1 holds inline variant v.
inline constexpr GainKernelSwitches kInlineGainVariants[7] = {
    ORLAVEX_ROW(Mix, Bot, y, n, No, y), ORLAVEX_ROW(Mix, Bot, y, n, ML, y),  // 1 2
    ORLAVEX_ROW(Mix, Bot, y, y, No, y), ORLAVEX_ROW(Mix, Bot, y, y, ML, y),  // 3 4
    ORLAVEX_ROW(Mix, Con, n, n, ML, n),                                      // 5
    ORLAVEX_ROW(Gai, Con, n, n, TP, n),                                      // 6
    ORLAVEX_ROW(Lev, Tab, y, n, No, n),                                      // 7
#undef ORLAVEX_ROW
};
