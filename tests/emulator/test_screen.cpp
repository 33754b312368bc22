// The screen dump shows the module and page last chosen, readable by its pixels.

#include "emulator/screen.h"
#include "emulatortest.h"

#include <gtest/gtest.h>

using namespace emutest;
namespace screen = veltrana::emulator::screen;

namespace {

// Row r, pixel c: bit 6 - c mod 7 of byte 7 + 46r + c div 7.
bool lit(const Bytes& dump, int r, int c) {
    // Pixel bytes start at byte 7, after the header. Each row takes 46 bytes of seven pixels,
    // giving 322 columns, with the leftmost pixel in bit 6. For example, row 1, pixel 9 is byte 7
    // + 46 + 1 = 54, mask 0x40 >> 2 = 0x20.
    return dump[7 + 46 * r + c / 7] & (0x40 >> (c % 7));
}

// Reads a line of text back from the pixels by matching each cell against the font.
std::string readLine(const Bytes& dump, const screen::TextLine& line, int length) {
    // Each cell is rebuilt dot by dot from the top-left pixel of each scaled square, then compared
    // with every glyph of the font; a cell that matches none reads '?'.
    const std::string chars = screen::fontCharacters();
    std::string text;
    for (int k = 0; k < length; ++k) {
        screen::Glyph seen{};
        const int left = line.left + k * screen::kAdvance * line.scale;
        for (int gr = 0; gr < screen::kGlyphHeight; ++gr)
            for (int gc = 0; gc < screen::kGlyphWidth; ++gc)
                if (lit(dump, line.top + gr * line.scale, left + gc * line.scale))
                    seen[gr] |= std::uint8_t(0x10 >> gc);
        char found = '?';
        for (char ch : chars)
            if (screen::glyph(ch) == seen) found = ch;
        text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

Bytes screenOf(Device& device) {
    const auto out = answer(device, screenRequest());
    EXPECT_EQ(out.size(), 1u);
    // On a missing reply a dark dump of full size comes back, so the pixel reads that follow stay
    // inside the buffer while the size check has already failed.
    return out.empty() ? Bytes(screen::kDumpSize, 0) : out[0];
}

TEST(Screen, ShowsTheModuleAndPageLastChosen) {
    const struct {
        std::vector<Bytes> messages;
        int module, page;
        const char* name;
    } cases[] = {
        {{}, 0, 0, "GEQ"},
        {{screenSwitch(2)}, 2, 0, "DEQ"},
        {{screenSwitch(5), pageSelect(5, 4)}, 5, 4, "I/O"},
        {{pageSelect(6, 3)}, 6, 3, "FBD"},
        {{pageSelect(5, 4), screenSwitch(12)}, 12, 0, "METER"},
        {{screenSwitch(11), pageSelect(11, 12)}, 11, 12, "MEMORY"},
        {{screenSwitch(7), screenSwitch(10)}, 7, 0, "BYPASS"},  // 10 names no module
        {{write1(8, 0, 0, 1)}, 8, 1, "UTIL"},                   // any selector
    };
    for (const auto& c : cases) {
        Device device(9);
        for (const Bytes& m : c.messages) device.receive(m, 0);
        EXPECT_EQ(device.screenModule(), c.module);
        EXPECT_EQ(device.screenPage(), c.page);
        const Bytes dump = screenOf(device);
        // 7 header bytes, 80 rows of 46 and the closing F7: 7 + 3680 + 1.
        ASSERT_EQ(dump.size(), 3688u);
        EXPECT_TRUE(isWellFormedSysEx(dump));
        EXPECT_EQ((Bytes{dump.begin(), dump.begin() + 6}), (Bytes{0xF0, 0x00, 0x20, 0x32, 9, 0x12}));
        EXPECT_EQ(readLine(dump, screen::kTitleLine, 10), "DEQ2496");
        EXPECT_EQ(readLine(dump, screen::kModuleLine, 8), c.name);
        EXPECT_EQ(readLine(dump, screen::kPageLine, 10), "PAGE " + std::to_string(c.page));
    }
}

TEST(Screen, HasAFrameToItsCorners) {
    Device device;
    const Bytes dump = screenOf(device);
    for (auto [r, c] : {std::pair{0, 0}, {0, 321}, {79, 0}, {79, 321}, {40, 0}, {0, 160}})
        EXPECT_TRUE(lit(dump, r, c)) << r << "," << c;
    // Row 78 lies just inside the bottom edge, so the frame there is one pixel deep.
    EXPECT_FALSE(lit(dump, 78, 160));
}

TEST(Screen, FontTellsEveryCharacterApart) {
    const std::string chars = screen::fontCharacters();
    for (std::size_t i = 0; i < chars.size(); ++i)
        for (std::size_t j = i + 1; j < chars.size(); ++j)
            EXPECT_NE(screen::glyph(chars[i]), screen::glyph(chars[j])) << chars[i] << chars[j];
    // Lower case draws as upper case, and a character outside the font draws as a blank glyph.
    EXPECT_EQ(screen::glyph('q'), screen::glyph('Q'));
    EXPECT_EQ(screen::glyph('~'), screen::Glyph{});
}

}  // namespace
