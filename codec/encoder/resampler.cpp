#include "codec/encoder/resampler.h"

#include <xmmintrin.h>

#include <cstdlib>

#include "codec/control/codec_fft.h"
#include "codec/control/quillex_core.h"
#include "platform/aligned.h"
#include "platform/fft.h"

FftSpec* (*resampler_dft_maker)(int32_t length) = dft_spec_create;

static_assert(Resampler::InputSamplesFor(Resampler::kOutputHop) == uint64_t(Resampler::kInputHop));

Resampler::Resampler(QuillexCore* core)
    : core_(core), input_(core, "Resampler.InBuffer"), output_(core, "Resampler.OutBuffer") {
    analysisKernel_.Init();
    synthesisKernel_.Init();
    fftWork_ = ipp_malloc();
    inverse_ = codec_fft_spec(kOutputOrder);
    const auto fail = [this] {
        if (core_) core_->Log().Log(QuillLogger::kCritical, "ippsDFTInitAlloc_R_32f failed, unable to proceed.");
    };
    int32_t specBytes = 0, setupBytes = 0, workBytes = 0;
    if (dft_get_size(kInputBlock, &specBytes, &setupBytes, &workBytes) != kFftOk) {
        fail();
        return;
    }
    dft_ = resampler_dft_maker(kInputBlock);
    if (!dft_) {
        fail();
        return;
    }
    // The order-9 inverse missing means the table could not make it; the table has reported
    // that, and the resampler stays unready rather than emit spectra as samples.
    if (!inverse_) return;
    if (dft_get_size(kInputBlock, &specBytes, &setupBytes, &workBytes) != kFftOk) return;
    dftWork_ = static_cast<uint8_t*>(aligned_alloc_or_report(workBytes, 64));
}

Resampler::~Resampler() {
    if (fftWork_) ipp_free(fftWork_);
    fftWork_ = nullptr;
    if (dftWork_) free(dftWork_);
    dftWork_ = nullptr;
    if (dft_) fft_spec_free(dft_);
    dft_ = nullptr;
}

void Resampler::Write(const float* samples, size_t n) {
    if (!Ready()) return;
    input_.Write(samples, n);
    if (input_.Held() >= uint64_t(kInputBlock)) ProcessBlock();
}

size_t Resampler::Read(float* destination, size_t maximum) { return output_.Read(destination, maximum); }

void Resampler::Reset() {
    input_.Empty();
    output_.Empty();
    // The samples behind the write count wait for the next block's overlap: a reset resampler
    // starts from zeros, as a new one does.
    output_.Clear();
}

void Resampler::ProcessIfReady() {
    if (Ready()) ProcessBlock();
}

void Resampler::ProcessBlock() {
    input_.SlidingRead(work_, kInputBlock, kInputHop);
    analysisKernel_.ApplyAnalysisWindow(work_);
    fft_forward_inplace(dft_, work_, dftWork_);
    // Bins 0 .. 256 lead the packed spectrum: the 512-point inverse reads just those (the
    // imaginary part of bin 256 is ignored as a Nyquist bin's), the rest is cut.
    fft_inverse_inplace(inverse_, work_, fftWork_);
    synthesisKernel_.ApplySynthesisWindow(work_);
    const __m128 gain = _mm_set1_ps(kBlockGain);
    for (int32_t i = 0; i < kOutputBlock; i += 4) _mm_store_ps(work_ + i, _mm_mul_ps(_mm_load_ps(work_ + i), gain));
    output_.OverlapAddWrite(work_, kOutputBlock, kOutputHop);
}
