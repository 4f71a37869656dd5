#include "audio_io/routes/input_ring.h"

namespace {

template <class Ring>
void clear_ring(Ring& r) {
    r.ready.store(0, std::memory_order_relaxed);
    for (InputRingStream& s : r.streams) {
        s.readPosition.Move(0);
        s.writePosition.Move(0);
        s.companion[0] = s.companion[1] = 0;
    }
    r.blockSize = 128;
    // Everything above is visible before the time stamp says the ring starts over.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    r.timeStamp = 0.0;
}

}  // namespace

void init_input_ring(InputRingRecord& ring) { clear_ring(ring); }
void init_input_ring_b(InputRingRecordB& ring) { clear_ring(ring); }
