/*
 * Holds the state the codec's parts share, namely settings, statistics, status object and logger,
 * and connects the logger to its outputs. The status pointer is exchanged under a mutex, and the
 * logger's writer thread takes its CPU mask and priority from the settings.
 */
#include "codec/control/quillex_core.h"

#include "platform/fft_table.h"
#include "platform/thread_registry.h"

// ---- FFT table

void codec_fft_setup() { init_fft_specs(); }
void codec_fft_release() { release_fft_specs(); }
const FftSpec* codec_fft_spec(int order) { return fft_plan_of_order(order); }
uint8_t* ipp_malloc() { return alloc_fft_work_buffer(); }
void ipp_free(void* buffer) { free_fft_work_buffer(buffer); }

// ---- core

QuillexCore::QuillexCore(int32_t sampleRate, int32_t blockSize)
    : sampleRate_(sampleRate), blockSize_(blockSize), statistics_(blockSize, sampleRate) {
    // Both rates start equal; the bridge may later change the host rate alone.
    internal_.SetInt(QuillexInternalIntKey::HostSampleRate, sampleRate);
    internal_.SetInt(QuillexInternalIntKey::CoreSampleRate, sampleRate);
}

QuillexCore::~QuillexCore() {
    // The status object may reach the core from its destructor, so it is released while the core's
    // members still exist.
    SetStatus(nullptr);
    logger_.Stop();
}

void QuillexCore::SetStatus(std::shared_ptr<QuillexStatus> status) {
    // Declared outside the locked block so that the old object outlives the lock.
    std::shared_ptr<QuillexStatus> old;
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        old.swap(status_);
        status_ = std::move(status);
    }
    // The previous object goes outside the lock (its destructor may reach the core).
}

std::shared_ptr<QuillexStatus> QuillexCore::GetStatus() const {
    std::lock_guard<std::mutex> lock(statusMutex_);
    // The copied shared_ptr keeps the object alive for the caller even if SetStatus replaces it.
    return status_;
}

void QuillexCore::ApplyLoggerPlacement() {
    const uint32_t mask = uint32_t(settings_.GetInt(QuillexIntKey::CpuMask));
    // Stored even when there is no writer thread to place.
    cpuMask_.store(mask, std::memory_order_relaxed);
    const pthread_t writer = logger_.WriterHandle();
    if (writer == 0) return;
    // A mask of 0 means unrestricted, so the affinity is left alone.
    if (mask != 0) {
        bool restricted = false;
        set_thread_affinity(writer, mask, restricted);
    }
    logger_.SetWriterPriority(settings_.GetInt(QuillexIntKey::LoggerPriority));
}

// ---- logging set-up

void QuillexLogSetup::UseCallback(QuillLogger::HostLogCallback* host) {
    core_.Log().AddSink(std::make_shared<QuillLogger::VarnokCallbackLogSink>(host));
    core_.Log().SetEnabled(true);
}

void QuillexLogSetup::UseFunction(QuillLogger::LogFunction function, uintptr_t context) {
    core_.Log().AddSink(std::make_shared<QuillLogger::CallbackLogSink>(function, context));
    core_.Log().SetEnabled(true);
}

void QuillexLogSetup::UseFolder(const char* folder) {
    auto console = std::make_shared<QuillLogger::StdoutLogSink>(QuillLogger::kInfo);
    auto tracer = std::make_shared<QuillLogger::LogTracer>(QuillLogger::kDebug);
    // The file sink hangs below the tracer, while the console is attached to the logger directly.
    tracer->AddSink(std::make_shared<QuillLogger::FileLogSink>(core_, folder, "quillex", QuillLogger::kTrace));
    core_.Log().AddSink(console);
    core_.Log().AddSink(tracer);
    core_.Log().SetEnabled(true);
}
