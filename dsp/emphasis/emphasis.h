#pragma once
// Emphasis block on an equalizer curve record.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct peq_data;

template <bool A, bool B>
class Emphasis : public AlignedNew<Emphasis<A, B>>, public Audio {
public:
    Emphasis(bool flag, peq_data* record) : flag(flag), record(record) { SetFftOrder(11); }
    bool flag = false;
    peq_data* record = nullptr;  // not owned
};
