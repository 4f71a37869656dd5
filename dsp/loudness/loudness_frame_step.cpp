/*
 * Limits one stereo frame in the frequency domain: it is transformed into a buffer claimed from
 * the pool, each channel in turn is unpacked beside its reference and limited, and the result
 * leaves as samples or, in mode 6, as bins. Both channels use the same bin_records one after the
 * other, so each is written back before the next is loaded. A second, separate function runs an
 * output filter in place.
 */
#include "dsp/loudness/loudness_frame_step.h"

#include <atomic>
#include <cstring>

#include "dsp/common/scratch.h"
#include "dsp/filters/output_filter.h"
#include "dsp/loudness/bass_protection.h"
#include "platform/assert_log.h"

void loudness_spectral_step(Loudness2* filter, const ScratchRecord* work, ScratchPool* pool, float* bin_records,
                            const float* input, float* output, const float* reference, int mode) {
    if (!filter || !input || !output) return;
    if (work) filter->AttachScratch(work);
    const int F = filter->fft_size;
    const int B = filter->half_size;  // the Nyquist bin
    auto pass_through = [&] {
        // In mode 6 the output holds bins, so samples must not be copied there. memmove allows
        // input and output to overlap.
        if (mode != 6 && output != input) std::memmove(output, input, sizeof(float) * size_t(2 * F));
    };
    // F / 2 + 1 bins of 4 floats make 2F + 4: F = 4096 needs 2049 bins, 8196 floats.
    if (2 * int64_t(F) + 4 > kScratchBufferFloats) {
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) assert_log(false, "loudness_spectral_step: frame larger than a scratch buffer");
        pass_through();
        return;
    }
    float* spectrum = pool ? claim_ss(pool) : nullptr;  // the pool reports an exhausted claim
    if (!spectrum) {
        pass_through();
        return;
    }
    if (filter->ForwardFftStereo(spectrum, filter->fft_order, input)) {
        if (B >= 0 && bin_records && reference) {
            for (int c = 0; c < 2; ++c) {
                for (int k = 0; k <= B; ++k) {
                    float* r = bin_records + 4 * size_t(k);
                    r[0] = spectrum[4 * k + 2 * c];
                    r[1] = spectrum[4 * k + 2 * c + 1];
                    // At k = B this index would be 2F, past the floats the reference has to
                    // supply.
                    r[2] = k < B ? reference[4 * k + 2 * c] : 0.0f;
                    r[3] = k < B ? reference[4 * k + 2 * c + 1] : 0.0f;
                }
                bin_records[4 * size_t(B)] = bin_records[4 * size_t(B) + 1] = 0.0f;
                filter->ProcessSpectrum(bin_records);
                for (int k = 0; k <= B; ++k) {
                    spectrum[4 * k + 2 * c] = bin_records[4 * size_t(k)];
                    spectrum[4 * k + 2 * c + 1] = bin_records[4 * size_t(k) + 1];
                }
            }
        }
        if (mode == 6) {
            std::memcpy(output, spectrum, sizeof(float) * 4 * size_t(B));
        } else {
            // Needed here as well, because without records or reference the loop above never
            // cleared the Nyquist bin.
            std::memset(spectrum + 4 * size_t(B), 0, sizeof(float) * 4);
            filter->InverseFftStereo(spectrum, filter->fft_order, output);
        }
    } else {
        pass_through();
    }
    release_ss(pool, spectrum);
}

void feed_complex_block(OutputFilter* filter, const ScratchRecord* work, float* low_band, float* data) {
    if (!filter || !data) return;
    // Set on every call, null included, so no buffer from an earlier call stays in use.
    filter->low_band_output = low_band;
    if (work) filter->AttachScratch(work);
    filter->ApplyInterleavedInPlace(data);
}
