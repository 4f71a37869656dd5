#pragma once
// One cycle of sin x, sin 2x, sin 3x, cos 2x and cos 3x at 4096 steps, read by phase (in cycles)
// with linear interpolation. Values are the double-precision formulas rounded to float. Two guard
// entries past the cycle let a lookup read entry i + 1 for any i up to 4096 without wrapping.
// Each owner builds its own table; afterwards it is read-only.
#include <cstdint>

class OscillatorTable {
public:
    static constexpr int32_t kSteps = 4096;
    static constexpr int32_t kEntries = kSteps + 2;

    struct alignas(16) Harmonics {
        float v[4];  // sin 2 pi p, sin 4 pi p, sin 6 pi p, cos 4 pi p
    };
    struct Sines {
        float s1, s2, s3;
    };
    struct All {
        float s1, s2, s3, c2, c3;
    };

    void Build();

    // Column 0 to 3 at phase x (0 <= x <= 1); the next entry wraps at 4096.
    float Lookup(int32_t column, float x) const {
        const Step t = StepAt(x);
        return harmonics[t.i].v[column] * t.w + harmonics[(t.i + 1) % kSteps].v[column] * t.f;
    }
    // Columns 0, 1 and 2; the next entry wraps at 4096.
    Sines LookupSines(float x) const;
    // All four columns and cos 6 pi x; the next entry is i + 1 (no wrap).
    All LookupAll(float x) const;

    // The entry below phase x, the weight of the next one (f) and its own (w).
    struct Step {
        int32_t i;
        float f, w;
    };
    static Step StepAt(float x) {
        const float s = float(kSteps) * x;
        const int32_t i = int32_t(s);
        return Step{i, s - float(i), (1.0f - s) + float(i)};
    }

    alignas(64) Harmonics harmonics[kEntries];
    alignas(64) float cosine3[kEntries];
};
