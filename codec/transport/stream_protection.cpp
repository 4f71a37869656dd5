/*
 * Turns outgoing packets into their protected form and manages the keys for it. The key texts in
 * the core's settings are the meeting point: creating or deriving a key writes the pending text
 * and leaves the current one alone, and the next protected packet promotes it, decodes it and
 * re-keys the cipher through OnKeysChanged. Protect then inserts the check byte and hands the
 * whole blocks to Encipher, which the derived class implements. Without a decoded current key,
 * packets are refused and counted instead of sent.
 */
#include "codec/transport/stream_protection.h"

#include <cryptopp/aes.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec/control/quillex_core.h"
#include "codec/transport/transport_report.h"

namespace {

constexpr const char* kDecodeFailed = "Failed to decode stream protection key, incorrect length";

// Overwrites a key text before its memory goes back to the allocator.
void wipe(std::string& text) {
    // clear() alone would only reset the length and leave the digits in the buffer, so they are
    // overwritten first.
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

}  // namespace

StreamProtector::StreamProtector(QuillexCore& core) : core_(core) {
    for (int i = 0; i < 256; ++i) {
        uint8_t c = uint8_t(i);
        // Each entry is the CRC of that single byte. For 1, seven shifts give 0x80, and the eighth
        // drops the top bit and XORs in 0x07, so entry 1 is 0x07.
        for (int bit = 0; bit < 8; ++bit) c = uint8_t((c & 0x80) ? (c << 1) ^ 0x07 : c << 1);
        crcTable_[i] = c;
    }
    // 1 means another part of the process started the library already.
    if (sodium_init() < 0) {
        core_.Log().Log(QuillLogger::kCritical, "Failed to initialize sodium - cannot proceed!");
        std::fputs("Failed to initialize sodium - cannot proceed!\n", stderr);
        std::exit(1);
    }
    // Until a text decodes, the keys hold random bytes rather than a predictable value.
    // sodium_init has to come before this.
    randombytes_buf(current_, sizeof current_);
    randombytes_buf(pending_, sizeof pending_);
    // While the base is being constructed, the virtual OnKeysChanged resolves to the empty base
    // version, so a derived cipher must key itself in its own constructor.
    Load(false);
}

StreamProtector::~StreamProtector() {
    sodium_memzero(current_, sizeof current_);
    sodium_memzero(pending_, sizeof pending_);
}

uint8_t StreamProtector::Crc8(const uint8_t* data, size_t n) const {
    uint8_t crc = 0;
    for (size_t i = 0; i < n; ++i) crc = crcTable_[crc ^ data[i]];
    return crc;
}

// Decodes into a local buffer and writes key only on full success, so a bad text leaves the
// previous bytes in place. sodium_hex2bin stops at the first character that is not a digit, hence
// the extra checks on the decoded length and on end.
bool StreamProtector::Decode(const std::string& text, uint8_t (&key)[kKeyBytes], bool quiet) {
    uint8_t bytes[kKeyBytes];
    size_t length = 0;
    const char* end = nullptr;
    const bool ok = text.size() == kKeyDigits &&
                    sodium_hex2bin(bytes, sizeof bytes, text.data(), text.size(), nullptr, &length, &end) == 0 &&
                    length == kKeyBytes && end == text.data() + text.size();
    if (ok) {
        sodium_memzero(key, sizeof key);
        std::memcpy(key, bytes, sizeof key);
    } else if (!quiet) {
        Networking::report(core_, 3, QuillLogger::kCritical, "{}", kDecodeFailed);
    }
    sodium_memzero(bytes, sizeof bytes);
    return ok;
}

bool StreamProtector::DecodeKey(const std::string& text, uint8_t (&key)[kKeyBytes]) { return Decode(text, key, false); }

bool StreamProtector::CheckKey(const std::string& text) {
    if (text.empty()) return false;
    uint8_t key[kKeyBytes];
    const bool ok = Decode(text, key, false);
    sodium_memzero(key, sizeof key);
    return ok;
}

bool StreamProtector::HasPendingKey() const {
    return !core_.Settings().GetString(QuillexStringKey::PendingKey).empty();
}

// keyValid_ is set when either text decodes, currentValid_ only for the current one, and Protect
// goes by currentValid_ alone. If the current text fails, current_ keeps its old bytes and
// OnKeysChanged still runs with them, so the flag and not the key bytes must decide whether to
// send.
bool StreamProtector::Load(bool quiet) {
    keyValid_ = false;
    currentValid_ = false;
    std::string current = core_.Settings().GetString(QuillexStringKey::CurrentKey);
    if (!current.empty() && Decode(current, current_, quiet)) {
        keyValid_ = true;
        currentValid_ = true;
    }
    wipe(current);
    std::string pending = core_.Settings().GetString(QuillexStringKey::PendingKey);
    if (!pending.empty() && Decode(pending, pending_, quiet)) keyValid_ = true;
    wipe(pending);
    OnKeysChanged();
    return keyValid_;
}

bool StreamProtector::LoadKeys() { return Load(false); }

// The pending text is cleared before the reload, so the result tells whether the current key is
// valid, not whether the pending one was accepted: a bad pending text beside a good current key
// still returns true.
bool StreamProtector::PromotePendingKey() {
    QuillexSettings& settings = core_.Settings();
    std::string pending = settings.GetString(QuillexStringKey::PendingKey);
    if (pending.empty()) return false;
    uint8_t key[kKeyBytes];
    // A pending text that does not decode never replaces a working current key.
    if (Decode(pending, key, false)) settings.SetString(QuillexStringKey::CurrentKey, pending);
    sodium_memzero(key, sizeof key);
    settings.SetString(QuillexStringKey::PendingKey, std::string());
    wipe(pending);
    return Load(false);
}

size_t StreamProtector::Protect(uint8_t* packet, size_t n) {
    if (!core_.Settings().GetBool(QuillexBoolKey::ProtectStream) || n == 0) return n;
    // Promoting here, before the packet is touched, makes key and cipher change between packets
    // and not in the middle of one.
    if (HasPendingKey()) PromotePendingKey();
    // Without a current key every packet retries, quietly: the outage is reported once below.
    if (!currentValid_) Load(true);
    if (!currentValid_) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        if (!outage_) {
            outage_ = true;
            // The counter already includes this packet, so 1 comes off. With 5 dropped earlier the
            // base is 5; after three refusals the counter is 8 and the recovery message reports 3.
            droppedAtOutage_ = dropped_.load(std::memory_order_relaxed) - 1;
            Networking::report(core_, 3, QuillLogger::kCritical,
                               "Stream protection is on but no valid key is set - packets are not sent");
        }
        return 0;
    }
    if (outage_) {
        outage_ = false;
        core_.Log().Log(QuillLogger::kInfo, "Stream protection key valid again - {} packets were not sent",
                        dropped_.load(std::memory_order_relaxed) - droppedAtOutage_);
    }
    const uint8_t check = Crc8(packet + 1, n - 1);
    // The ranges overlap, which rules out memcpy.
    std::memmove(packet + 2, packet + 1, n - 1);
    packet[1] = check;
    // With the check byte, n bytes follow byte 0. For n = 40, 32 of them are enciphered, 8 stay
    // clear and 41 bytes are sent.
    Encipher(packet + 1, (n / 16) * 16);
    return n + 1;
}

bool StreamProtector::Announce(QuillexCore& core, const uint8_t (&key)[kKeyBytes], std::string* text) {
    char hex[kKeyDigits + 1];
    if (sodium_bin2hex(hex, sizeof hex, key, kKeyBytes) == nullptr) {
        Networking::report(core, 2, QuillLogger::kError, "Failed to convert new key to hexadecimal format");
        return false;
    }
    // The announcement goes to the status ring only, never to the log.
    core.MessageRing().PostDated(0, 0,
                                 "New authentication key: {}\nSet this key on your server and all your clients so "
                                 "that they can authenticate the stream.\n",
                                 static_cast<const char*>(hex));
    // Only the setting changes here; a static method has no protector to re-key, and the next
    // Protect call picks the text up.
    core.Settings().SetStringText(QuillexStringKey::PendingKey, hex);
    if (text) *text = hex;
    sodium_memzero(hex, sizeof hex);
    return true;
}

bool StreamProtector::DeriveKeyFromPassword(const char* password, QuillexCore& core) {
    if (sodium_init() < 0) return false;
    // A null password is treated as the empty one.
    const char* p = password ? password : "";
    uint8_t key[kKeyBytes];
    static_assert(sizeof kPasswordSalt - 1 == crypto_pwhash_SALTBYTES, "the salt is 16 bytes");
    // Salt, operation count, memory and algorithm all enter the result, so changing one of them
    // gives a different key for the same password and breaks the match with receivers.
    if (crypto_pwhash(key, sizeof key, p, std::strlen(p), reinterpret_cast<const unsigned char*>(kPasswordSalt),
                      kPasswordOperations, kPasswordMemory, crypto_pwhash_ALG_ARGON2I13) != 0) {
        Networking::report(core, 2, QuillLogger::kError, "Failed to derive key from password");
        return false;
    }
    const bool ok = Announce(core, key, nullptr);
    sodium_memzero(key, sizeof key);
    return ok;
}

std::string StreamProtector::CreateRandomKey(QuillexCore& core) {
    if (sodium_init() < 0) return std::string();
    uint8_t key[kKeyBytes];
    randombytes_buf(key, sizeof key);
    std::string text;
    // text is filled only on success, so a failed announcement returns the empty string.
    Announce(core, key, &text);
    sodium_memzero(key, sizeof key);
    return text;
}

// ---- cipher

struct StreamEncryptor::Cipher {
    CryptoPP::AES::Encryption aes;  // its key schedule is wiped when it is re-keyed or destroyed
};

StreamEncryptor::StreamEncryptor(QuillexCore& core) : StreamProtector(core), cipher_(std::make_unique<Cipher>()) {
    // If the base loaded a valid key, Protect will not load again, so without this call the first
    // packet would meet an AES object that has no key.
    OnKeysChanged();
}

// Defined here because unique_ptr needs the complete Cipher type to delete it.
StreamEncryptor::~StreamEncryptor() = default;

void StreamEncryptor::OnKeysChanged() {
    if (cipher_) cipher_->aes.SetKey(CurrentKey(), kKeyBytes);
}

void StreamEncryptor::Encipher(uint8_t* data, size_t length) {
    // A null XOR input and flags of 0 make each block an independent encryption, in place. Lengths
    // under 16 leave the data as it is.
    if (length >= 16) cipher_->aes.AdvancedProcessBlocks(data, nullptr, data, length & ~size_t(15), 0);
}
