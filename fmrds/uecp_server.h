#pragma once
// The RDS remote-control servers as the application keeps them in step with the settings:
// up to four slots, each with an enable byte, a port and a transport (TCP or UDP).
#include <atomic>
#include <cstdint>

#include "engine/aligned.h"

struct CpuAffinitySetting;

constexpr int kUecpServerSlots = 4;

// The RDS remote-control settings record.
struct UecpRemoteSettings {
    std::atomic<bool> enabled[kUecpServerSlots] = {};
    std::atomic<uint16_t> port[kUecpServerSlots] = {};
    std::atomic<bool> udp[kUecpServerSlots] = {};
    std::atomic<bool> extra_slots_allowed{false};   // slots 1 to 3 may run
    std::atomic<bool> restore_when_idle{false};     // put the stored RDS values back after the last client
    std::atomic<bool> client_connected[kUecpServerSlots] = {};  // set by each server
};

class UecpServer : public AlignedNew<UecpServer> {
public:
    // Starts the server of slot for port and transport; rds_state is the engine's RDS state.
    void Start(int slot, bool udp, uint16_t port, UecpRemoteSettings* settings, void* rds_state,
               const CpuAffinitySetting* affinity);
    void Stop();
    uint16_t GetPort() const { return port; }
    bool IsUdp() const { return udp; }
    int Slot() const { return slot; }
    bool Running() const { return running; }
    void SetAffinity(const CpuAffinitySetting& setting);

private:
    int slot = -1;
    bool udp = false;
    uint16_t port = 0;
    bool running = false;
    UecpRemoteSettings* settings = nullptr;
    void* rds_state = nullptr;
};
