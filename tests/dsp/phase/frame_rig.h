#pragma once
// A chain context with its window set, scratch pool and FFT work, and the stream-through-frames
// walk of the chain: frame k is the frame window times stream[k x hop ...]; the processed frames
// are overlap-added with the analysis weight back into one stream.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace phasetest {

constexpr int kRow = 4224;

struct FrameRig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(8192);
    ChainContext context;
    ScratchRecord scratch;
    std::vector<float> rows = std::vector<float>(2 * kRow, 0.0f);
    uint8_t toggle = 0;

    FrameRig() {
        init_fft_specs();
        scratch.fft_work = alloc_fft_work_buffer();
        context.scratchPool = pool.get();
        context.chainWindows = windows;
    }
    ~FrameRig() {
        free_fft_work_buffer(scratch.fft_work);
        free_chain_windows(windows);
        release_fft_specs();
    }
    FrameRig(const FrameRig&) = delete;
    FrameRig& operator=(const FrameRig&) = delete;

    void Geometry(int F, int C, float rate = 48000.0f) {
        context.frameSize = F;
        context.overlap = C;
        context.tail = C;
        int order = 0;
        while ((1 << order) < F) ++order;
        context.fftOrder = order;
        context.sampleRate = rate;
        context.SetFrame(false);
    }
    int F() const { return context.frameSize; }
    int Hop() const { return context.frameSize - context.overlap; }
    float* Row(int c) { return rows.data() + size_t(c) * kRow; }

    // Runs `process` on every frame of the stream (one channel, or the same stream on both) and
    // returns the overlap-added output, as long as the input.
    std::vector<double> Stream(const std::vector<float>& in, int channels, const std::function<void()>& process) {
        std::vector<double> out(in.size(), 0.0);
        const int frames = int((in.size() - size_t(F())) / size_t(Hop())) + 1;
        for (int k = 0; k < frames; ++k) {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < F(); ++i) {
                    const size_t n = size_t(k) * Hop() + i;
                    Row(c)[i] = n < in.size() ? windows->window[i] * in[n] : 0.0f;
                }
            process();
            for (int i = 0; i < F(); ++i) {
                const size_t n = size_t(k) * Hop() + i;
                if (n < out.size()) out[n] += double(windows->analysis[i]) * Row(0)[i];
            }
        }
        return out;
    }
};

// Runs a python3 snippet with numpy (np) and scipy.signal (ss) on a file of doubles x.f64 in a
// temp folder; the snippet writes y.f64. Empty when python fails.
inline std::vector<double> python_on(const std::vector<double>& x, const std::string& body, size_t outCount) {
    testsupport::TempDir dir;
    if (FILE* f = std::fopen(dir.file("x.f64").c_str(), "wb")) {
        std::fwrite(x.data(), sizeof(double), x.size(), f);
        std::fclose(f);
    }
    const std::string py = "import sys, numpy as np, scipy.signal as ss\nd=sys.argv[1]\n"
                           "x=np.fromfile(d+'/x.f64', dtype=np.float64)\n" +
                           body + "\nnp.asarray(y, dtype=np.float64).tofile(d+'/y.f64')\n";
    testsupport::write_file(dir.file("run.py"), py);
    const std::string cmd = "/usr/bin/python3 " + dir.file("run.py") + " " + dir.path();
    if (std::system(cmd.c_str()) != 0) return {};
    std::vector<double> y(outCount);
    FILE* f = std::fopen(dir.file("y.f64").c_str(), "rb");
    if (!f) return {};
    const size_t got = std::fread(y.data(), sizeof(double), y.size(), f);
    std::fclose(f);
    return got == y.size() ? y : std::vector<double>();
}

}  // namespace phasetest
