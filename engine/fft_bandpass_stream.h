#pragma once
// One sample through the streaming FFT band filter of a LowpassStream: 50 %-overlapped frames of
// N = 8192 samples with a sine window for analysis and synthesis; bins below the lower cut
// (secondParam) and above the upper cut (cutoff) are zeroed, at the stream's sampleRate. The
// output lags the input by N samples. One feeding thread per stream.
class LowpassStream;

float fft_bandpass_stream(LowpassStream* stream, float x);
