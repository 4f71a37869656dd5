/*
 * Turns bursts of NMEA sentences, or the system clock, into pulse times and places a time code in
 * the input samples about once a second. The reader thread detects burst starts, smooths their
 * interval and phase, and publishes each time of day through a ring of four stamps and two
 * atomics. Match counts samples block by block; when a period ends it looks up its expected second
 * in the ring, and the measured offset steers the length of later periods. While the reader thread
 * runs it owns the filters, so a reset from outside is only a request to it.
 */
#include "codec/control/gps_time_stamper.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "codec/control/quillex_core.h"
#include "platform/thread_registry.h"

namespace {

// Pulse times, send times and the current time in Match are subtracted from each other, so all
// must come from this one clock, which does not jump when the system time is set.
int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
double monotonic_s() { return double(monotonic_ns()) * 1e-9; }

constexpr int64_t kSecond = 1000000000;
const char* const kHeaders[12] = {"$GNGGA", "$GNRMC", "$GNZDA", "$GPGGA", "$GPRMC", "$GPZDA",
                                  "$GLGGA", "$GLRMC", "$GLZDA", "$GAGGA", "$GARMC", "$GAZDA"};

// The remainder keeps the sign of t, hence the added day: -1 becomes 86399 and 86400 becomes 0.
int32_t day_mod(int64_t t) { return int32_t(((t % 86400) + 86400) % 86400); }

}  // namespace

// ---- helpers

void GpsExpFilter::Update(double x) {
    // Warm-up samples are counted off and dropped before they touch the sums.
    if (warmup > 0) {
        --warmup;
        return;
    }
    if (inverse) {
        if (x == 0.0) return;
        x = 1.0 / x;
    }
    // The weights are summed just as the weighted samples are, so the quotient is right from the
    // first sample: from zero with keep 0.999, x = 2 gives sum 0.001 and value 0.002, an estimate
    // of 2.
    sum = sum * keep + fresh;
    value = value * keep + fresh * x;
}

double GpsExpFilter::Estimate() const {
    if (sum <= 0.0) return 0.0;
    // With reciprocals in value, the inverted quotient is a weighted harmonic mean; a value of 0
    // is returned as it is to avoid the division.
    if (inverse) return value == 0.0 ? value : sum / value;
    return value / sum;
}

// Negative settings other than -2 use the path setting; 3 gives /dev/ttyUSB3 and 103 gives
// /dev/ttyACM3.
std::string gps_device_path(int32_t device, const std::string& pathSetting) {
    if (device == -2) return std::string();
    if (device < 0) return pathSetting;
    if (device >= 100) return "/dev/ttyACM" + std::to_string(device - 100);
    return "/dev/ttyUSB" + std::to_string(device);
}

int32_t gps_parse_sentence_time(const char* kept) {
    if (kept[0] == '\0') return -1;
    // Skips the comma after the header. For ",123519.00" the number ends at the point, and 12 h 35
    // min 19 s gives 45319; an empty time field has a comma here and gives -1.
    const char* digits = kept + 1;
    if (*digits < '0' || *digits > '9') return -1;
    const long hhmmss = std::strtol(digits, nullptr, 10);
    const long hh = hhmmss / 10000, mm = (hhmmss / 100) % 100, ss = hhmmss % 100;
    return day_mod(hh * 3600 + mm * 60 + ss);
}

bool gps_is_time_header(const char* text) {
    // Compares six bytes without looking for a terminator, so the caller must have gathered the
    // whole header first.
    for (const char* h : kHeaders)
        if (std::memcmp(text, h, 6) == 0) return true;
    return false;
}

uint32_t gps_speed_constant(int32_t baud) {
    switch (baud) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        default: return B9600;
    }
}

// ---- reader

GpsNmeaTimeReader::GpsNmeaTimeReader(QuillexCore& core) : core_(core) {
    interval_.Set(0.999);
    periodFilter_.Set(0.9999);
    phase_.Set(0.999);
    Reset();
}

GpsNmeaTimeReader::~GpsNmeaTimeReader() { Stop(); }

void GpsNmeaTimeReader::Reset() {
    // The filters belong to the reader thread: while it runs, it resets them at its next pass.
    period_.store(0.0, std::memory_order_release);
    timeJump_.store(false, std::memory_order_release);
    if (Running())
        resetRequest_.store(true, std::memory_order_release);
    else
        ResetNow();
}

void GpsNmeaTimeReader::TakeResetRequest() {
    // The exchange clears the request as it reads it, so one request causes one reset.
    if (resetRequest_.exchange(false, std::memory_order_acq_rel)) ResetNow();
}

void GpsNmeaTimeReader::ResetNow() {
    // The interval starts from an estimate of exactly 1 s and drops its first five samples. The
    // period filter starts empty instead: its sum stays 0 until its sixth update, and so long
    // period_ stays 0 and Match has nothing to work with.
    interval_.sum = interval_.value = 1.0;
    interval_.warmup = 5;
    periodFilter_.sum = periodFilter_.value = 0.0;
    periodFilter_.warmup = 5;
    period_.store(0.0, std::memory_order_release);
    phase_.sum = 1.0;
    phase_.value = 0.0;
    phase_.warmup = 10;
    firstInterval_ = true;
    previousAccepted_ = 0;
    timeJump_.store(false, std::memory_order_release);
}

void GpsNmeaTimeReader::Start() {
    if (Running()) return;
    resetRequest_.store(false, std::memory_order_release);
    ResetNow();
    // Must be set before the thread starts, because ReaderLoop and Open give up as soon as they
    // see it false.
    running_.store(true, std::memory_order_release);
    thread_.Start(kPriorityUnchanged);
    const uint64_t mask = core_.CpuPlacementSetting();
    if (mask != 0) {
        bool restricted = false;
        set_thread_affinity(thread_.Handle(), mask, restricted);
    }
    thread_.SetPriority(core_.Settings().GetInt(QuillexIntKey::GpsReaderPriority), false);
}

void GpsNmeaTimeReader::Stop() {
    // The flag falls first so that the reader's loops end; the descriptor is closed last, after
    // the thread has been stopped, so that no read is cut off from its device.
    running_.store(false, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    thread_.Stop();
    CloseDevice();
}

void GpsNmeaTimeReader::CloseDevice() {
    // Exchanging in -1 hands the descriptor to one caller only, so it cannot be closed twice.
    const int fd = fd_.exchange(-1, std::memory_order_acq_rel);
    if (fd >= 0) ::close(fd);
}

bool GpsNmeaTimeReader::FindStamp(int32_t timeOfDay, GpsReceivedStamp& out) {
    std::lock_guard<std::mutex> lock(ringMutex_);
    const int order[4] = {0, 1, 2, 3};
    for (int k : order) {
        // Starts at the slot of the last hit and goes round the whole ring: with ringFound_ 2 the
        // order is 2, 3, 0, 1. The hit is invalidated, so a stamp is measured against once.
        const int i = (ringFound_ + (k == 3 ? -1 : k) + 4) % 4;
        if (ring_[i].valid && ring_[i].timeOfDay == timeOfDay) {
            out = ring_[i];
            ring_[i].valid = 0;
            ringFound_ = i;
            return true;
        }
    }
    return false;
}

bool GpsNmeaTimeReader::SettingsChanged() const {
    auto& s = core_.Settings();
    const int32_t device = s.GetInt(QuillexIntKey::GpsDevice);
    if (device != openedDevice_ || s.GetInt(QuillexIntKey::GpsBaudRate) != openedBaud_ ||
        s.GetFloat(QuillexFloatKey::GpsClockOffset) != clockOffset_)
        return true;
    // The path matters only for negative devices other than the system clock, so a change to it is
    // otherwise ignored.
    return device < 0 && device != -2 && s.GetString(QuillexStringKey::GpsDevicePath) != openedPathSetting_;
}

// Returns with a terminal open, in clock mode, or when the reader is stopped. The settings are
// noted before each attempt, so SettingsChanged compares against what that attempt used.
void GpsNmeaTimeReader::Open() {
    CloseDevice();
    resetRequest_.store(false, std::memory_order_release);
    ResetNow();
    openFailureReported_ = false;
    auto& s = core_.Settings();
    auto& log = core_.Log();
    while (Running()) {
        openedDevice_ = s.GetInt(QuillexIntKey::GpsDevice);
        openedBaud_ = s.GetInt(QuillexIntKey::GpsBaudRate);
        clockOffset_ = s.GetFloat(QuillexFloatKey::GpsClockOffset);
        openedPathSetting_ = s.GetString(QuillexStringKey::GpsDevicePath);
        if (openedDevice_ == -2) {
            mode_ = 2;
            clockSecond_ = -1;
            clockLastTime_ = -1;
            return;
        }
        mode_ = 1;
        path_ = gps_device_path(openedDevice_, openedPathSetting_);
        // Non-blocking, so that a FIFO without a writer cannot hold the thread; only a terminal
        // is a GPS line.
        int fd = ::open(path_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // Saved at once, since later calls may overwrite errno before it is reported.
        int error = errno;
        if (fd >= 0 && !::isatty(fd)) {
            ::close(fd);
            fd = -1;
            error = ENOTTY;
        }
        if (fd < 0) {
            if (!openFailureReported_) {
                openFailureReported_ = true;
                core_.MessageRing().PostDated(2, 0, "Failed to open NMEA device {}: error #{} ({})", path_, error,
                                              std::strerror(error));
                log.Log(4, "Failed to open NMEA device {}: error #{} ({})", path_, error, std::strerror(error));
            }
            // Waits about a second between attempts in 10 ms steps, so a stop is noticed quickly.
            // A failure is reported once, and again only after the settings change.
            for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!Running()) return;
            if (SettingsChanged()) openFailureReported_ = false;
            continue;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        // Reads should wait from here on; left non-blocking, an idle line would make read fail
        // with EAGAIN and ReaderLoop would reopen the device.
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0) {
            log.Log(4, "Failed to get terminal settings: {} / {}", errno, std::strerror(errno));
        } else {
            tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
            tio.c_oflag &= ~tcflag_t(OPOST);
            tio.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
            tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
            tio.c_cflag |= CS8 | CREAD | CLOCAL;
            // VTIME counts tenths of a second. With VMIN 0 a read returns 0 after 2 s of silence,
            // which ReaderLoop handles like an end of file by reopening; it also limits how long a
            // read delays Stop.
            tio.c_cc[VTIME] = 20;
            tio.c_cc[VMIN] = 0;
            const speed_t speed = gps_speed_constant(openedBaud_);
            ::cfsetispeed(&tio, speed);
            ::cfsetospeed(&tio, speed);
            if (::tcsetattr(fd, TCSANOW, &tio) != 0)
                log.Log(4, "Failed to set terminal settings: {} / {}", errno, std::strerror(errno));
        }
        fd_.store(fd, std::memory_order_release);
        log.Log(2, "Successfully opened NMEA device {}", path_);
        return;
    }
}

void GpsNmeaTimeReader::ReaderLoop() {
    LinuxThreadAllowNice();
    Open();
    char bytes[64];
    while (Running()) {
        TakeResetRequest();
        if (mode_ == 2) {
            PollClock(monotonic_ns());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            const int fd = fd_.load(std::memory_order_acquire);
            if (fd < 0) {
                Open();
                continue;
            }
            const ssize_t got = ::read(fd, bytes, sizeof bytes);
            const int error = errno;
            // Taken right after the read, since this becomes the arrival time of every byte in the
            // buffer and so the pulse time.
            const int64_t now = monotonic_ns();
            if (!Running()) break;
            if (got == 0) {
                core_.MessageRing().PostDated(2, 0, "Unexpected EOF for NMEA device {}", path_);
                core_.Log().Log(4, "Unexpected EOF for NMEA device {}", path_);
                Open();
                continue;
            }
            if (got < 0) {
                if (error == EINTR) continue;
                core_.MessageRing().PostDated(2, 0, "Error reading NMEA device {}: #{} ({})", path_, error,
                                              std::strerror(error));
                core_.Log().Log(4, "Error reading NMEA device {}: #{} ({})", path_, error, std::strerror(error));
                Open();
                continue;
            }
            ScanBytes(bytes, int(got), now);
        }
        if (Running() && SettingsChanged()) Open();
    }
}

void GpsNmeaTimeReader::FinishSentence() {
    if (!sentenceSelected_) return;
    sentenceSelected_ = false;
    sentence_[sentenceLength_] = '\0';
    // Timing comes before Accept because Publish stores the smoothedPulse_ computed here.
    UpdatePulseTiming(monotonic_ns());
    const int32_t t = gps_parse_sentence_time(sentence_);
    if (t >= 0) Accept(t);
}

void GpsNmeaTimeReader::ScanBytes(const char* bytes, int count, int64_t nowNs) {
    TakeResetRequest();
    for (int i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == '$') {
            const int64_t gap = nowNs - lastSentenceStart_;
            // A pause separates the bursts: over 150 ms if the '$' opens a read, over 300 ms if it
            // lies further in, where its own arrival time is less certain.
            const bool newBurst = (i == 0 && gap > 150000000) || gap > 300000000;
            if (newBurst) {
                // The previous burst is finished only now, and before burstStart_ moves on, so its
                // time of day is paired with its own start.
                FinishSentence();
                burstStart_ = nowNs;
                burstSelected_ = false;
            }
            lastSentenceStart_ = nowNs;
            inSentence_ = true;
            appending_ = false;
            headerLength_ = 0;
            header_[headerLength_++] = c;
            continue;
        }
        if (!inSentence_) continue;
        if (headerLength_ < 6) {
            header_[headerLength_++] = c;
            if (headerLength_ == 6) {
                // Characters 3 to 5 are the sentence kind. The first accepted kind rules the
                // burst: after $GPGGA, a $GPRMC is passed over but a $GLGGA is taken.
                const bool sameKind = std::memcmp(header_ + 3, selectedKind_, 3) == 0;
                appending_ = gps_is_time_header(header_) && (!burstSelected_ || sameKind);
                if (appending_) {
                    // A later sentence of the selected kind replaces the earlier one.
                    burstSelected_ = true;
                    std::memcpy(selectedKind_, header_ + 3, 3);
                    sentenceSelected_ = true;
                    sentenceLength_ = 0;
                }
            }
            continue;
        }
        // Stops at 63 characters, leaving room for the terminating zero that FinishSentence
        // writes.
        if (appending_ && sentenceLength_ < 63) sentence_[sentenceLength_++] = c;
    }
}

void GpsNmeaTimeReader::PollClock(int64_t nowNs) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const int32_t second = int32_t(ts.tv_sec % 86400);
    // The next second leaves the anchor alone, so in steady running it is renewed every other
    // second, at the poll that first sees the new second.
    if (second != clockSecond_ && second != day_mod(int64_t(clockSecond_) + 1)) {
        clockSecond_ = second;
        clockSecondStart_ = nowNs;
    }
    const double elapsed = double(nowNs - clockSecondStart_) * 1e-9;
    // Subtracting 0.5 moves the change of t to half a second after the anchor's second begins:
    // with clockSecond_ 100 and no offset, t is 99 up to 0.5 s and then 100. A positive
    // clockOffset_ delays it further.
    const int32_t t = day_mod(int64_t(std::trunc(double(clockSecond_) - 0.5 + elapsed - double(clockOffset_))));
    if (t == clockLastTime_) return;
    clockLastTime_ = t;
    burstStart_ = nowNs;
    UpdatePulseTiming(nowNs);
    Accept(t);
}

void GpsNmeaTimeReader::Accept(int32_t t) {
    // After a reset previousAccepted_ is 0 and the first time passes unchecked. A jump is still
    // published, but the flag makes Match start over at its next period end.
    if (previousAccepted_ != 0 && t != day_mod(int64_t(previousAccepted_) + 1)) {
        if (mode_ == 2)
            core_.Log().Log(3, "Unexpected system lock timestamp received, previous {}, new {}", previousAccepted_, t);
        else
            core_.Log().Log(3, "Unexpected GPS timestamp received, previous {}, new {}", previousAccepted_, t);
        timeJump_.store(true, std::memory_order_release);
    }
    previousAccepted_ = t;
    Publish(t);
}

void GpsNmeaTimeReader::Publish(int32_t t) {
    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        // Overwrites the oldest of the four stamps, whether or not it was taken.
        ring_[ringWrite_] = GpsReceivedStamp{1, t, smoothedPulse_};
        ringWrite_ = (ringWrite_ + 1) % 4;
    }
    latestTime_.store(t, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Stored after latestTime_: Match loads the pulse first, so the time of day it loads
    // afterwards is at least as new as that pulse.
    latestPulse_.store(burstStart_, std::memory_order_release);
}

void GpsNmeaTimeReader::UpdatePulseTiming(int64_t nowNs) {
    const int64_t a = burstStart_ - previousBurst_;
    // Only intervals between 0.5 and 1.5 s count as one period; others are left out of the
    // filters, yet the burst still becomes the start of the next interval.
    if (a <= kSecond / 2 || a >= kSecond + kSecond / 2) {
        if (!firstInterval_)
            core_.Log().Log(3, "System time offset detected, time difference is {} in NMEA time reader", double(a) * 1e-9);
    } else {
        interval_.Update(double(a) * 1e-9);
        periodFilter_.Update(interval_.Estimate());
    }
    previousBurst_ = burstStart_;
    if (periodFilter_.sum <= 0.0) return;
    const double p = periodFilter_.Estimate();
    period_.store(p, std::memory_order_release);
    if (firstInterval_) {
        // Chosen so that the first expected pulse falls on nowNs; afterwards reference_ advances
        // by one period per pulse.
        reference_ = double(nowNs) * 1e-9 - p;
        firstInterval_ = false;
    }
    const double expected = reference_ + p;
    // The correction uses the phase errors of earlier pulses only, as this pulse enters the filter
    // below. Until the warm-up is over the bare prediction is used.
    smoothedPulse_ = phase_.sum > 0.0 && phase_.warmup == 0 ? expected + phase_.Estimate() : expected;
    phase_.Update(double(burstStart_) * 1e-9 - expected);
    reference_ = expected;
}

// ---- stamper

GpsTimeStamper::GpsTimeStamper(QuillexCore& core) : core_(core), reader_(core) {
    // The weight of a new sample doubles from filter to filter, from 0.001 to 0.128, so MeanOffset
    // blends slow and quick averages.
    static const double keeps[8] = {0.999, 0.998, 0.996, 0.992, 0.984, 0.968, 0.936, 0.872};
    for (int i = 0; i < 8; ++i) {
        offsets_[i].Set(keeps[i]);
        offsets_[i].warmup = 6;
    }
    resync_ = true;
    reader_.Reset();
}

GpsTimeStamper::~GpsTimeStamper() { Stop(); }

void GpsTimeStamper::ResetState() {
    resync_ = true;
    expected_ = 0;
    lastSeen_ = 0;
    for (auto& f : offsets_) {
        f.warmup = 6;
        f.sum = f.value = 0.0;
    }
    sentIndex_ = 0;
    matchCount_ = 0;
    adjustWeight_ = 1.0;
    lastRejected_ = -1;
    for (auto& s : sent_) s.pending = false;
    samplesPerPeriod_ = samplesCounted_ = 0.0;
    reader_.Reset();
}

void GpsTimeStamper::Start() {
    if (running_) return;
    ResetState();
    running_ = true;
    reader_.Start();
}

void GpsTimeStamper::Stop() {
    reader_.Stop();
    running_ = false;
}

void GpsTimeStamper::Reset() { ResetState(); }

double GpsTimeStamper::MeanOffset() const {
    double sum = 0.0;
    for (const auto& f : offsets_) sum += f.Estimate();
    return sum * 0.125;
}

void GpsTimeStamper::AddPulseOffset(double x) {
    if (x < -10.0 || x > 10.0) {
        core_.Log().Log(3, "Large pulse offset: {}, ignoring pulse", x);
        return;
    }
    for (auto& f : offsets_) f.Update(x);
}

void GpsTimeStamper::Adjust(double x, double T, double p) {
    const int32_t before = matchCount_++;
    // Matches 8 to 31 pull the period towards the measured offset with fading weight. With T
    // 48000, p 1, x 0.001 and a period of 48000, the first pull gives (48000 + 48048) / 2 = 48024.
    if (before >= 7 && before <= 30) {
        samplesPerPeriod_ = (samplesPerPeriod_ + adjustWeight_ * T * (x + p)) / (1.0 + adjustWeight_);
        adjustWeight_ *= 0.9;
    }
}

void GpsTimeStamper::PublishStatus() {
    status_.latestTimeOfDay = reader_.LatestTimeOfDay();
    if (auto status = core_.GetStatus()) status->UpdateGpsStatus(status_);
}

bool GpsTimeStamper::Match(uint32_t n, double T, float& position, int32_t& code) {
    const double p = reader_.PulsePeriod();
    const int64_t pulse = reader_.LatestPulseTime();
    if (T <= 0.0 || p <= 0.0 || pulse <= 0) {
        status_.nmeaPresent = 0;
        status_.lockState = 0;
        PublishStatus();
        return false;
    }
    samplesCounted_ += double(n);
    const double delay = std::trunc(double(core_.Settings().GetFloat(QuillexFloatKey::GpsStampingDelay)) * 1000.0) * 1e-3;
    const double now = monotonic_s();
    if (resync_) {
        resync_ = false;
        // Seconds from now to the next pulse, as samples, plus what this block brought.
        const double nextMs = std::trunc((double(pulse) * 1e-9 + p) * 1000.0) * 1e-3;
        // A pulse due in 0.4 s with a delay of 0.1 s, at 48000 Hz with 1024 samples counted, gives
        // 0.3 * 48000 + 1024 = 15424.
        samplesPerPeriod_ = (nextMs - delay - now) * T + samplesCounted_;
    }
    // Blocks inside a period end here; the rest runs only when the count reaches the period's end.
    if (samplesPerPeriod_ > samplesCounted_) return false;
    if (reader_.TakeTimeJump()) {
        status_.nmeaPresent = 0;
        status_.lockState = 0;
        Reset();
        return false;
    }
    const int32_t u = reader_.LatestTimeOfDay();
    const int32_t v = expected_;
    status_.matchedTimeOfDay = u;
    const int32_t D = std::abs(u - v);
    bool initialise = false;
    if (D <= 60) {
        // An unchanged u means no new time has come in; stamping then goes on from the sample
        // count alone until expected_ is more than 60 s ahead. An expected_ of 0 stands for no
        // time chosen yet.
        if (!(D <= 1 || u == lastSeen_)) {
            if (v != 0) {
                core_.Log().Log(4, "GPS pulses out of sync, expected {}, received {}", v, u);
                Reset();
                return false;
            }
            initialise = true;
        }
    } else if (v != 0) {
        if (u == lastRejected_) return false;
        core_.Log().Log(4,
                        "GPS pulse: expected {}, received {}, offset more than 60 seconds - switching off until good "
                        "pulses arrive again",
                        v, u);
        Reset();
        // Stored after Reset, which sets it back to -1.
        lastRejected_ = u;
        return false;
    } else if (u != lastSeen_) {
        initialise = true;
    }
    if (initialise) {
        status_.lockState = 0;
        status_.nmeaPresent = 1;
        expected_ = u;
        // If the pulse is more than half a second old, the period ending now is counted as the
        // following second.
        if (double(monotonic_ns() - pulse) > 0.5e9) expected_ = day_mod(int64_t(expected_) + 1);
        for (auto& s : sent_) s.pending = false;
        for (auto& f : offsets_) {
            f.warmup = 5;
            f.sum = f.value = 0.0;
        }
    } else {
        status_.nmeaPresent = 1;
        status_.lockState = matchCount_ <= 19 ? 2 : matchCount_ <= 31 ? 4 : 1;
    }
    lastSeen_ = u;
    // Goes from the oldest sent stamp to the newest, measuring those whose sentence arrived only
    // after they were sent.
    for (int k = 1; k <= 4; ++k) {
        auto& slot = sent_[(sentIndex_ + k) % 4];
        if (!slot.pending) continue;
        GpsReceivedStamp stamp;
        if (reader_.FindStamp(slot.timeOfDay, stamp)) {
            const double x = (stamp.pulseTime - slot.sendTime) - delay;
            AddPulseOffset(x);
            Adjust(x, T, p);
            core_.Log().Log(0, "Already sent but seen now {} {}", x, slot.timeOfDay);
            slot.pending = false;
        }
    }
    // With n 1024, a period of 48000 and 48100 counted, the period ended 100 samples before the
    // block's end, at 924; the 100 left over open the next period.
    position = float(double(n) + samplesPerPeriod_ - samplesCounted_);
    samplesCounted_ -= samplesPerPeriod_;
    const double P = MeanOffset();
    status_.meanOffset = float(P);
    if (matchCount_ < 8 || matchCount_ > 31) {
        const double limit = T / 19000.0;
        // Outside matches 8 to 31 the period is T * p plus a small pull: at 48000 Hz an offset of
        // 0.01 s adds 1.2 samples, while 0.1 s would add 12 and is held to about 2.53.
        samplesPerPeriod_ = T * p + std::clamp(0.0025 * T * P, -limit, limit);
    }
    status_.inputRate = float(T);
    GpsReceivedStamp stamp;
    if (reader_.FindStamp(expected_, stamp)) {
        const double x = stamp.pulseTime - delay - now;
        AddPulseOffset(x);
        Adjust(x, T, p);
        core_.Log().Log(0, "Sending out stamp that's already received through NMEA {} {}", x, expected_);
    } else {
        // The second is not in the ring yet, so its send time is kept for the loop above to
        // measure in a later call; the oldest slot is reused.
        sentIndex_ = (sentIndex_ + 1) % 4;
        sent_[sentIndex_] = SentStamp{expected_, now, true};
        core_.Log().Log(0, "Sending out stamp that's not yet arrived {}, next expected {}", expected_,
                        day_mod(int64_t(expected_) + 1));
    }
    code = expected_;
    expected_ = day_mod(int64_t(expected_) + 1);
    core_.Log().Log(0, "Stamped code {}, latest received {}", code, reader_.LatestTimeOfDay());
    PublishStatus();
    // Position and code are filled in before this, but the block counts as stamped only after more
    // than 32 matches.
    return matchCount_ > 32;
}
