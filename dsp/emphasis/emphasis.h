#pragma once
// Emphasis block on an equalizer curve record.
//
// The chain applies an emphasis to a whole block in the frequency domain (engine/emphasis_apply.h)
// through the block's designed response: a real gain per bin for bins 0 .. bin_count - 1 and,
// while complex_response is set, a complex factor per bin for bins 0 .. bin_count. The design
// from the block's settings is not built yet: Process keeps the tables as they were set (a fresh
// block has no bins and leaves the spectrum as it is).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct peq_data;
struct ScratchRecord;
struct ChainContext;
struct EmphasisSettings;  // the chain's emphasis record, passed through to Run

class EmphasisResponse : public Audio {
public:
    static constexpr int kMaxBins = 2049;  // bins of the largest block (order 12)
    // Designs the response for the block's current rate and order (the tables stay as set).
    void Process() {}
    int32_t mode = 0;  // the first value of the block's settings record: the emphasis mode
    int32_t bin_count = 0;
    uint8_t complex_response = 0;
    float gains[kMaxBins] = {};
    float response[2 * (kMaxBins + 1)] = {};  // (real, imaginary) per bin
};

template <bool A, bool B>
class Emphasis : public AlignedNew<Emphasis<A, B>>, public EmphasisResponse {
public:
    Emphasis(bool flag, peq_data* record) : flag(flag), record(record) { SetFftOrder(11); }
    // Attaches the work record, takes the chain's sample rate and FFT order, transforms the
    // interleaved input (2^order frames) into the stereo spectrum scratch (2^(order+1) + 4 floats),
    // applies the curve and transforms back into the output (which may be the input).
    void ProcessBlock(const ScratchRecord* work, const ChainContext* context, float* spectrum, const float* input,
                      float* output, const EmphasisSettings* settings);
    // Applies the emphasis curve to a stereo spectrum in place.
    void Run(float* spectrum, const EmphasisSettings* settings);

    bool flag = false;
    peq_data* record = nullptr;  // not owned
};
