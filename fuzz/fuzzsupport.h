#pragma once
// What the fuzz targets share: a check that ends the run, the Qt application object some
// readers need, and the input cut into length-prefixed pieces.

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace veltrana::fuzz {

// A property every input must keep; a broken one is a finding, like a crash.
#define REQUIRE(condition) ::veltrana::fuzz::requireAt((condition), #condition, __FILE__, __LINE__)
inline void requireAt(bool holds, const char* what, const char* file, int line) {
    if (holds) return;
    std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, what);
    std::abort();
}

// One QCoreApplication for the whole run (timers, events and settings want one).
inline void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "veltrana-fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Reads the input from the front: bytes, and pieces whose first byte gives their length.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}

    bool empty() const { return at_ == end_; }
    std::uint8_t byte() { return empty() ? 0 : *at_++; }
    // The next `n` bytes, or fewer at the end.
    std::vector<std::uint8_t> take(std::size_t n) {
        const std::size_t k = std::min<std::size_t>(n, std::size_t(end_ - at_));
        std::vector<std::uint8_t> out(at_, at_ + k);
        at_ += k;
        return out;
    }
    // A piece: one length byte, then that many bytes.
    std::vector<std::uint8_t> piece() { return take(byte()); }

  private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

}  // namespace veltrana::fuzz
