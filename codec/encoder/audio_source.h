#pragma once
// The input side of the codec and the owner of its encoding thread. A subclass stores the host's
// records (three channels, pilot phase, RDS signal, level) into the input ring through
// WriteSamples; the encoding thread takes one block at a time and turns it into exactly one data
// packet: the three channels reduced to the codec rate, a reset block when one is due, the pilot
// phase, the RDS section, the channel sections of the encoder the stream format chooses, handed
// to the packetiser. It also measures the rate at which the host really delivers samples, for
// the GPS time stamps.
//
// The channels reach the codec rate by plain decimation (every fifth sample at 192 kHz, no
// filter): receivers rely on its timing, so whatever the host puts into the three channels must
// carry nothing above 19.2 kHz.
//
// Payload of a packet: [reset block] pilot phase (2 bytes, big-endian, 1/65536 cycle) RDS section
// channel sections [third channel section].
// Reset block: byte 0 pilot level (0 in mono), byte 1 RDS level, bytes 2-3 bit rate (big-endian),
// byte 4 flags (bit 7 caller, 6 plus mode, 5 second rate, 4 ancillary data, 3 mono), bytes 5-40
// the encoder's state (in plus mode without bytes 17-20 and 35-38); then in plus mode with the
// second rate its compressed step factor and the second rate (2 bytes, big-endian); then with
// ancillary data its length (2 bytes, little-endian) and the bytes.
#include <atomic>
#include <cstdint>
#include <memory>

#include "codec/control/gps_time_stamper.h"
#include "codec/encoder/audio_frame.h"
#include "codec/encoder/encoder.h"
#include "codec/encoder/huffman_coder.h"
#include "codec/encoder/legacy_encoder.h"
#include "codec/encoder/legacy_huffman_coder.h"
#include "codec/encoder/rds_encoder.h"
#include "codec/encoder/sample_ring_buffer.h"
#include "codec/transport/counting_semaphore.h"
#include "platform/aligned.h"
#include "platform/kz_thread.h"

class QuillexCore;
class VXPSender;

// Compressed form of a step factor: values up to 32 unchanged, each octave above halved.
uint8_t codec_compress_value(uint32_t v);
// The smallest value whose compressed form is the byte (what a receiver reads back from it).
uint32_t codec_smallest_with_compressed(uint8_t byte);

class AudioSource : public AlignedNew<AudioSource> {
public:
    static constexpr size_t kRingRecords = 192000;
    static constexpr uint32_t kMaxBlock = 8192;
    static constexpr size_t kPayloadBytes = 32768;
    static constexpr size_t kResetBytes = 41;
    static constexpr int32_t kMaxAncillary = 1023;

    // What one encoded block made, for observers: the payload sent (or that would have been
    // sent), its parts and the encoder's codes.
    struct BlockReport {
        uint32_t inputCount = 0;  // n
        uint32_t codecCount = 0;  // m
        int32_t format = 0;
        uint32_t resetLength = 0;  // H
        uint32_t rdsLength = 0;    // L
        uint32_t payloadLength = 0;
        size_t packetLength = 0;  // P; 0 when no packet was sent
        bool difference = false, thirdEmpty = false, stampPresent = false;
        int32_t stampCode = 0;
        float stampPosition = 0.0f;  // at 192 kHz
        uint64_t durationUs = 0;
        float energy = 0.0f;  // the encoder's, of the block's reconstruction
        const uint8_t* payload = nullptr;
        const int32_t* codes = nullptr;  // channel k at k * kMaxBlock
        const float* input = nullptr;    // the codec-rate channels as the encoder left them
    };

    AudioSource(VXPSender* sender, QuillexCore* core);
    virtual ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Stores the records (host side); true when all were stored. A new input rate first empties
    // the input; a full ring empties it and refuses the records.
    bool WriteSamples(const AudioFrame* records, uint32_t n);
    void SetSampleRate(uint32_t rate);
    void MeasureRate(int64_t nowNs, double amount);
    void SetPilotFlag(bool on);
    void SetPilotLevel(float level);
    void SetCallerFlag(bool on) { callerFlag_.store(on, std::memory_order_relaxed); }
    // Offers side data for the next reset block made with the float encoder (kind 1: with the
    // next block; kind 2 first discards waiting data). Whether it was taken.
    bool WriteAncillaryData(const uint8_t* bytes, int32_t length, int32_t kind, bool repeat);
    double RandomizeCounter();
    void ResetSentBitrate();
    float GetSentBitrate() const;

    uint32_t InputRate() const { return inputRate_.load(std::memory_order_relaxed); }
    // Blocks the encoding thread has finished (packet or not), and those that made a packet.
    uint64_t BlocksDone() const { return blocksDone_.load(std::memory_order_acquire); }
    uint64_t PacketsMade() const { return packetsMade_.load(std::memory_order_acquire); }
    // The measured input rate (0 until measured).
    double MeasuredRate() const;
    // Host side: records waiting in the input ring, and the amount the rate measurement has
    // taken in since its last window.
    uint64_t InputHeld() const { return ring_.Held(); }
    double RateAccumulator() const { return accumulated_; }
    GpsTimeStamper& Stamper() { return stamper_; }
    pthread_t ThreadHandle() const { return thread_.Handle(); }

protected:
    void EncodeLoop();
    void EncodeBlock(uint32_t n, uint32_t r);
    uint32_t PrepareResetPacket();
    struct Packed {
        bool difference = false;
        uint32_t end = 0;    // E
        uint32_t third = 0;  // Z
        bool failed = false;  // a coder had no room
    };
    Packed PackChannels(uint32_t m, uint32_t H, uint32_t L, bool thirdEmpty, int32_t bitRate, int32_t format,
                        uint32_t capacity);
    // Stops and joins the encoding thread (idempotent); a subclass that observes blocks calls it
    // in its own destructor.
    void StopEncoding();
    // The count of input samples handed to the encoding thread, for subclasses that hand over
    // samples of their own.
    CountingSemaphore& Samples() { return samples_; }
    // Runs on the encoding thread after each encoded block.
    virtual void OnBlockEncoded(const BlockReport&) {}

private:
    class Loop : public KZ_Thread {
    public:
        explicit Loop(AudioSource& owner) : KZ_Thread(0, "Quillex encoder"), owner_(owner) {}
        ~Loop() override { Stop(); }
        void LocalThreadFunction() override { owner_.EncodeLoop(); }

    private:
        AudioSource& owner_;
    };

    void EmptyInput();
    void RestartRateMeasurement(uint32_t rate);
    // The encoder for format f; false when there is none to code with (logged once).
    bool ChooseEncoder(int32_t f);
    // Whether a block of n input and m codec samples can be coded in format f (logged once).
    // whole: the block's last check (a pass clears the refusal, so a later one is said again).
    bool BlockSizeUsable(uint32_t n, uint32_t r, uint32_t m, int32_t f, bool whole);
    void ReportOutage(bool failed, size_t length);

    QuillexCore* core_;
    uint32_t codecRate_;
    SampleRingBuffer<AudioFrame, kRingRecords> ring_;
    std::atomic<uint32_t> inputRate_{0};
    std::atomic<bool> mono_{false};
    std::atomic<int32_t> bitRate_{0};
    uint8_t ancillary_[1024] = {};
    std::atomic<int32_t> ancillaryLength_{0};
    std::atomic<int32_t> ancillaryKind_{0};
    std::atomic<bool> ancillaryRepeat_{false};
    std::atomic<bool> repeatPending_{false};
    std::shared_ptr<Encoder<double, 0>> doubleEncoder_;
    std::shared_ptr<Encoder<float, 4>> floatEncoder_;
    std::shared_ptr<LegacyEncoder> legacyEncoder_;
    HuffmanCoder coder_;
    LegacyHuffmanCoder legacyCoder_;
    RdsEncoder rds_;
    std::atomic<bool> rdsResetPending_{false};  // the host side emptied the input
    std::atomic<float> pilotLevel_{0.0f};
    std::atomic<bool> pilotFlag_{false};
    std::atomic<float> rdsLevel_{0.0f};
    std::atomic<bool> callerFlag_{false};
    CountingSemaphore samples_;
    alignas(64) uint8_t payload_[kPayloadBytes] = {};
    alignas(64) uint8_t alternative_[kPayloadBytes] = {};
    uint8_t resetBlock_[kResetBytes] = {};
    AudioFrame staging_[kMaxBlock];
    alignas(64) float channels_[3 * kMaxBlock] = {};
    alignas(64) int32_t codes_[3 * kMaxBlock] = {};
    alignas(64) int32_t joint_[2 * kMaxBlock] = {};
    alignas(64) int32_t difference_[2 * kMaxBlock] = {};
    std::atomic<uint32_t> samplesSinceReset_{1000000};
    std::atomic<bool> resetPending_{true};
    VXPSender* sender_;
    std::atomic<bool> running_{true};
    uint32_t ringRate_ = 0;
    GpsTimeStamper stamper_;

    // Rate measurement (host side), the smoothed period handed to the encoding thread.
    int64_t lastTime_ = 0;
    double accumulated_ = 0.0;
    double w1_ = 1.0, y1_ = 0.0, w2_ = 0.0, y2_ = 0.0;
    int32_t c1_ = 10, c2_ = 0;
    std::atomic<double> measured_{0.0};
    std::atomic<bool> restartMeasurement_{false};

    // The last refused input rate, stream format and encoder failure (each said once).
    uint32_t refusedRate_ = 0;
    bool refusedLegacy_ = false;
    int32_t refusedFormat_ = 0;
    bool formatRefused_ = false;
    bool allocationFailed_ = false;
    bool inOutage_ = false;
    int32_t ancillarySent_ = 0;  // ancillary bytes in the block being made
    std::atomic<uint64_t> blocksDone_{0};
    std::atomic<uint64_t> packetsMade_{0};
    std::atomic<bool> stopped_{false};
    Loop thread_{*this};
};
