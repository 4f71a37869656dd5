#pragma once
// The stereo reverb block: its object and construction. It owns the room-impulse filter and the
// reverb's equalizer; its processing step is not built yet (frames pass unchanged).
#include <cstdint>

#include "dsp/common/audio.h"
#include "dsp/filters/impulse_fir.h"
#include "platform/aligned.h"

class Equalizer;
struct ChainContext;

class Reverb : public AlignedNew<Reverb>, public Audio {
public:
    static constexpr int kOrder = 12;
    static constexpr int kEqualizerIndex = 2;

    // settings: the reverb record; equalizerSettings: the reverb equaliser record; both kept as
    // given (either may be null). Builds the ImpulseFIR<16> and the Equalizer (index 2, the
    // chain's low-latency flag, order 12); a failed allocation prints the allocation message and
    // ends the process. The settings object's equaliser record is not an EqualizerSettings yet,
    // so the Equalizer is built without a record and leaves the audio unchanged.
    Reverb(void* settings, void* equalizerSettings, int lowLatency);
    // Deletes the ImpulseFIR<16>, then the Equalizer.
    ~Reverb() override;
    // Base reset; clears the two state words. The owned blocks keep their state.
    void Reset() override;
    // One frame over the planar channel buffers (channel c at 4224 x c). Not built yet: nothing.
    void Process(ChainContext*, float*, int, uint8_t&) {}

    void* settings;
    void* equalizerSettings;
    int lowLatency;
    ImpulseFIR<16>* impulse = nullptr;
    Equalizer* equalizer = nullptr;
    float cached[4];  // settings values of the last call; -1 = none
    int32_t stateWords[2] = {};
};
