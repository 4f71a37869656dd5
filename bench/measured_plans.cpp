// Every row plans its transforms as the program does once it has started on this machine before:
// measured plans from the machine's wisdom file (the program's own file), measured here on the
// spot when the file lacks them, so that the rows' times and output hashes are the program's.
// ORLAVEX_BENCH_ESTIMATED_PLANS=1 keeps the estimated plans of a first start instead.
#include <cstdlib>

#include "platform/fft.h"

namespace {

[[maybe_unused]] const bool kPlanned = [] {
    const char* v = std::getenv("ORLAVEX_BENCH_ESTIMATED_PLANS");
    if (v && v[0] && v[0] != '0') return false;
    return fft_keep_measured_plans(fft_default_wisdom_path(), FftMeasuring::kNow, kFftPlanTimeLimitSeconds);
}();

}  // namespace
