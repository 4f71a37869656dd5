#pragma once
// Drawing results compared as pictures: a test's pixels against a small PNG kept beside the
// tests (tests/gui/goldens/<name>.png). On a mismatch the actual picture and a difference picture
// (differing pixels red, the rest dimmed) go into the test's working folder and the failure
// names them. ORLAVEX_UPDATE_GOLDENS=1 rewrites the golden from the actual pixels instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

// pixels: width x height 0xAARRGGBB words, row after row (the alpha byte is compared too).
::testing::AssertionResult matches_golden(const std::string& name, const uint32_t* pixels, int width, int height);

// Two drawings of the same size, pixel for pixel; on a mismatch the expected and the actual
// picture and a difference picture go into the test's working folder as <name>.expected.png,
// <name>.actual.png and <name>.diff.png, and the failure names them.
::testing::AssertionResult pictures_match(const std::string& name, const uint32_t* expected, const uint32_t* actual,
                                          int width, int height);

// Reads a PNG into 0xAARRGGBB words; false when it cannot be read.
bool read_png(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height);
bool write_png(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace golden
