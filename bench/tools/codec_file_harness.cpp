// The codec's file harness: the test programme (speech over the music bed, the beds, a sweep,
// silence, full-scale noise; three channels at 192 kHz) through the real encoding loop, as fast as
// the loop takes it. Prints the CPU seconds the process spent per second of audio and the stream's
// bit rate (kbit/s, whole packets), and writes the three channels at the codec's 38.4 kHz (the
// samples the codec codes: every fifth) as raw signed 24-bit little-endian samples for outside
// coders to compare.
// Usage: codec_file_harness FOLDER SECONDS FORMAT KBITS  (the samples go to FOLDER/channels.raw)
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/encoder/audio_source.h"
#include "codec/transport/vxp_sender.h"
#include "support/programme_material.h"

namespace {

class CountingSource : public AudioSource {
public:
    CountingSource(VXPSender* sender, QuillexCore* core) : AudioSource(sender, core) {}
    ~CountingSource() override { StopEncoding(); }
    std::atomic<uint64_t> bytes{0};

protected:
    void OnBlockEncoded(const BlockReport& r) override { bytes.fetch_add(r.packetLength, std::memory_order_relaxed); }
};

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Three channels interleaved as signed 24-bit little-endian samples, every step-th sample.
void write_raw24(const std::string& path, const programme::CodecMaterial& m, size_t step) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::vector<uint8_t> row(9);
    for (size_t i = 0; i * step < m.ch[0].size(); ++i) {
        for (size_t c = 0; c < 3; ++c) {
            const double x = std::clamp(double(m.ch[c][i * step]), -1.0, 1.0 - 1.0 / 8388608.0);
            const int32_t v = int32_t(std::lround(x * 8388608.0));
            row[c * 3] = uint8_t(v);
            row[c * 3 + 1] = uint8_t(v >> 8);
            row[c * 3 + 2] = uint8_t(v >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FOLDER SECONDS FORMAT KBITS\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const double seconds = std::atof(argv[2]);
    const programme::CodecMaterial m = programme::codec_material(folder, seconds, 2.0, 126, 192000);
    write_raw24(folder + "/channels.raw", m, 5);

    auto core = std::make_unique<QuillexCore>(192000, 2040);
    core->Settings().SetInt(QuillexIntKey::StreamFormat, std::atoi(argv[3]));
    core->Settings().SetInt(QuillexIntKey::Bitrate, std::atoi(argv[4]));
    CounterRandom random(1);
    auto sender = std::make_unique<VXPSender>(*core, random);
    auto source = std::make_unique<CountingSource>(sender.get(), core.get());
    const size_t blocks = m.ch[0].size() / 2040;
    std::vector<AudioFrame> records(2040);
    const double start = cpu_seconds();
    for (size_t b = 0; b < blocks; ++b) {
        for (size_t i = 0; i < 2040; ++i) {
            const size_t j = b * 2040 + i;
            records[i] = AudioFrame{m.ch[0][j], m.ch[1][j], m.ch[2][j], float(std::fmod(j * 19000.0 / 192000.0, 1.0)), 0.0f, 1.0f};
        }
        const uint64_t done = source->BlocksDone();
        source->WriteSamples(records.data(), 2040);
        while (source->BlocksDone() == done) std::this_thread::yield();
    }
    const double cpu = cpu_seconds() - start;
    const double audio = double(blocks) * 2040 / 192000.0;
    std::printf("codec: %.4f CPU s per audio s, %.1f kbit/s\n", cpu / audio, double(source->bytes.load()) * 8 / audio / 1000);
    source.reset();
    sender.reset();
    return 0;
}
