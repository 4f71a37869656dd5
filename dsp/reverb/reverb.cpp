#include "dsp/reverb/reverb.h"

#include <cstdlib>

#include "dsp/equalizer/equalizer_blocks.h"

Reverb::Reverb(void* s, void* eq, int ll)
    : settings(s), equalizerSettings(eq), lowLatency(ll ? 1 : 0) {
    Audio::Reset();
    impulse = new ImpulseFIR<16>();
    if (!impulse) std::_Exit(1);  // the allocation message is out
    equalizer = new Equalizer(nullptr, lowLatency, kEqualizerIndex);
    if (!equalizer) std::_Exit(1);
    equalizer->SetFftOrder(kOrder);
    equalizer->Reset();
    SetFftOrder(kOrder);
    for (float& c : cached) c = -1.0f;
    Audio::Reset();
    stateWords[0] = stateWords[1] = 0;
}

Reverb::~Reverb() {
    delete impulse;
    impulse = nullptr;
    delete equalizer;
    equalizer = nullptr;
}

void Reverb::Reset() {
    Audio::Reset();
    stateWords[0] = stateWords[1] = 0;
}
