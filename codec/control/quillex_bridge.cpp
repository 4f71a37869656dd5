#include "codec/control/quillex_bridge.h"

#include <sodium.h>

#include <cctype>
#include <cstdio>
#include <cstring>

QuillexEncoderHandle::QuillexEncoderHandle(const char* p, void* ctx, int, void* settings, int rate, int block)
    : hostContext(ctx), hostSettings(settings), sampleRate(rate), blockSize(block) {
    std::snprintf(path, sizeof(path), "%s", p ? p : "");
}

QuillexEncoderHandle::~QuillexEncoderHandle() = default;

void QuillexEncoderHandle::Start() { ++starts; }

void QuillexEncoderHandle::WriteAudio(const float*, const float*, const float*, const float*, int, float, float) {}

void QuillexEncoderHandle::SetInternalBool(int key, bool value) {
    if (key >= 0 && key < kInternalSwitches) internalSwitches[key] = value;
}

bool QuillexEncoderHandle::InternalBool(int key) const {
    return key >= 0 && key < kInternalSwitches && internalSwitches[key];
}

QuillexBridge::QuillexBridge(QuillexSettingsArea* area) : codecArea(area) {}

QuillexBridge::~QuillexBridge() { delete handle; }

bool QuillexBridge::ApplySettings() {
    if (!handle) return false;
    if (streamSampleRate > 0) handle->sampleRate = streamSampleRate;
    return handle->IsRunning();
}

void QuillexBridge::RandomizeCounter() {
    // A fixed-seed linear congruential step: successive restarts differ, runs repeat.
    static constexpr uint32_t kMultiplier = 1664525u, kIncrement = 1013904223u;
    packetCounter = packetCounter * kMultiplier + kIncrement + static_cast<uint32_t>(counterRestarts);
    ++counterRestarts;
}

void QuillexBridge::SetPendingKey(const char* key) {
    std::snprintf(pendingKey, sizeof pendingKey, "%s", key ? key : "");
    ++pendingKeyCalls;
    // The codec holds a stream key from here on when the key is not empty.
    if (codecArea) codecArea->keyPresent = pendingKey[0] != '\0' ? 1 : 0;
    ApplySettings();
}

bool QuillexBridge::SetKeyIfValid(const char* key) {
    if (!key || std::strlen(key) != QuillexSettingsArea::kKeyChars) return false;
    for (const char* p = key; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    SetPendingKey(key);
    return true;
}

std::string QuillexBridge::DeriveKeyFromPassword(const char* password) {
    if (!password || !password[0] || sodium_init() < 0) return {};
    unsigned char digest[QuillexSettingsArea::kKeyChars / 2];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(password), std::strlen(password),
                       nullptr, 0);
    char hex[QuillexSettingsArea::kKeyChars + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    SetPendingKey(hex);
    return hex;
}
