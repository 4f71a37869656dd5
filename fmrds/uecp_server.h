#pragma once
// RDS remote control: one server per port, TCP (one client at a time, a new connection replaces
// the old one) or UDP, taking UECP frames or ASCII command lines. Nothing is ever sent back.
//
// Threads: a listener "UECP Server" owns the listening socket and hands connections (or, for
// UDP, the bound socket) to a worker "UECP Server - Worker" through two semaphores; the worker
// receives and parses. Text commands over TCP run when their line end arrives (a segment may end
// inside a line); a line without an end runs when the client has been quiet for
// kUecpLineQuietMs or closes. A UDP datagram is one message, whole. Stop shuts the sockets down so that blocking calls return, then joins
// both threads; sockets are closed only after their users have ended.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "platform/semaphore.h"
#include "platform/thread_registry.h"

class RdsSettings;
struct UecpConfig;
class UecpListenThread;
class UecpWorkerThread;

constexpr int kUecpBufferSize = 512;
constexpr int kUecpKeepLimit = 256;
constexpr int kUecpFrameBody = 512;
// An ASCII line that came over TCP without its line end is taken as it stands after this long
// without further bytes (or when the connection closes).
constexpr int kUecpLineQuietMs = 500;

class UecpServer {
public:
    UecpServer();
    ~UecpServer();  // stops the server
    UecpServer(const UecpServer&) = delete;
    UecpServer& operator=(const UecpServer&) = delete;

    // Sets the server up for a slot (0-3) and starts its two threads. False when a thread or
    // semaphore could not be made (the server is then stopped again).
    bool Start(int slot, int udp, int port, UecpConfig* config, RdsSettings* settings,
               const CpuAffinitySetting& affinity);
    // Stops both threads and closes the sockets; idempotent.
    void Stop();
    void SetAffinity(const CpuAffinitySetting& affinity);
    int IsUdp() const { return udp; }
    int GetPort() const { return port; }
    // The port actually bound (differs from GetPort when 0 asked for any port); 0 until bound,
    // -1 when the listener ended without serving (socket, bind or listen failed).
    int ListeningPort() const { return boundPort.load(std::memory_order_acquire); }

    // The worker's loop: waits for sessions, receives and parses, until stopped.
    void ParseCommands();
    // The listener's loop.
    void Listen();

    // ---- parsers (worker thread; also driven directly by tests) ----
    // Sets the parser state that lives as long as the server (flags, tags, counters).
    void ResetParser();
    // Processes one receive of ASCII commands (text[length] must be writable).
    void ParseAscii(char* text, int length);
    // Processes the UECP frames in buffer; returns how many bytes, moved to its start, are an
    // unfinished frame to be kept for the next receive.
    int ParseUecp(uint8_t* buffer, int length);
    // Processes one decoded frame (address, sequence, length, elements, CRC).
    void ProcessFrame(const uint8_t* frame, int length);

    // Session starts posted and not yet taken by the worker (at most 1 while it works).
    int PendingSessionStarts();
    int ElementCount(int code) const { return code >= 0 && code < 256 ? elementCounters[code] : 0; }
    int PacketCounter() const { return packetCounter; }
    int ParseFlag() const { return parseFlag; }
    const char* LastRadioText() const { return lastRadioText; }
    int RtPlusValue(int i) const { return i >= 0 && i < 6 ? rtPlus[i] : -1; }
    int RadioTextFromAscii() const { return radioTextFromAscii; }

    // Test setup of a server that runs no threads.
    void Attach(int slot, UecpConfig* config, RdsSettings* settings);

private:
    friend class UecpListenThread;
    friend class UecpWorkerThread;

    bool Stopping() const { return stop.load(std::memory_order_acquire) != 0; }
    void Session();
    void EndSession();
    void CountPacket();
    void ExecuteLine(const char* line);
    void ApplyRadioText(const char* value);
    void ApplyDynamicPs(const char* value);
    void SendTaggedRadioText();
    void ApplyElement(const uint8_t* e, int length, bool main, bool eon, bool dsnMatch, int psn);
    bool AddressPasses(int address) const;
    bool TextsBlocked() const;

    int slot = 0;
    std::atomic<int> listenSocket{-1};
    int clientSocket = -1;  // under socketLock
    std::mutex socketLock;
    std::atomic<uint8_t> sessionActive{0};
    Semaphore go;
    Semaphore done;
    bool semaphoresMade = false;
    RdsSettings* settings = nullptr;
    UecpConfig* config = nullptr;
    int port = 0;
    int udp = 0;
    std::atomic<int> boundPort{0};
    UecpListenThread* listener = nullptr;
    UecpWorkerThread* worker = nullptr;
    std::atomic<uint8_t> stop{0};
    CpuAffinitySetting affinitySetting;
    bool affinityApplied[2] = {false, false};

    // parser state (worker thread)
    uint8_t parseFlag = 0;
    char lastRadioText[65] = {};
    int rtPlus[6] = {-1, -1, -1, -1, -1, -1};
    uint8_t radioTextFromAscii = 0;
    int packetCounter = 0;
    int elementCounters[256] = {};
    uint8_t buffer[kUecpBufferSize + 1] = {};
};

// The bodies of the listener and worker threads.
void uecp_listen_thread(UecpServer* server);
void uecp_worker_thread(UecpServer* server);
// Case-insensitive keyword at the start of line, followed by "=", " " or ":" (or a line break
// directly followed by "="); offset receives where the value starts.
bool match_command_keyword(const char* line, int* offset, const char* keyword);
// Puts a backslash before each of / : < > \ | so that the encoder sends the text literally.
// Returns the length written (out holds at least 2 x n + 1 bytes).
int escape_rds_text(const char* in, int n, char* out);
// RadioText with RT+ markers of two tags (type, start, length each; -1 = none), escaped.
// out holds at least 160 bytes.
void format_rtplus_text(char* out, const char* text, const int* tags);
// Second date minus first date in seconds, plus fraction (both read as UTC calendar times).
double seconds_between_dates(const struct tm& first, double fraction, const struct tm& second);
// Copies a script without its file commands (\R, \F and their quoted names), for scripts that
// arrive from the network. Returns the length written (out holds n + 1 bytes).
int strip_script_file_commands(const char* in, int n, char* out);
// CRC-16 (polynomial 0x1021, initial 0xFFFF, result inverted) of UECP frames.
uint16_t uecp_crc16(const uint8_t* data, int length);
