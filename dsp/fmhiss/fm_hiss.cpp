#include "dsp/fmhiss/fm_hiss.h"

#include <cmath>
#include <cstring>

FmHiss::FmHiss() {
    InitStreaming(kStreamOrder);
    fftOrder = 0;
    SetFftOrder(kStreamOrder);
}

void FmHiss::SetFftOrder(int order) {
    if (order == fftOrder) return;
    Audio::SetFftOrder(order);
    const int N = frameSize;
    const int n = N / 2;
    frameSizeGroup[1] = n;
    frameSizeGroup[2] = N - 1;
    frameSizeGroup[3] = N / 2;
    frameLength = 2 * (N - n);
    ringCapacity = frameLength + 2;
    latency = 2 * N;
    streaming = 0;
    if (overlapWindow && order <= streamMaxOrder) {
        // Zero over the edge fades at the start, one over those at the end, a raised cosine
        // between: the window and its complement add to one, and the edge fades of the frame
        // output step only touch samples that the window has already silenced.
        const int G = int(float(n) * (shortFade ? 0.25f : 0.085f));
        const int ramp = n - 2 * G;
        for (int k = 0; k < n; ++k) {
            if (k < G) {
                overlapWindow[k] = 0.0f;
            } else if (k >= n - G) {
                overlapWindow[k] = 1.0f;
            } else {
                overlapWindow[k] =
                    float(0.5 * (1.0 - std::cos(3.14159265358979323846 * (k - G + 0.5) / double(ramp))));
            }
        }
    }
}

float FmHiss::Analyse(float* spectrum) {
    (void)spectrum;
    return 1.0f;
}

void FmHiss::ProcessFrame() {
    const int N = frameSize;
    const int n = frameSizeGroup[1];
    const int E = N - n;
    if (!spectrumBuffer || !frameInput || !frameWork) return;
    double sum[2] = {0.0, 0.0};
    for (int k = 0; k < N; ++k) {
        sum[0] += frameInput[2 * k];
        sum[1] += frameInput[2 * k + 1];
    }
    frameDc[0] = float(sum[0] / N);
    frameDc[1] = float(sum[1] / N);
    // The windowed frame goes through frameWork, which the frame output step overwrites.
    float* w = frameWork;
    for (int k = 0; k < N; ++k) {
        float g = 1.0f;
        if (k < n) g = overlapWindow[k];
        if (k >= E) g = 1.0f - overlapWindow[k - E];
        w[2 * k] = (frameInput[2 * k] - frameDc[0]) * g;
        w[2 * k + 1] = (frameInput[2 * k + 1] - frameDc[1]) * g;
    }
    ForwardFftStereo(spectrumBuffer, fftOrder, w);
    Analyse(spectrumBuffer);
    CrossfadeToRing(spectrumBuffer, crossfadeTail, 0);
}
