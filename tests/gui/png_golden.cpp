/*
 * Stores pixel words as PNG files through libpng's simplified interface and compares pictures word
 * by word. Both comparisons count differing pixels with difference_picture, which also paints the
 * picture that explains a failure. One takes both pictures from the caller; the other reads the
 * expected one from the source tree, or overwrites it and reports success without comparing when
 * the environment asks for that. Result pictures are written only after a mismatch.
 */
#include "gui/png_golden.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "support/test_support.h"

namespace golden {

bool read_png(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng checks the version and expects the other fields to be zero before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The words' bytes in memory are blue, green, red, alpha.
    image.format = PNG_FORMAT_BGRA;
    // The header has been read by now, so the size is known. A row stride of 0 below means tightly
    // packed rows: a 3 x 2 picture needs exactly 6 words.
    pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

bool write_png(const std::string& path, const uint32_t* pixels, int width, int height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
}

namespace {

// Differing pixels red, the others dimmed; the count of differing pixels.
int difference_picture(const uint32_t* expected, const uint32_t* actual, std::vector<uint32_t>& diff) {
    // The size of diff sets how many pixels are compared, so both inputs must hold at least that
    // many words.
    int differing = 0;
    for (size_t i = 0; i < diff.size(); ++i) {
        if (expected[i] == actual[i]) {
            // Quarters each colour channel; the mask drops bits shifted in from the neighbouring
            // channel. 0xFF804020 becomes 0xFF201008.
            diff[i] = 0xFF000000u | ((actual[i] >> 2) & 0x3F3F3Fu);
        } else {
            diff[i] = 0xFFFF0000u;
            ++differing;
        }
    }
    return differing;
}

}  // namespace

::testing::AssertionResult pictures_match(const std::string& name, const uint32_t* expected, const uint32_t* actual,
                                          int width, int height) {
    std::vector<uint32_t> diff(static_cast<size_t>(width) * height);
    const int differing = difference_picture(expected, actual, diff);
    if (differing == 0) return ::testing::AssertionSuccess();
    const std::string base = name;
    write_png(base + ".expected.png", expected, width, height);
    write_png(base + ".actual.png", actual, width, height);
    write_png(base + ".diff.png", diff.data(), width, height);
    return ::testing::AssertionFailure() << differing << " pixels differ; pictures in " << base << ".expected.png, "
                                         << base << ".actual.png and " << base << ".diff.png";
}

::testing::AssertionResult matches_golden(const std::string& name, const uint32_t* pixels, int width, int height) {
    const std::string goldenPath = testsupport::source_file("tests/gui/goldens/" + name + ".png");
    const char* update = std::getenv("ORLAVEX_UPDATE_GOLDENS");
    // Only the exact value 1 rewrites the golden; unset or anything else compares as usual.
    if (update && std::strcmp(update, "1") == 0) {
        if (!write_png(goldenPath, pixels, width, height))
            return ::testing::AssertionFailure() << "cannot write " << goldenPath;
        return ::testing::AssertionSuccess() << "rewrote " << goldenPath;
    }
    std::vector<uint32_t> expected;
    int w = 0;
    int h = 0;
    const bool read = read_png(goldenPath, expected, w, h);
    int differing = 0;
    std::vector<uint32_t> diff(static_cast<size_t>(width) * height);
    // diff has the drawing's size, so a golden of another size must not be compared: the loop
    // could read past its end.
    if (read && w == width && h == height) {
        differing = difference_picture(expected.data(), pixels, diff);
        if (differing == 0) return ::testing::AssertionSuccess();
    }
    const std::string actualPath = name + ".actual.png";
    const std::string diffPath = name + ".diff.png";
    // Written for each kind of failure, whereas the difference picture is written only when the
    // sizes agree and diff has been filled.
    write_png(actualPath, pixels, width, height);
    std::ostringstream why;
    if (!read) {
        why << "cannot read " << goldenPath;
    } else if (w != width || h != height) {
        why << goldenPath << " is " << w << "x" << h << ", the drawing " << width << "x" << height;
    } else {
        write_png(diffPath, diff.data(), width, height);
        why << differing << " pixels differ from " << goldenPath << "; difference in " << diffPath;
    }
    return ::testing::AssertionFailure() << why.str() << "; actual picture in " << actualPath
                                         << " (ORLAVEX_UPDATE_GOLDENS=1 rewrites the golden)";
}

}  // namespace golden
