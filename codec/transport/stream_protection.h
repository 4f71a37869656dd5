#pragma once
// Stream protection of the codec's packets. With protection on, every packet gets a CRC-8 check
// byte behind its first byte, and its whole 16-byte blocks from byte 1 on are enciphered with
// AES-128 in ECB mode under a key shared with the receivers; the first byte (the stream format)
// and the tail of fewer than 16 bytes stay clear. This is an integrity check between parties that
// share the key, not an authentication: ECB shows repeated blocks, the check byte is unkeyed and
// the tail is not covered by the cipher. Receivers expect exactly this layout.
//
// Keys are 32 hexadecimal digits in the codec's settings: the current key (in use) and a pending
// key, which the send thread takes into use before the next protected packet.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class QuillexCore;

class StreamProtector {
public:
    static constexpr size_t kKeyBytes = 16;
    static constexpr size_t kKeyDigits = 32;
    // The salt of the password-derived keys: one constant for every installation, so that the
    // same password gives the same key at the encoder and at every receiver.
    static constexpr char kPasswordSalt[] = "QuillexStreamKey";
    static constexpr uint64_t kPasswordOperations = 4;
    static constexpr size_t kPasswordMemory = 32u << 20;

    // Starts libsodium (a failure ends the process with status 1), fills both keys with random
    // bytes and loads the key texts of the settings.
    explicit StreamProtector(QuillexCore& core);
    virtual ~StreamProtector();
    StreamProtector(const StreamProtector&) = delete;
    StreamProtector& operator=(const StreamProtector&) = delete;

    // Protects the packet of n bytes in place (the buffer has room for n + 1) and returns the
    // length to send: n with protection off, n + 1 with it on, 0 when protection is on but no
    // valid key exists (the packet must not leave in clear).
    size_t Protect(uint8_t* packet, size_t n);
    // Decodes the current and the pending key texts; true when either decoded.
    bool LoadKeys();
    // Takes the pending key into use: false when there is none. A pending text that does not
    // decode is cleared and the current key stays.
    bool PromotePendingKey();
    // 32 hexadecimal digits (either case) into 16 bytes; otherwise posts the decode message.
    bool DecodeKey(const std::string& text, uint8_t (&key)[kKeyBytes]);
    // Whether the text is a key (false for the empty text).
    bool CheckKey(const std::string& text);
    bool HasPendingKey() const;

    // Argon2i of the password with the program's salt, 16 bytes, as the pending key text;
    // announces the key in the status ring.
    static bool DeriveKeyFromPassword(const char* password, QuillexCore& core);
    // 16 random bytes as the pending key text (32 lower-case digits), announced like a derived
    // key; "" on failure.
    static std::string CreateRandomKey(QuillexCore& core);

    // CRC-8, polynomial 0x07, initial value 0, no reflection, no final XOR.
    uint8_t Crc8(const uint8_t* data, size_t n) const;
    // Packets refused for want of a valid key while protection was on.
    uint64_t DroppedPackets() const { return dropped_.load(std::memory_order_relaxed); }

protected:
    // Runs after every key load (a cipher re-keys itself here).
    virtual void OnKeysChanged() {}
    // Enciphers length bytes (a multiple of 16) in place; the base has no cipher and leaves them.
    virtual void Encipher(uint8_t*, size_t) {}
    const uint8_t* CurrentKey() const { return current_; }

private:
    bool Load(bool quiet);
    bool Decode(const std::string& text, uint8_t (&key)[kKeyBytes], bool quiet);
    static bool Announce(QuillexCore& core, const uint8_t (&key)[kKeyBytes], std::string* text);

    QuillexCore& core_;
    bool keyValid_ = false;
    bool currentValid_ = false;
    bool outage_ = false;
    std::atomic<uint64_t> dropped_{0};
    uint64_t droppedAtOutage_ = 0;
    uint8_t current_[kKeyBytes] = {};
    uint8_t pending_[kKeyBytes] = {};
    uint8_t crcTable_[256] = {};
};

// The protector with its AES-128 cipher, keyed with the current key.
class StreamEncryptor : public StreamProtector {
public:
    explicit StreamEncryptor(QuillexCore& core);
    ~StreamEncryptor() override;

    // AES-128 of whole 16-byte blocks in place under the current key (ECB).
    void Encipher(uint8_t* data, size_t length) override;

protected:
    void OnKeysChanged() override;

private:
    struct Cipher;
    std::unique_ptr<Cipher> cipher_;
};
