#pragma once
// Finding a setting of the audio settings object by its parameter identifier name, for the
// declarations and the tests.
#include <cstdint>

struct AudioSubchainSettings;

struct SubchainFieldRef {
    // kAtomicInt: a std::atomic<int32_t> that the processing threads read.
    enum Kind { kNone, kFloat, kInt, kByte, kAtomicInt } kind = kNone;
    void* field = nullptr;
    double factory = 0.0;   // the factory default
    bool fullOnly = false;  // written only by a full reset
    bool preset = false;    // written by a record preset

    double Get() const;
};

// The field of the identifier ("PARAM_StereoPhaseWidth"); kind kNone when the defaults do not
// name it.
SubchainFieldRef subchain_field(AudioSubchainSettings& s, const char* id);
// Every identifier that the defaults name, in their order; count in *n.
const char* const* subchain_default_ids(int* n);
