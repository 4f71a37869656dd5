#pragma once
// The fuzz targets of the web server's readers (each file defines one).
#include <cstddef>
#include <cstdint>

int fuzz_request_head(const uint8_t* data, size_t size);
int fuzz_frame_reader(const uint8_t* data, size_t size);
