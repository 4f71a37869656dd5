#pragma once
// The host's link between the engine's codec settings and the codec library, as far as the
// application uses it: the parameter that lists the codec's status messages.
#include <atomic>

class Param;

class QuillexBridge {
public:
    // Whether the codec library's link (its handle) exists.
    bool HasLink() const { return link.load(std::memory_order_acquire) != nullptr; }
    void AttachLink(void* handle) { link.store(handle, std::memory_order_release); }

    // Hands the parameter to the codec's status message ring; does nothing without a link.
    // Returns whether the parameter was handed over.
    bool SetStatusCallback(Param* param);
    Param* StatusParam() const { return status_param.load(std::memory_order_acquire); }

private:
    std::atomic<void*> link{nullptr};
    std::atomic<Param*> status_param{nullptr};
};
