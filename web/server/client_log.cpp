/*
 * Limits how often a message about a client reaches the sink, with a table keyed by kind and
 * client that holds the last write time and the number of lines held back since. Say decides under
 * the mutex and writes after releasing it. client_excerpt makes a client's bytes printable for use
 * in such a message, and client_log gives the process one shared instance.
 */
#include "web/server/client_log.h"

#include <cstdio>

ClientLog::ClientLog(Sink sink_) : sink(std::move(sink_)) {
    if (!sink)
        sink = [](const std::string& line) {
            std::fputs(line.c_str(), stderr);
            std::fflush(stderr);
        };
}

bool ClientLog::Say(const char* kind, const char* client, const std::string& message, Clock::time_point now) {
    const std::string who = client && *client ? client : "unknown";
    std::string line;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto key = std::make_pair(std::string(kind ? kind : ""), who);
        auto it = entries.find(key);
        if (it == entries.end() && entries.size() >= kEntries) {
            for (auto e = entries.begin(); e != entries.end();)
                e = now - e->second.written >= kInterval ? entries.erase(e) : std::next(e);
            // Still full: every further pair is one entry of its own, said once a minute.
            if (entries.size() >= kEntries) key = {"", "many clients"};
            // Looked up again because the key may now be the shared one, whose own last write time
            // then decides.
            it = entries.find(key);
        }
        if (it != entries.end() && now - it->second.written < kInterval) {
            ++it->second.held;
            return false;
        }
        const long held = it == entries.end() ? 0 : it->second.held;
        // Starts a new minute and resets the count: after a line at 0 s and three held back by 30
        // s, one at 65 s is written and reports 3.
        entries[key] = Entry{now, 0};
        line = message + " (client " + key.second + ")";
        if (held > 0)
            line += " [" + std::to_string(held) + " more like this in the last minute not shown]";
        line += "\n";
    }
    // Called without the lock, so a slow sink does not block the table, but two threads may be in
    // it at once.
    sink(line);
    return true;
}

ClientLog& client_log() {
    static ClientLog log;
    return log;
}

std::string client_excerpt(std::string_view text, size_t limit) {
    std::string out = "\"";
    // The limit counts bytes before escaping; one unprintable byte becomes four characters, so the
    // result can be longer.
    const size_t n = text.size() < limit ? text.size() : limit;
    for (size_t i = 0; i < n; ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
    if (n < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}
