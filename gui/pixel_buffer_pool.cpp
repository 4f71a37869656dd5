#include "gui/pixel_buffer_pool.h"

PixelBufferPool& PixelBufferPool::Instance() {
    static PixelBufferPool pool;
    return pool;
}
