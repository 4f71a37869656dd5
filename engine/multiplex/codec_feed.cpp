/*
 * Turns the chain's hand-off notes into status lines for the main loop and a sentence for the
 * codec page. Update compares the sample count with that of its previous pass: growth means
 * sending, while a pause of kQuietNs with the codec on means not sending, worded by ReasonText.
 * The mutex guards the text and state shared with PageText.
 */
#include "engine/multiplex/codec_feed.h"

const char* CodecFeedWatch::ReasonText(CodecFeedReason why, bool chainRuns) {
    if (!chainRuns) return "the processing does not run (no input audio)";
    switch (why) {
        case CodecFeedReason::TransmitterOff: return "the FM transmitter is off";
        case CodecFeedReason::MultiplexOff: return "the FM output is off";
        case CodecFeedReason::NotFourTimes: return "the FM output's multiplex does not run at 192 kHz";
        case CodecFeedReason::CodecOff: return "its bit rate is 0";
        case CodecFeedReason::HandedOver: break;
    }
    return "no audio reaches it";
}

std::string CodecFeedWatch::Update(bool codecOn, const CodecFeedReport& report, int64_t nowNs) {
    constexpr auto r = std::memory_order_relaxed;
    const uint64_t samples = report.samples.load(r);
    const uint64_t blocks = report.blocks.load(r);
    std::lock_guard<std::mutex> lock(mutex_);
    // The first pass only takes a baseline, so samples counted before it are no movement.
    const bool moved = seen_ && samples != lastSamples_;
    // While the codec is off the quiet time restarts on each pass: switched on at 10 s and never
    // fed, it is reported from 12 s on.
    if (!seen_ || !codecOn) {
        lastFedNs_ = nowNs;
        blocksAtQuiet_ = blocks;
    }
    seen_ = true;
    lastSamples_ = samples;
    if (!codecOn) {
        state_ = State::Off;
        page_.clear();
        return {};
    }
    if (moved) {
        lastFedNs_ = nowNs;
        blocksAtQuiet_ = blocks;
        if (state_ == State::Sending) return {};
        state_ = State::Sending;
        page_.clear();
        return "Quillex: sending";
    }
    if (state_ == State::NotSending || nowNs - lastFedNs_ < kQuietNs) return {};
    state_ = State::NotSending;
    // An unchanged block count since the last feeding means the chain stands still, which
    // overrides the noted reason. The reason is read only at this change of state, so a later one
    // prints nothing.
    const char* why = ReasonText(CodecFeedReason(report.reason.load(r)), blocks != blocksAtQuiet_);
    page_ = std::string("Not sending: it takes the FM output's multiplex at 192 kHz, and ") + why + ".";
    return std::string("Quillex: not sending - it takes the FM output's multiplex at 192 kHz, and ") + why;
}

std::string CodecFeedWatch::PageText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return page_;
}
