#pragma once
// A codec core whose log lines and status messages a test reads back.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "codec/control/quill_logger.h"
#include "codec/control/quillex_core.h"

namespace codectest {

class LineSink : public QuillLogger::LogSink {
public:
    LineSink() : LogSink(QuillLogger::kDebug) {}
    void WriteEntry(const QuillLogger::LogEntry& e) override {
        std::string text = e.text;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(text);
    }
    void WriteLine(const char*, int) override {}
    bool WantsLines() const override { return false; }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

// The core with its logger enabled into a sink of the test's own.
struct LoggedCore {
    QuillexCore core{192000, 2040};
    std::shared_ptr<LineSink> sink = std::make_shared<LineSink>();

    LoggedCore() {
        core.Log().AddSink(sink);
        core.Log().SetEnabled(true);
    }
    // Every line logged so far (the logger stops: later lines are not kept).
    std::vector<std::string> Lines() {
        core.Log().Stop();
        return sink->Texts();
    }
    // The status messages without their dates, oldest first.
    std::vector<std::string> Messages() const {
        std::vector<std::array<char, StatusMessageRing::kTextChars>> copy(StatusMessageRing::kSlots);
        auto* texts = reinterpret_cast<char(*)[StatusMessageRing::kTextChars]>(copy.data());
        const int n = const_cast<QuillexCore&>(core).MessageRing().CopyMessages(texts);
        std::vector<std::string> out;
        const std::regex dated(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (.*))");
        for (int i = 0; i < n; ++i) {
            std::cmatch m;
            out.push_back(std::regex_match(texts[i], m, dated) ? m[1].str() : std::string("<undated> ") + texts[i]);
        }
        return out;
    }
};

// A core for the long computations that start no thread of their own: made once per test
// program, from a suite's set-up, with its logger stopped at once, so that no writer thread runs
// while the tests do (the thread checker has nothing to look at in them). Nothing is logged
// through it; its status messages are kept.
inline QuillexCore& quiet_core() {
    static QuillexCore core(192000, 2040);
    static const bool stopped = (core.Log().Stop(), true);
    (void)stopped;
    return core;
}

// A code word as text of 0 and 1.
inline std::string code_text(uint64_t bits, uint64_t length) {
    std::string s;
    for (uint64_t i = length; i-- > 0;) s += char('0' + ((bits >> i) & 1));
    return s;
}
// count bits of a byte area from bit `from` on, as text of 0 and 1.
inline std::string bits_of(const uint8_t* bytes, size_t from, size_t count) {
    std::string s;
    for (size_t i = from; i < from + count; ++i) s += char('0' + ((bytes[i / 8] >> (7 - i % 8)) & 1));
    return s;
}

inline constexpr const char* kBitstreamError = "Bitstream error - decoding failed. Check the log for details";

}  // namespace codectest
