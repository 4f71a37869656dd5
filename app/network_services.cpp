#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <cxxabi.h>

#include "app/application.h"
#include "app/http_get.h"
#include "app/process_modes.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "platform/thread_registry.h"
#include "platform/thread_failure.h"
#include "settings/model_services.h"
#include "fmrds/uecp_server.h"
#include "web/server/web_server.h"

// ---------------------------------------------------------------- web and RDS servers

namespace {
// The FM transmitter and its RDS encoder both switched on in the engine's settings.
bool transmitter_rds_on(const Common& c) {
    if (!c.settings) return false;
    const auto on = [](const uint8_t& b) {
        return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(b)).load(std::memory_order_relaxed) != 0;
    };
    return on(c.settings->fm.enabled) && on(c.settings->fm.rdsEncoder);
}
}  // namespace

void Orlavex::StopNetworkServers() {
    std::lock_guard<std::mutex> lock(services_mutex);
    if (web_server) {
        web_server->Stop();
        delete web_server;
        web_server = nullptr;
    }
    for (UecpServer*& s : uecp_servers) {
        if (s) {
            s->Stop();
            delete s;
            s = nullptr;
        }
    }
}

void Orlavex::ApplyNetworkServices() {
    InstanceEngine* e = EngineValues();
    // A verified build ends before any network service starts (the pre-roll still runs).
    if (e == nullptr || verify_finished.load()) return;
    // Runs at start on the main thread and from the main loop when a processed block asked for
    // it; a pass that meets a reconciliation (or a block's server service) under way leaves it
    // to the next request, which the next block raises.
    std::unique_lock<std::mutex> lock(services_mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;

    // 1. Web server.
    const bool web_wanted = web_port_override != 0 || e->webserver_enable.load();
    const int port = web_port_override != 0 ? web_port_override : e->webserver_port.load();
    if (web_wanted) {
        const bool keep = web_server && web_server->Port() == static_cast<uint16_t>(port) &&
                          !web_server->NeedsRestart();
        if (!keep) {
            if (web_server) {
                web_server->Stop();
                delete web_server;
                web_server = nullptr;
            }
            web_server = new WebServer();  // prints the allocation message when it fails
            if (web_server) {
                // The server reads the whitelist again for every new connection: the command
                // line's text, or a copy of the setting taken under its lock.
                const char* fixed = whitelist_override;
                WhitelistSource source = [fixed, e]() { return fixed ? std::string(fixed) : e->Whitelist(); };
                web_server->Start(model->GetRegistryModel(), static_cast<uint16_t>(port), std::move(source),
                                  web_server_shared);
            }
        }
    } else if (web_server) {
        web_server->Stop();
        delete web_server;
        web_server = nullptr;
    }

    // 2. RDS remote-control servers. A running engine holds what the settings gave them (the
    // transmitter's switches and the remote-control record, which the settings passes write) and
    // the RDS encoder they serve; without one the instance's own values stand in.
    Common* core = EngineCore();
    if (core) e->rds_settings = core->rdsSettings;
    if (core ? transmitter_rds_on(*core) : (e->fm_enabled.load() && e->fm_rds_encoder.load())) {
        UecpConfig& rc = core ? core->uecp : e->rds_remote;
        bool clients = false;
        for (int i = 0; i < kUecpServerSlots; ++i) {
            const bool wanted = rc.enable[i] != 0 && (i == 0 || e->rds_extra_slots_allowed.load());
            UecpServer*& s = uecp_servers[i];
            if (!wanted) {
                if (s) {
                    s->Stop();
                    delete s;
                    s = nullptr;
                }
                continue;
            }
            const int p = rc.port[i];
            const int udp = rc.udp[i];
            if (s && (s->GetPort() != p || s->IsUdp() != udp)) {
                s->Stop();
                delete s;
                s = nullptr;
            }
            if (s == nullptr) {
                s = new UecpServer();
                if (!s->Start(i, udp, p, &rc, e->rds_settings, e->affinity_server)) {
                    delete s;
                    s = nullptr;
                }
            }
            if (rc.connected[i] != 0) clients = true;
        }
        if (rds_clients_seen && !clients && rc.useStandardSettingsWhenClosed != 0) e->ReapplyStoredRds();
        rds_clients_seen = clients;
    }

    // 3. Scheduler.
    if (e->poll_file_enabled.load() || e->schedule.enabled.load()) {
        StartScheduler();
    } else {
        StopScheduler();
    }
}

// ---------------------------------------------------------------- scheduler

void* Orlavex::SchedulerEntry(void* self) {
    LinuxThreadAllowNice();
    try {
        static_cast<Orlavex*>(self)->SchedulerLoop();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        record_last_error("Scheduler thread");
        count_error();
    }
    return nullptr;
}

void Orlavex::StartScheduler() {
    if (scheduler_running.load()) return;
    scheduler_running.store(true);
    scheduler_affinity_applied = false;
    if (pthread_create(&scheduler_thread, nullptr, SchedulerEntry, this) != 0) {
        scheduler_running.store(false);
        return;
    }
    scheduler_thread_exists = true;
    wait_for_thread_registration(scheduler_thread);
    set_thread_priority(scheduler_thread, kPriorityNice10);
}

void Orlavex::StopScheduler() {
    if (!scheduler_running.load()) return;
    scheduler_running.store(false);
    scheduler_wake.Post();
    if (scheduler_thread_exists) {
        pthread_join(scheduler_thread, nullptr);
        forget_thread_registration(scheduler_thread);
        scheduler_thread_exists = false;
    }
    scheduler_wake.Drain();
}

void Orlavex::ApplySchedulerAffinity(const CpuAffinitySetting& setting) {
    if (scheduler_running.load() && scheduler_thread_exists)
        apply_cpu_affinity(scheduler_thread, setting, scheduler_affinity_applied);
}

void Orlavex::SchedulerLoop() {
    while (scheduler_running.load()) {
        scheduler_wake.WaitFor(1000);
        if (!scheduler_running.load()) break;
        InstanceEngine* e = EngineValues();
        if (e == nullptr || !model) continue;
        struct PassCount {
            std::atomic<int>& n;
            ~PassCount() { n.fetch_add(1); }
        } pass_count{scheduler_passes};

        // Watched settings file: loaded again whenever its modification time changes.
        const std::string file = e->PollFileName();
        if (e->poll_file_enabled.load() && !file.empty()) {
            struct stat st;
            if (::stat(file.c_str(), &st) != 0) {
                watched_file_mtime = -1;
            } else if (static_cast<int64_t>(st.st_mtime) != watched_file_mtime) {
                watched_file_mtime = static_cast<int64_t>(st.st_mtime);
                preset_load_idle.store(false);
                model->LoadKzs(file, e->poll_file_total_scope.load() ? SettingsScope::TotalIni
                                                                      : SettingsScope::AudioFm);
                preset_load_idle.store(true);
            }
        }

        // Weekly schedule: the current entry's preset is loaded once when it becomes current.
        if (e->schedule.enabled.load()) {
            std::string preset;
            int index = -1;
            if (e->schedule.CurrentPreset(std::time(nullptr), preset, index) &&
                std::strncmp(preset.c_str(), scheduled_preset, 256) != 0) {
                std::snprintf(scheduled_preset, sizeof scheduled_preset, "%s", preset.c_str());
                const int result = model->LoadKzs(preset, e->schedule.total_scope.load() ? SettingsScope::TotalIni
                                                                                          : SettingsScope::AudioFm);
                e->schedule.last_load_result.store(result);
                e->schedule.current_entry.store(index);
            }
        }
    }
}

// ---------------------------------------------------------------- message thread

int fetch_notice_text(const std::string& host_setting, char* text, int capacity) {
    if (capacity <= 0) return -1;
    text[0] = '\0';
    if (host_setting.empty()) return -1;
    std::string host = host_setting;
    uint16_t port = 80;
    const auto colon = host.rfind(':');
    if (colon != std::string::npos) {
        const long p = std::strtol(host.c_str() + colon + 1, nullptr, 10);
        if (p <= 0 || p > 65535) return -1;
        port = static_cast<uint16_t>(p);
        host.resize(colon);
    }
    std::string split_host, path;
    if (!HttpGetClient::SplitUrl("http://" + host + "/message/10.11/", split_host, path)) return -1;
    HttpGetClient client;
    client.Resolve(split_host, port);
    if (client.Connect() != 0) return -1;
    int n = client.Get(split_host, path, text, capacity - 1);
    if (n > 0) HttpGetClient::StripChunkFraming(text, n);
    if (n < 0) n = 0;
    if (n > capacity - 1) n = capacity - 1;
    text[n] = '\0';
    client.Close();
    return n;
}

void* Orlavex::MessageEntry(void* self) {
    // The thread sets its own nice level: with no message service configured it ends at once,
    // often before its starter could have reached it. The entry stays registered until the
    // teardown has joined the thread.
    LinuxThreadAllowNice();
    set_thread_priority(pthread_self(), kPriorityNice15);
    static_cast<Orlavex*>(self)->WebThread();
    return nullptr;
}

void Orlavex::WebThread() {
    try {
        if (not_ready.load()) return;
        InstanceEngine* e = EngineValues();
        if (e == nullptr) return;
        const std::string host = e->MessageHost();
        if (host.empty()) return;  // no message service configured
        const int n = fetch_notice_text(host, message_text, sizeof message_text);
        if (n > 0 && std::strncmp(message_text, "OK", 2) == 0) {
            message_is_notice = message_text[2] == '!';
            if (message_is_notice && model) model->SetNoticeMessage(message_text + 3);
        }
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        record_last_error("Orlavex::WebThread");
        count_error();
    }
}
