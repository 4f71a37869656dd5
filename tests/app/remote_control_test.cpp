// RDS remote control as a settings file sets it up: the application's real engine reads the
// file, and the network services start the remote-control servers the file enables (the first
// on TCP taking UECP frames, the second on UDP taking text commands) over loopback sockets; a PS
// sent either way reaches the live encoder, and a flood of malformed frames and lines leaves
// both servers serving, the next valid frame and line accepted and the audio passing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/engine_fixture.h"
#include "engine/instance/common.h"
#include "fmrds/rds.h"
#include "fmrds/uecp_config.h"
#include "fmrds/uecp_server.h"
#include "fmrds/uecp_test_util.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/model_services.h"
#include "settings/par_set.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using uecptest::Bytes;
using uecptest::eventually;

// A loopback port that was free a moment ago (of the given socket type).
int free_port(int type) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

Bytes ps_element(const std::string& text) {
    Bytes e = {0x02, 0, 0};
    for (size_t i = 0; i < 8; ++i) e.push_back(static_cast<uint8_t>(i < text.size() ? text[i] : ' '));
    return e;
}

TEST_F(EngineWiring, RemoteControlServersFromASettingsFileTakeFramesAndTextCommands) {
    ASSERT_EQ(app->Start(false, descriptor), 0);
    // A case that ends early still quits in order (the servers, the workers, then the engine).
    struct Quit {
        Orlavex& app;
        bool done = false;
        ~Quit() {
            if (!done) app.Teardown();
        }
    } quit{*app};
    ModelServices* m = app->GetModel();
    Common* c = m->GetCommon();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->rds, nullptr);
    ASSERT_NE(c->rdsSettings, nullptr);
    // Before the file nothing serves: the factory settings leave the transmitter off.
    app->ApplyNetworkServices();
    for (int slot = 0; slot < kUecpServerSlots; ++slot) EXPECT_EQ(app->GetUecpServer(slot), nullptr) << slot;

    // The ports are free when picked, but a client of another test on this host may take one
    // as its own end before the server binds it; a server that cannot bind reports -1, and the
    // file is then written again with other ports.
    ParSet& set = *m->GetRegistryModel()->GetParSet();
    const std::string path = dir.file("remote.kzs");
    int tcpPort = 0, udpPort = 0;
    UecpServer* frames = nullptr;
    UecpServer* text = nullptr;
    bool serving = false;
    for (int attempt = 0; attempt < 5 && !serving; ++attempt) {
        tcpPort = free_port(SOCK_STREAM);
        udpPort = free_port(SOCK_DGRAM);
        ASSERT_GT(tcpPort, 0);
        ASSERT_GT(udpPort, 0);
        testsupport::write_file(path, "[FM Transmitter]\nEnabled=1\nRDS encoder enabled=1\nRDS PS text=STORED\n"
                                      "Enable UECP=1\nMode=UECP\nTCP/UDP=TCP\nUECP Port=" +
                                          std::to_string(tcpPort) +
                                          "\nEnable UECP 1=1\nMode 1=ASCII\nUCP/UDP 1=UDP\nUECP Port 1=" +
                                          std::to_string(udpPort) + "\n");
        ASSERT_EQ(LoadKzs(&set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
        EXPECT_EQ(c->uecp.enable[0], 1);
        EXPECT_EQ(c->uecp.port[0], tcpPort);
        EXPECT_EQ(c->uecp.udp[1], 1);
        EXPECT_EQ(c->uecp.mode[1], 1);
        // The slots after the first run as the file enables them: nothing closes them.
        app->ApplyNetworkServices();
        frames = app->GetUecpServer(0);
        text = app->GetUecpServer(1);
        ASSERT_NE(frames, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(frames->IsUdp(), 0);
        EXPECT_EQ(text->IsUdp(), 1);
        // Each listener ends its start bound (its port) or failed (-1); the wait is a watchdog.
        ASSERT_TRUE(eventually([&] { return frames->ListeningPort() != 0 && text->ListeningPort() != 0; }, 60000));
        serving = frames->ListeningPort() == tcpPort && text->ListeningPort() == udpPort;
        if (!serving)
            std::printf("ports %d and %d taken before the servers bound them (%d, %d): picking others\n", tcpPort,
                        udpPort, frames->ListeningPort(), text->ListeningPort());
    }
    ASSERT_TRUE(serving);
    EXPECT_EQ(uecptest::script(*c->rds, GroupPs), "STORED");

    // A PS as a UECP frame over TCP, then as a text command over UDP.
    const int client = uecptest::tcp_connect(tcpPort);
    ASSERT_GE(client, 0);
    const int udp = uecptest::udp_socket();
    ASSERT_GE(udp, 0);
    const Bytes remote1 = uecptest::frame(ps_element("FRAMEONE"));
    ASSERT_TRUE(uecptest::send_all(client, remote1.data(), remote1.size()));
    EXPECT_TRUE(eventually([&] { return uecptest::script(*c->rds, GroupPs) == "FRAMEONE"; }))
        << uecptest::script(*c->rds, GroupPs);
    EXPECT_TRUE(eventually([&] { return c->uecp.connected[0] != 0; }));
    const std::string remote2 = "PS=REMOTE2\r\n";
    ASSERT_TRUE(uecptest::send_udp(udp, udpPort, remote2.data(), remote2.size()));
    EXPECT_TRUE(eventually([&] { return uecptest::script(*c->rds, GroupPs) == "REMOTE2"; }))
        << uecptest::script(*c->rds, GroupPs);

    // 10,000 malformed frames and lines, half to each server: wrong checksums, lengths that lie,
    // broken byte stuffing, random bodies and bytes; 9 KB lines, lines of NULs, random text. (A
    // frame cut off without its end byte takes everything up to the next end byte with it, as
    // the receiver scans, so the random runs end with one.)
    std::mt19937 random(1234);
    for (int i = 0; i < 5000; ++i) {
        const Bytes f = uecptest::malformed_frame(i, random);
        ASSERT_TRUE(uecptest::send_all(client, f.data(), f.size())) << i;
        const std::string line = uecptest::malformed_line(i, random);
        uecptest::send_udp(udp, udpPort, line.data(), line.size());
    }
    // Datagrams that find the server's receive queue full are dropped on the way (the flood may
    // still fill it): the client sends its line again until it is on air. Once it is, the text
    // server has taken every line of the flood before it (some of them set a PS of their own: a
    // 9 KB "PS=XXX..." is cut to eight characters), so the frame after it is the last PS.
    const std::string remote4 = "PS=REMOTE4\r\n";
    bool onAir = false;
    for (int attempt = 0; attempt < 10 && !onAir; ++attempt) {
        ASSERT_TRUE(uecptest::send_udp(udp, udpPort, remote4.data(), remote4.size()));
        onAir = eventually([&] { return uecptest::script(*c->rds, GroupPs) == "REMOTE4"; });
    }
    EXPECT_TRUE(onAir) << uecptest::script(*c->rds, GroupPs);
    const Bytes remote3 = uecptest::frame(ps_element("FRAMETWO"));
    ASSERT_TRUE(uecptest::send_all(client, remote3.data(), remote3.size()));
    EXPECT_TRUE(eventually([&] { return uecptest::script(*c->rds, GroupPs) == "FRAMETWO"; }))
        << uecptest::script(*c->rds, GroupPs);
    app->ApplyNetworkServices();
    EXPECT_EQ(app->GetUecpServer(0), frames) << "the servers keep serving";
    EXPECT_EQ(app->GetUecpServer(1), text);
    EXPECT_EQ(c->uecp.connected[0], 1);

    // The audio passes through the engine after the flood.
    constexpr int kFrames = 1024;
    std::vector<float> block(2 * kFrames, 100.0f);
    for (int b = 0; b < 16; ++b) {
        app->AddPendingSamples(kFrames, false, false);
        app->QueueInputAudio(block.data(), kFrames, 2, 48000, nullptr, false);
    }
    EXPECT_TRUE(testsupport::wait_until([&] { return app->ProcessedFrames() == 16 * kFrames; }));
    close(client);
    close(udp);
    app->Teardown();
    quit.done = true;
    EXPECT_EQ(app->GetUecpServer(0), nullptr);
}

}  // namespace
