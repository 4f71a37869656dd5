/*
 * Simulates an audio device without hardware: input frames are computed by a signal function and
 * output frames are recorded per channel. Open sizes the rings, and Start and Stop only switch a
 * flag that the thread started by RunThread checks each period. While the flag is set, each turn
 * captures one block and then plays one. The recording has its own lock, so Played can copy it
 * while the thread runs.
 */
#include "test_devices.h"
#include "platform/relaxed_samples.h"

#include <chrono>

std::atomic<int64_t> FakeClock::now{1000000000000LL};
const ScClock FakeClock::clock{FakeClock::Now, FakeClock::Sleep};

TestDevice::TestDevice(int id_, int in, int out, int blk) : id(id_), inChannels(in), outChannels(out), block(blk) {
    played_.resize(static_cast<size_t>(out));
    callbackFrames = blk;
}

// The thread uses this object's members, so it must be joined before they are destroyed.
TestDevice::~TestDevice() { StopThread(); }

bool TestDevice::Open() {
    ++openCalls;
    if (!openOk) {
        SetStatus("Test device cannot open");
        return false;
    }
    SCInputDevice::hardwareChannels = inChannels;
    SCOutputDevice::hardwareChannels = outChannels;
    for (int c = 0; c < kScChannels; ++c) SCOutputDevice::channelReady[c] = SCOutputDevice::owners[c].new_.instance >= 0;
    SCOutputDevice::serviced = true;
    return AllocateRings(16384);
}

bool TestDevice::Start() {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    started_ = startOk;
    return startOk;
}

bool TestDevice::Stop() {
    // Waits for a turn in progress, so no thread-driven capture or playback runs once this
    // returns.
    std::lock_guard<std::mutex> lock(callbackMutex_);
    started_ = false;
    return true;
}

void TestDevice::GetTiming(int rate, OutputStream& stream, float latencySeconds, float extraSeconds) {
    SCOutputDevice::GetTiming(rate, stream, latencySeconds, extraSeconds);
    int frames = static_cast<int>((latencySeconds + extraSeconds) * static_cast<float>(rate > 0 ? rate : 48000));
    // Rounds up to whole blocks, at least 8: with blocks of 64, 480 frames give 8 blocks (512
    // frames) and 9600 give 150.
    int blocks = std::max(8, (frames + block - 1) / block);
    stream.block = block;
    stream.period = block;
    stream.size = blocks * block;
    stream.hasFlags = true;
}

void TestDevice::Capture(int frames) {
    std::vector<float> buf(static_cast<size_t>(frames) * static_cast<size_t>(inChannels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < inChannels; ++c) buf[static_cast<size_t>(f * inChannels + c)] = signal(captured + f, c);
    captured += frames;
    WriteCapture(buf.data(), frames, inChannels);
}

void TestDevice::Play() {
    std::lock_guard<std::mutex> lock(playedMutex_);
    for (int c = 0; c < outChannels; ++c) {
        bool flag = false;
        const float* p = GetOutputBuffer(c, &flag);
        auto& rec = played_[static_cast<size_t>(c)];
        // A channel without a buffer records silence, keeping all recordings the same length.
        for (int f = 0; f < block; ++f) rec.push_back(p ? relaxed_get(p, static_cast<size_t>(f)) : 0.0f);
    }
    AdvanceRead(block);
}

void TestDevice::RunThread(int periodUs) {
    // Assigning to a thread that is still joinable would terminate the program.
    StopThread();
    run_.store(true);
    thread_ = std::thread([this, periodUs] {
        auto next = std::chrono::steady_clock::now();
        while (run_.load()) {
            {
                std::lock_guard<std::mutex> lock(callbackMutex_);
                if (started_) {
                    Capture(block);
                    Play();
                }
            }
            // Counted from the previous deadline, not from now, so a late turn does not shift
            // later ones.
            next += std::chrono::microseconds(periodUs);
            std::this_thread::sleep_until(next);
        }
    });
}

void TestDevice::StopThread() {
    run_.store(false);
    if (thread_.joinable()) thread_.join();
}

std::vector<float> TestDevice::Played(int channel) {
    std::lock_guard<std::mutex> lock(playedMutex_);
    return played_[static_cast<size_t>(channel)];
}

bool TestFactory::MatchesPortAudio(SCDeviceBase* d, const PortAudioArgs& pa) {
    auto* t = dynamic_cast<TestDevice*>(d);
    return t && t->id == pa.paDeviceIndex;
}

SCDeviceBase* TestFactory::CreatePortAudio(const PortAudioArgs& pa) {
    // A negative index yields no device and leaves the count unchanged.
    if (pa.paDeviceIndex < 0) return nullptr;
    created.fetch_add(1);
    auto* d = new TestDevice(pa.paDeviceIndex, inChannels, outChannels, block);
    d->deviceId = pa.paDeviceIndex;
    return d;
}
