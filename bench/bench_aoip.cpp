// The audio-over-IP packet path: one packet of 48 stereo frames in order, from the receiver's
// payload entry (reordering, decoding, timed delivery) to the device's rings. Budget: 10 us.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio_io/aoip/aes67_receivers.h"
#include "audio_io/aoip/pavolen_input_device.h"

namespace {

// An input whose receiver has no sockets; the packets are handed to it directly.
struct BenchInput : SCPavolenInputDevice {
    Aes67::TimedAes67Receiver* CreateReceiver(uint32_t) override { return new Aes67::TimedAes67Receiver(0, 0, false); }
};

void BM_AoipPacketToRings(benchmark::State& state) {
    BenchInput d;
    d.OpenAes67Input(0, 1, 0, 1, "", 1, 0.01f);
    for (int c : {0, 1}) d.channels[c].new_ = 1;
    d.RecountChannels();
    d.Enable();
    d.InputApplyPendingConfig();
    d.open.old_ = true;
    if (!d.AllocateRings(SCPavolenInputDevice::kRingLength)) {
        state.SkipWithError("no rings");
        return;
    }
    std::vector<uint8_t> payload(48 * 2 * 3);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 37 + 11);
    Aes67::TimedAes67Receiver& r = *d.Receiver();
    uint16_t seq = 1;
    uint32_t ts = 1000;
    for (auto _ : state) {
        r.OnRtpPayload(payload.data(), payload.size(), seq, ts);
        ++seq;
        ts += 48;
    }
    state.SetItemsProcessed(state.iterations() * 48);
    // Every packet reached the rings: the write position moved by its frames.
    const uint64_t expected = (static_cast<uint64_t>(state.iterations()) * 48) % SCPavolenInputDevice::kRingLength;
    if (static_cast<uint64_t>(d.writePosition.Observe()) != expected) state.SkipWithError("frames did not reach the rings");
}

}  // namespace

BENCHMARK(BM_AoipPacketToRings)->Unit(benchmark::kMicrosecond);
