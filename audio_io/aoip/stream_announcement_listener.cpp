#include "audio_io/aoip/stream_announcement_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/thread_failure.h"

namespace {

struct FamilyGroup {
    const char* group;
    uint16_t port;
    const char* prefix;  // of the receive failures
};
const FamilyGroup kGroups[StreamAnnouncementListener::kFamilies] = {
    {"239.192.255.3", 4001, "Pavolen: %s\n"},
    {"239.255.255.255", 9875, "Ravenna: %s\n"},
    {"224.0.0.251", 5353, "Dante: %s\n"},
};

bool valid_family(int family) { return family >= 0 && family < StreamAnnouncementListener::kFamilies; }

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

const char* error_string(int error, char* buffer, size_t size) { return strerror_r(error, buffer, size); }

bool line_end(uint8_t c) { return c == '\r' || c == '\n'; }

// The stream number of an SDP connection line starting at `at` ("c=IN IP4 a.b.c.d/ttl"): 256 x
// the third octet + the fourth, read from the address after the line's second blank, once the
// "/" behind the fourth octet is seen. -1 (no number) without that "/", or when an octet has more
// than three digits or is above 255. Nothing beyond the line or the datagram is read.
int32_t connection_number(const uint8_t* data, size_t length, size_t at) {
    int blanks = 0;
    while (at < length && !line_end(data[at]) && blanks < 2) {
        if (data[at] == ' ') ++blanks;
        ++at;
    }
    if (blanks < 2) return -1;
    int dots = 0;
    int octet[4] = {};
    int digits[4] = {};
    for (; at < length && !line_end(data[at]); ++at) {
        const uint8_t c = data[at];
        if (c == '.') {
            if (++dots > 3) return -1;
        } else if (c >= '0' && c <= '9') {
            if (++digits[dots] > 3) return -1;
            octet[dots] = octet[dots] * 10 + (c - '0');
        } else if (c == '/' && dots == 3) {
            if (digits[2] == 0 || digits[3] == 0 || octet[2] > 255 || octet[3] > 255) return -1;
            return 256 * octet[2] + octet[3];
        } else {
            return -1;
        }
    }
    return -1;
}

}  // namespace

int64_t ListenerTime::MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t ListenerTime::WallSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

void ListenerTime::Pause(int wakeFd, int ms) {
    pollfd p{wakeFd, POLLIN, 0};
    poll(&p, wakeFd >= 0 ? 1 : 0, ms);
}

StreamAnnouncementListener& stream_announcement_listener() {
    static StreamAnnouncementListener listener;
    return listener;
}

StreamAnnouncementListener::StreamAnnouncementListener() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    for (auto& r : retryMs_) r.store(kFirstRetryMs);
}

StreamAnnouncementListener::~StreamAnnouncementListener() {
    Stop();
    // A thread that missed its bound must still end before the object goes.
    threads_[0].Stop();
    threads_[1].Stop();
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool StreamAnnouncementListener::IsEnabled(int family) const {
    return valid_family(family) && enabled_[family].load();
}

void StreamAnnouncementListener::Toggle(int family) {
    if (!valid_family(family)) return;
    enabled_[family].store(!enabled_[family].load());
    // The receive thread closes the family's socket and, when it is on, opens it afresh.
    fresh_[family].store(true);
    reopen_[family].store(true);
    Wake();
}

void StreamAnnouncementListener::Wake() {
    const uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
}

void StreamAnnouncementListener::DrainWake() {
    uint64_t value = 0;
    if (wakeFd_ >= 0) (void)!read(wakeFd_, &value, sizeof value);
}

void StreamAnnouncementListener::EndThread() {
    {
        std::lock_guard<std::mutex> life(lifeMutex_);
        stop_.store(true);
    }
    Wake();
    // A thread that was past its last step when the one after it started only returns.
    for (ReceiveThread* t : {Spare(), Live()}) {
        if (t->JoinWithin(kJoinBoundMs)) continue;
        // Woken, it ends at its next step; it keeps its handle so that the next start or the
        // destructor joins it. It is never cancelled: it may hold the list mutex.
        std::fprintf(stderr, "Pavolen_receive did not end within %d ms\n", kJoinBoundMs);
        record_last_error("Pavolen_receive did not end in time");
    }
}

void StreamAnnouncementListener::Start(uint32_t interfaceAddress) {
    EndThread();
    interface_.store(interfaceAddress);
    restartRequest_.store(true);
    StartThread();
}

void StreamAnnouncementListener::StartThread() {
    std::unique_lock<std::mutex> life(lifeMutex_);
    ReceiveThread* live = Live();
    if (live->Handle() != 0) {
        if (!stop_.load()) return;  // running on
        if (!ending_) {
            // Asked to end and not yet decided: it listens on (a loop it already left starts
            // again).
            stop_.store(false);
            Wake();
            return;
        }
        // Past its last step: it only returns now, and the settings pass does not wait for that
        // (a thread of low priority may take long to be scheduled again). The spare object
        // takes the new thread; the one before it, ended long ago, is joined first.
        ReceiveThread* spare = Spare();
        if (spare->Handle() != 0) {
            life.unlock();
            if (!spare->JoinWithin(kJoinBoundMs)) return;
            life.lock();
            if (spare->Handle() != 0 || Live() != live) return;
        }
        live_.store(spare);
        live = spare;
    }
    ending_ = false;
    stop_.store(false);
    DrainWake();
    // The settings pass starts the thread: it must not wait until the new thread is scheduled.
    live->StartNoWait(kPriorityNice15);
}

void StreamAnnouncementListener::RequestRestart(uint32_t interfaceAddress) {
    interface_.store(interfaceAddress);
    restartRequest_.store(true);
    if (Live()->Handle() != 0 && !stop_.load())
        Wake();
    else
        StartThread();
}

void StreamAnnouncementListener::RequestStop() {
    std::lock_guard<std::mutex> life(lifeMutex_);
    if (Live()->Handle() == 0) return;
    stop_.store(true);
    Wake();
}

void StreamAnnouncementListener::Stop() {
    if (Live()->Handle() == 0 && Spare()->Handle() == 0) return;
    EndThread();
}

int StreamAnnouncementListener::StreamCount() {
    std::lock_guard<std::mutex> lock(listMutex_);
    return count_;
}

int StreamAnnouncementListener::ListStreams(StreamEntry* out, int capacity, int kind) {
    int family = -1;
    if (kind == 1) family = kPavolen;
    if (kind == 2) family = kDante;
    if (kind == 3) family = kRavenna;
    if (family < 0 || !out) return 0;
    std::lock_guard<std::mutex> lock(listMutex_);
    int n = 0;
    for (int i = 0; i < count_ && n < capacity; ++i)
        if (list_[i].family == family) out[n++] = list_[i];
    return n;
}

void StreamAnnouncementListener::SetAffinity(const CpuAffinitySetting& setting) {
    std::lock_guard<std::mutex> lock(affinityMutex_);
    affinity_ = setting;
}

CpuAffinitySetting StreamAnnouncementListener::Affinity() {
    std::lock_guard<std::mutex> lock(affinityMutex_);
    return affinity_;
}

void StreamAnnouncementListener::SetTime(ListenerTime* time) { time_ = time ? time : &realTime_; }

void StreamAnnouncementListener::CopyErrorText(char* out, size_t size) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    std::snprintf(out, size, "%s", errorText_);
}

int StreamAnnouncementListener::UpdateCounter() {
    std::lock_guard<std::mutex> lock(listMutex_);
    return updateCounter_;
}

int StreamAnnouncementListener::RetryIntervalMs(int family) { return valid_family(family) ? retryMs_[family].load() : 0; }

bool StreamAnnouncementListener::FamilyOpen(int family) { return valid_family(family) && open_[family].load(); }

void StreamAnnouncementListener::SetError(const char* format, ...) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    va_list args;
    va_start(args, format);
    std::vsnprintf(errorText_, sizeof errorText_, format, args);
    va_end(args);
}

// ---- sockets (receive thread) ----

bool StreamAnnouncementListener::OpenFamily(int f) {
    {
        std::lock_guard<std::mutex> lock(errorMutex_);
        errorText_[0] = '\0';
    }
    char text[128];
    const FamilyGroup& g = kGroups[f];
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError("Creating socket failed. %s (%d)", error_string(errno, text, sizeof text), errno);
        return false;
    }
    auto fail = [&] {
        close(fd);
        return false;
    };
    const int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        const int e = errno;
        SetError("Making the port reusable failed. %s (%d)", error_string(e, text, sizeof text), e);
        return fail();
    }
    // Bound to every address: a socket bound to an interface's own address hears no multicast.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(g.port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int e = errno;
        SetError("Binding to multicast address %s:%d failed. %s (%d)", g.group, g.port,
                 error_string(e, text, sizeof text), e);
        return fail();
    }
    // Joined on the chosen interface.
    ip_mreq req{};
    inet_pton(AF_INET, g.group, &req.imr_multiaddr);
    req.imr_interface.s_addr = interface_.load();
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req) != 0) {
        const int e = errno;
        SetError("IGMP join failed. %s (%d)", error_string(e, text, sizeof text), e);
        return fail();
    }
    fd_[f] = fd;
    joined_[f] = true;
    open_[f].store(true);
    return true;
}

void StreamAnnouncementListener::CloseFamily(int f) {
    if (fd_[f] < 0) return;
    if (joined_[f]) {
        ip_mreq req{};
        inet_pton(AF_INET, kGroups[f].group, &req.imr_multiaddr);
        req.imr_interface.s_addr = interface_.load();
        if (setsockopt(fd_[f], IPPROTO_IP, IP_DROP_MEMBERSHIP, &req, sizeof req) != 0) {
            const int e = errno;
            char text[128];
            std::lock_guard<std::mutex> lock(errorMutex_);
            if (errorText_[0] == '\0')
                std::snprintf(errorText_, sizeof errorText_, "IP_DROP_MEMBERSHIP failed. %s (%d)",
                              error_string(e, text, sizeof text), e);
        }
    }
    shutdown(fd_[f], SHUT_RD);
    close(fd_[f]);
    fd_[f] = -1;
    joined_[f] = false;
    open_[f].store(false);
}

void StreamAnnouncementListener::Reopen(int f, bool retry) {
    CloseFamily(f);
    if (!enabled_[f].load()) return;
    lastAttemptMs_[f] = time_->MonotonicMs();
    if (OpenFamily(f) || !retry) {
        retryMs_[f].store(kFirstRetryMs);
    } else if (retryMs_[f].load() < kMaxRetryMs) {
        // 1500, 3000, ... 384000, then 768000 ms from there on.
        retryMs_[f].store(retryMs_[f].load() * 2);
    }
}

void StreamAnnouncementListener::ReadFamily(int f) {
    const ssize_t n = recv(fd_[f], buffer_, sizeof buffer_, MSG_DONTWAIT);
    if (n < 0) {
        const int e = errno;
        if (e == EINTR || e == EAGAIN || e == EWOULDBLOCK) return;
        char text[128], line[256];
        std::snprintf(line, sizeof line, "RECV failed. %s (%d)", error_string(e, text, sizeof text), e);
        std::fprintf(stderr, kGroups[f].prefix, line);
        return;
    }
    HandleDatagram(f, buffer_, static_cast<size_t>(n));
}

void StreamAnnouncementListener::ReceiveThread::LocalThreadFunction() {
    LinuxThreadAllowNice();
    try {
        for (;;) {
            listener_.ListenLoop();
            // A start that came while the loop was ending cleared the stop: listen again.
            std::lock_guard<std::mutex> life(listener_.lifeMutex_);
            if (!listener_.stop_.load()) continue;
            listener_.ending_ = true;
            break;
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> life(listener_.lifeMutex_);
            listener_.ending_ = true;
        }
        record_last_error("Pavolen_receive");
        on_thread_exception();
    }
}

void StreamAnnouncementListener::ListenLoop() {
    // A first attempt (at the start, after a restart request, after switching a family on)
    // starts the retry interval at its first value; only a failed retry doubles it.
    const bool restarting = restartRequest_.load();
    for (int f = 0; f < kFamilies; ++f) {
        reopen_[f].store(false);
        fresh_[f].store(false);
        retryMs_[f].store(kFirstRetryMs);
        if (!restarting) Reopen(f, false);
    }
    while (!stop_.load()) {
        const bool restart = restartRequest_.exchange(false);
        for (int f = 0; f < kFamilies; ++f) {
            const bool flagged = reopen_[f].exchange(false);
            const bool fresh = fresh_[f].exchange(false);
            if (restart || flagged) Reopen(f, !(restart || fresh));
        }
        if (restart) {
            // The sources are forgotten with their streams, or a source that announces the
            // version it announced before would never be listed again.
            sourceCount_ = 0;
            std::lock_guard<std::mutex> lock(listMutex_);
            ++updateCounter_;
            count_ = 0;
        }
        if (stop_.load()) break;
        int top = wakeFd_;
        bool anyOpen = false;
        fd_set ready;
        FD_ZERO(&ready);
        if (wakeFd_ >= 0) FD_SET(wakeFd_, &ready);
        for (int f = 0; f < kFamilies; ++f) {
            if (fd_[f] < 0 || !enabled_[f].load()) continue;
            FD_SET(fd_[f], &ready);
            if (fd_[f] > top) top = fd_[f];
            anyOpen = true;
        }
        {
            CpuAffinitySetting a;
            {
                std::lock_guard<std::mutex> lock(affinityMutex_);
                a = affinity_;
            }
            apply_cpu_affinity(pthread_self(), a, affinityRestricted_);
        }
        if (!anyOpen) {
            // Nothing to listen on: wait for the shortest retry interval of the enabled families
            // (the Pavolen one when none is on) or a wake-up, then try every enabled family again.
            int pause = retryMs_[kPavolen].load();
            bool anyEnabled = false;
            for (int f = 0; f < kFamilies; ++f) {
                if (!enabled_[f].load()) continue;
                const int r = retryMs_[f].load();
                if (!anyEnabled || r < pause) pause = r;
                anyEnabled = true;
            }
            time_->Pause(wakeFd_, pause);
            DrainWake();
            for (int f = 0; f < kFamilies; ++f)
                if (enabled_[f].load()) reopen_[f].store(true);
            continue;
        }
        timeval timeout{2, 2000};
        const int r = select(top + 1, &ready, nullptr, nullptr, &timeout);
        if (r < 0) {
            if (errno != EINTR)
                for (int f = 0; f < kFamilies; ++f) CloseFamily(f);
        } else if (r > 0) {
            if (wakeFd_ >= 0 && FD_ISSET(wakeFd_, &ready)) DrainWake();
            for (int f = 0; f < kFamilies; ++f)
                if (fd_[f] >= 0 && FD_ISSET(fd_[f], &ready)) ReadFamily(f);
        }
        const int64_t now = time_->MonotonicMs();
        for (int f = 0; f < kFamilies; ++f)
            if (enabled_[f].load() && fd_[f] < 0 && now - lastAttemptMs_[f] >= retryMs_[f].load()) reopen_[f].store(true);
    }
    for (int f = 0; f < kFamilies; ++f) CloseFamily(f);
}

// ---- announcements ----

void StreamAnnouncementListener::HandleDatagram(int family, const uint8_t* data, size_t length) {
    if (!data) return;
    if (family == kPavolen) ParsePavolen(data, length);
    if (family == kRavenna) ParseRavenna(data, length);
    // Dante announcements are read and dropped.
}

template <class Drop>
int StreamAnnouncementListener::RebuildLocked(int64_t now, Drop drop) {
    int n = 0;
    for (int i = 0; i < count_; ++i) {
        const StreamEntry& e = list_[i];
        if (drop(e) || now - e.time > kMaxAgeSeconds) continue;
        work_[n] = e;
        work_[n].stale = now - e.time > kStaleSeconds;
        ++n;
    }
    return n;
}

void StreamAnnouncementListener::CommitLocked(int count) {
    // Ascending numbers; equal numbers keep their order, so an entry already listed stays ahead
    // of one appended now.
    for (int i = 1; i < count; ++i) {
        const StreamEntry e = work_[i];
        int j = i;
        while (j > 0 && work_[j - 1].number > e.number) {
            work_[j] = work_[j - 1];
            --j;
        }
        work_[j] = e;
    }
    std::memcpy(list_, work_, sizeof(StreamEntry) * static_cast<size_t>(count));
    count_ = count;
    ++updateCounter_;
}

void StreamAnnouncementListener::ParsePavolen(const uint8_t* data, size_t length) {
    // Shorter datagrams do not reach the source and version fields.
    if (length == 87 || length < 73) return;
    const uint8_t* source = data + 69;
    const uint32_t version = be32(data + 53);
    int known = -1;
    for (int i = 0; i < sourceCount_; ++i)
        if (std::memcmp(sources_[i].address, source, 4) == 0) known = i;
    if (known >= 0) {
        if (sources_[known].version == version) return;
        sources_[known].version = version;
    } else if (sourceCount_ < kMaxSources) {
        std::memcpy(sources_[sourceCount_].address, source, 4);
        sources_[sourceCount_].version = version;
        ++sourceCount_;
    }
    const int64_t now = time_->WallSeconds();
    std::lock_guard<std::mutex> lock(listMutex_);
    int n = RebuildLocked(now, [&](const StreamEntry& e) {
        return e.family == kPavolen && e.source[0] == source[0] && e.source[1] == source[1] &&
               e.source[2] == source[2] && e.source[3] == source[3];
    });
    if (length > 126) {
        for (size_t at = 234; at <= length && n < kMaxStreams; at += 108) {
            StreamEntry& e = work_[n++];
            e = StreamEntry{};
            for (int b = 0; b < 4; ++b) e.source[b] = source[b];
            e.number = be16(data + at - 31);
            std::memcpy(e.name, data + at - 16, 16);
            e.name[16] = '\0';
            e.time = now;
            e.family = kPavolen;
        }
    }
    CommitLocked(n);
}

void StreamAnnouncementListener::ParseRavenna(const uint8_t* data, size_t length) {
    if (length <= 200) return;
    StreamEntry entry;
    for (int b = 0; b < 4; ++b) entry.source[b] = data[4 + b];
    entry.family = kRavenna;
    for (size_t i = 50; i + 2 < length; ++i) {
        if (data[i] != '\r' || data[i + 1] != '\n') continue;
        const size_t line = i + 2;
        if (data[line] == 's') {
            int k = 0;
            for (size_t at = line + 2; at < length && k < 15 && !line_end(data[at]); ++at)
                entry.name[k++] = static_cast<char>(data[at]);
            entry.name[k] = '\0';
        } else if (data[line] == 'c') {
            const int32_t number = connection_number(data, length, line);
            if (number >= 0) entry.number = number;
        }
    }
    const int64_t now = time_->WallSeconds();
    entry.time = now;
    std::lock_guard<std::mutex> lock(listMutex_);
    int n = RebuildLocked(now, [&](const StreamEntry& e) { return e.family == kRavenna && e.number == entry.number; });
    if (n < kMaxStreams) work_[n++] = entry;
    CommitLocked(n);
}
