#pragma once
// Processor detection, the CPU presets (thread layouts) that follow from the processor count,
// and the switches of the vector code paths.
#include <atomic>
#include <cstdint>

struct CpuPreset {
    bool available;       // offered in the option lists
    int32_t cores;        // processing threads; -1 for "User defined"
    bool latency;         // optimised for latency
    bool hyperthreaded;   // two threads per physical core
    bool shared_with_io;  // occupies every processor, so processing shares cores with I/O
};

constexpr int kCpuPresetCount = 16;

// Number of online processors; -1 until detection has run or when the system cannot tell.
extern int32_t processor_count;
// The same value, read by the engine's multicore switch and the preset code.
extern int32_t processor_count_copy;
// 2 when the processor has SSE2, else 1 (0 before detection).
extern int32_t cpu_feature_level;
extern bool sse2_supported;
extern bool avx2_supported;
// Settings "CPU SSE2" and "CPU AVX2" (on at start).
extern std::atomic<bool> sse2_target;
extern std::atomic<bool> avx2_target;
// What the kernels read at every call: target setting and capability.
extern std::atomic<bool> sse2_enabled;
extern std::atomic<bool> avx2_enabled;
// Indexed by preset number; all zero before detection.
extern CpuPreset cpu_presets[kCpuPresetCount];

// Name and description shown in the option lists for preset n (0..15), else "".
const char* cpu_preset_name(int n);
const char* cpu_preset_description(int n);

// Reads the processor's features and the number of online processors and fills the globals
// above except the two target settings. Called once at start-up before the engine is built.
void detect_cpu();
// The same with the processor count and hyper-threading given (count -1: unknown).
void detect_cpu_with_count(int32_t count, bool hyperthreaded);

// CPUID probes behind detect_cpu.
bool cpu_has_sse2();
// AVX registers enabled by the operating system (OSXSAVE, AVX, XCR0 bits 1 and 2).
bool cpu_has_os_avx();
// AVX2 instructions usable: the AVX probe and CPUID leaf 7 EBX bit 5.
bool cpu_has_avx2();

// Default latency preset: the first available of 3, 7, 6, 2, else 1.
int preferred_cpu_variant();
// Default throughput preset: 9 when available, else 10 when available, else 1.
int preferred_cpu_variant_wide();

// Recomputes sse2_enabled and avx2_enabled from the targets and the capabilities.
void update_display_flags();

// A two-byte flag record of the settings loader.
struct TwoByteFlags {
    uint8_t first;
    uint8_t second;
};
// Stores 0 in the first byte and value in the second.
void set_two_bytes(TwoByteFlags& record, uint8_t value);
