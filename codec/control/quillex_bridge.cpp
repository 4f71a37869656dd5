#include "codec/control/quillex_bridge.h"

#include <cstdio>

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
