#pragma once
// The numbers of the wideband compressor's gain kernels, 001 to 113, as one list: X(n) is
// expanded once per kernel to declare, define and table them.
#define ORLAVEX_GAIN_KERNELS(X) \
    X(001) X(002) X(003) X(004) X(005) X(006) X(007) X(008) X(009) X(010) \
    X(011) X(012) X(013) X(014) X(015) X(016) X(017) X(018) X(019) X(020) \
    X(021) X(022) X(023) X(024) X(025) X(026) X(027) X(028) X(029) X(030) \
    X(031) X(032) X(033) X(034) X(035) X(036) X(037) X(038) X(039) X(040) \
    X(041) X(042) X(043) X(044) X(045) X(046) X(047) X(048) X(049) X(050) \
    X(051) X(052) X(053) X(054) X(055) X(056) X(057) X(058) X(059) X(060) \
    X(061) X(062) X(063) X(064) X(065) X(066) X(067) X(068) X(069) X(070) \
    X(071) X(072) X(073) X(074) X(075) X(076) X(077) X(078) X(079) X(080) \
    X(081) X(082) X(083) X(084) X(085) X(086) X(087) X(088) X(089) X(090) \
    X(091) X(092) X(093) X(094) X(095) X(096) X(097) X(098) X(099) X(100) \
    X(101) X(102) X(103) X(104) X(105) X(106) X(107) X(108) X(109) X(110) \
    X(111) X(112) X(113)

constexpr int kGainKernelCount = 113;
