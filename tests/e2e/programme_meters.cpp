/*
 * Interleaves a stereo pair into one libebur128 state, reading the sliding loudness after each
 * block and the whole-span figures once at the end.
 */
#include "programme_meters.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace e2e {

Loudness measure_loudness(const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to,
                          int rate) {
    Loudness m;
    ebur128_state* st = ebur128_init(2, static_cast<unsigned long>(rate),
                                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_S | EBUR128_MODE_M);
    if (!st) return m;
    const int step = rate / 10;
    std::vector<float> frame(2 * static_cast<size_t>(step));
    // A tail shorter than one step is left out: at 48 kHz, 10000 frames give two blocks of 4800
    // and leave 400 unmeasured.
    for (size_t at = from; at + step <= to && at + step <= left.size() && at + step <= right.size(); at += step) {
        for (int i = 0; i < step; ++i) {
            frame[2 * i] = left[at + i];
            frame[2 * i + 1] = right[at + i];
        }
        ebur128_add_frames_float(st, frame.data(), static_cast<size_t>(step));
        double s = -HUGE_VAL, mo = -HUGE_VAL;
        ebur128_loudness_shortterm(st, &s);
        ebur128_loudness_momentary(st, &mo);
        // Short-term loudness spans 3 s and momentary 400 ms, so the first 29 and 3 entries come
        // from windows not yet full.
        m.shortTerm.push_back(s);
        m.momentary.push_back(mo);
    }
    ebur128_loudness_global(st, &m.integrated);
    ebur128_loudness_range(st, &m.range);
    ebur128_destroy(&st);
    return m;
}

}  // namespace e2e
