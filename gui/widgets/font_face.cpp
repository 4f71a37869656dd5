/*
 * Turns font files or built-in font bytes into rendered glyphs with whole-pixel advances and
 * kerning, using FreeType. A source is picked once per kind. SetSize opens it, reads the line
 * metrics, rebuilds the cached glyphs and then informs the registered texts and boxes. GetGlyph
 * adds glyphs beyond code point 127 as they are asked for, and BuildGlyph links each new glyph
 * with the ones already cached. SetSize has to run before GetGlyph, because the direct table holds
 * only null pointers until then.
 */
#include "gui/widgets/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/widgets/box.h"
#include "gui/widgets/text.h"

namespace {

// Indexed by the FONT_KIND constants. The built-in table has another order, so the two are matched
// by name, never by index.
constexpr const char* kFileNames[FONT_KIND_COUNT] = {"segoeui.ttf", "segoeuib.ttf", "fas.otf", "far.otf",
                                                     "fab.otf",     "Consolas.ttf", "lcd.ttf"};

bool file_exists(const std::string& path) {
    // This shows only that the path exists, not that it is a readable font; Open falls back to a
    // built-in copy if the file fails.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Searched from the end: boxes mostly go in the reverse order of their making, so the one that
// goes is near the end and the removal stays cheap in lists of many thousands.
template <class T>
void remove_first(std::vector<T*>& list, T* item) {
    auto it = std::find(list.rbegin(), list.rend(), item);
    // A reverse iterator's base() lies one past its element, hence the extra step: for an item at
    // index 2, it.base() is index 3 and next(it).base() is index 2, the one to erase.
    if (it != list.rend()) list.erase(std::next(it).base());
}

}  // namespace

const char* font_file_name(int kind) {
    if (kind < 0 || kind >= FONT_KIND_COUNT) kind = 0;
    return kFileNames[kind];
}

const BuiltinFont* find_builtin_font(const std::string& name) {
    const BuiltinFont* fonts = builtin_fonts();
    for (int i = 0; i < FONT_KIND_COUNT; ++i)
        if (name == fonts[i].name) return &fonts[i];
    return nullptr;
}

std::vector<FontSource> make_font_sources(const std::string& folder) {
    std::vector<FontSource> sources(FONT_KIND_COUNT);
    for (int k = 0; k < FONT_KIND_COUNT; ++k) {
        FontSource& s = sources[k];
        s.path = std::string("fonts/") + kFileNames[k];
        // The folder is prefixed as it stands, so a non-empty one must end with its own slash.
        if (file_exists(folder + s.path)) {
            if (!folder.empty()) s.path = folder + s.path;
            continue;
        }
        if (const BuiltinFont* b = find_builtin_font(kFileNames[k])) {
            // A non-null data pointer is what makes Open read from memory. The path stays
            // "fonts/<name>" even then, because SetSize compares paths to recognise an unchanged
            // source.
            s.data = b->begin;
            s.size = b->end - b->begin;
        }
    }
    return sources;
}

const FontSource& font_source_of_kind(int kind) {
    // Built once under the initialisation guard of a function-local static; read-only afterwards,
    // so readers on any thread need no lock.
    static const std::vector<FontSource> table = make_font_sources("");
    if (kind < 0 || kind >= FONT_KIND_COUNT) kind = 0;
    return table[kind];
}

int64_t Glyph::GetKerning(int32_t previous) const {
    // The unsigned cast turns negative values into large ones, so one comparison guards both ends
    // of the array.
    if (static_cast<uint32_t>(previous) < 128) return kerningDirect[previous];
    auto it = kerningMore.find(previous);
    return it == kerningMore.end() ? 0 : it->second;
}

FontFace::FontFace(FT_LibraryRec_* lib) : library(lib) {}

FontFace::~FontFace() {
    for (Glyph*& g : directGlyphs) {
        delete g;
        g = nullptr;
    }
    for (auto& [cp, g] : moreGlyphs) delete g;
    moreGlyphs.clear();
    Close();
}

void FontFace::Close() {
    if (face) FT_Done_Face(face);
    face = nullptr;
}

void FontFace::Open(const FontSource& source) {
    Close();
    ++openCount;
    const unsigned char* data = source.data;
    int64_t size = source.size;
    if (!data) {
        if (FT_New_Face(library, source.path.c_str(), 0, &face) == 0) return;
        face = nullptr;
        // An unreadable or broken file in "fonts/": the built-in copy of the same name.
        const std::string& path = source.path;
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
        // taken as the name.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        const BuiltinFont* b = find_builtin_font(name);
        if (!b) b = find_builtin_font(font_file_name(0));
        std::fprintf(stderr, "Font file %s cannot be opened; using the built-in copy\n", path.c_str());
        data = b->begin;
        size = b->end - b->begin;
    }
    // FreeType does not copy these bytes, so they must stay in place for as long as the face is
    // open.
    if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &face) != 0) {
        std::fprintf(stderr, "Built-in font %s cannot be opened\n", source.path.c_str());
        // std::_Exit runs no destructors or exit handlers, so the message is flushed by hand
        // first.
        std::fflush(stderr);
        std::_Exit(1);
    }
}

std::string FontFace::FamilyName() const { return face && face->family_name ? face->family_name : ""; }

int64_t FontFace::FreeTypeKerning(int32_t left, int32_t right) const {
    if (!face) return 0;
    FT_Vector k{};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT, &k);
    // FreeType counts in 1/64 pixel. The shift rounds down, so -96 (-1.5 pixels) becomes -2.
    return k.x >> 6;
}

void FontFace::SetSize(const FontSource& source, float p, float z, float d, float r) {
    if (face && p == pointSize && z == zoom && d == dpi && r == verticalResolutionFactor && source.path == sourcePath)
        return;
    pointSize = p;
    zoom = z;
    dpi = d;
    verticalResolutionFactor = r;
    sourcePath = source.path;
    Open(source);
    hasKerning = FT_HAS_KERNING(face);
    // The size is passed in 1/64 point, and the 0 makes the height follow the width. 9 points at
    // zoom 1.5 give 864, i.e. 13.5 points, which is 18 pixels at 96 dpi.
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(p * z * 64.0), 0, static_cast<FT_UInt>(d),
                     static_cast<FT_UInt>(r * d + 0.5));
    const FT_Size_Metrics& m = face->size->metrics;
    lineHeight = m.height >> 6;
    ascender = m.ascender >> 6;
    descender = m.descender >> 6;
    // The descender is normally negative, so this adds the two extents; the next line makes the
    // result even. Ascender 15 and descender -4 give 19, then 20.
    textHeight = ascender - descender;
    if (textHeight & 1) ++textHeight;

    // Every old glyph goes first: a glyph's kerning is computed against the glyphs already
    // built, which must all carry the new face's glyph indices.
    for (Glyph*& g : directGlyphs) {
        delete g;
        g = nullptr;
    }
    // The map keeps its keys with null glyphs: the keys say which code points to rebuild, and the
    // nulls make BuildGlyph skip glyphs that are not ready yet.
    for (auto& [cp, g] : moreGlyphs) {
        delete g;
        g = nullptr;
    }
    for (int i = 0; i < 128; ++i) directGlyphs[i] = BuildGlyph(i);
    for (auto& [cp, g] : moreGlyphs) g = BuildGlyph(cp);
    ellipsisWidth = 3 * directGlyphs['.']->advance;
    const Glyph* o = directGlyphs['O'];
    // Centres the capital O in the text height and takes the baseline from there. With textHeight
    // 20 and an O of 12 rows that all stand above the baseline, this is 4 + 12 = 16.
    baselineOffset = static_cast<int64_t>(std::floor((textHeight - o->bitmap.rows) * 0.5)) + o->bitmap.top;

    // Texts come before boxes, so that a box reacting to the change finds them already measured.
    for (TextBase* t : texts) t->Measure();
    for (Box* b : listeners) b->OnTextChanged();
}

// The face owns the returned glyph, and the next SetSize that does any work deletes it, so callers
// must not keep the pointer across such a call.
Glyph* FontFace::GetGlyph(int32_t codePoint) {
    if (static_cast<uint32_t>(codePoint) < 128) return directGlyphs[codePoint];
    auto it = moreGlyphs.find(codePoint);
    if (it != moreGlyphs.end()) return it->second;
    Glyph* g = BuildGlyph(codePoint);
    moreGlyphs.emplace(codePoint, g);
    return g;
}

// The value is stored in the right glyph under the left one's code point, which is how GetKerning
// looks it up while walking a text from left to right.
void FontFace::KernPair(Glyph* left, Glyph* right) {
    FT_Vector k{};
    if (FT_Get_Kerning(face, left->glyphIndex, right->glyphIndex, FT_KERNING_DEFAULT, &k) != 0) return;
    // Whole pixels as FreeType gives them; 0 is not stored.
    const int64_t px = k.x >> 6;
    if (px == 0) return;
    if (static_cast<uint32_t>(left->codePoint) < 128)
        right->kerningDirect[left->codePoint] = px;
    else
        right->kerningMore[left->codePoint] = px;
}

Glyph* FontFace::BuildGlyph(int32_t c) {
    auto* g = new Glyph;
    g->face = this;
    g->codePoint = c;
    g->glyphIndex = FT_Get_Char_Index(face, static_cast<FT_ULong>(static_cast<uint32_t>(c)));
    if (hasKerning && g->glyphIndex != 0) {
        // A glyph can also follow itself, as in "oo"; the loops below leave that pair out.
        KernPair(g, g);
        for (Glyph* other : directGlyphs) {
            // Null slots are glyphs still to be built. Each pair is handled when its later member
            // is made: building 'V' (86) after 'A' (65) stores both A-V and V-A.
            if (!other || other == g || other->glyphIndex == 0) continue;
            KernPair(other, g);
            KernPair(g, other);
        }
        for (auto& [cp, other] : moreGlyphs) {
            if (!other || cp == c || other->glyphIndex == 0) continue;
            KernPair(other, g);
            KernPair(g, other);
        }
    }
    RenderGlyph(g);
    return g;
}

void FontFace::RenderGlyph(Glyph* g) {
    FT_Set_Transform(face, nullptr, nullptr);
    // Outlines only: a face with embedded bitmap strikes would otherwise hand over a bitmap of
    // another pixel mode and size.
    if (FT_Load_Glyph(face, g->glyphIndex, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) return;  // empty glyph
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // Set before the bitmap checks, so a space, which has no pixels, still moves the pen.
    g->advance = slot->advance.x >> 6;
    GlyphBitmap& out = g->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return;
    out.width = bm.width;
    out.rows = bm.rows;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    if (bm.width == 0 || bm.rows == 0 || !bm.buffer) return;
    out.coverage.resize(static_cast<size_t>(bm.width) * bm.rows);
    // Rows are pitch bytes apart (negative: bottom-up).
    for (unsigned y = 0; y < bm.rows; ++y) {
        // With a negative pitch the top row is the last one in memory: for 3 rows and a pitch of
        // -8, row 0 starts at byte 16.
        const unsigned char* row = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                                 : bm.buffer + static_cast<ptrdiff_t>(bm.rows - 1 - y) * -bm.pitch;
        float* dst = out.coverage.data() + static_cast<size_t>(y) * bm.width;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (unsigned x = 0; x < bm.width; ++x) dst[x] = row[x] * 0.003921569f;
        } else {
            // Eight pixels share a byte, highest bit first: x = 10 reads bit 5 of byte 1.
            for (unsigned x = 0; x < bm.width; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 1.0f : 0.0f;
        }
    }
}

// The lists hold plain pointers that SetSize calls through, so a text or box must be removed
// before it is destroyed, once for each time it was added.
void FontFace::AddText(TextBase* text) {
    texts.push_back(text);
    text->Measure();
}

void FontFace::RemoveText(TextBase* text) { remove_first(texts, text); }

void FontFace::AddListener(Box* box) {
    listeners.push_back(box);
    box->OnTextChanged();
}

void FontFace::RemoveListener(Box* box) { remove_first(listeners, box); }
