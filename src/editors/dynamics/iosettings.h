#pragma once
// What the I/O window writes and shows: the device address behind each of its settings, the
// texts of its bar values, and the program's own options kept in the saved settings, section
// "IO".

#include <QString>
#include <QStringList>
#include <optional>

#include "link/protocol/parameters.h"

namespace veltrana {

class SavedSettings;

// The number by which a control of the I/O window asks for its value to be written.
// No setting has the number 13.
enum class IoSettingId : int {
    MainInput = 1,
    AuxSource = 2,
    PinkNoiseGain = 3,
    GainOffset = 4,
    OutputProtocol = 5,
    Dither = 6,
    SampleRate = 7,
    NoiseShaper = 8,
    TrueResponse = 9,
    FbdDepth = 10,
    FbdSensitivity = 11,
    FbdThreshold = 12,
    ChannelMode = 14,
    FbdRunLeft = 15,
    FbdRunRight = 16,
    Contrast = 17,
};

// Where a setting goes: first the device's display is switched to `screen` and its page
// `page` of module `pageModule` is selected, then the parameter (of the side, for one kept
// per channel) is written. The channel mode switches no display: its parameter goes out
// alone.
struct IoSettingAddress {
    bool switchesDisplay;
    int screen;
    int pageModule, page;
    Param param;
    Side side = Side::Left;
};

// The address of a setting; none for 13 and for numbers outside 1..17.
std::optional<IoSettingAddress> ioSettingAddress(IoSettingId id);

// The texts the value labels show, indexed by the bar's value. Rows below a bar's smallest
// value hold "xxx". Fractions carry the decimal mark of the default QLocale at the time of
// the call.
enum class IoTextTable : int {
    GainOffset = 1,      // 0..60: "+15" .. "+0.5", "0", "-0.5" .. "-15"
    FbdDepth = 2,        // 0..105: "-18" .. "-60" from 63
    FbdSensitivity = 3,  // 0..90: "-3.0" .. "-9.0" from 30
    FbdThreshold = 4,    // 0..85: "-0.0" .. "-15.0", then "-16.0" .. "-40.0", from 30
};
QStringList buildIoTable(IoTextTable table);

// The program's own options, section "IO". Every value is stored as a decimal text.
inline const QString kIoSection = QStringLiteral("IO");
struct IoOption {
    const char* key;
    int fallback;  // when the key is absent
    int last;      // stored values run 0..last
};
inline constexpr IoOption kDeqSwitchingOption{"DEQSwitching", 0, 1};  // 1: no display switches
inline constexpr IoOption kMoxMinOption{"MOXMin", 0, 1};              // 1: MIDI program to tray
inline constexpr IoOption kPeqModeOption{"PEQMode", 1, 1};            // 0: parameter writes
inline constexpr IoOption kPinkNoiseOption{"PinkNoise", 60, 60};      // pink-noise gain code

// The stored value of an option. An absent or empty value gives the fallback; so does a value
// outside 0..last, which is then replaced by the fallback in the store, so that every reader
// of the key acts as the I/O window shows it.
int readIoOption(SavedSettings& settings, const IoOption& option);
void saveIoOption(SavedSettings& settings, const IoOption& option, int value);

}  // namespace veltrana
