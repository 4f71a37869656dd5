#pragma once
// The main framework's self-test settings: the test type, the glitch threshold, the two switches
// (send the test signal, check the input) and the report folder. The settings synchronisation
// writes them; the collect loop and the chain run read the switches, the type and the threshold
// (atomics). The folder texts are read and written by non-real-time threads only (the report
// writer, the synchronisation), under the record's lock.
#include <atomic>
#include <cstdint>
#include <mutex>

struct SelfTestSettings {
    static constexpr int kDirectorySize = 260;  // at most 256 characters are kept
    static constexpr int kRootSize = 512;

    std::atomic<int32_t> test_type{0};             // 0 "Standard", 1 "Glitch"
    std::atomic<float> glitch_threshold{0.005f};   // percent
    std::atomic<uint8_t> send{0};                  // the collect loop sends the test signal
    std::atomic<uint8_t> check{0};                 // the chain run measures the input

    // Report folder as the setting holds it: empty, a folder below the instance folder or an
    // absolute folder inside it.
    void SetDirectory(const char* text);
    void CopyDirectory(char* out, int size) const;
    // The instance folder: reports are written only inside it. Set by the owner of the framework.
    void SetRoot(const char* text);
    void CopyRoot(char* out, int size) const;

private:
    mutable std::mutex lock_;
    char directory_[kDirectorySize] = {};
    char root_[kRootSize] = {};
};
