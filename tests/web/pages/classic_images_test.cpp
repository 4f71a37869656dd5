// The classic interface's image table: every picture a valid PNG (or GIF) of its named size, the
// client scripts and the about page present, and names outside the table empty.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "web/pages/builtin_files.h"

namespace {

// Linear search by exact, case-sensitive name. The result points into the table itself, and
// nullptr means the name is absent, which one test treats as failure and the last loop below
// expects.
const BuiltinFile* image(const char* name) {
    for (int i = 0; i < kImageFileCount; ++i)
        if (std::strcmp(kImageFiles[i].name, name) == 0) return &kImageFiles[i];
    return nullptr;
}

// CRC-32 as PNG chunks carry it (polynomial 0xEDB88320, bit by bit).
uint32_t png_crc(const unsigned char* p, size_t n) {
    // Starting from all ones and inverting at the end are both part of the PNG checksum; without
    // either, no stored value would match.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// PNG stores integers high byte first: 00 00 06 69 gives 0x669 = 1641. Widening before the shift
// keeps a top byte of 0x80 or more, common in a CRC, out of the sign bit of int.
uint32_t be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TEST(ClassicImages, PicturesHaveTheirNamedSizes) {
    struct Case {
        const char* name;
        uint32_t width, height;
    };
    const Case cases[] = {
        {"web__bg_container.png", 50, 50},           {"web__bg_containerHeader.png", 18, 19},
        {"web__bg_small.png", 2, 2},                 {"web__widget_off.png", 150, 54},
        {"web__widget_on-disabled.png", 150, 54},    {"web__widget_on_L.png", 5, 54},
        {"web__widget_off-disabled_M.png", 103, 54}, {"web__widget_on_R.png", 42, 54},
        {"web__widget_panel2.png", 48, 48},          {"web__subselection_headerselected.png", 21, 21},
        {"web__subselection_headernotselected.png", 21, 21},
        {"web__button_L.png", 5, 54},                {"web__button_M.png", 103, 54},
        {"web__button-disabled_R.png", 4, 54},       {"orlavex.png", 1641, 339},
    };
    for (const Case& c : cases) {
        const BuiltinFile* f = image(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        // Signature 8, chunk length 4, type 4, header data 13 and CRC 4 make 33 bytes, so the
        // fixed offsets read below stay inside the data.
        ASSERT_GT(f->size, 33u) << c.name;
        EXPECT_EQ(std::memcmp(f->data, "\x89PNG\r\n\x1a\n", 8), 0) << c.name;
        EXPECT_EQ(std::memcmp(f->data + 12, "IHDR", 4), 0) << c.name;
        EXPECT_EQ(be32(f->data + 16), c.width) << c.name;
        EXPECT_EQ(be32(f->data + 20), c.height) << c.name;
        // The header chunk's CRC: a picture a browser will decode.
        EXPECT_EQ(be32(f->data + 29), png_crc(f->data + 12, 17)) << c.name;
    }
    const BuiltinFile* gif = image("web__s.gif");
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gif->data), 6), "GIF89a");
    // GIF stores its width low byte first, unlike PNG, so bytes 01 00 give 1.
    EXPECT_EQ(gif->data[6] | (gif->data[7] << 8), 1);
}

TEST(ClassicImages, ScriptsAndAboutPageAreThereAndBrandFilesAreNot) {
    for (const char* name : {"varnok.js", "main.js", "includes.js", "jquery-1.8.3.min.js", "AboutKZ.html"}) {
        const BuiltinFile* f = image(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_GT(f->size, 10u) << name;
    }
    // The loop above has already ended the test if this name is absent, so the pointer can be used
    // unchecked.
    const BuiltinFile* client = image("varnok.js");
    const std::string text(reinterpret_cast<const char*>(client->data), client->size);
    for (const char* piece : {"function on_receive(", "\"/update\" + c.session", "update_old_slider(",
                              "update_old_checkbox(", "update_old_enum(", "update_old_string("})
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    for (const char* name : {"AboutZQV.html", "Brastel-Color-Logo.png", "web__widget_closed.png", "favicon.ico"})
        EXPECT_EQ(image(name), nullptr) << name;
}

}  // namespace
