// Arbitrary byte sequences, split into messages as a MIDI port would deliver them, into the
// emulated device. The first two bytes pick the test controls (ID, wire speed, delay, fault, slip). Besides crashes it checks what
// must hold for any input: every message out is a well-formed SysEx, the current settings
// stay a whole dump, every memory is a whole dump or empty, and once the streams are off and
// everything due is taken nothing is pending.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "emulator/device.h"
#include "fuzzsupport.h"
#include "link/protocol/sysextext.h"

using veltrana::emulator::Bytes;
using veltrana::emulator::Device;

namespace {

// Status bytes start a message; a SysEx runs to its F7 (or is cut by the next status byte),
// a short message takes up to two data bytes. With `ourHeader` every SysEx gets the
// manufacturer and model bytes put in front, so that the fuzzer reaches the deeper paths.
std::vector<Bytes> splitMessages(const std::uint8_t* data, std::size_t size, bool ourHeader) {
    std::vector<Bytes> messages;
    Bytes m;
    auto flush = [&] {
        if (!m.empty()) messages.push_back(std::move(m));
        m.clear();
    };
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        const bool inSysEx = !m.empty() && m.front() == 0xF0;
        if (b >= 0x80 && !(b == 0xF7 && inSysEx)) {
            flush();
            m.push_back(b);
            if (b == 0xF0 && ourHeader) m.insert(m.end(), {0x00, 0x20, 0x32, 0x7F, 0x12});
            continue;
        }
        m.push_back(b);
        if (inSysEx ? b == 0xF7 : m.size() == 3) flush();
    }
    flush();
    return messages;
}

void checkOutput(const std::vector<Bytes>& out) {
    for (const Bytes& m : out) REQUIRE(veltrana::isWellFormedSysEx(m));
}

void checkState(const Device& device) {
    REQUIRE(device.current().size() == std::size_t(Device::kDumpSize));
    for (int slot = 0; slot < Device::kSlots; ++slot) {
        const std::size_t n = device.memory(slot).size();
        REQUIRE(n == 0 || n == std::size_t(Device::kDumpSize));
    }
    REQUIRE(device.nextDue() >= -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t controls = data[0];
    const std::uint8_t amount = data[1];
    data += 2;
    size -= 2;

    Device device(controls & 0x0F);
    device.setWireSpeed(controls & 0x10);
    device.setReplyDelay((controls & 0x20) ? amount : 0);
    device.setStreamRate(amount / 4.0);
    static const Device::Fault kFaults[] = {Device::Fault::None, Device::Fault::Drop,
                                            Device::Fault::Cut, Device::Fault::Lengthen,
                                            Device::Fault::Delay};
    device.faultNextReply(kFaults[amount % 5], amount);
    if (controls & 0x40) device.slipBeforeNextReply({0xF0, 0x41, 0x10, 0x42, 0xF7});

    qint64 now = 0;
    for (const Bytes& m : splitMessages(data, size, controls & 0x80)) {
        device.receive(m, now);
        now += m.back() & 0x3F;
        checkOutput(device.takeDue(now));
        checkState(device);
    }
    // Switch the streams off and let everything come out.
    device.receive({0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x22, 12, 1, 127, 1, 0, 0xF7}, now);
    device.receive({0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x22, 9, 1, 127, 1, 0, 0xF7}, now);
    checkOutput(device.takeDue(now + 10'000'000));
    REQUIRE(device.nextDue() == -1);
    return 0;
}
