#pragma once
// The web server's messages about its clients, on standard error: at most one line per kind and
// client address a minute. The lines held back are counted, and the count is given with the next
// line of that kind about that client. What a client sent appears only as a short excerpt with
// its unprintable bytes escaped, so no request can flood the log.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

class ClientLog {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(const std::string&)>;
    // The lines go to the sink (standard error when none is given).
    explicit ClientLog(Sink sink = nullptr);

    // Writes "<message> (client <address>)" and a line end, unless a line of this kind about this
    // client was written less than a minute before `now`; then the line is only counted. True
    // when it was written.
    bool Say(const char* kind, const char* client, const std::string& message, Clock::time_point now = Clock::now());

    static constexpr std::chrono::seconds kInterval{60};
    // Kinds and clients remembered at once; past that, the clients not heard of in the last
    // minute are forgotten, and while the table is still full every new pair shares one entry.
    static constexpr size_t kEntries = 256;

private:
    struct Entry {
        Clock::time_point written;
        long held = 0;
    };
    std::mutex mutex;
    Sink sink;
    std::map<std::pair<std::string, std::string>, Entry> entries;
};

// The process's log of client messages.
ClientLog& client_log();

// A client's text as a log shows it: at most `limit` bytes, quotes, backslashes and unprintable
// bytes escaped, and the full length named when it was cut.
std::string client_excerpt(std::string_view text, size_t limit = 80);
