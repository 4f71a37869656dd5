#pragma once
// Font faces of the window interface: one FreeType face opened at one pixel size, with the line
// metrics that text layout needs and a cache of rendered glyphs with their kerning. The face
// data comes from "fonts/<name>" below the working folder when that file exists, otherwise from
// the built-in copy of the same name.
//
// Faces are used on the painting thread only; the process-wide font-source table is the one
// piece shared between threads, and it is immutable once built.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class Box;
class TextBase;

// FreeType's handles, without its headers.
struct FT_LibraryRec_;
struct FT_FaceRec_;

// The seven font kinds.
constexpr int FONT_KIND_COUNT = 7;
constexpr int FONT_KIND_INTERFACE = 0;
constexpr int FONT_KIND_INTERFACE_BOLD = 1;
constexpr int FONT_KIND_ICONS_SOLID = 2;
constexpr int FONT_KIND_ICONS_REGULAR = 3;
constexpr int FONT_KIND_ICONS_BRANDS = 4;
constexpr int FONT_KIND_MONO = 5;
constexpr int FONT_KIND_LCD = 6;

// The file name of a kind (any other kind counts as kind 0).
const char* font_file_name(int kind);

// One built-in copy: its file name and its bytes.
struct BuiltinFont {
    const char* name;
    const unsigned char* begin;
    const unsigned char* end;
};
// The seven built-in copies in table order: "Consolas.ttf", "fas.otf", "fab.otf", "far.otf",
// "segoeui.ttf", "segoeuib.ttf", "lcd.ttf".
const BuiltinFont* builtin_fonts();
// The built-in copy of that file name (exact, case-sensitive), or null.
const BuiltinFont* find_builtin_font(const std::string& name);

struct FontSource {
    std::string path;                   // "fonts/" + file name
    const unsigned char* data = nullptr;  // the built-in copy, or null: read the file
    int64_t size = 0;
};

// The sources of the seven kinds as seen from folder (empty: the working folder): a file that
// exists at folder + "fonts/<name>" is used, else the built-in copy.
std::vector<FontSource> make_font_sources(const std::string& folder);
// The process-wide table, built on first use from the working folder; read-only afterwards.
const FontSource& font_source_of_kind(int kind);

struct GlyphBitmap {
    int64_t width = 0;
    int64_t rows = 0;
    int64_t left = 0;  // left bearing
    int64_t top = 0;   // rows above the baseline
    std::vector<float> coverage;  // width x rows, row by row, 0..1; empty for an empty bitmap
};

class FontFace;

struct Glyph {
    FontFace* face = nullptr;
    int32_t codePoint = 0;
    uint32_t glyphIndex = 0;  // 0: the face has no glyph for the code point
    GlyphBitmap bitmap;
    int64_t advance = 0;
    int64_t kerningDirect[128] = {};  // after left code points 0..127
    std::unordered_map<int32_t, int64_t> kerningMore;

    // Whole pixels to add before this glyph when it follows previous; 0 when none stored.
    int64_t GetKerning(int32_t previous) const;
};

class FontFace {
public:
    explicit FontFace(FT_LibraryRec_* library);
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    // Destroys every glyph and closes the face (before the library goes).
    ~FontFace();

    // Opens the source at pointSize x zoom x dpi / 72 pixels (vertical resolution
    // verticalFactor x dpi), rebuilds every cached glyph and re-measures the registered texts,
    // then tells the listening boxes. Nothing happens when the arguments and the source path are
    // the ones of the last call.
    void SetSize(const FontSource& source, float pointSize, float zoom, float dpi, float verticalFactor);
    // Closes the current face and opens the source: from memory for a built-in copy, else from
    // the file. A file that cannot be opened falls back to the built-in copy of its name; a
    // built-in copy that cannot be opened prints its name and ends the process (status 1).
    void Open(const FontSource& source);
    // Code points 0..127 from the direct table, others from the map (built on first use).
    Glyph* GetGlyph(int32_t codePoint);

    void AddText(TextBase* text);
    void RemoveText(TextBase* text);
    void AddListener(Box* box);
    void RemoveListener(Box* box);

    bool IsOpen() const { return face != nullptr; }
    // Faces opened so far (re-opens included).
    int64_t OpenCount() const { return openCount; }
    const std::string& SourcePath() const { return sourcePath; }
    // The face's family name as FreeType reports it ("" when closed).
    std::string FamilyName() const;
    // FreeType's own kerning of a code-point pair in whole pixels (k >> 6), for comparisons.
    int64_t FreeTypeKerning(int32_t left, int32_t right) const;

    FT_LibraryRec_* library;
    FT_FaceRec_* face = nullptr;
    std::string sourcePath;
    float pointSize = 0, zoom = 0, dpi = 0, verticalResolutionFactor = 0;
    Glyph* directGlyphs[128] = {};
    std::unordered_map<int32_t, Glyph*> moreGlyphs;
    int64_t lineHeight = 0;
    int64_t textHeight = 0;
    int64_t ascender = 0;
    int64_t descender = 0;
    int64_t ellipsisWidth = 0;
    int64_t baselineOffset = 0;
    std::vector<TextBase*> texts;  // not owned
    std::vector<Box*> listeners;   // not owned

private:
    Glyph* BuildGlyph(int32_t codePoint);
    void RenderGlyph(Glyph* glyph);
    void KernPair(Glyph* left, Glyph* right);
    void Close();

    int64_t openCount = 0;
    bool hasKerning = false;
};
