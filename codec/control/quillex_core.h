#pragma once
// The context object of one codec instance: every codec object keeps a pointer to it and reaches
// the settings tables, the logger, the status message ring, the statistics and the status object
// through it. It also holds the instance's reference to the process-wide FFT table.
#include <cstdint>
#include <memory>
#include <mutex>

#include "codec/control/codec_fft.h"
#include "codec/control/quill_log_sinks.h"
#include "codec/control/quill_logger.h"
#include "codec/control/quillex_settings.h"
#include "codec/control/quillex_status.h"

class QuillexCore {
public:
    // Settings at their defaults (internal HostSampleRate and CoreSampleRate = sampleRate), the
    // logger's writer running (disabled, not yet placed), the message ring empty.
    QuillexCore(int32_t sampleRate, int32_t blockSize);
    ~QuillexCore();
    QuillexCore(const QuillexCore&) = delete;
    QuillexCore& operator=(const QuillexCore&) = delete;

    int32_t SampleRate() const { return sampleRate_; }
    int32_t BlockSize() const { return blockSize_; }
    QuillexSettings& Settings() { return settings_; }
    QuillexInternalSettings& InternalSettings() { return internal_; }
    QuillLogger::Logger& Log() { return logger_; }
    StatusMessageRing& MessageRing() { return ring_; }
    QuillexStatistics& GetStatistics() { return statistics_; }

    // Stores the status object (releasing a previous one); GetStatus gives a shared copy, so a
    // caller keeps the object alive while it uses it.
    void SetStatus(std::shared_ptr<QuillexStatus> status);
    std::shared_ptr<QuillexStatus> GetStatus() const;

    // Run once by the handle after the sinks are set up: copies the CpuMask setting, restricts
    // the writer to those CPUs (0 = unrestricted) and gives it the LoggerPriority code.
    void ApplyLoggerPlacement();
    // The CPU mask copy that every codec thread started later applies.
    uint64_t CpuPlacementSetting() const { return cpuMask_.load(std::memory_order_relaxed); }
    int32_t SenderPlacementSetting() const { return settings_.GetInt(QuillexIntKey::SenderPriority); }

private:
    CodecFftReference fft_;  // first in, last out
    int32_t sampleRate_;
    int32_t blockSize_;
    QuillexSettings settings_;
    QuillexInternalSettings internal_;
    QuillLogger::Logger logger_;
    StatusMessageRing ring_;
    mutable std::mutex statusMutex_;
    std::shared_ptr<QuillexStatus> status_;
    std::atomic<uint64_t> cpuMask_{0};
    QuillexStatistics statistics_;
};

// The logging set-up of a handle: adds the sinks to the core's logger and enables it; destroying
// it stops the logger (its writer joined).
class QuillexLogSetup {
public:
    explicit QuillexLogSetup(QuillexCore& core) : core_(core) {}
    ~QuillexLogSetup() { core_.Log().Stop(); }
    QuillexLogSetup(const QuillexLogSetup&) = delete;
    QuillexLogSetup& operator=(const QuillexLogSetup&) = delete;

    void UseCallback(QuillLogger::HostLogCallback* host);
    void UseFunction(QuillLogger::LogFunction function, uintptr_t context);
    // The console (info and above), and the trace buffer in front of daily files "quillex_*.log"
    // in folder (trace and above).
    void UseFolder(const char* folder);

private:
    QuillexCore& core_;
};
