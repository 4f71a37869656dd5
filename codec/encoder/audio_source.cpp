/*
 * Turns the host's sample records into packets on a separate encoding thread. The host side writes
 * records to a ring and posts their count; EncodeLoop waits for a block's worth, and EncodeBlock
 * reduces it to the codec rate, encodes, packs and hands it to the sender. The payload is built
 * front to back: an optional reset section, two pilot phase bytes, RDS bytes, then the channel
 * codes, so each part needs the length of those before it. The two sides talk through atomics;
 * resetPending_ is how either one asks for the next coded block to carry a reset section.
 */
#include "codec/encoder/audio_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "codec/control/quillex_core.h"
#include "codec/transport/vxp_sender.h"
#include "platform/thread_registry.h"

namespace {

// The compression before the byte is cut to its low 8 bits; it never decreases with v.
uint32_t compress_wide(uint32_t v) {
    // Each threshold halves what lies above it, from the largest down, so large values are
    // squeezed repeatedly. For example 100 becomes 64 + 18 = 82 at T = 64, then 32 + 25 = 57 at T
    // = 32.
    if (v > 32)
        for (uint32_t T : {8192u, 4096u, 2048u, 1024u, 512u, 256u, 128u, 64u, 32u})
            if (v > T) v = T + ((v - T) >> 1);
    return v;
}

}  // namespace

// Inputs up to 57343 compress to at most 255. From 57344 on the wide form is 256 or more and the
// byte wraps, starting again at 0.
uint8_t codec_compress_value(uint32_t v) { return uint8_t(compress_wide(v) & 0xFF); }

uint32_t codec_smallest_with_compressed(uint8_t byte) {
    // Values up to 32 are their own form; above, the first v whose widened form reaches the
    // byte (it is monotonic, so bisection finds it).
    if (byte <= 32) return byte;
    // Byte 57 yields 100, since 99 still compresses to 56. The upper bound compresses to far more
    // than 255, so an answer lies inside the interval for each byte.
    uint32_t lo = 33, hi = 1u << 30;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (compress_wide(mid) < byte) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

namespace {

constexpr uint32_t kResetStateBytes = 36;

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

AudioSource::AudioSource(VXPSender* sender, QuillexCore* core)
    : core_(core),
      codecRate_(uint32_t(core->InternalSettings().GetInt(QuillexInternalIntKey::CodecRate))),
      ring_(core, "AudioSource.inputBuffer"),
      coder_(*core),
      legacyCoder_(*core),
      rds_(*core),
      sender_(sender),
      stamper_(*core) {
    auto& settings = core_->Settings();
    inputRate_.store(uint32_t(core_->InternalSettings().GetInt(QuillexInternalIntKey::HostSampleRate)));
    mono_.store(settings.GetBool(QuillexBoolKey::Mono));
    bitRate_.store(settings.GetInt(QuillexIntKey::Bitrate));
    samples_.Init();
    for (AudioFrame& f : staging_) f.level = 1.0f;
    lastTime_ = steady_ns();
    if (settings.GetInt(QuillexIntKey::StreamFormat) <= 1) {
        static constexpr const char* kLegacyNote =
            "You're using a legacy Quillex stream format. Update all encoders and decoders and then switch to the "
            "new format for improved audio quality and codec behavior.";
        core_->MessageRing().PostDated(0, 0, "{}", kLegacyNote);
        core_->Log().Log(QuillLogger::kInfo, "{}", kLegacyNote);
    }
    RestartRateMeasurement(inputRate_.load());
    // Start waits for the thread's registration; the CPU mask and the priority follow it.
    running_.store(true);
    // EncodeLoop leaves as soon as it reads running_ as false, which is why the flag is set before
    // the thread starts.
    thread_.Start(kPriorityUnchanged);
    const pthread_t handle = thread_.Handle();
    if (handle != 0) {
        const uint64_t mask = core_->CpuPlacementSetting();
        // A mask of 0 leaves the thread's placement as it is.
        if (mask != 0) {
            bool restricted = false;
            set_thread_affinity(handle, mask, restricted);
        }
        thread_.SetPriority(settings.GetInt(QuillexIntKey::EncoderPriority), false);
    }
}

// The encoding thread goes first because EncodeBlock may start the stamper; once that thread has
// stopped, nothing there can start it again.
AudioSource::~AudioSource() {
    StopEncoding();
    if (stamper_.IsRunning()) stamper_.Stop();
}

// The exchange lets a second call, such as the destructor's after an explicit stop, return at
// once. running_ is cleared before Abort so that a loop released from its wait finds it false and
// does not encode another block.
void AudioSource::StopEncoding() {
    if (stopped_.exchange(true)) return;
    running_.store(false, std::memory_order_release);
    samples_.Abort();
    thread_.Stop();
}

// ---- host side -------------------------------------------------------------------------------

// The host side drops what the ring holds while the encoding thread may be reading it; the RDS
// encoder, which that thread runs, starts afresh there with the next block.
void AudioSource::EmptyInput() {
    // The posted count is reset along with the ring, or the encoding thread would go on waiting
    // for samples that were dropped. A block whose wait had already succeeded can still find the
    // ring short; EncodeBlock drops such a block.
    ring_.DropHeld();
    samples_.Reset();
    rdsResetPending_.store(true, std::memory_order_release);
    resetPending_.store(true, std::memory_order_relaxed);
}

bool AudioSource::WriteSamples(const AudioFrame* records, uint32_t n) {
    const uint32_t rate = inputRate_.load(std::memory_order_relaxed);
    // Records held at the old rate would otherwise end up in one block with records at the new
    // one. ringRate_ remembers the rate of the ring's contents.
    if (rate != ringRate_) {
        ringRate_ = rate;
        EmptyInput();
    }
    const size_t written = ring_.Write(records, n);
    // A partial write would leave a gap in the signal, so the part that did fit is dropped too and
    // the caller gets false.
    if (written < n) {
        core_->Log().Log(QuillLogger::kError, "Input buffer full, resetting buffers in audiosource");
        EmptyInput();
        return false;
    }
    // Posted after the write, so a wait that succeeds finds its records already in the ring.
    samples_.Post(int32_t(n));
    return true;
}

// Each average is a pair, a weight w and a weighted sum y of seconds per sample, read as w / y.
// The first starts at the nominal rate with weight 1 and skips ten windows before it moves; the
// second starts empty. A measured_ of 0 stands for no result yet, and a rate of 0 avoids the
// division.
void AudioSource::RestartRateMeasurement(uint32_t rate) {
    c1_ = 10;
    w1_ = 1.0;
    y1_ = rate ? 1.0 / double(rate) : 0.0;
    c2_ = 0;
    w2_ = y2_ = 0.0;
    measured_.store(0.0, std::memory_order_relaxed);
}

void AudioSource::SetSampleRate(uint32_t rate) {
    // An unchanged rate must leave the averages alone, since repeated calls would otherwise keep
    // throwing the measurement away. On a change c1_ is kept, so windows still to be skipped go on
    // counting down.
    if (rate == inputRate_.load(std::memory_order_relaxed)) return;
    inputRate_.store(rate, std::memory_order_relaxed);
    w1_ = 1.0;
    y1_ = rate ? 1.0 / double(rate) : 0.0;
    c2_ = 0;
    w2_ = y2_ = 0.0;
    measured_.store(0.0, std::memory_order_relaxed);
}

void AudioSource::MeasureRate(int64_t nowNs, double amount) {
    // A restart asked for by the encoding thread (a reset request) is made here, on the side
    // that owns the measurement.
    if (restartMeasurement_.exchange(false, std::memory_order_acq_rel))
        RestartRateMeasurement(inputRate_.load(std::memory_order_relaxed));
    accumulated_ += amount;
    // A window closes once it holds one nominal second of samples: at 48000 Hz, after 48000 of
    // them.
    if (uint32_t(accumulated_) < inputRate_.load(std::memory_order_relaxed)) return;
    const int64_t dt = nowNs - lastTime_;
    // A window should last about a second. One outside 0.5 to 1.5 s points to a stall or a burst,
    // and would pull the slow averages off, so it is not counted.
    if (dt > 1500000000LL || dt < 500000000LL) {
        core_->Log().Log(QuillLogger::kWarning,
                         "System time offset detected, time difference is {} in sample rate measurement",
                         double(dt) * 1e-9);
    } else {
        if (c1_ > 0) {
            --c1_;
        } else {
            const double x = accumulated_ / (double(dt) * 1e-9);
            if (x != 0.0) {
                w1_ = w1_ * 0.999 + 0.001;
                // Averages periods, not rates, with weight 0.001 for the new window. A window of
                // 48000 samples in 1.001 s has a period 0.1 % above nominal, which moves y1_ by
                // only a millionth of its value.
                y1_ = (1.0 / x) * 0.001 + 0.999 * y1_;
            }
        }
        const double e1 = (w1_ <= 0.0 || y1_ == 0.0) ? 0.0 : w1_ / y1_;
        if (c2_ > 0) {
            --c2_;
        } else if (e1 != 0.0) {
            const double z = 1.0 / e1;
            w2_ = w2_ * 0.9999 + 0.0001;
            // The second stage smooths the first ten times more slowly. Because w2_ grows along
            // with y2_, the quotient is right from the start: after one step it is 0.0001 /
            // (0.0001 z), which is e1.
            y2_ = z * 0.0001 + 0.9999 * y2_;
        }
        measured_.store((w2_ <= 0.0 || y2_ == 0.0) ? 0.0 : w2_ / y2_, std::memory_order_relaxed);
    }
    // Done for rejected windows as well, so one stall spoils one window and not those after it.
    lastTime_ = nowNs;
    accumulated_ = 0.0;
}

double AudioSource::MeasuredRate() const { return measured_.load(std::memory_order_relaxed); }

void AudioSource::SetPilotFlag(bool on) {
    pilotFlag_.store(on, std::memory_order_relaxed);
    core_->InternalSettings().SetBool(QuillexInternalBoolKey::PilotPresent, on);
}

void AudioSource::SetPilotLevel(float level) {
    // Scaled so that about 0.18 reads as full scale; this capped value goes into byte 0 of the
    // reset block, while the setting receives the unscaled level.
    pilotLevel_.store(std::min(level * 5.5555553f, 1.0f), std::memory_order_relaxed);
    core_->InternalSettings().SetFloat(QuillexInternalFloatKey::PilotLevel, level);
}

bool AudioSource::WriteAncillaryData(const uint8_t* bytes, int32_t length, int32_t kind, bool repeat) {
    // Kind 2 discards data still waiting and then acts as kind 1; with length 0 it merely cancels.
    // Other kinds are refused while the slot is taken. EncodeBlock answers kind 1 with a reset
    // section in the next coded block, while other kinds wait until a reset falls due.
    if (kind == 2) {
        ancillaryLength_.store(0, std::memory_order_release);
        kind = 1;
    }
    if (ancillaryLength_.load(std::memory_order_acquire) != 0 || length < 0 || length > kMaxAncillary) return false;
    if (length > 0) std::memcpy(ancillary_, bytes, size_t(length));
    ancillaryKind_.store(kind, std::memory_order_relaxed);
    ancillaryRepeat_.store(repeat, std::memory_order_relaxed);
    // The length is the hand-over word: stored last.
    ancillaryLength_.store(length, std::memory_order_release);
    return true;
}

double AudioSource::RandomizeCounter() {
    const double counter = sender_->RandomizeCounter();
    // Pushes the count towards the reset interval: a million samples are about 5.2 s at 192000 Hz,
    // so with a shorter interval the next coded block carries a reset.
    samplesSinceReset_.store(1000000, std::memory_order_relaxed);
    return counter;
}

void AudioSource::ResetSentBitrate() { sender_->ResetSentBitrate(); }
float AudioSource::GetSentBitrate() const { return sender_->GetSentBitrate(); }

// ---- encoding thread -------------------------------------------------------------------------

void AudioSource::EncodeLoop() {
    LinuxThreadAllowNice();
    const uint32_t block = uint32_t(core_->BlockSize());
    while (running_.load(std::memory_order_acquire)) {
        const uint32_t r = inputRate_.load(std::memory_order_relaxed);
        const uint32_t R = uint32_t(core_->SampleRate());
        const uint64_t wide = R ? uint64_t(block) * r / R : 0;
        // Input samples that span one core block: 4096 at a core rate of 192000 Hz become 1024 at
        // 48000 Hz. The product is 64 bits wide so it cannot overflow, and the cap at kMaxBlock +
        // 1 keeps an oversized block recognisable as unusable.
        uint32_t n = uint32_t(std::min<uint64_t>(wide, kMaxBlock + 1));
        // A rate that gives no block or one larger than the staging array makes no packets: its
        // samples are taken a core block at a time and dropped.
        const bool usable = BlockSizeUsable(n, r, n, 1, false);
        if (!usable) n = std::max<uint32_t>(1, std::min(block, kMaxBlock));
        if (!samples_.Wait(int32_t(n))) break;
        // Checked again because the stop may have come during the wait.
        if (!running_.load(std::memory_order_acquire)) break;
        if (usable) {
            EncodeBlock(n, r);
        } else {
            // Reading keeps the ring from filling up, which would make WriteSamples fail and empty
            // the input over and over.
            ring_.Read(staging_, n);
            blocksDone_.fetch_add(1, std::memory_order_release);
        }
    }
}

// Reports a refusal once per rate and format class instead of once per block. EncodeLoop calls
// with whole false because it does not know the codec count yet; if its partial success cleared
// refusedRate_, a rate that EncodeBlock refuses would be logged again with each block.
bool AudioSource::BlockSizeUsable(uint32_t n, uint32_t r, uint32_t m, int32_t f, bool whole) {
    const bool legacy = f == 0;
    const bool ok = n >= 1 && n <= kMaxBlock && m >= 1 && (!legacy || m <= LegacyEncoder::kMaxSamples);
    if (ok) {
        if (whole) refusedRate_ = 0;
        return true;
    }
    if (refusedRate_ != r || refusedLegacy_ != legacy) {
        refusedRate_ = r;
        refusedLegacy_ = legacy;
        core_->Log().Log(QuillLogger::kError,
                         "Input sample rate {} Hz gives blocks of {} input and {} codec samples; no packets are "
                         "made at this rate",
                         r, n, m);
        core_->MessageRing().PostDated(2, 0, "Input sample rate {} Hz cannot be coded; no packets are sent", r);
    }
    return false;
}

// Leaves at most one of the three encoders alive. PrepareResetPacket depends on this, as it picks
// its branch by which pointer is set and not by the format.
bool AudioSource::ChooseEncoder(int32_t f) {
    if (f < 0) {
        if (!formatRefused_ || refusedFormat_ != f) {
            formatRefused_ = true;
            refusedFormat_ = f;
            core_->Log().Log(QuillLogger::kError, "Stream format {} does not exist; no packets are made", f);
        }
        return false;
    }
    formatRefused_ = false;
    bool created = false;
    if (f == 0) {
        if (!legacyEncoder_) {
            legacyEncoder_ = LegacyEncoder::Create(core_);
            doubleEncoder_.reset();
            floatEncoder_.reset();
            created = true;
        }
    } else if (f == 1 || f == 2) {
        if (!doubleEncoder_) {
            floatEncoder_.reset();
            legacyEncoder_.reset();
            doubleEncoder_ = Encoder<double, 0>::Create(core_);
            created = true;
        }
    } else if (!floatEncoder_) {
        // Formats above 3 code with the float encoder (their number still goes out in byte 0).
        doubleEncoder_.reset();
        legacyEncoder_.reset();
        floatEncoder_ = Encoder<float, 4>::Create(core_);
        created = true;
    }
    // A new encoder shares no history with the receivers, so its first block must carry a reset.
    // The flag also stays set after a failed creation, until a block gets as far as the reset
    // decision.
    if (created) resetPending_.store(true, std::memory_order_relaxed);
    const bool present = f == 0 ? bool(legacyEncoder_) : (f <= 2 ? bool(doubleEncoder_) : bool(floatEncoder_));
    if (!present) {
        // Tried again with the next block.
        if (!allocationFailed_)
            core_->Log().Log(QuillLogger::kError, "No encoder for stream format {}; retrying with the next block", f);
        allocationFailed_ = true;
        return false;
    }
    allocationFailed_ = false;
    return true;
}

void AudioSource::EncodeBlock(uint32_t n, uint32_t r) {
    auto& settings = core_->Settings();
    const uint32_t R = uint32_t(core_->SampleRate());
    const uint32_t got = uint32_t(ring_.SlidingRead(staging_, n, n));
    // The ring was emptied between the wait and this read. The missing tail is zeroed and the
    // block counted as done, but nothing is sent.
    if (got < n) {
        for (uint32_t i = got; i < n; ++i) {
            staging_[i].channel1 = staging_[i].channel2 = staging_[i].channel3 = 0.0f;
            staging_[i].pilotPhase = staging_[i].rds = 0.0f;
        }
        core_->Log().Log(QuillLogger::kWarning, "Not enough audio data to send: {} {}", ring_.Held(), n);
        blocksDone_.fetch_add(1, std::memory_order_release);
        return;
    }
    float p = 0.0f;
    for (uint32_t i = 0; i < n; ++i) p = std::max(p, std::fabs(staging_[i].level));

    // GPS stamp.
    float stampPosition = -1.0f;
    int32_t stampCode = 0;
    bool stampPresent = false;
    if (settings.GetBool(QuillexBoolKey::GpsStamping)) {
        if (!stamper_.IsRunning()) stamper_.Start();
        double measured;
        if (settings.GetBool(QuillexBoolKey::ResetRequest)) {
            // Cleared at once so that one request acts once. The averages belong to the host side,
            // so they are only flagged for a restart; measured_ is zeroed here so that no block
            // uses the old rate meanwhile.
            settings.SetBool(QuillexBoolKey::ResetRequest, false);
            stamper_.Reset();
            restartMeasurement_.store(true, std::memory_order_release);
            measured_.store(0.0, std::memory_order_relaxed);
            measured = 0.0;
        } else {
            measured = measured_.load(std::memory_order_relaxed);
        }
        stampPresent = stamper_.Match(n, measured, stampPosition, stampCode);
    } else if (stamper_.IsRunning()) {
        stamper_.Stop();
    }

    // Codec channels.
    uint32_t m = 0;
    if (R == 176400) {
        // Input samples per codec sample, with linear interpolation between neighbours. At 176400
        // Hz s is about 4.594, so 1764 records give 384 codec samples, and sample 1 mixes records
        // 4 and 5 with weights of about 0.406 and 0.594.
        const float s = float(r) * (1.0f / 38400.0f);
        m = uint32_t(float(n) / s + 0.5f);
        m = std::min(m, kMaxBlock);
        for (uint32_t i = 0; i < m; ++i) {
            const float x = float(i) * s;
            const uint32_t j = std::min(uint32_t(x), n - 1);
            // The last record stands in for its missing neighbour at the block's end.
            const uint32_t j1 = std::min(j + 1, n - 1);
            const float f = x - float(j);
            channels_[i] = staging_[j].channel1 * (1.0f - f) + staging_[j1].channel1 * f;
            channels_[kMaxBlock + i] = staging_[j].channel2 * (1.0f - f) + staging_[j1].channel2 * f;
            channels_[2 * kMaxBlock + i] = staging_[j].channel3 * (1.0f - f) + staging_[j1].channel3 * f;
        }
    } else {
        // Plain decimation: receivers rely on its timing.
        const uint32_t k = codecRate_ ? r / codecRate_ : 0;
        // An input rate below the codec rate gives k = 0 and so m = 0, which BlockSizeUsable then
        // refuses. With k = 5 and n = 1024, m is 204 and the last four records go unused.
        m = (k == 0 || k > n) ? 0 : n / k;
        for (uint32_t i = 0; i < m; ++i) {
            channels_[i] = staging_[i * k].channel1;
            channels_[kMaxBlock + i] = staging_[i * k].channel2;
            channels_[2 * kMaxBlock + i] = staging_[i * k].channel3;
        }
    }

    const int32_t f = settings.GetInt(QuillexIntKey::StreamFormat);
    // Tested before the reset decision, so a refused block neither restarts the reset count nor
    // takes waiting ancillary data.
    if (!BlockSizeUsable(n, r, m, f, true) || !ChooseEncoder(f)) {
        blocksDone_.fetch_add(1, std::memory_order_release);
        return;
    }

    // Reset decision.
    const float g = settings.GetFloat(QuillexFloatKey::ResetInterval);
    // Counts input samples and is compared with the interval in seconds times the input rate: 2 s
    // at 48000 Hz is due after 96000 samples.
    const uint32_t since = samplesSinceReset_.load(std::memory_order_relaxed) + n;
    samplesSinceReset_.store(since, std::memory_order_relaxed);
    bool reset = false;
    if (ancillaryLength_.load(std::memory_order_acquire) > 0 && ancillaryKind_.load(std::memory_order_relaxed) == 1) {
        reset = true;
        resetPending_.store(true, std::memory_order_relaxed);
        repeatPending_.store(false, std::memory_order_relaxed);
    } else if (repeatPending_.load(std::memory_order_relaxed)) {
        reset = true;
        resetPending_.store(true, std::memory_order_relaxed);
        repeatPending_.store(false, std::memory_order_relaxed);
    } else if (since > uint32_t(g * float(r))) {
        reset = true;
    } else if (resetPending_.load(std::memory_order_relaxed)) {
        reset = true;
    }
    // Cleared for each block, so the loss message below can only concern data taken by this block.
    ancillarySent_ = 0;
    const uint32_t H = reset ? PrepareResetPacket() : 0;

    // RDS section.
    if (rdsResetPending_.exchange(false, std::memory_order_acq_rel)) rds_.Reset();
    rds_.SetSampleRate(r);
    // Written two bytes past the reset section, which leaves room for the pilot phase filled in
    // below.
    const uint32_t L = rds_.EncodeBlock(staging_, n, payload_ + H + 2);
    const float rdsLevel = rds_.GetLevel();
    // About 0.09 already reads as full scale. The reset section of this block is finished by now,
    // so the value shows up in the next one.
    rdsLevel_.store(std::min(rdsLevel * 11.111111f, 1.0f), std::memory_order_relaxed);
    core_->InternalSettings().SetFloat(QuillexInternalFloatKey::RdsLevel, rdsLevel);

    // Pilot phase of the last record.
    float phi = staging_[n - 1].pilotPhase;
    // Brings a phase from -1 to 0 into one cycle. The phase is sent as a 16-bit fraction, high
    // byte first: 0.25 becomes 16384, bytes 64 and 0. A phase of exactly 1 wraps to 0, as just the
    // low 16 bits are sent.
    if (phi < 0.0f) phi += 1.0f;
    const uint32_t v = uint32_t(phi * 65536.0f);
    payload_[H] = uint8_t(v >> 8);
    payload_[H + 1] = uint8_t(v);

    // Encode.
    float energy = 0.0f;
    uint64_t count = 0;
    int32_t e = 0;
    // A nonzero return means the third channel has nothing to send, and PackChannels then leaves
    // it out.
    if (f == 0) e = legacyEncoder_->EncodeBlock(channels_, codes_, m, energy, count);
    else if (f <= 2) e = doubleEncoder_->EncodeBlock(channels_, codes_, m, energy, count);
    else e = floatEncoder_->EncodeBlock(channels_, codes_, m, energy, count);

    // Pack within what a packet can carry.
    const int32_t b = bitRate_.load(std::memory_order_relaxed) * (mono_.load(std::memory_order_relaxed) ? 2 : 1);
    const uint32_t header = uint32_t(VXPSender::HeaderBytes(f, stampPresent, p));
    // The header's size varies with the format, the stamp and the level, so the room for the
    // payload is worked out anew for each block.
    const uint32_t capacity = uint32_t(VXPSender::kLargestPacket) - header;
    const Packed packed = PackChannels(m, H, L, e != 0, b, f, capacity);
    const uint32_t payloadLength = packed.end + packed.third;

    BlockReport report;
    report.inputCount = n;
    report.codecCount = m;
    report.format = f;
    report.resetLength = H;
    report.rdsLength = L;
    report.payloadLength = payloadLength;
    report.difference = packed.difference;
    report.thirdEmpty = e != 0;
    report.stampPresent = stampPresent;
    report.stampCode = stampCode;
    report.durationUs = uint64_t(m) * 1000000u / codecRate_;
    report.energy = energy;
    // These pointers lead into member buffers that the next block overwrites, so OnBlockEncoded
    // must copy whatever it wants to keep.
    report.payload = payload_;
    report.codes = codes_;
    report.input = channels_;

    // The block's length at the core rate: 1024 records at 48000 Hz are 4096 samples at 192000 Hz.
    // r is not 0 here, because EncodeLoop finds no usable block for such a rate.
    const uint32_t sampleCount = uint32_t(uint64_t(n) * R / r);
    size_t P = 0;
    int32_t reported;
    if (packed.failed || payloadLength > capacity) {
        // No packet: the receivers lose this block, so the next one starts over with a reset
        // block; the rate control is told the size the block needed.
        sender_->SkipPacket(int32_t(sampleCount));
        resetPending_.store(true, std::memory_order_relaxed);
        if (ancillarySent_ > 0)
            core_->Log().Log(QuillLogger::kError, "Ancillary data of {} bytes lost with the block", ancillarySent_);
        // A failed pack may stop at a small length, so at least the full capacity is reported.
        // With capacity 1400, header 20, H 41 and a pack that stopped at 300, the result is 1379.
        // Reset bytes are left out here and for sent packets, so they do not count against the bit
        // rate.
        reported = int32_t(std::max(payloadLength, capacity) + header) - int32_t(H);
        ReportOutage(true, std::max(payloadLength, capacity) + header);
    } else {
        // Rescales the stamp position to 192 kHz samples: 100 at 48000 Hz becomes 400. Without a
        // match the initial -1 stays negative.
        const float position = float(192000.0f * stampPosition / float(r));
        report.stampPosition = position;
        P = sender_->Write(payload_, f, payloadLength, int32_t(sampleCount), H != 0, position, p, packed.difference,
                           e != 0, pilotFlag_.load(std::memory_order_relaxed) ? 1 : 0, stampPresent,
                           uint32_t(stampCode))
                .length;
        reported = int32_t(P) - int32_t(H);
        ReportOutage(false, P);
    }
    report.packetLength = P;
    // Called for lost blocks too, so the encoder gets a size for each block it coded.
    if (f == 0) legacyEncoder_->ReportPacket(report.durationUs, reported, count, energy);
    else if (f <= 2) doubleEncoder_->ReportPacket(report.durationUs, reported, int32_t(2 * m), count, energy);
    else floatEncoder_->ReportPacket(report.durationUs, reported, int32_t(2 * m), count, energy);
    OnBlockEncoded(report);
    // P stays 0 when the block was skipped; blocksDone_ counts that block all the same.
    if (P) packetsMade_.fetch_add(1, std::memory_order_release);
    blocksDone_.fetch_add(1, std::memory_order_release);
}

// Logs only the change into and out of an outage, not each lost block.
void AudioSource::ReportOutage(bool failed, size_t length) {
    if (failed && !inOutage_) {
        inOutage_ = true;
        core_->Log().Log(QuillLogger::kError, "Encoded block of {} bytes does not fit a packet; block not sent",
                         length);
        core_->MessageRing().PostDated(2, 0, "Encoded blocks do not fit a packet; packets are being lost");
    } else if (!failed && inOutage_) {
        inOutage_ = false;
        core_->Log().Log(QuillLogger::kInfo, "Encoded blocks fit a packet again");
    }
}

// Builds the reset section at the start of payload_ and returns its length. Mono and bit rate are
// taken from the settings here, so encoder and receivers change over with the same block.
// resetPending_ is cleared early, so a request raised later, for instance when this block is lost,
// leads to a further reset.
uint32_t AudioSource::PrepareResetPacket() {
    auto& settings = core_->Settings();
    const bool mono = settings.GetBool(QuillexBoolKey::Mono);
    mono_.store(mono, std::memory_order_relaxed);
    int32_t bitRate = settings.GetInt(QuillexIntKey::Bitrate);
    bitRate_.store(bitRate, std::memory_order_relaxed);
    core_->Log().Log(QuillLogger::kTrace, "Preparing reset packet");
    samplesSinceReset_.store(0, std::memory_order_relaxed);
    resetPending_.store(false, std::memory_order_relaxed);

    bool t = false, u = false, a = false;
    uint32_t q = 1;
    int32_t s = 0;
    int32_t X = 0;
    const int32_t format = settings.GetInt(QuillexIntKey::StreamFormat);
    if (doubleEncoder_) {
        doubleEncoder_->WriteResetState(resetBlock_ + 5);
        doubleEncoder_->SetStreamFormat(format);
        X = doubleEncoder_->Configure(uint32_t(bitRate), false, false, 1, 0, false);
    } else if (floatEncoder_) {
        a = ancillaryLength_.load(std::memory_order_acquire) > 0;
        t = settings.GetBool(QuillexBoolKey::PlusMode);
        if (t) {
            u = settings.GetBool(QuillexBoolKey::VariableBitrate);
            // The step factor travels compressed: the encoder uses what receivers read back.
            q = codec_smallest_with_compressed(codec_compress_value(uint32_t(settings.GetInt(QuillexIntKey::VbrBits))));
            s = settings.GetInt(QuillexIntKey::VbrQuality);
        }
        floatEncoder_->WriteResetState(resetBlock_ + 5);
        floatEncoder_->SetStreamFormat(format);
        X = floatEncoder_->Configure(uint32_t(bitRate), t, u, int32_t(q), s > 0 ? uint32_t(s) : uint32_t(bitRate), mono);
    } else if (legacyEncoder_) {
        legacyEncoder_->WriteResetState(resetBlock_ + 5);
        X = legacyEncoder_->Configure(uint32_t(bitRate));
        // Receivers configure from the rate the block carries: the one the encoder really uses.
        bitRate = legacyEncoder_->State().GetRate();
    }
    // Configure's result sets the escape width of both coders, which PackChannels reads later in
    // the same block.
    legacyCoder_.SetRange(bitRate);
    legacyCoder_.SetEscapeBits(X);
    coder_.SetEscapeBits(uint64_t(X));

    resetBlock_[0] = mono ? 0 : uint8_t(pilotLevel_.load(std::memory_order_relaxed) * 255.0f + 0.5f);
    resetBlock_[1] = uint8_t(rdsLevel_.load(std::memory_order_relaxed) * 255.0f + 0.5f);
    resetBlock_[2] = uint8_t(uint32_t(bitRate) >> 8);
    resetBlock_[3] = uint8_t(bitRate);
    // Flag bits for receivers, set from the same locals that decide the layout below, so flags and
    // sections agree. Plus mode with mono, for example, adds 0x40 and 0x08.
    resetBlock_[4] = uint8_t((callerFlag_.load(std::memory_order_relaxed) ? 0x80 : 0) | (t ? 0x40 : 0) |
                             (u ? 0x20 : 0) | (a ? 0x10 : 0) | (mono ? 0x08 : 0));
    uint32_t H;
    // Plus mode sends 33 of the 41 bytes: 0 to 16, 21 to 34, and 39 to 40. Bytes 17 to 20 and 35
    // to 38 are left out.
    if (t) {
        std::memcpy(payload_, resetBlock_, 17);
        std::memcpy(payload_ + 17, resetBlock_ + 21, 14);
        std::memcpy(payload_ + 31, resetBlock_ + 39, 2);
        H = 33;
    } else {
        std::memcpy(payload_, resetBlock_, kResetBytes);
        H = uint32_t(kResetBytes);
    }
    if (u) {
        const uint32_t second = s > 0 ? uint32_t(s) : uint32_t(bitRate);
        // A setting of 101 compresses to 57, whose smallest source value is 100. The encoder was
        // configured with 100, and compressing that gives 57 again, so both ends use the same step
        // factor.
        payload_[H] = codec_compress_value(q);
        payload_[H + 1] = uint8_t(second >> 8);
        payload_[H + 2] = uint8_t(second);
        H += 3;
    }
    if (a) {
        const int32_t length = ancillaryLength_.load(std::memory_order_acquire);
        // The length goes out low byte first, unlike the bit rates above: 300 is sent as 44, then
        // 1.
        payload_[H] = uint8_t(length);
        payload_[H + 1] = uint8_t(length >> 8);
        std::memcpy(payload_ + H + 2, ancillary_, size_t(length));
        H += 2 + uint32_t(length);
        ancillarySent_ = length;
        // With repeat set, the next coded block carries a reset section as well. The length is
        // zeroed last, after the copy, because that frees the slot for WriteAncillaryData.
        repeatPending_.store(ancillaryRepeat_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        ancillaryLength_.store(0, std::memory_order_release);
    }
    static_assert(kResetStateBytes + 5 == kResetBytes);
    return H;
}

// Codes the first two channels as they are, then, outside mono, tries channel 1 plus the
// difference of the two and keeps whichever is shorter. The third channel follows the winner. A
// coder result of 0 for a nonempty block means it did not fit.
AudioSource::Packed AudioSource::PackChannels(uint32_t m, uint32_t H, uint32_t L, bool thirdEmpty, int32_t b,
                                              int32_t f, uint32_t capacity) {
    Packed out;
    const int32_t* c1 = codes_;
    const int32_t* c2 = codes_ + kMaxBlock;
    const int32_t* c3 = codes_ + 2 * kMaxBlock;
    uint32_t D = 0;
    for (uint32_t i = 0; i < m; ++i) {
        joint_[i] = c1[i];
        joint_[m + i] = c2[i];
        difference_[i] = c1[i];
        // Unsigned arithmetic makes an overflowing difference wrap instead of being undefined, and
        // the negation below likewise copes with the lowest 32-bit value. D ends up as the largest
        // magnitude.
        const int32_t d = int32_t(uint32_t(c2[i]) - uint32_t(c1[i]));
        difference_[m + i] = d;
        D = std::max(D, d < 0 ? 0u - uint32_t(d) : uint32_t(d));
    }
    const uint32_t K = H + L + 2;
    // The fixed sections alone fill the packet. Returning here also keeps the subtraction for room
    // from wrapping below zero.
    if (K >= capacity) {
        out.failed = true;
        out.end = K;
        return out;
    }
    const uint32_t room = capacity - K;
    if (f == 0) {
        // Largest magnitude an escape code can hold: 12 bits give 4095. A difference beyond it
        // could not be represented, so that form is tried only when D fits. The cap at 62 keeps
        // the shift defined.
        const uint64_t W = (uint64_t(1) << std::min(legacyCoder_.GetEscapeBits(), 62)) - 1;
        const uint32_t J = legacyCoder_.EncodeBlock(joint_, 2 * m, payload_ + K, room);
        if (J == 0 && m > 0) out.failed = true;
        out.end = K + J;
        if (!out.failed && W >= D) {
            // Built in a second buffer at the same offset, so the plain form in payload_ survives
            // if the difference form turns out no shorter or does not fit.
            const uint32_t A = legacyCoder_.EncodeBlock(difference_, m, alternative_ + K, room);
            const uint32_t B = A ? legacyCoder_.EncodeBlock(difference_ + m, m, alternative_ + K + A, room - A) : 0;
            // On a tie the plain form stays.
            if (A && B && K + A + B < out.end) {
                out.difference = true;
                std::memcpy(payload_ + K, alternative_ + K, A + B);
                out.end = K + A + B;
            }
        }
        // Placed after the choice above, so it starts at the final end and can use the bytes a
        // shorter form saved.
        if (!out.failed && !thirdEmpty) {
            out.third = legacyCoder_.EncodeBlockWithZeroRuns(c3, m, payload_ + out.end, capacity - out.end);
            if (out.third == 0 && m > 0) out.failed = true;
        }
        return out;
    }
    const uint64_t W = (uint64_t(1) << std::min<uint64_t>(coder_.GetEscapeBits(), 62)) - 1;
    // Mono sends channel 1 alone, so there is no difference to try; EncodeBlock has already
    // doubled b for this case.
    if (mono_.load(std::memory_order_relaxed)) {
        const uint32_t J = coder_.EncodeBlock(c1, m, payload_ + K, room, b, f);
        if (J == 0 && m > 0) out.failed = true;
        out.end = K + J;
    } else {
        const uint32_t J = coder_.EncodeBlock(joint_, 2 * m, payload_ + K, room, b, f);
        if (J == 0 && m > 0) out.failed = true;
        out.end = K + J;
        if (!out.failed && W >= D) {
            const uint32_t A = coder_.EncodeBlock(difference_, m, alternative_ + K, room, b, f);
            const uint32_t B = A ? coder_.EncodeBlock(difference_ + m, m, alternative_ + K + A, room - A, b, f) : 0;
            if (A && B && K + A + B < out.end) {
                out.difference = true;
                std::memcpy(payload_ + K, alternative_ + K, A + B);
                out.end = K + A + B;
            }
        }
    }
    if (!out.failed && !thirdEmpty) {
        out.third = coder_.EncodeBlock(c3, m, payload_ + out.end, capacity - out.end, b, f);
        if (out.third == 0 && m > 0) out.failed = true;
    }
    return out;
}
