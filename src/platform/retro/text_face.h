// Text drawn in software: FreeType faces, the Liberation files that ship with the core
// (platform/retro/font_files.h) or those fontconfig finds as the desktop finds them ("Courier" is
// Liberation Mono where it is installed), rendered with coverage blended into an XRGB8888 picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvo::retro {

// A picture to draw into: 32-bit words 0x00RRGGBB, pitch in words.
struct Canvas {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;
    void fill(int left, int top, int width, int height, std::uint32_t colour);
};

struct PixelRect {
    int left = 0, top = 0, width = 0, height = 0;
};

class TextFace {
public:
    ~TextFace();
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    // The face that a family name and weight resolve to; nullptr when no font is found or
    // FreeType cannot open it.
    static std::unique_ptr<TextFace> open(const std::string& family, bool bold);
    const std::string& file() const { return file_; }

    // At a size in pixels (the em): the height of a line and the width of a text.
    int lineHeight(int pixels);
    int width(std::string_view utf8, int pixels);
    // Draws one line with its top-left corner at (x, y), clipped to clip.
    void draw(Canvas& canvas, PixelRect clip, int x, int y, std::string_view utf8, int pixels,
              std::uint32_t colour);

private:
    TextFace() = default;
    bool setSize(int pixels);
    struct Library;
    std::shared_ptr<Library> library_;
    std::vector<unsigned char> bytes_;  // the font file, read whole
    void* face_ = nullptr;  // FT_Face
    std::string file_;
    int size_ = 0;
};

// The faces a drawing needs, each opened once.
class TextFaces {
public:
    // The face for a family ("" for the desktop's default face) and weight; nullptr when none.
    TextFace* find(const std::string& family, bool bold);

private:
    std::map<std::pair<std::string, bool>, std::unique_ptr<TextFace>> faces_;
};

// The code points of a UTF-8 text; a byte that begins no character stands for itself.
std::vector<char32_t> codePoints(std::string_view utf8);

}  // namespace tarvo::retro
