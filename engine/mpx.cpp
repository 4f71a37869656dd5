/*
 * Builds, resets and destroys the Mpx block: the constructor resets first and then writes its
 * start values, and the stream it allocates is kept through resets until the destructor deletes
 * it.
 */
#include "engine/mpx.h"

#include "engine/lowpass_stream.h"

Mpx::Mpx(void* word0, void* word1, void* streamWord0, void* record, void* last) {
    AttachScratch(word0, word1);
    fftRecord = record;
    Mpx::Reset();
    level = -1.0f;
    index = -1;
    levelPair[0] = -1.0f;
    levelPair[1] = -1.0f;
    position = -1;
    level2 = -1.0f;
    index2 = -1;
    stream = new LowpassStream(streamWord0, record);
    if (stream) stream->cutoff = 2430.0f;
    counters[0] = 0;
    counters[1] = 0;
    for (float& g : gainTable) g = 1.0f;
    lastRecord = last;
}

Mpx::~Mpx() { delete stream; }

void Mpx::Reset() {
    Audio::Reset();
    for (uint8_t& b : stateBytes) b = 0;
    counters[0] = 0;
    counters[1] = 0;
}
