#pragma once
// One sample through the streaming FFT band filter of a LowpassStream: 50 %-overlapped frames of
// N = 2^order samples with a sine window for analysis and synthesis; bins below the lower cut
// (secondParam) and above the upper cut (cutoff) are zeroed, at the stream's sampleRate. The
// output lags the input by N samples. One feeding thread per stream.
class LowpassStream;

float fft_bandpass_stream(LowpassStream* stream, float x);

// The bins the stream passes at its current cuts and rate: first .. last inclusive (last <
// first: none). The cut indices are held inside the spectrum whatever the frequencies; a rate
// of 0 or below (or not a number) cuts nothing, so the signal passes delayed by N.
void fft_bandpass_bins(const LowpassStream* stream, int* first, int* last);
