#include "emulator/startstate.h"

#include <array>
#include <cstring>

namespace veltrana::emulator {

// The start state. Every emulated device starts exactly so:
//
// Current settings (slot 0): name "LIVE SOUND", not protected, stereo link (byte 359 = 1).
//   GEQ      true response off; band i, both sides: code 30 + 2 * (i mod 5 - 2), so the bands
//            run +2, +1, 0, -1, -2 dB over and over; both gains code 28 (+1 dB).
//   PEQ      band i (0..9), both sides: bandwidth 10 + i, frequency 30 + 60i, gain
//            30 - 2 * (i mod 3), mode Parametric (1) for bands 0..2, Off (0) for the others.
//   DEQ      band b (0..2), both sides: gain 24 + 6b, threshold 20 + 10b, ratio 2 + 3b,
//            attack 40 + 30b, release 60 + 50b, mode L6 / L12 / BP, frequency 150 + 200b,
//            bandwidth 6 + 4b.
//   WIDTH    asymmetry 100 (bytes 261 = 0, 262 = 100), width 12, rotation 50, bass trim 28,
//            frequency 40, shuffle 15.
//   DYN      both sides: compressor, gain 30, threshold 18, ratio 9, attack 35, release 140,
//            knee 10; limiter hold 60, threshold 100, release 120.
//   I/O      main input 0, aux source 1, analyser input 1, 48 kHz (1), gain offset 30, S/PDIF,
//            noise shaper on, dither 24 bit (1), delay path main (1), unit msec (0), delays
//            left 250 and right 500, temperature 215.
//   FBD      depth 75, sensitivity 60, threshold 50.
//   BYPASS   DEQ bypassed on both sides (bytes 347, 348 = 1), every other module active.
//   Bytes the device does not interpret are 0.
//
// Memories 1..10: the current settings with their own name and byte 7 = the memory, the GEQ
// bands of memory k at code 30 + ((i + k) mod 7) - 3 and the left delay 10k. Memory 1 "FLAT"
// has every GEQ band and gain at 30 (0 dB); memory 5 "SPEECH" is in dual mono with the right
// GEQ gain at 26. Memories 1 and 2 are write-protected (byte 376 = 2), the others not (1).
// Memories 11..64 are empty.

namespace {

constexpr std::array<const char*, 10> kPresetNames{
    "FLAT", "REFERENCE", "VOCAL", "BASS BOOST", "SPEECH",
    "CLUB", "STUDIO",    "OUTDOOR", "NIGHT",   "BROADCAST"};
constexpr int kProtected = 2;     // protect flag value
constexpr int kNotProtected = 1;
constexpr int kNameAt = 360;
constexpr int kNameLength = 16;

struct DumpEditor {
    Bytes& d;
    void set(int byte, int value) { d[byte] = std::uint8_t(value & 0x7F); }
    void set14(int byte, int value) { set(byte, value >> 7), set(byte + 1, value); }
    // Left and right fields that lie `span` bytes apart.
    void both(int left, int span, int value) { set(left, value), set(left + span, value); }
    void both14(int left, int span, int value) { set14(left, value), set14(left + span, value); }
    void name(const char* text) {
        const std::size_t n = std::strlen(text);
        for (int i = 0; i < kNameLength; ++i)
            d[kNameAt + i] = std::uint8_t(std::size_t(i) < n ? text[i] : ' ');
    }
    void geqBands(int k) {
        for (int i = 0; i < 31; ++i) both(13 + 2 * i, 1, 30 + (i + k) % 7 - 3);
    }
};

Bytes currentSettings(int id) {
    Bytes d(Device::kDumpSize, 0);
    stampDumpHeader(d, id, 0);
    DumpEditor e{d};
    for (int i = 0; i < 31; ++i) e.both(13 + 2 * i, 1, 30 + 2 * (i % 5 - 2));
    e.both(75, 1, 28);
    for (int i = 0; i < 10; ++i) {
        const int band = 82 + 5 * i;
        e.both(band, 50, 10 + i);
        e.both14(band + 1, 50, 30 + 60 * i);
        e.both(band + 3, 50, 30 - 2 * (i % 3));
        e.both(band + 4, 50, i < 3 ? 1 : 0);
    }
    constexpr int kDeqModes[] = {0, 1, 4};
    for (int b = 0; b < 3; ++b) {
        const int band = 189 + 11 * b;
        e.both(band, 33, 24 + 6 * b);
        e.both(band + 1, 33, 20 + 10 * b);
        e.both(band + 2, 33, 2 + 3 * b);
        e.both14(band + 3, 33, 40 + 30 * b);
        e.both14(band + 5, 33, 60 + 50 * b);
        e.both(band + 7, 33, kDeqModes[b]);
        e.both14(band + 8, 33, 150 + 200 * b);
        e.both(band + 10, 33, 6 + 4 * b);
    }
    e.set14(261, 100);
    const int width[] = {12, 50, 28, 40, 15};
    for (int i = 0; i < 5; ++i) e.set(263 + i, width[i]);
    e.both(275, 9, 1);
    e.both(276, 9, 30);
    e.both(277, 9, 18);
    e.both(278, 9, 9);
    e.both14(279, 9, 35);
    e.both14(281, 9, 140);
    e.both(283, 9, 10);
    e.both14(293, 6, 60);
    e.both14(295, 6, 100);
    e.both14(297, 6, 120);
    const int io[] = {0, 1, 1, 1, 30, 0, 1, 1, 1, 0};
    for (int i = 0; i < 10; ++i) e.set(310 + i, io[i]);
    e.set14(320, 250);
    e.set14(322, 500);
    e.set14(324, 215);
    e.set(333, 75);
    e.set(334, 60);
    e.set(335, 50);
    e.both(347, 1, 1);
    e.set(359, 1);
    e.name("LIVE SOUND");
    e.set(376, kNotProtected);
    return d;
}

}  // namespace

void stampDumpHeader(Bytes& dump, int id, int slot) {
    const std::uint8_t header[] = {0xF0, 0x00, 0x20, 0x32, std::uint8_t(id & 0x7F), 0x12, 0x20,
                                   std::uint8_t(slot & 0x7F)};
    std::memcpy(dump.data(), header, sizeof header);
    dump.back() = 0xF7;
}

std::vector<Bytes> startMemories(int id) {
    std::vector<Bytes> slots(Device::kSlots);
    slots[0] = currentSettings(id);
    for (int k = 1; k <= int(kPresetNames.size()); ++k) {
        Bytes d = slots[0];
        stampDumpHeader(d, id, k);
        DumpEditor e{d};
        e.name(kPresetNames[k - 1]);
        e.set(376, k <= 2 ? kProtected : kNotProtected);
        e.set14(320, 10 * k);
        if (k == 1) {
            for (int i = 0; i < 31; ++i) e.both(13 + 2 * i, 1, 30);
            e.both(75, 1, 30);
        } else {
            e.geqBands(k);
        }
        if (k == 5) {
            e.set(359, 0);
            e.set(76, 26);
        }
        slots[k] = std::move(d);
    }
    return slots;
}

}  // namespace veltrana::emulator
