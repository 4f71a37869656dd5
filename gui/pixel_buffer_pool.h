#pragma once
// The process-wide pool of pixel buffers that the display renderers draw into.
class PixelBufferPool {
public:
    // Creates the pool on first use.
    static PixelBufferPool& Instance();

private:
    PixelBufferPool() = default;
};
