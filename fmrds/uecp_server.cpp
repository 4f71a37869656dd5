#include "fmrds/uecp_server.h"

void UecpServer::Start(int slot_, bool udp_, uint16_t port_, UecpRemoteSettings* settings_,
                       void* rds_state_, const CpuAffinitySetting*) {
    slot = slot_;
    udp = udp_;
    port = port_;
    settings = settings_;
    rds_state = rds_state_;
    running = true;
}

void UecpServer::Stop() {
    running = false;
    if (settings && slot >= 0 && slot < kUecpServerSlots) settings->client_connected[slot].store(false);
}

void UecpServer::SetAffinity(const CpuAffinitySetting&) {}
