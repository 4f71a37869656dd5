/*
 * Joins two or three full-band signals, each already carrying its own gain, by low-passing the
 * differences between neighbouring bands; where neighbours are equal the difference is zero and
 * the upper band passes as it is.
 */
#include "dsp/agc/agc_crossover.h"

#include "dsp/filters/output_filter.h"

namespace agc_crossover {

void Join2(OutputFilter* crossover1, float* out, const float* b2, float* temp, int frames) {
    const int n = 2 * frames;
    for (int i = 0; i < n; ++i) temp[i] = out[i] - b2[i];
    crossover1->ApplyInterleavedInPlace(temp);
    for (int i = 0; i < n; ++i) out[i] = b2[i] + temp[i];
}

void Join3(OutputFilter* crossover1, OutputFilter* crossover2, float* out, const float* b2, const float* b3,
           float* temp1, float* temp2, int frames) {
    const int n = 2 * frames;
    // Both differences are formed before out is overwritten, since it still holds band 1 here.
    for (int i = 0; i < n; ++i) {
        temp1[i] = out[i] - b2[i];
        temp2[i] = b2[i] - b3[i];
    }
    crossover1->ApplyInterleavedInPlace(temp1);
    crossover2->ApplyInterleavedInPlace(temp2);
    for (int i = 0; i < n; ++i) out[i] = b3[i] + temp2[i] + temp1[i];
}

}  // namespace agc_crossover
