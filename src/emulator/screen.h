#pragma once
// The emulated LCD: 80 rows of 322 pixels, drawn with a small built-in font and sent as a
// screen dump (row r, pixel c is bit 6 - c mod 7 of byte 7 + 46r + c div 7).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace veltrana::emulator::screen {

constexpr int kRows = 80;
constexpr int kColumns = 322;
constexpr int kRowBytes = 46;
constexpr int kDumpSize = 7 + kRows * kRowBytes + 1;  // 3688
constexpr std::uint8_t kFunction = 0x77;              // function byte of the screen dump

// 5 x 7 glyphs, one byte per row from the top, bit 4 the leftmost pixel. Characters the font
// lacks (lower case is drawn as upper case) come out blank.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kAdvance = 6;  // glyph width and one blank column
using Glyph = std::array<std::uint8_t, kGlyphHeight>;
Glyph glyph(char c);
// Every character the font draws.
std::string fontCharacters();

// A line of text on the screen: top row, left column and magnification.
struct TextLine {
    int top;
    int left;
    int scale;
};
constexpr TextLine kTitleLine{5, 6, 1};    // "DEQ2496"
constexpr TextLine kModuleLine{19, 6, 4};  // the module's name
constexpr TextLine kPageLine{58, 6, 2};    // "PAGE n"

// The display's name of a device module: "GEQ", "I/O", "MEMORY"...; empty for numbers that
// name no module.
std::string moduleName(int module);

// The whole screen dump showing `module` and `page`.
std::vector<std::uint8_t> drawScreen(int deviceId, int module, int page);

}  // namespace veltrana::emulator::screen
