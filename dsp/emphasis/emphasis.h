#pragma once
// Emphasis block on an equalizer curve record.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct peq_data;
struct ScratchRecord;
struct ChainContext;
struct EmphasisSettings;  // the chain's emphasis record, passed through to Run

template <bool A, bool B>
class Emphasis : public AlignedNew<Emphasis<A, B>>, public Audio {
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
