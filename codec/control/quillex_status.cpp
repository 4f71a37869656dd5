#include "codec/control/quillex_status.h"

#include <netdb.h>

#include <cstring>
#include <ctime>

#include "codec/control/quillex_core.h"

// ---- message ring

void StatusMessageRing::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (StatusMessage& e : entries_) {
        e.severity = 4;
        e.code = 0;
        e.text[0] = '\0';
    }
    next_ = 0;
    host_.store(nullptr, std::memory_order_release);
}

void StatusMessageRing::CopyEntry(StatusMessage& to, const StatusMessage& from) {
    to.severity = from.severity;
    to.code = from.code;
    const size_t n = strnlen(from.text, kTextChars - 1);
    std::memcpy(to.text, from.text, n);
    to.text[n] = '\0';
}

void StatusMessageRing::PushLocked(const StatusMessage& entry) {
    CopyEntry(entries_[next_], entry);
    next_ = (next_ + 1) % kSlots;
}

void StatusMessageRing::Push(const StatusMessage& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    PushLocked(entry);
}

void StatusMessageRing::PushOrReplace(const StatusMessage& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int k = 1; k <= kSlots; ++k) {
        StatusMessage& e = entries_[(next_ + kSlots - k) % kSlots];
        if (e.severity != 4 && e.code == entry.code) {
            CopyEntry(e, entry);
            return;
        }
    }
    PushLocked(entry);
}

int StatusMessageRing::CopyMessages(char (*out)[kTextChars]) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int count = 0;
    for (int k = 0; k < kSlots; ++k) {
        const StatusMessage& e = entries_[(next_ + k) % kSlots];
        if (e.severity == 4) continue;
        const size_t n = strnlen(e.text, kTextChars - 1);
        std::memcpy(out[count], e.text, n);
        out[count][n] = '\0';
        ++count;
    }
    return count;
}

void StatusMessageRing::MarkAllEmpty() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (StatusMessage& e : entries_) e.severity = 4;
    next_ = 0;
}

int StatusMessageRing::DatePrefix(char* text) {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    const auto r = fmt::format_to_n(text, kTextChars, "{:d}/{:02d}/{:02d} {:02d}:{:02d}:{:02d} ", local.tm_year + 1900,
                                    local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return int(std::min<size_t>(r.size, kTextChars));
}

void StatusMessageRing::FinishDated(StatusMessage& m, int32_t severity, int32_t code, size_t length) {
    length = std::min<size_t>(length, kTextChars);
    // A cut message ends with a newline after 1022 characters; a short one has none.
    m.text[std::min<size_t>(length, kTextChars - 2)] = '\n';
    m.text[std::min<size_t>(length, kTextChars - 1)] = '\0';
    m.severity = severity;
    m.code = code;
    Push(m);
}

// ---- statistics

QuillexStatistics::QuillexStatistics(int32_t blockSize, int32_t sampleRate)
    : blockSize_(blockSize), window_(30 * sampleRate), period_(std::max(blockSize, 1)) {}

GpsStatusRecord QuillexStatistics::GetGpsStatus() const {
    std::lock_guard<std::mutex> lock(gpsMutex_);
    return gps_;
}

void QuillexStatistics::SetGpsStatus(const GpsStatusRecord& record) {
    std::lock_guard<std::mutex> lock(gpsMutex_);
    gps_ = record;
}

bool QuillexStatistics::IsGpsLocked() const { return GetGpsStatus().lockState == 1; }

int QuillexStatistics::SlotLocked(uint64_t counter, int32_t* offset) {
    const uint32_t d = uint32_t(counter - base_);
    const uint64_t period = uint64_t(period_);
    uint32_t back = 0;
    if (d > ~uint32_t(window_)) {
        // Before the base: s whole periods back from the newest slot.
        back = uint32_t(0u - d) / uint32_t(period);
        if (back >= kSlots - 1) return -1;
    } else {
        const uint64_t n = (uint64_t(d) + period - 1) / period;
        if (n > 0) {
            base_ += n * period;
            std::atomic_thread_fence(std::memory_order_seq_cst);
            const uint64_t cleared = std::min<uint64_t>(n, kSlots);
            for (uint64_t k = 0; k < cleared; ++k) {
                writeSlot_ = (writeSlot_ + 1) % kSlots;
                slots_[writeSlot_] = StatisticsSlot{};
            }
        }
    }
    // The slot holds the counters (base - (back + 1) periods, base - back periods].
    if (offset) *offset = int32_t(counter - (base_ - (uint64_t(back) + 1) * period + 1));
    return int((writeSlot_ + kSlots - int(back)) % kSlots);
}

int QuillexStatistics::Slot(uint64_t counter) {
    std::lock_guard<std::mutex> lock(mutex_);
    return SlotLocked(counter, nullptr);
}

void QuillexStatistics::Mark(uint64_t counter, bool late, bool third) {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_ = true;
    int32_t offset = 0;
    const int i = SlotLocked(counter, &offset);
    if (i < 0) return;
    StatisticsSlot& s = slots_[i];
    int32_t& m = s.minOffset[late ? 1 : 0];
    m = std::min(m, offset);
    if (third) s.minOffset[2] = std::min(s.minOffset[2], offset);
    s.events += 1;
    s.flags[0] = 1;
}

bool QuillexStatistics::TakeChanged(StatisticsSlot* out, int32_t* period) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool was = changed_;
    changed_ = false;
    if (out)
        for (int k = 0; k < kSlots; ++k) out[k] = slots_[(writeSlot_ + 1 + k) % kSlots];
    if (period) *period = period_;
    return was;
}

// ---- status observer

namespace {

void address_text(const sockaddr_storage& a, char (&text)[64]) {
    text[0] = '\0';
    const socklen_t size = a.ss_family == AF_INET6 ? socklen_t(sizeof(sockaddr_in6)) : socklen_t(sizeof(sockaddr_in));
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), size, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        text[0] = '\0';
}

bool same_address(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) return false;
    const size_t size = a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    return std::memcmp(&a, &b, size) == 0;
}

int64_t steady_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

void QuillexStatus::SourceSeen(const sockaddr_storage& address) {
    enum class Event { None, First, Added, Full };
    Event event = Event::None;
    char lost[kSources][64] = {};
    int lostCount = 0;
    char text[64];
    address_text(address, text);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int64_t now = steady_ns();
        for (Source& s : sources_) {
            if (s.active && now - s.seen_ns > kSourceIdleNs) {
                s.active = false;
                address_text(s.address, lost[lostCount++]);
            }
        }
        Source* slot = nullptr;
        for (Source& s : sources_)
            if (s.used && same_address(s.address, address)) slot = &s;
        if (!slot) {
            bool anyActive = false;
            for (Source& s : sources_) {
                anyActive = anyActive || s.active;
                if (!s.used && !slot) slot = &s;
            }
            if (!slot)
                for (Source& s : sources_)
                    if (!s.active && (!slot || s.seen_ns < slot->seen_ns)) slot = &s;
            if (slot) {
                slot->address = address;
                slot->used = true;
                event = anyActive ? Event::Added : Event::First;
            } else {
                event = Event::Full;
            }
        }
        if (slot) {
            slot->active = true;
            slot->seen_ns = now;
        }
    }
    // The hooks run without the lock, so that they may call back.
    for (int k = 0; k < lostCount; ++k) OnSourceLost(lost[k]);
    if (event == Event::First) OnFirstSource(text);
    if (event == Event::Added) OnSourceAdded(text);
    if (event == Event::Full) OnSourcesFull();
}

QuillexStatus::Range* QuillexStatus::RangeHolding(uint64_t counter) {
    for (int k = 1; k <= kRanges; ++k) {
        Range& r = ranges_[(nextRange_ + kRanges - k) % kRanges];
        if (r.sequence != 0 && r.first <= counter && counter <= r.last) return &r;
    }
    return nullptr;
}

void QuillexStatus::OpenRange(uint64_t first, uint64_t last) {
    Range copy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Range& r = ranges_[nextRange_];
        nextRange_ = (nextRange_ + 1) % kRanges;
        r = Range{};
        r.sequence = ++sequence_;
        r.created_ns = steady_ns();
        r.first = first;
        r.last = last;
        r.changed = flagA_.load(std::memory_order_relaxed);
        copy = r;
    }
    OnRangeChanged(copy);
}

void QuillexStatus::AddRangeValue(uint64_t counter, int32_t value) {
    Range copy;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Range* r = RangeHolding(counter)) {
            r->succeeded += value;
            copy = *r;
            found = true;
        }
    }
    if (found)
        OnRangeChanged(copy);
    else
        OnRangeMissing();
}

void QuillexStatus::MarkRange(uint64_t from, uint64_t to) {
    Range copies[kRanges];
    int n = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Range& r : ranges_) {
            if (r.sequence == 0 || r.last < from || r.first > to) continue;
            r.pending += 1;
            copies[n++] = r;
        }
    }
    for (int k = 0; k < n; ++k) OnRangeChanged(copies[k]);
}

void QuillexStatus::ResolveCounter(uint64_t counter, bool success) {
    Range copy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Range* r = RangeHolding(counter);
        if (!r) return;
        r->pending -= 1;
        (success ? r->succeeded : r->failed) += 1;
        copy = *r;
    }
    OnRangeChanged(copy);
}

QuillexStatus::Range QuillexStatus::RangeAt(int i) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ranges_[((nextRange_ - 1 - i) % kRanges + kRanges) % kRanges];
}

void QuillexStatus::UpdateGpsStatus(const GpsStatusRecord& record) { core_.GetStatistics().SetGpsStatus(record); }

void QuillexStatus::SetContext(void* pointer, intptr_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    contextPointer_ = pointer;
    contextValue_ = value;
}
