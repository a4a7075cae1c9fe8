/*
 * Finds a font file for a family name and weight, reads it into memory, opens it with FreeType,
 * and measures or draws UTF-8 text with it into a 32-bit picture. An opened face keeps the file's
 * bytes and a share of one FreeType library, since both must outlive the FreeType face. Measuring
 * and drawing first set the pixel size, which the face remembers between calls, then walk the same
 * decoded code points, so the two agree on advances. Failures come back as a null face, an empty
 * result or nothing drawn.
 */
#include "platform/retro/text_face.h"

#ifdef TARVO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "game/ascii.h"
#include "platform/retro/font_files.h"
#include "system/files.h"

namespace tarvo::retro {

void Canvas::fill(int left, int top, int w, int h, std::uint32_t colour) {
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    const int x1 = std::min(width, left + w), y1 = std::min(height, top + h);
    // An empty row must stop here: std::fill needs its end at or after its start. Without rows,
    // the loop below simply does not run. A left of -3 with w 10 fills columns 0 to 6.
    if (x1 <= x0) return;
    for (int y = y0; y < y1; ++y) std::fill(pixels + y * pitch + x0, pixels + y * pitch + x1, colour);
}

// Shared by the faces that are open, and ended with the last of them. ft stays null when FreeType
// does not start, which open() checks.
struct TextFace::Library {
    FT_Library ft = nullptr;
    Library() { FT_Init_FreeType(&ft); }
    ~Library() {
        if (ft) FT_Done_FreeType(ft);
    }
};

namespace {

// The family that shows a face the screens name, as the desktop backend chooses it.
std::string installedFamily(const std::string& family) {
    if (family.empty()) return "Liberation Sans";
    if (equalsIgnoringAsciiCase(family, "Courier") || equalsIgnoringAsciiCase(family, "Courier New"))
        return "Liberation Mono";
    return family;
}

#ifdef TARVO_HAVE_FONTCONFIG
std::string fontconfigFile(const std::string& family, bool bold) {
    std::string file;
    // A configuration of the core's own, ended with the lookup: the front end may use
    // fontconfig too, and the library's shared one would outlive the core.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return file;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's substitutions come first, then the defaults for what is still unset;
    // FcFontMatch expects both to have been applied.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* path = nullptr;
        // The path belongs to the match, so it is copied into a string before the match is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}
#endif

// The fonts that ship with the core first, so that it draws alike on every system; then the
// installed faces, where the build can ask fontconfig for them.
std::string fontFile(const std::string& family, bool bold) {
#ifdef TARVO_HAVE_FONTCONFIG
    // fontconfig is asked only when no shipped file answers; in a build without it, the shipped
    // lookup's answer is final, even when empty.
    if (std::string shipped = shippedFontFile(family, bold, false); !shipped.empty()) return shipped;
    return fontconfigFile(family, bold);
#else
    return shippedFontFile(family, bold, true);
#endif
}

// The whole font file (UTF-8 name); empty when it cannot be read.
std::vector<unsigned char> fileBytes(const std::string& file) {
    files::InputFile in(files::pathOf(file));
    if (!in.isOpen()) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(in.size()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::ptrdiff_t got = in.read(reinterpret_cast<char*>(bytes.data()) + done, bytes.size() - done);
        // A read may give fewer bytes than asked, hence the loop. An end or error before the full
        // size gives an empty result, not a truncated font.
        if (got <= 0) return {};
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

// Mixes each 8-bit channel by coverage, 0 leaving under and 255 giving over exactly; adding 127
// rounds to nearest. For 0 under 255 at coverage 128: (32640 + 127) / 255 = 128. The top byte of
// the result is zero.
std::uint32_t blend(std::uint32_t under, std::uint32_t over, unsigned coverage) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        out |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

std::vector<char32_t> codePoints(std::string_view utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes follow, and the mask keeps its payload bits. C3 A9
        // has one to follow: 0x03 shifted by 6, with 0x29, gives 0xE9.
        const int extra = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        bool whole = extra > 0 && i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; whole && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) whole = false;
            else code = (code << 6) | (next & 0x3F);
        }
        // A cut-off or broken sequence yields its lead byte alone and moves on by one, so the
        // bytes after it are read afresh: C3 41 gives C3, then 41.
        if (extra > 0 && !whole) {
            out.push_back(lead);
            ++i;
            continue;
        }
        out.push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// This body runs before the members are destroyed, so the face is released while its bytes and
// library still exist.
TextFace::~TextFace() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::unique_ptr<TextFace> TextFace::open(const std::string& family, bool bold) {
    // A weak reference lets faces share the library without keeping it alive once none is left;
    // the next open then starts a new one.
    static std::weak_ptr<Library> shared;
    std::shared_ptr<Library> library = shared.lock();
    if (!library) {
        library = std::make_shared<Library>();
        shared = library;
    }
    if (!library->ft) return nullptr;
    const std::string file = fontFile(installedFamily(family), bold);
    if (file.empty()) return nullptr;
    // Read through the file-system seam: FreeType opens a file by a name in the system's code
    // page on Windows, which cannot name every folder a core is installed in.
    std::vector<unsigned char> bytes = fileBytes(file);
    if (bytes.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library->ft, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) return nullptr;
    std::unique_ptr<TextFace> text(new TextFace);
    text->library_ = std::move(library);
    // Moving the vector hands over its buffer, so the address already given to FreeType stays
    // valid.
    text->bytes_ = std::move(bytes);  // FreeType reads the face from them while it lives
    text->face_ = face;
    text->file_ = file;
    return text;
}

bool TextFace::setSize(int pixels) {
    // Zero and negative sizes become 1. size_ changes only on success, so a failed size is tried
    // again at the next call.
    pixels = std::max(1, pixels);
    if (pixels == size_) return true;
    if (FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, static_cast<FT_UInt>(pixels)) != 0) return false;
    size_ = pixels;
    return true;
}

int TextFace::lineHeight(int pixels) {
    if (!setSize(pixels)) return pixels;
    // FreeType's metrics count in 64ths of a pixel; the shift drops the fraction.
    return static_cast<int>(static_cast<FT_Face>(face_)->size->metrics.height >> 6);
}

int TextFace::width(std::string_view utf8, int pixels) {
    if (!setSize(pixels)) return 0;
    auto face = static_cast<FT_Face>(face_);
    long total = 0;
    for (char32_t code : codePoints(utf8)) {
        if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) continue;
        total += face->glyph->advance.x;
    }
    // The sum is kept in 64ths and cut to whole pixels once: three advances of 672 make 2016, so
    // 31 pixels, where cutting each would give 30.
    return static_cast<int>(total >> 6);
}

void TextFace::draw(Canvas& canvas, PixelRect clip, int x, int y, std::string_view utf8, int pixels,
                    std::uint32_t colour) {
    if (!setSize(pixels)) return;
    auto face = static_cast<FT_Face>(face_);
    // The clip is cut to the canvas as well, which keeps the pixel writes below inside the
    // picture. An empty overlap draws nothing.
    const int x0 = std::max(0, clip.left), y0 = std::max(0, clip.top);
    const int x1 = std::min(canvas.width, clip.left + clip.width);
    const int y1 = std::min(canvas.height, clip.top + clip.height);
    // y is the top of the line, while glyphs are placed from the baseline, one ascender lower.
    const int baseline = y + static_cast<int>(face->size->metrics.ascender >> 6);
    long penX = static_cast<long>(x) << 6;
    for (char32_t code : codePoints(utf8)) {
        // Each load overwrites the face's single glyph slot, so a glyph is blended before the next
        // is loaded. One that fails to load is skipped without moving the pen, as width() does.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int left = static_cast<int>(penX >> 6) + glyph->bitmap_left;
        const int top = baseline - glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int py = top + static_cast<int>(row);
            if (py < y0 || py >= y1) continue;
            const unsigned char* src = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int px = left + static_cast<int>(col);
                if (px < x0 || px >= x1 || src[col] == 0) continue;
                std::uint32_t& dst = canvas.pixels[py * canvas.pitch + px];
                dst = blend(dst, colour, src[col]);
            }
        }
        penX += glyph->advance.x;
    }
}

TextFace* TextFaces::find(const std::string& family, bool bold) {
    auto key = std::make_pair(family, bold);
    auto it = faces_.find(key);
    // A failed open is stored as null too, so a missing font is not searched for again. The map
    // keeps ownership: the pointer returned lasts as long as this object.
    if (it == faces_.end()) it = faces_.emplace(key, TextFace::open(family, bold)).first;
    return it->second.get();
}

}  // namespace tarvo::retro
