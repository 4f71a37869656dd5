#pragma once
// The seven Multiband3 instances of the chains (job base, natural dynamics, Auto EQ, AGC form) and
// a band record laid out as each one's, shared by the block tests and the chain job-thread test.
#include <memory>

#include "dsp/multiband/multiband_section.h"

namespace mb3test {

struct Instance {
    int base;
    bool natural, autoEq, agc;
};

inline constexpr Instance kInstances[] = {{20, true, false, false}, {30, false, false, false},
                                          {60, false, false, false}, {80, false, true, false},
                                          {90, false, true, false},  {100, false, false, false},
                                          {110, false, false, true}};

// A band record with the layout the chain gives the instance of this job base, at its defaults.
inline std::unique_ptr<MultibandSection> make_record(int base) {
    std::unique_ptr<MultibandSection> r(new MultibandSection());
    switch (base) {
    case 20: r->InitVizuror(); return r;
    case 30: r->Init(1, 3, false, false, false, false); break;
    case 60: r->Init(2, 2, true, false, false, false); break;
    case 80: r->Init(2, 2, false, true, false, false); break;
    case 90: r->Init(2, 2, false, true, true, false); break;
    case 110: r->Init(2, 2, false, false, false, true); break;
    default: r->Init(2, 2, false, false, false, false); break;
    }
    r->SetDefaults();
    return r;
}

}  // namespace mb3test
