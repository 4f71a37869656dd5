#pragma once
// The RDS remote-control settings of an engine, shared by the application, the settings passes
// and the remote-control servers. The passes write the settings; the servers write their
// connection flags and packet counts. Every field is a relaxed atomic.
#include <cstdint>

#include "fmrds/rds_shared.h"

constexpr int kUecpServerSlots = 4;
constexpr int kUecpFilters = 4;
constexpr int kUecpDefaultPort = 4001;

struct UecpConfig {
    Relaxed<uint8_t> enable[kUecpServerSlots];
    Relaxed<int32_t> mode[kUecpServerSlots];  // 0 = UECP frames, else ASCII text commands
    Relaxed<int32_t> port[kUecpServerSlots];
    Relaxed<int32_t> udp[kUecpServerSlots];  // 0 = TCP, 1 = UDP
    Relaxed<uint8_t> connected[kUecpServerSlots];
    Relaxed<int32_t> packetCount[kUecpServerSlots];
    Relaxed<uint8_t> specific;  // address filtering on
    Relaxed<uint8_t> siteFilterOn[kUecpFilters];
    Relaxed<uint8_t> encoderFilterOn[kUecpFilters];
    Relaxed<int32_t> siteAddress[kUecpFilters];
    Relaxed<int32_t> encoderAddress[kUecpFilters];
    Relaxed<int32_t> dsn;  // 0 = any
    Relaxed<int32_t> psn;  // 0 = any
    Relaxed<uint8_t> useStandardSettingsWhenClosed;
    Relaxed<uint8_t> blockSlowLabelling;
    Relaxed<uint8_t> blockTexts[kUecpServerSlots];

    UecpConfig() { Reset(); }
    UecpConfig(const UecpConfig&) = delete;
    UecpConfig& operator=(const UecpConfig&) = delete;

    // All slots off on port 4001 over TCP in UECP mode, no filters, stored settings reapplied
    // when the last connection closes.
    void Reset() {
        for (int i = 0; i < kUecpServerSlots; ++i) {
            enable[i] = 0;
            mode[i] = 0;
            port[i] = kUecpDefaultPort;
            udp[i] = 0;
            connected[i] = 0;
            packetCount[i] = 0;
            blockTexts[i] = 0;
        }
        specific = 0;
        for (int i = 0; i < kUecpFilters; ++i) {
            siteFilterOn[i] = 0;
            encoderFilterOn[i] = 0;
            siteAddress[i] = 0;
            encoderAddress[i] = 0;
        }
        dsn = 0;
        psn = 0;
        useStandardSettingsWhenClosed = 1;
        blockSlowLabelling = 0;
    }
};
