// The hole-filling band step against the form it had before its window sums, hole gains and
// half-frequency limit went into SSE lanes (written out below as it was): every generated bin,
// bin gain, hole map, curve and top state bit for bit, over bin counts of the chain's frames and
// odd ones, both slices, the settings of each branch and inputs with silence, denormal bins and a
// bin that is not a number.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/exciter/exciter_blocks.h"
#include "dsp/exciter/generator_settings.h"
#include "support/same_bits.h"

namespace {

inline float magnitude_of(const float* X, int b) { return std::sqrt(X[2 * b] * X[2 * b] + X[2 * b + 1] * X[2 * b + 1]); }

const std::array<float, 33> kTriangle = [] {
    std::array<float, 33> t{};
    for (int i = -16; i <= 16; ++i) t[size_t(16 + i)] = 1.0f - float(std::abs(i)) / 17.0f;
    return t;
}();

inline void scale_pair(float* G, int j, float g) {
    G[2 * j] *= g;
    G[2 * j + 1] *= g;
}

// The band step as it was, each window summed afresh for each bin.
void band_step_as_it_was(HighInYourFace& self, const float* X, float* G, int a, float* A, const float* Bg, float b,
                         float c, float* row, int d, int* top_slot) {
    if (!X || !G || !A || d < 0 || d > 1 || a < 0 || a > kSliceBins) return;
    const HighInYourFaceSettings& R = self.Record();
    float* in = self.input_mags[d];
    float* ref = self.reference_mags[d];
    float* gen = self.generated_mags[d];
    float* level = self.level_curve[d];
    float* spread = self.spread_curve[d];
    float* hole = self.hole_gains[d];

    // 1. Constants.
    const float rate1 = std::max(self.sample_rate, 1.0f);
    const int S = int(self.generation_start * float(2 * a) / rate1);
    const int w = int(1000.0f / rate1 * float(2 * a) + 0.5f);
    const float U = R.threshold * b;
    const float L = std::sqrt(float(std::max(w, 1))) * U;
    const float gain = (1.0f - R.voice_effect * self.speech_level) * R.volume;

    // 2. Magnitudes.
    for (int j = 0; j <= a; ++j) {
        in[j] = magnitude_of(X, j);
        gen[j] = magnitude_of(G, j);
        ref[j] = j < S ? in[j] : gen[j];
    }

    // 3. Bin gains against the input and its neighbourhood, and against the level the preceding
    // window of w bins predicts. A floor level below 0 can make the bound negative: the gains are
    // held at 0.
    if (a >= 1) {
        float P = 1.0f, Q = 1.0f, Mx = 1.0f, Mg = 1.0f, D = 1.0f;
        const int h = w / 2;
        for (int j = 0; j < a; ++j) {
            const float bound = std::min(std::max({2.0f * in[j], Mx, Mg}), L);
            A[j] = std::clamp((bound + 1.0f) / (gen[j] + 1.0f), 0.0f, 1.0f);
            D = std::max(std::min(D, Q), P);
            if (j >= h) A[j - h] *= std::min(D / Q, 1.0f);
            P = Q = Mx = Mg = 1.0f;
            float sp = 0.0f, sq = 0.0f;
            for (int i = std::max(0, j + 1 - w); i <= j; ++i) {
                sp += in[i];
                const float y = A[i] * ref[i];
                sq += y;
                Mg = std::max(Mg, y);
                Mx = std::max(Mx, in[i]);
            }
            P = 1.0f + sp;
            Q = 1.0f + sq;
        }
        if (a > h)
            for (int i = std::max(0, a - h); i <= a; ++i) A[i] = A[a - h - 1];
    }

    // 4. Gain.
    for (int j = 0; j < a; ++j) {
        const float g = (R.bin_array_b && Bg ? std::min(Bg[j] * A[j], 1.0f) : std::min(A[j], 1.0f)) * gain;
        gen[j] *= g;
        scale_pair(G, j, g);
    }

    // 5. Level curve: input over generated level in sliding windows of a / 16 bins, counted only
    // where enough bins rise above the floor.
    const int F = a / 16;
    for (int m = 0; m <= a; ++m) level[m] = 1.0f;
    if (a > 15) {
        double cnt = 0.0, x = 0.0, y = 0.0;
        auto weight = [&](int i) { return std::min(std::max(in[i] - b, 0.0f), 1.0f); };
        for (int i = 0; i < F; ++i) {
            const double o = weight(i);
            cnt += o;
            x += double(in[i]) * o;
            y += double(gen[i]) * o;
        }
        float last = 1.0f;
        int m0 = -1;
        for (int m = 1; m <= a - F; ++m) {
            const int add = m - 1 + F, rem = m - 1;
            const double oa = weight(add), orr = weight(rem);
            cnt += oa - orr;
            x += double(in[add]) * oa - double(in[rem]) * orr;
            y += double(gen[add]) * oa - double(gen[rem]) * orr;
            if (cnt > double(a / 32)) {
                level[m] = std::min(1.0f, float(std::max(x, 1.0) / std::max(y, 1.0)));
                if (m0 >= 0 && m - m0 > 1)
                    for (int i = m0 + 1; i < m; ++i)
                        level[i] = level[m0] + (level[m] - level[m0]) * float(i - m0) / float(m - m0);
                m0 = m;
                last = level[m];
            } else {
                level[m] = last;
            }
        }
        for (int m = std::max(a - F, 0); m <= a; ++m) level[m] = last;
    }

    // 6. Spread: the 33-tap triangular maximum. Where all 33 taps lie inside the curve, sixteen
    // and then four bins at a time in the lanes of SSE registers: each lane takes the same
    // products in the same order (the lane maximum picks as std::max does, NaN included), so
    // every bin gets the bits of the one-bin loop that the ends keep.
    auto spreadBin = [&](int m) {
        float v = 0.0f;
        for (int i = -std::min(16, m); i <= std::min(16, a - m); ++i) v = std::max(v, level[m + i] * kTriangle[16 + i]);
        spread[m] = v;
    };
    int m = 0;
    for (; m <= a && m < 16; ++m) spreadBin(m);
    for (; m + 15 <= a - 16; m += 16) {
        __m128 v0 = _mm_setzero_ps(), v1 = v0, v2 = v0, v3 = v0;
        for (int i = -16; i <= 16; ++i) {
            const __m128 t = _mm_set1_ps(kTriangle[16 + i]);
            const float* l = level + m + i;
            v0 = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(l), t), v0);
            v1 = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(l + 4), t), v1);
            v2 = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(l + 8), t), v2);
            v3 = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(l + 12), t), v3);
        }
        _mm_storeu_ps(spread + m, v0);
        _mm_storeu_ps(spread + m + 4, v1);
        _mm_storeu_ps(spread + m + 8, v2);
        _mm_storeu_ps(spread + m + 12, v3);
    }
    for (; m + 3 <= a - 16; m += 4) {
        __m128 v = _mm_setzero_ps();
        for (int i = -16; i <= 16; ++i)
            v = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(level + m + i), _mm_set1_ps(kTriangle[16 + i])), v);
        _mm_storeu_ps(spread + m, v);
    }
    for (; m <= a; ++m) spreadBin(m);

    // 7. Apply.
    for (int j = 0; j <= a; ++j) {
        const float g = spread[std::min(a - F, std::max(0, j - a / 32))] * c;
        gen[j] *= g;
        scale_pair(G, j, g);
    }

    // 8. Hole gains, with a peak hold that halves from bin to bin in both directions.
    if (a >= 1) {
        for (int j = 0; j < a; ++j) {
            const float r = in[j] > 0.0f ? U / in[j] : NAN;
            const float u = std::max(gen[j] + 1.0f - in[j], 0.0f) / (gen[j] + 1.0f);
            hole[j] = r <= 2.0f ? u * std::max(r - 1.0f, 0.0f) : u;
        }
        if (a > 1) {
            float v = 0.0f;
            for (int j = 0; j <= a - 2; ++j) {
                v = std::max({0.5f * v, hole[j], hole[j + 1]});
                hole[j] = v;
            }
            for (int j = a - 1; j >= 1; --j) {
                v = std::max({0.5f * v, hole[j], hole[j - 1]});
                hole[j] = v;
            }
        }
    }

    // 9. No more than the input holds around half the frequency.
    for (int j = 0; j < a; ++j) {
        const int lo = std::max(j / 2, 1) - 1, hi = std::min(j / 2 + 1, a - 1);
        float O = 1.0f;
        for (int i = lo; i <= hi; ++i) O = std::max(O, in[i]);
        const float pg = std::min(O / (gen[j] + 1.0f), hole[j]);
        gen[j] *= pg;
        scale_pair(G, j, pg);
    }

    // 10. Hole map.
    if (row)
        for (int j = 0; j < a; ++j) {
            if (R.full_hole_map) {
                row[j] = 1.0f;
                continue;
            }
            const float z = in[j] / std::max(b, 1.0f);
            row[j] = z >= 0.0f ? std::sqrt(std::max(1.0f - z, 0.0f)) : 1.0f;
        }

    // 11. Top.
    if (R.top_type == 1) {
        int f = 0;
        if (b > 0.0f)
            for (int j = a - 1; j >= 0; --j)
                if (in[j] > b) {
                    f = j;
                    break;
                }
        float& T = self.carry->top_state_f[d];
        if (f > 0) {
            if (R.slow_up) {
                if (T < float(f)) T += 1.0f;
                else if (T > float(f)) T -= 0.5f;
            } else {
                T = std::max(T - 0.4f, float(f));
            }
        }
        const float candidate = self.sample_rate / 1024.0f * T;
        if (candidate < self.slice_top[d] || self.slice_top[d] < 0.0f) self.slice_top[d] = candidate;
        const int Ti = int(T);
        int qb;
        if (R.stronger_flutter) qb = std::min(f, Ti);
        else qb = (R.flutter || Ti >= f) ? Ti : f;
        qb = std::clamp(qb, 0, a);
        if (top_slot) *top_slot = qb;
        for (int j = qb; j < a; ++j) G[2 * j] = G[2 * j + 1] = 0.0f;
    } else if (R.top_type == 0) {
        float m = 0.0f;
        for (int j = a - 1; j >= 0; --j) {
            m = std::max(m, in[j]);
            scale_pair(G, j, std::min(1.0f, m / std::max(gen[j], 1.0f)));
        }
    }
}

using testbits::Bits;
using testbits::FirstDifference;

struct StepCase {
    const char* name;
    float rate;  // sets the window width w = 1000 / rate x 2a + 0.5 bins
    float floor;
    void (*set)(HighInYourFaceSettings&);
};

// Each row takes branches the others do not: the top kinds and their switches, the second bin
// array, the full hole map, floors that let no bin count, and rates whose windows are 0 and 1 bin
// wide or wider than the row.
const StepCase kStepCases[] = {
    {"hole filler", 48000.0f, 50.0f, [](HighInYourFaceSettings&) {}},
    {"hole filler, floor below zero", 48000.0f, -1.0f, [](HighInYourFaceSettings&) {}},
    {"top by the maximum, second bin array", 48000.0f, 20.0f,
     [](HighInYourFaceSettings& s) {
         s.top_type = 0;
         s.bin_array_b = 1;
     }},
    {"top with the stronger flutter, fast rise, full hole map", 48000.0f, 30.0f,
     [](HighInYourFaceSettings& s) {
         s.stronger_flutter = 1;
         s.slow_up = 0;
         s.full_hole_map = 1;
     }},
    {"no top, no flutter, a low threshold", 48000.0f, 5.0f,
     [](HighInYourFaceSettings& s) {
         s.top_type = 2;
         s.flutter = 0;
         s.threshold = 0.01f;
     }},
    {"windows of a bin or none", 2000000.0f, 50.0f, [](HighInYourFaceSettings&) {}},
    {"windows wider than the row", 200.0f, 50.0f, [](HighInYourFaceSettings& s) { s.threshold = 400.0f; }},
};

// Bins 0 .. a of an input with a silent stretch, a denormal stretch and (when `nan`) one bin that is
// not a number, and a generated spectrum four times as strong with a weak stretch.
void fill_bins(std::vector<float>& X, std::vector<float>& G, int a, bool nan, std::mt19937& gen) {
    std::uniform_real_distribution<float> u(-3000.0f, 3000.0f);
    for (int j = 0; j <= a; ++j) {
        const float level = j < a / 3 ? 1.0f : (j < 2 * a / 3 ? 0.2f : 0.03f);
        X[size_t(2 * j)] = level * u(gen);
        X[size_t(2 * j + 1)] = level * u(gen);
        G[size_t(2 * j)] = (j % 37 < 5 ? 0.01f : 4.0f) * u(gen);
        G[size_t(2 * j + 1)] = 4.0f * u(gen);
    }
    for (int j = a / 5; j <= a && j < a / 5 + 12; ++j) X[size_t(2 * j)] = X[size_t(2 * j + 1)] = 0.0f;
    for (int j = a / 2; j <= a && j < a / 2 + 6; ++j) {
        X[size_t(2 * j)] = 1e-40f;
        X[size_t(2 * j + 1)] = -3e-41f;
    }
    if (nan) X[size_t(2 * (a / 4))] = std::nanf("");
}

TEST(BandStepLanes, EveryCallIsTheFormWithFreshWindowSumsBitForBit) {
    std::vector<float> bg(1024);
    std::mt19937 seed(7);
    for (float& v : bg) v = std::uniform_real_distribution<float>(0.0f, 1.6f)(seed);
    for (const StepCase& cs : kStepCases) {
        HighInYourFaceSettings s = HighInYourFaceSettings::HoleFiller();
        cs.set(s);
        std::unique_ptr<HighInYourFace> lanes(new HighInYourFace(&s, 75, nullptr));
        std::unique_ptr<HighInYourFace> plain(new HighInYourFace(&s, 75, nullptr));
        for (HighInYourFace* h : {lanes.get(), plain.get()}) {
            h->sample_rate = cs.rate;
            h->generation_start = 600.0f;
            h->speech_level = 0.25f;
        }
        // 64: the whole-block path of 128-point frames; 512: the 1,024-point frames of the longer
        // ones and of 1,024-point blocks; the others odd or around the lanes' and spread's widths.
        for (int a : {1, 2, 3, 5, 17, 31, 33, 64, 97, 255, 511, 512}) {
            for (int d = 0; d < 2; ++d) {
                std::mt19937 gen(uint32_t(1000 * a + d));
                // Three calls in turn: the top state carries from call to call; the last has a NaN.
                for (int call = 0; call < 3; ++call) {
                    SCOPED_TRACE(std::string(cs.name) + ", a " + std::to_string(a) + ", slice " +
                                 std::to_string(d) + ", call " + std::to_string(call));
                    std::vector<float> X(1030), G(1030, 0.0f);
                    fill_bins(X, G, a, call == 2, gen);
                    std::vector<float> G2 = G, row(kGeneratorRowFloats, -1.0f), row2 = row;
                    std::copy(bg.begin(), bg.end(), lanes->bin_arrays_b[d]);
                    std::copy(bg.begin(), bg.end(), plain->bin_arrays_b[d]);
                    // Gains the step leaves (the last where the window is wider than the row) as
                    // they were: the same in both.
                    std::fill(lanes->bin_arrays_a[d], lanes->bin_arrays_a[d] + 1056, 0.5f);
                    std::fill(plain->bin_arrays_a[d], plain->bin_arrays_a[d] + 1056, 0.5f);
                    int top = -7, top2 = -7;
                    lanes->BandStep(X.data(), G.data(), a, lanes->bin_arrays_a[d], lanes->bin_arrays_b[d], cs.floor,
                                    0.9f, row.data(), d, &top);
                    band_step_as_it_was(*plain, X.data(), G2.data(), a, plain->bin_arrays_a[d],
                                        plain->bin_arrays_b[d], cs.floor, 0.9f, row2.data(), d, &top2);
                    ASSERT_EQ(FirstDifference(G.data(), G2.data(), 2 * a + 2), -1) << "generated bins";
                    ASSERT_EQ(FirstDifference(lanes->bin_arrays_a[d], plain->bin_arrays_a[d], a + 1), -1) << "bin gains";
                    ASSERT_EQ(FirstDifference(row.data(), row2.data(), a), -1) << "hole map";
                    ASSERT_EQ(FirstDifference(lanes->generated_mags[d], plain->generated_mags[d], a + 1), -1);
                    ASSERT_EQ(FirstDifference(lanes->hole_gains[d], plain->hole_gains[d], a), -1) << "hole gains";
                    ASSERT_EQ(FirstDifference(lanes->level_curve[d], plain->level_curve[d], a + 1), -1);
                    ASSERT_EQ(FirstDifference(lanes->spread_curve[d], plain->spread_curve[d], a + 1), -1);
                    ASSERT_EQ(top, top2);
                    ASSERT_EQ(Bits(lanes->carry->top_state_f[d]), Bits(plain->carry->top_state_f[d]));
                    ASSERT_EQ(Bits(lanes->slice_top[d]), Bits(plain->slice_top[d]));
                }
            }
        }
    }
}

}  // namespace
