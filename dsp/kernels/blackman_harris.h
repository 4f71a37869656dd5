#pragma once
// Windowed spectrum analyser of the multiplex display: applies a symmetric four-term
// Blackman-Harris window to a block before its transform.
#include "platform/aligned.h"

class BlackmanHarris : public AlignedNew<BlackmanHarris> {
public:
    BlackmanHarris() = default;
    // Window order = log2(count) rounded; multiplies the first count values by the window.
    void ApplyWindow(float* buffer, int count, int mode);
    int Order() const { return order; }

private:
    int order = 0;
};
