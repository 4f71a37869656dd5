/*
 * Release-stores the status parameter for StatusParam to read, once linked.
 */
#include "codec/codec_bridge.h"

bool QuillexBridge::SetStatusCallback(Param* param) {
    if (!HasLink()) return false;
    status_param.store(param, std::memory_order_release);
    return true;
}
