#pragma once
// GPS time stamping: a reader thread takes NMEA time sentences from a serial GPS receiver (or the
// system clock), estimates each pulse-per-second instant on the monotonic clock, and the stamper,
// called once per block by the encoding thread, matches the pulses to the input samples.
#include <atomic>
#include <mutex>
#include <cstdint>
#include <string>

#include "codec/control/quillex_status.h"
#include "platform/kz_thread.h"

class QuillexCore;

// Exponentially weighted mean with a bias-corrected weight sum and a warm-up count.
struct GpsExpFilter {
    bool inverse = false;
    double keep = 0.0, fresh = 0.0;
    double sum = 0.0, value = 0.0;
    int32_t warmup = 0;

    void Set(double keepWeight) {
        keep = keepWeight;
        fresh = 1.0 - keepWeight;
    }
    void Update(double x);
    double Estimate() const;
};

// The device a GpsDevice setting names: "" for the system clock (-2).
std::string gps_device_path(int32_t device, const std::string& pathSetting);
// Time of day (seconds) of the kept text of a sentence (after its six-character header): the
// hhmmss number after the first character, taken mod 86400; -1 when there is no number.
int32_t gps_parse_sentence_time(const char* kept);
// Whether the six characters at text are one of the accepted time sentence headers.
bool gps_is_time_header(const char* text);
// The termios speed constant of a baud rate (9600 for an unsupported one).
uint32_t gps_speed_constant(int32_t baud);

struct GpsReceivedStamp {
    int32_t valid = 0;
    int32_t timeOfDay = 0;
    double pulseTime = 0.0;  // seconds, monotonic
};

class GpsNmeaTimeReader {
public:
    explicit GpsNmeaTimeReader(QuillexCore& core);
    ~GpsNmeaTimeReader();
    GpsNmeaTimeReader(const GpsNmeaTimeReader&) = delete;
    GpsNmeaTimeReader& operator=(const GpsNmeaTimeReader&) = delete;

    void Start();
    void Stop();
    // Filters back to their start; applied by the reader thread itself while it runs.
    void Reset();
    double PulsePeriod() const { return period_.load(std::memory_order_acquire); }
    int64_t LatestPulseTime() const { return latestPulse_.load(std::memory_order_acquire); }
    int32_t LatestTimeOfDay() const { return latestTime_.load(std::memory_order_acquire); }
    bool TakeTimeJump() { return timeJump_.exchange(false, std::memory_order_acq_rel); }
    // Finds, takes and invalidates the received stamp of a time of day.
    bool FindStamp(int32_t timeOfDay, GpsReceivedStamp& out);

    // The file descriptor of the open device (-1 when none); for tests.
    int DeviceFd() const { return fd_.load(std::memory_order_acquire); }
    pthread_t ThreadHandle() const { return thread_.Handle(); }

    // Feeds bytes read at time nowNs (monotonic ns); what the reader thread does with each read.
    void ScanBytes(const char* bytes, int count, int64_t nowNs);

private:
    class Loop : public KZ_Thread {
    public:
        explicit Loop(GpsNmeaTimeReader& owner) : KZ_Thread(0, "Quillex GPS reader"), owner_(owner) {}
        ~Loop() override { Stop(); }
        void LocalThreadFunction() override { owner_.ReaderLoop(); }

    private:
        GpsNmeaTimeReader& owner_;
    };

    void ReaderLoop();
    void ResetNow();
    void TakeResetRequest();
    void Open();
    void CloseDevice();
    bool SettingsChanged() const;
    void UpdatePulseTiming(int64_t nowNs);
    // Accepts a time of day: checks that it advances by one second, then publishes it.
    void Accept(int32_t timeOfDay);
    void Publish(int32_t timeOfDay);
    void FinishSentence();
    void PollClock(int64_t nowNs);
    bool Running() const { return running_.load(std::memory_order_acquire); }

    QuillexCore& core_;
    std::atomic<bool> running_{false};
    GpsExpFilter interval_, periodFilter_, phase_;
    std::atomic<double> period_{0.0};
    std::atomic<int> fd_{-1};
    bool firstInterval_ = true;
    std::atomic<int64_t> latestPulse_{0};
    std::atomic<int32_t> latestTime_{0};
    char sentence_[64] = {};
    char header_[7] = {};
    int headerLength_ = 0;
    int sentenceLength_ = 0;
    bool inSentence_ = false, appending_ = false, sentenceSelected_ = false, burstSelected_ = false;
    char selectedKind_[4] = {};
    int64_t burstStart_ = 0, previousBurst_ = 0, lastSentenceStart_ = 0;
    double smoothedPulse_ = 0.0, reference_ = 0.0;
    GpsReceivedStamp ring_[4];
    int ringWrite_ = 0, ringFound_ = 0;
    std::mutex ringMutex_;  // the ring is written by the reader and taken by the stamper
    bool openFailureReported_ = false;
    int32_t previousAccepted_ = 0;
    std::atomic<bool> timeJump_{false};
    std::atomic<bool> resetRequest_{false};
    int32_t mode_ = 1;
    int32_t clockSecond_ = -1;
    int64_t clockSecondStart_ = 0;
    int32_t clockLastTime_ = -1;
    float clockOffset_ = 0.0f;
    // Values of the last opening.
    int32_t openedDevice_ = 0, openedBaud_ = 0;
    std::string openedPathSetting_, path_;
    Loop thread_{*this};

    friend class GpsTimeStamper;
};

class GpsTimeStamper {
public:
    explicit GpsTimeStamper(QuillexCore& core);
    ~GpsTimeStamper();
    GpsTimeStamper(const GpsTimeStamper&) = delete;
    GpsTimeStamper& operator=(const GpsTimeStamper&) = delete;

    void Start();
    void Stop();
    bool IsRunning() const { return running_; }
    void Reset();
    // Per block of n input samples at rate T: true when the block carries a stamp, with its
    // position (input samples from the block start) and code (time of day).
    bool Match(uint32_t n, double T, float& position, int32_t& code);

    GpsNmeaTimeReader& Reader() { return reader_; }
    const GpsStatusRecord& Status() const { return status_; }
    int32_t MatchCount() const { return matchCount_; }
    double MeanOffset() const;
    // Adds a measured pulse offset (seconds) to the eight filters; offsets beyond 10 s are left out.
    void AddPulseOffset(double x);

private:
    void ResetState();
    void Adjust(double x, double T, double p);
    void PublishStatus();

    QuillexCore& core_;
    GpsStatusRecord status_;
    GpsNmeaTimeReader reader_;
    bool resync_ = true;
    double samplesPerPeriod_ = 0.0;
    double samplesCounted_ = 0.0;
    int32_t expected_ = 0;
    int32_t lastSeen_ = 0;
    GpsExpFilter offsets_[8];
    struct SentStamp {
        int32_t timeOfDay = 0;
        double sendTime = 0.0;
        bool pending = false;
    } sent_[4];
    int sentIndex_ = 0;
    bool running_ = false;
    int32_t matchCount_ = 0;
    double adjustWeight_ = 1.0;
    int32_t lastRejected_ = -1;
    double pilotPeriod_ = 1.0 / 19000.0;
};
