/*
 * Moves packets from the producer to the network through one ring and two threads. Put copies a
 * packet in and posts a semaphore; the send thread waits for the head packet's due time, applies
 * the rate limit, then pops, protects and sends it to the listed destinations. Add and remove
 * requests pass through a second ring to the destination thread, which configures a socket before
 * listing it, so the sender meets only configured ones. Where both locks are held,
 * destinationMutex_ comes before requestMutex_. Shutdown clears running_ before waking the threads
 * and empties the list after stopping them.
 */
#include "codec/transport/sender.h"

#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "codec/control/quillex_core.h"
#include "codec/transport/transport_report.h"
#include "codec/transport/udp_destination.h"
#include "platform/thread_registry.h"

namespace Networking {

namespace {

// Reads the same clock that sleep_until_ns sleeps on, so due times can be passed from one to the
// other without conversion.
int64_t steady_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Sleeps until the steady time t (resumed after signals).
void sleep_until_ns(int64_t t) {
    // The deadline is absolute, so a sleep cut short by a signal restarts with the same value and
    // does not drift. For example, 2,500,000,000 splits into 2 s and 500,000,000 ns.
    timespec ts{};
    ts.tv_sec = time_t(t / 1000000000);
    ts.tv_nsec = long(t % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

// kbit/s times 125 is bytes per second. With 960 samples at 48,000 Hz, 2 redundancy packets, 128
// kbit/s and a limit of 40,000 bytes/s: 0.02 s * 125 * 256 = 640 bytes, 16 ms at the limit, times
// 1.5 is 24, plus 50.99 is 74.99, cut to 74 ms. The limit must not be 0; SendLoop handles that
// case before calling.
int32_t rate_limiter_allowance_ms(int32_t blockSize, int32_t sampleRate, int32_t redundancyPackets,
                                  int32_t bitrateKbps, int32_t limitBytesPerSecond) {
    const float a = float(blockSize) / float(sampleRate) * 125.0f * float(redundancyPackets * bitrateKbps) /
                        float(limitBytesPerSecond) * 1500.0f +
                    50.99f;
    return int32_t(a);
}

Sender::Sender(QuillexCore& core)
    : core_(core),
      encryptor_(core),
      ring_(std::make_unique<SendSlot[]>(kSlots)),
      sendThread_(*this, &Sender::SendLoop, "Quillex sender"),
      destinationThread_(*this, &Sender::DestinationLoop, "Quillex destinations") {
    // Both loops wait on their semaphore as soon as they run, so the semaphores and the meter are
    // set up before either thread starts.
    sendSemaphore_.Init();
    destinationSemaphore_.Init();
    const int64_t now = steady_ns();
    meterStart_.store(now, std::memory_order_relaxed);
    lastSend_.store(now, std::memory_order_relaxed);
    // Start waits for each thread's registration; the placement follows it.
    sendThread_.Start(kPriorityUnchanged);
    destinationThread_.Start(kPriorityUnchanged);
    Place(sendThread_);
    Place(destinationThread_);
}

Sender::~Sender() {
    // Cleared before the semaphores are aborted, so a loop that wakes finds Running() false and
    // leaves.
    running_.store(false, std::memory_order_release);
    sendSemaphore_.Abort();
    destinationSemaphore_.Abort();
    {
        // AddPause tests Running() under this mutex. Taking it here keeps the notification from
        // falling between that test and the wait, where it would be lost and the pause would run
        // to its end.
        std::lock_guard<std::mutex> lock(pauseMutex_);
        pauseWake_.notify_all();
    }
    sendThread_.Stop();
    destinationThread_.Stop();
    // Comes after both threads have stopped, so no destination can be listed behind it.
    ClearDestinations();
}

void Sender::Place(Loop& thread) {
    const pthread_t handle = thread.Handle();
    if (handle == 0) return;
    // A mask of 0 leaves the thread's CPU affinity as it is; the priority is set either way.
    const uint64_t mask = core_.CpuPlacementSetting();
    if (mask != 0) {
        bool restricted = false;
        set_thread_affinity(handle, mask, restricted);
    }
    thread.SetPriority(core_.SenderPlacementSetting(), false);
}

// ---- send ring

void Sender::Put(const uint8_t* data, size_t length, VXP::Priority priority, int64_t durationNs) {
    // A longer packet is cut to the slot: 3,000 bytes are stored as 2,048.
    const size_t n = length < SendSlot::kBytes ? length : SendSlot::kBytes;
    if (queued_.load(std::memory_order_acquire) >= kSlots) {
        core_.Log().Log(QuillLogger::kCritical, "Could not put packet of {} bytes in buffer - rate limiter buffer full!",
                        length);
        return;
    }
    SendSlot& slot = ring_[size_t(writeIndex_)];
    if (n) std::memcpy(slot.data, data, n);
    slot.length = n;
    slot.priority = priority;
    slot.queued_ns = steady_ns();
    slot.duration_ns = durationNs > 0 ? durationNs : 0;
    // Slots are reused, so the flag must be cleared; otherwise PaceHead would take the due time of
    // the packet that held this slot before.
    slot.paced = false;
    writeIndex_ = (writeIndex_ + 1) % kSlots;
    // Publishes the slot. It must follow all writes to the slot, because the send thread reads the
    // slot as soon as the count includes it.
    queued_.fetch_add(1, std::memory_order_acq_rel);
    sendSemaphore_.Post(1);
}

size_t Sender::PopAndSend() {
    if (queued_.load(std::memory_order_acquire) <= 0) return 0;
    // One more byte than a slot for the check byte of protection.
    uint8_t packet[SendSlot::kBytes + 1];
    const SendSlot& slot = ring_[size_t(readIndex_)];
    const size_t n = size_t(slot.length);
    // The packet is copied out before the count drops, since from then on Put may overwrite the
    // slot. The copy also gives Protect a buffer it can change in place.
    std::memcpy(packet, slot.data, n);
    readIndex_ = (readIndex_ + 1) % kSlots;
    queued_.fetch_sub(1, std::memory_order_acq_rel);
    SendToAll(packet, n);
    return n;
}

void Sender::SendToAll(uint8_t* data, size_t length) {
    const size_t wire = encryptor_.Protect(data, length);
    if (wire == 0) return;  // protection on without a valid key: never in clear
    {
        std::lock_guard<std::mutex> lock(destinationMutex_);
        for (auto& d : destinations_) d.second->Send(data, wire);
    }
    const int64_t now = steady_ns();
    // After more than 2 s without a send the meter starts afresh, so silence does not pull the
    // average down; the packet that ends the gap is not counted. Otherwise each packet adds its
    // wire length plus 8 once, however many destinations it went to.
    if (now - lastSend_.load(std::memory_order_relaxed) > 2000000000) {
        sentBytes_.store(0, std::memory_order_relaxed);
        meterStart_.store(now, std::memory_order_relaxed);
    } else {
        sentBytes_.fetch_add(int64_t(wire) + 8, std::memory_order_relaxed);
    }
    lastSend_.store(now, std::memory_order_relaxed);
}

// Looks at the head without removing it. Packets without a duration pass at once and leave the
// grid untouched.
void Sender::PaceHead() {
    if (queued_.load(std::memory_order_acquire) <= 0) return;
    SendSlot& head = ring_[size_t(readIndex_)];
    if (head.duration_ns <= 0) return;
    if (!pacing_.load(std::memory_order_relaxed)) {
        // Forgetting the grid while pacing is off makes the first data packet after it is turned
        // on again start a new one instead of continuing from an old due time.
        pacer_.Reset();
        return;
    }
    // Each call of Due moves the grid on by one duration, so a slot asks once and keeps the answer
    // if the loop meets the same head again.
    if (!head.paced) {
        head.due_ns = pacer_.Due(head.queued_ns, head.duration_ns);
        head.paced = true;
    }
    const int64_t now = steady_ns();
    // The grid never holds a packet by more than the queue ahead of it could explain; a due time
    // further off than a second means the clock stepped: the grid starts again from this packet.
    if (head.due_ns - now > 1000000000) {
        pacer_.Reset();
        head.due_ns = pacer_.Due(now, head.duration_ns);
    }
    if (head.due_ns > now) sleep_until_ns(head.due_ns);
}

// Each semaphore post stands for one packet put. target is the earliest time the limiter lets the
// next packet leave; the limit is read on every pass, so a change takes effect with the next
// packet.
void Sender::SendLoop() {
    LinuxThreadAllowNice();
    int64_t target = steady_ns();
    bool limiterOn = false;
    QuillexSettings& settings = core_.Settings();
    while (sendSemaphore_.Wait(1) && Running()) {
        PaceHead();
        if (!Running()) break;
        const int32_t limit = settings.GetInt(QuillexIntKey::RateLimit);
        if (limit == 0) {
            if (limiterOn) core_.Log().Log(QuillLogger::kInfo, "Rate limiter disabled");
            limiterOn = false;
            PopAndSend();
            continue;
        }
        if (!limiterOn) core_.Log().Log(QuillLogger::kInfo, "Enabling rate limiter: max {} bytes per second", limit);
        const int64_t now = steady_ns();
        const int64_t queued = queued_.load(std::memory_order_acquire);
        // Only a redundancy packet at the head can be shed. It is dropped when the whole queue
        // cannot drain by the newest packet's queue time plus the allowance. With a limit of
        // 40,000 bytes/s, 8,000 bytes waiting need 200 ms; if the allowance is 74 ms and the
        // newest packet is 10 ms old, only 64 ms remain, so the head goes. With 2,000 bytes, 50 ms
        // are enough and it is sent.
        if (queued > 0 && ring_[size_t(readIndex_)].priority == VXP::Priority::Redundancy) {
            int64_t waiting = 0;
            for (int64_t i = 0; i < queued; ++i) waiting += int64_t(ring_[size_t((readIndex_ + i) % kSlots)].length);
            const int64_t newest = ring_[size_t((readIndex_ + queued - 1) % kSlots)].queued_ns;
            const int32_t allowance = rate_limiter_allowance_ms(
                core_.BlockSize(), core_.InternalSettings().GetInt(QuillexInternalIntKey::HostSampleRate),
                settings.GetInt(QuillexIntKey::FecRedundancyPackets), settings.GetInt(QuillexIntKey::Bitrate), limit);
            const int64_t deadline = int64_t(allowance) * 1000000 + newest;
            const int64_t needed = now + int64_t(double(waiting) / double(limit) * 1e9);
            if (deadline < needed) {
                readIndex_ = (readIndex_ + 1) % kSlots;
                queued_.fetch_sub(1, std::memory_order_acq_rel);
                dropped_.fetch_add(1, std::memory_order_relaxed);
                limiterOn = true;
                continue;
            }
            // Drops are gathered and logged as one line when a redundancy packet next passes the
            // check, not one line per packet.
            const int32_t dropped = dropped_.exchange(0, std::memory_order_relaxed);
            if (dropped > 0)
                core_.Log().Log(QuillLogger::kInfo, "Bit rate exceeded - rate limiter dropped {} lower-priority packets",
                                dropped);
        }
        const int64_t ahead = target - now;
        if (ahead > 0) {
            if (ahead > 100000000) {
                report(core_, 3, QuillLogger::kCritical, "Unexpected clock value (NTP sync?), offset {}", ahead);
                target = now;
                limiterOn = true;
                continue;
            }
            sleep_until_ns(target);
        }
        const size_t n = PopAndSend();
        // The time the packet takes up at the limit: 1,000 bytes at 40,000 bytes/s cost 25 ms.
        // While packets wait, the cost is added to the old target, so a late wake-up is made good
        // by the following packets.
        const int64_t cost = int64_t(double(n) / double(limit) * 1e9);
        // Idle time earns no credit.
        target = queued_.load(std::memory_order_acquire) == 0 ? steady_ns() + cost : target + cost;
        limiterOn = true;
    }
    sendExited_.store(true, std::memory_order_release);
}

// ---- bit-rate meter

void Sender::ResetSentBitrate() {
    const int64_t now = steady_ns();
    sentBytes_.store(0, std::memory_order_relaxed);
    meterStart_.store(now, std::memory_order_relaxed);
    lastSend_.store(now, std::memory_order_relaxed);
}

// The span runs to the present, not to the last send, so the figure sinks while nothing is sent.
// For example, 50,000 bytes in 2,500 ms give 160,000 bits per second.
float Sender::GetSentBitrate() const {
    const int64_t elapsed = (steady_ns() - meterStart_.load(std::memory_order_relaxed)) / 1000000;
    const int64_t bytes = sentBytes_.load(std::memory_order_relaxed);
    if (elapsed > 2000 && bytes != 0) return float(bytes) * 1000.0f / float(elapsed) * 8.0f;
    return 0.0f;
}

// ---- destinations

int32_t Sender::AddDestination(const char* host, const char* port, const char* interfaceName, bool qos) {
    int32_t id;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        DestinationRequest& r = requests_[requestWrite_];
        // Slots are freed in the order they were written, so if this one is taken the ring is
        // full. The id is returned before the host is resolved and does not show that the
        // destination opened.
        if (r.id != -1) {
            core_.Log().Log(QuillLogger::kError, "Destination buffer full, cannot add more destinations");
            return -1;
        }
        r.host = host ? host : "";
        r.port = port ? port : "";
        r.interfaceName = interfaceName ? interfaceName : "";
        r.qos = qos ? 1 : 0;
        r.erase = 0;
        r.id = id = nextId_++;
        requestWrite_ = (requestWrite_ + 1) % kRequests;
        ++requestsWaiting_;
    }
    destinationSemaphore_.Post(1);
    return id;
}

// A result of 1 means only that the request was queued; an unknown id is found later, by
// EraseDestination, and logged there.
int32_t Sender::RemoveDestination(int32_t id) {
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        DestinationRequest& r = requests_[requestWrite_];
        if (r.id != -1) {
            core_.Log().Log(QuillLogger::kError, "Destination buffer full, cannot change more destinations");
            return 0;
        }
        r.host.clear();
        r.port.clear();
        r.interfaceName.clear();
        r.qos = 0;
        r.erase = 1;
        r.id = id;
        requestWrite_ = (requestWrite_ + 1) % kRequests;
        ++requestsWaiting_;
    }
    destinationSemaphore_.Post(1);
    return 1;
}

int32_t Sender::ChangeDestination(int32_t id, bool qos) {
    // Held over both searches. OpenDestination lists a destination and frees its request slot
    // under this same lock, so an id cannot slip from the ring to the list between the two and be
    // missed.
    std::lock_guard<std::mutex> lock(destinationMutex_);
    for (auto& d : destinations_)
        if (d.first == id) return d.second->SetQos(qos) ? 1 : 0;
    {
        // An add still waiting, or being opened: the destination thread applies the flag.
        std::lock_guard<std::mutex> requestLock(requestMutex_);
        for (DestinationRequest& r : requests_) {
            if (r.id == id && !r.erase) {
                r.qos = qos ? 1 : 0;
                return 1;
            }
        }
    }
    core_.Log().Log(QuillLogger::kError, "Unknown destination {}", id);
    return 0;
}

void Sender::EraseDestination(int32_t id) {
    // Declared outside the locked block, so if this is the last reference the destination is
    // destroyed after the mutex is free and sends are not held up. ClearDestinations does the same
    // by swapping the list out.
    std::shared_ptr<UdpDestination> released;
    {
        std::lock_guard<std::mutex> lock(destinationMutex_);
        for (auto it = destinations_.begin(); it != destinations_.end(); ++it) {
            if (it->first == id) {
                released = std::move(it->second);
                destinations_.erase(it);
                break;
            }
        }
    }
    if (!released) core_.Log().Log(QuillLogger::kError, "Attempted to erase non-existent destination {}", id);
}

void Sender::ClearDestinations() {
    Destinations released;
    {
        std::lock_guard<std::mutex> lock(destinationMutex_);
        released.swap(destinations_);
    }
}

int32_t Sender::OpenDestinations() const {
    std::lock_guard<std::mutex> lock(destinationMutex_);
    return int32_t(destinations_.size());
}

int32_t Sender::PendingRequests() const {
    std::lock_guard<std::mutex> lock(requestMutex_);
    // A destination being opened is no longer counted here, though its slot is still taken.
    return requestsWaiting_;
}

void Sender::SetAddPause(int64_t ns) {
    {
        std::lock_guard<std::mutex> lock(pauseMutex_);
        addPauseNs_ = ns;
    }
    pauseWake_.notify_all();
}

// The end is worked out from a fixed start: a 1 s pause shortened to 200 ms after 300 ms ends at
// once. The wait gives up the mutex, which lets SetAddPause in.
void Sender::AddPause() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(pauseMutex_);
    // The pause in force is read again at every wake-up: shortening it ends a pause in progress.
    while (Running()) {
        const auto end = start + std::chrono::nanoseconds(addPauseNs_);
        if (std::chrono::steady_clock::now() >= end) break;
        pauseWake_.wait_until(lock, end);
    }
}

void Sender::OpenDestination(int slot, DestinationRequest request) {
    core_.Log().Log(QuillLogger::kInfo, "Adding {}:{} to destinations list with interface {}", request.host,
                    request.port, request.interfaceName);
    auto destination = std::make_shared<UdpDestination>(&core_);
    if (!destination->Resolve(request.host.c_str(), request.port.c_str())) {
        std::lock_guard<std::mutex> lock(requestMutex_);
        // A host that does not resolve frees its slot without being listed, and no pause follows.
        requests_[slot].id = -1;
        return;
    }
    destination->CreateSocket();
    destination->SetSendBufferSize();
    destination->SetQos(request.qos != 0);
    if (!request.interfaceName.empty()) destination->BindToInterface(request.interfaceName.c_str());
    {
        std::lock_guard<std::mutex> lock(destinationMutex_);
        destinations_.insert(destinations_.begin(), {request.id, destination});
        // The flag is read and the slot freed in one step, under both locks. A ChangeDestination
        // before it is picked up here; one after it finds the destination in the list.
        uint8_t qos;
        {
            std::lock_guard<std::mutex> requestLock(requestMutex_);
            qos = requests_[slot].qos;
            requests_[slot].id = -1;
        }
        // Changed while the socket was being configured.
        if (qos != request.qos) destination->SetQos(qos != 0);
    }
    // The local pointer lives through the pause, so a destination that ClearDestinations removes
    // meanwhile is destroyed only when this function returns.
    AddPause();
}

void Sender::DestinationLoop() {
    LinuxThreadAllowNice();
    // Starts at 0 like requestWrite_, and both move one slot per request, so requests are taken up
    // in the order they were written.
    int d = 0;
    while (destinationSemaphore_.Wait(1) && Running()) {
        int32_t eraseId = -1;
        bool open = false;
        DestinationRequest request;
        {
            std::lock_guard<std::mutex> lock(requestMutex_);
            DestinationRequest& r = requests_[d];
            // The number of requests written after this one, which bounds the search for a
            // matching remove. With an add of id 7 in slot 5 and its remove in slot 6, two are
            // waiting and behind is 1: slot 5 is freed, slot 6 is marked cancelled, and no socket
            // is opened.
            const int behind = requestsWaiting_ - 1;
            if (requestsWaiting_ > 0) --requestsWaiting_;
            if (r.id == -1 || r.id == kCancelledRequest) {
                // a remove that cancelled its add: the slot is free from now
                r.id = -1;
            } else if (r.erase) {
                eraseId = r.id;
                r.id = -1;
            } else {
                bool cancelled = false;
                for (int i = 1; i <= behind && !cancelled; ++i) {
                    DestinationRequest& later = requests_[(d + i) % kRequests];
                    if (later.erase && later.id == r.id) {
                        later.id = kCancelledRequest;
                        r.id = -1;
                        cancelled = true;
                    }
                }
                if (!cancelled) {
                    request = r;  // the slot stays taken until the destination is listed
                    open = true;
                }
            }
        }
        // The work is done after requestMutex_ is released, so callers can queue requests while a
        // socket is opened or the pause runs.
        if (eraseId != -1) EraseDestination(eraseId);
        if (open) OpenDestination(d, std::move(request));
        d = (d + 1) % kRequests;
    }
    destinationExited_.store(true, std::memory_order_release);
}

}  // namespace Networking
