#pragma once
// Whether the tests run under the thread checker: the test command's third run, where each memory
// access costs about ten times its plain time and only the tests that start threads run. A test
// that sweeps a numeric table whose rows start the same threads keeps there one row of each kind
// of thread use; the plain or the address-checked run covers every row.
namespace testsupport {
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderThreadChecks = true;
#else
inline constexpr bool kUnderThreadChecks = false;
#endif
}  // namespace testsupport
