#pragma once
// The fuzz targets of the web server's readers and the JSON request parser (each file defines one).
#include <cstddef>
#include <cstdint>

int fuzz_request_head(const uint8_t* data, size_t size);
int fuzz_frame_reader(const uint8_t* data, size_t size);
int fuzz_json_request(const uint8_t* data, size_t size);
