#pragma once
// What reaches the composite codec from the main chain, and the operator's report of it.
//
// The codec takes the multiplex section's composite at four times the block rate (192 kHz); a
// chain without that section hands it nothing, and the codec then sends nothing. Every block's
// output stage notes here whether it handed the codec its frame, and if not, why (the chain's
// workers write relaxed atomics: no lock on the audio threads). The watch, run by the main loop,
// turns the notes into one status line per change and the text of the codec page.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

enum class CodecFeedReason : uint8_t {
    HandedOver = 0,      // the block's new samples went to the codec
    TransmitterOff = 1,  // the chain builds no transmitter output
    MultiplexOff = 2,    // the transmitter output carries no multiplex (the FM output is off)
    NotFourTimes = 3,    // the multiplex does not run at four times the block rate
    CodecOff = 4,        // the codec link took no audio (switched off, or no bit rate)
};

struct CodecFeedReport {
    std::atomic<uint64_t> blocks{0};   // blocks whose output stage noted their hand-off
    std::atomic<uint64_t> samples{0};  // samples handed to the codec
    std::atomic<uint8_t> reason{0};    // the latest block's CodecFeedReason

    void Note(CodecFeedReason why, int handed) {
        if (handed > 0) samples.fetch_add(uint64_t(handed), std::memory_order_relaxed);
        reason.store(uint8_t(why), std::memory_order_relaxed);
        blocks.fetch_add(1, std::memory_order_relaxed);
    }
};

class CodecFeedWatch {
public:
    // How long the codec may get nothing, while it is on, before that is reported: the chain's
    // start-up and a change of its rate plan pass within it.
    static constexpr int64_t kQuietNs = 2000000000;

    // One pass (main loop): the codec's switch, the chain's notes and the time. Returns the
    // status line to print ("" when nothing changed): "Quillex: sending" once samples reach the
    // codec, "Quillex: not sending - ..." with the reason once none did for kQuietNs.
    std::string Update(bool codecOn, const CodecFeedReport& report, int64_t nowNs);
    // The codec page's words for the state reported last ("" while the codec is off or sends).
    std::string PageText() const;

    // The reason's words, as the status line and the page give them.
    static const char* ReasonText(CodecFeedReason why, bool chainRuns);

private:
    enum class State { Off, Sending, NotSending };
    mutable std::mutex mutex_;
    State state_ = State::Off;
    std::string page_;
    bool seen_ = false;
    uint64_t lastSamples_ = 0;
    int64_t lastFedNs_ = 0;  // when samples last moved on, or the codec was switched on
    uint64_t blocksAtQuiet_ = 0;
};
