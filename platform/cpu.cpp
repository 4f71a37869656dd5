#include "platform/cpu.h"

#include <cpuid.h>
#include <unistd.h>

int32_t processor_count = -1;
int32_t processor_count_copy = -1;
int32_t cpu_feature_level = 0;
bool sse2_supported = false;
bool avx2_supported = false;
std::atomic<bool> sse2_target{true};
std::atomic<bool> avx2_target{true};
std::atomic<bool> sse2_enabled{false};
std::atomic<bool> avx2_enabled{false};
CpuPreset cpu_presets[kCpuPresetCount];

namespace {

struct PresetText {
    const char* name;
    const char* description;
};

constexpr PresetText kPresetTexts[kCpuPresetCount] = {
    {"User defined", "User defined"},
    {"1 core", "1 processing core"},
    {"1 core Hyperthreading", "1 Hyperthreaded processing core, optimized for latency"},
    {"2 core Hyperthreading", "2 Hyperthreaded processing cores, optimized for latency"},
    {"3 core Hyperthreading", "3 Hyperthreaded processing cores, optimized for latency"},
    {"4 core Hyperthreading", "4 Hyperthreaded processing cores, optimized for latency"},
    {"2 cores latency", "2 Processing cores, optimized for latency"},
    {"4 cores latency", "4 Processing cores, optimized for latency"},
    // The name says 12; the preset uses 6 cores. Kept: stored settings and users know it so.
    {"12 cores latency", "6 Processing cores, optimized for latency"},
    {"1 core ht performance", "1 Hyperthreaded processing core, optimized for throughput"},
    {"2 cores performance", "2 Processing cores, optimized for throughput"},
    {"3 cores performance", "3 processing cores, optimized for throughput"},
    {"4 cores performance", "4 processing cores, optimized for throughput"},
    {"5 cores performance", "5 processing cores, optimized for throughput"},
    {"6 cores performance", "6 processing cores, optimized for throughput"},
    {"7 cores performance", "7 processing cores, optimized for throughput"},
};

// Fixed part of each preset, and the processor counts that make it available / shared.
struct PresetShape {
    int32_t cores;
    bool latency;
    bool hyperthreaded;
    bool needs_ht;      // available only on a processor recognised as hyper-threaded
    int32_t min_count;  // available when the processor count is at least this
    int32_t shared_at;  // shared with I/O when the processor count equals this (0: never)
};

constexpr PresetShape kPresetShapes[kCpuPresetCount] = {
    {-1, false, false, false, -1000, 0},  // always available
    {1, false, false, false, -1000, 1},   // always available
    {1, true, true, true, 1, 2},
    {2, true, true, true, 2, 4},
    {3, true, true, true, 3, 6},
    {4, true, true, true, 4, 8},
    {2, true, false, false, 2, 2},
    {4, true, false, false, 4, 4},
    {6, true, false, false, 6, 6},
    {2, false, false, true, 1, 2},
    {2, false, false, false, 2, 2},
    {3, false, false, false, 3, 3},
    {4, false, false, false, 4, 4},
    {5, false, false, false, 5, 5},
    {6, false, false, false, 6, 6},
    {7, false, false, false, 7, 7},
};

bool cpuid_leaf1(unsigned& ecx, unsigned& edx) {
    unsigned eax = 0, ebx = 0;
    if (__get_cpuid_max(0, nullptr) < 1) return false;
    __cpuid(1, eax, ebx, ecx, edx);
    return true;
}

}  // namespace

const char* cpu_preset_name(int n) { return n >= 0 && n < kCpuPresetCount ? kPresetTexts[n].name : ""; }

const char* cpu_preset_description(int n) {
    return n >= 0 && n < kCpuPresetCount ? kPresetTexts[n].description : "";
}

bool cpu_has_sse2() {
    unsigned ecx = 0, edx = 0;
    return cpuid_leaf1(ecx, edx) && (edx & (1u << 26));
}

bool cpu_has_os_avx() {
    unsigned ecx = 0, edx = 0;
    if (!cpuid_leaf1(ecx, edx)) return false;
    const unsigned need = (1u << 27) | (1u << 28);  // OSXSAVE and AVX
    if ((ecx & need) != need) return false;
    unsigned lo = 0, hi = 0;
    // xgetbv with ECX = 0 reads XCR0; written as bytes so no -mxsave is needed.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
    (void)hi;
    return (lo & 0x6u) == 0x6u;  // SSE and AVX register state saved by the system
}

bool cpu_has_avx2() {
    if (!cpu_has_os_avx()) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 5)) != 0;
}

void detect_cpu_with_count(int32_t count, bool hyperthreaded) {
    if (cpu_has_sse2()) {
        cpu_feature_level = 2;
        sse2_supported = true;
        avx2_supported = cpu_has_avx2();
    } else {
        cpu_feature_level = 1;
        sse2_supported = false;
        avx2_supported = false;
    }
    update_display_flags();

    processor_count = -1;
    processor_count_copy = -1;
    if (count < 1) count = -1;  // the system could not tell
    processor_count = count;
    processor_count_copy = count;

    for (int n = 0; n < kCpuPresetCount; ++n) {
        const PresetShape& s = kPresetShapes[n];
        CpuPreset& p = cpu_presets[n];
        p.cores = s.cores;
        p.latency = s.latency;
        p.hyperthreaded = s.hyperthreaded;
        p.available = (!s.needs_ht || hyperthreaded) && count >= s.min_count;
        p.shared_with_io = s.shared_at != 0 && count == s.shared_at;
    }
}

void detect_cpu() {
    // Hyper-threading is not recognised: the count of online processors does not tell
    // logical from physical cores, so the hyper-threaded presets are not offered.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    detect_cpu_with_count(online > 0 && online <= INT32_MAX ? static_cast<int32_t>(online) : -1, false);
}

int preferred_cpu_variant() {
    for (int n : {3, 7, 6, 2}) {
        if (cpu_presets[n].available) return n;
    }
    return 1;
}

int preferred_cpu_variant_wide() {
    if (cpu_presets[9].available) return 9;
    if (cpu_presets[10].available) return 10;
    return 1;
}

void update_display_flags() {
    sse2_enabled.store(sse2_target.load(std::memory_order_relaxed) && sse2_supported, std::memory_order_relaxed);
    avx2_enabled.store(avx2_target.load(std::memory_order_relaxed) && avx2_supported, std::memory_order_relaxed);
}

void set_two_bytes(TwoByteFlags& record, uint8_t value) {
    record.first = 0;
    record.second = value;
}
