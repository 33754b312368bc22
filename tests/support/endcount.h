#pragma once
// How many times the tests that end a program or a port while MIDI flows repeat that end:
// 20 in the suite; VELTRANA_TEST_ENDS sets another number for a longer run by hand.

#include <cstdlib>

namespace veltrana::test {

inline int endCount() {
    const char* text = std::getenv("VELTRANA_TEST_ENDS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 20;
}

}  // namespace veltrana::test
