#pragma once
// Closing RtMidi outputs at the end without a crash.
//
// RtMidi's JACK output frees the buffers its process callback reads before it closes its JACK
// client, so a process cycle that is under way at that moment reads freed memory (seen as a
// crash on SIGTERM about once in fifty ends). Closing the ports first makes every later cycle
// return at once; letting a few cycles pass (JACK's periods are a few milliseconds) leaves no
// cycle that started before. Then the outputs can go.

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <thread>
#include <vector>

namespace veltrana {

inline void closeOutputsBeforeTheyGo(const std::vector<RtMidiOut*>& outputs) {
    bool closed = false;
    for (RtMidiOut* out : outputs) {
        if (!out || !out->isPortOpen()) continue;
        out->closePort();
        closed = true;
    }
    if (closed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace veltrana
