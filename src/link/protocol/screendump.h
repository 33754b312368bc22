#pragma once
// The device's LCD image: the 3688-byte reply to ScreenRequest and its decoding into
// 80 rows of 322 pixels.
//
// Row r, pixel c (0 = leftmost) is bit 6 - (c mod 7) of byte 7 + 46r + (c div 7): each byte
// carries 7 pixels, bit 6 the leftmost; a set bit is a lit pixel. Bytes 0..6 (the header)
// and 3687 (F7) carry no pixels.

#include <QStringList>
#include <array>
#include <optional>

#include "link/protocol/sysextext.h"

namespace veltrana {

// The screen as a grid for painting: 1 for a lit pixel, 0 for a dark one, row by row.
struct ScreenBits {
    static constexpr int kRows = 80;
    static constexpr int kColumns = 322;
    std::array<std::uint8_t, kRows * kColumns> lit{};

    bool at(int row, int column) const { return lit[row * kColumns + column] != 0; }
};

class ScreenDump {
  public:
    static constexpr int kSize = 3688;
    static constexpr int kHeaderSize = 7;
    static constexpr int kBytesPerRow = 46;
    static constexpr int kPixelsPerByte = 7;

    // Exactly 3688 bytes, F0 first, F7 last; anything else is no screen.
    static std::optional<ScreenDump> parse(const std::uint8_t* data, std::size_t size);
    static std::optional<ScreenDump> parse(const Bytes& bytes) {
        return parse(bytes.data(), bytes.size());
    }
    // The all-dark screen that stands for a failed read.
    static ScreenDump dark();

    const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }
    bool pixel(int row, int column) const;  // std::out_of_range outside the screen
    ScreenBits bits() const;
    // 80 texts of 322 characters, "1" for a lit pixel, "0" for a dark one, leftmost first.
    QStringList rows() const;

  private:
    ScreenDump() = default;
    std::array<std::uint8_t, kSize> bytes_{};
};

// The pixel rows of a screen reply as the screen loader takes them: 80 texts of 322 "0"/"1"
// characters (no empty entry after the last row). Bytes that are not a screen reply (a failed
// read's zeros, a wrong length) give the all-dark rows.
QStringList DEQScreenMakeBin(const Bytes& bytes);

}  // namespace veltrana
