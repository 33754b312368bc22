#pragma once
// The preset dump: the 378-byte SysEx in which the device hands over a whole preset or its
// current settings, and in which a whole preset is sent back.
//
// Every field is one byte holding the value itself, or a pair of consecutive bytes, high 7
// bits first (value = high * 128 + low). Bytes the program does not interpret are kept
// exactly as received. A PresetDump is always a well-formed SysEx: F0 first, F7 last, every
// byte between below 80 hex; the setters refuse values that would break that.
//
// Where each field lies is the parameter table's (parameters.h): every read and write here
// goes through it.

#include <QString>
#include <array>
#include <optional>
#include <span>

#include "link/protocol/parameters.h"
#include "link/protocol/sysextext.h"

namespace veltrana {

// One parametric band of one channel (5 bytes).
struct PeqBand {
    int bandwidth = 0;  // 0..30, or the filter type
    int frequency = 0;  // 0..600, the frequency grid index (a pair)
    int gain = 0;       // 0..105, the gain code
    int mode = 0;       // 0 off, 1 parametric, 2 auto (FBD), 3 single (FBD)
    bool operator==(const PeqBand&) const = default;
};

// One dynamic-EQ band of one channel (11 bytes).
struct DeqBand {
    int gain = 0;        // 0..60
    int threshold = 0;   // 0..60
    int ratio = 0;       // 0..10
    int attack = 0;      // 0..200 (a pair)
    int release = 0;     // 0..255 (a pair)
    int filterMode = 0;  // 0 L6, 1 L12, 2 H6, 3 H12, 4 BP
    int frequency = 0;   // 0..600 (a pair)
    int bandwidth = 0;   // 0..19
    bool operator==(const DeqBand&) const = default;
};

// Expander or compressor of one channel (9 bytes).
struct DynChannel {
    int mode = 0;       // 0 expander, 1 compressor
    int gain = 0;       // 0..60
    int threshold = 0;  // 0..60
    int ratio = 0;      // 0..15
    int attack = 0;     // 0..200 (a pair)
    int release = 0;    // 0..255 (a pair)
    int knee = 0;       // 0..30
    bool operator==(const DynChannel&) const = default;
};

// Limiter of one channel (6 bytes, three pairs).
struct LimiterChannel {
    int hold = 0;       // 0..200
    int threshold = 0;  // 0..240
    int release = 0;    // 0..255
    bool operator==(const LimiterChannel&) const = default;
};

// Positions of the repeated groups, for code that addresses dump bytes itself.
int geqBandPosition(Side side, int band);  // band 0..30
int peqBandPosition(Side side, int band);  // band 0..9, 5 bytes
int deqBandPosition(Side side, int band);  // band 0..2, 11 bytes
int dynChannelPosition(Side side);         // 9 bytes
int limiterChannelPosition(Side side);     // 6 bytes
int bypassPosition(BypassModule module, Side side);

// The member of a PeqBand that holds one of the four PEQ parameters; any other parameter is
// refused with std::invalid_argument.
int PeqBand::*peqBandMember(Param param);

// The values of Param::ProtectFlag.
constexpr int kProtectedFlag = 2, kUnprotectedFlag = 1;

// A dump's 378 bytes kept outside a PresetDump, whether or not they form a SysEx yet (the
// link's settings bytes are zeros until the first read), read and patched as PresetDump
// reads and patches its own, with the same refusals; bytes of another count are refused with
// std::invalid_argument.
int dumpValue(std::span<const std::uint8_t> bytes, Param param, Side side = Side::Left,
              int band = 0);
void setPeqBand(std::span<std::uint8_t> bytes, Side side, int band, const PeqBand& peq);

class PresetDump {
  public:
    static constexpr int kSize = 378;
    static constexpr int kNameLength = paramRow(Param::PresetNameChar).bands;
    static constexpr int kPeqBands = paramRow(Param::PeqMode).bands;
    static constexpr int kDeqBands = paramRow(Param::DeqGain).bands;
    static constexpr int kGeqBands = paramRow(Param::GeqBand).bands;

    // A dump from bytes: exactly 378 of them, F0 first, F7 last, every byte between below
    // 80 hex. Anything else (a failed read's zeros included) is no dump.
    static std::optional<PresetDump> parse(const std::uint8_t* data, std::size_t size);
    static std::optional<PresetDump> parse(const Bytes& bytes) {
        return parse(bytes.data(), bytes.size());
    }

    const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }
    Bytes toBytes() const { return Bytes(bytes_.begin(), bytes_.end()); }
    // The SysExText to send it back whole.
    QString toText() const;
    // Byte `position` (0..377) as it stands; std::out_of_range outside.
    std::uint8_t byte(int position) const;

    // Any parameter the dump keeps, by side and band (as the table takes them); a parameter
    // the dump does not keep is refused with std::invalid_argument, a band outside the
    // parameter's with std::out_of_range. setValue refuses negative values, above 127 for a
    // byte and above 16383 for a pair (std::invalid_argument): the dump carries any value
    // its bytes can hold, not only the editors' range.
    int value(Param param, Side side = Side::Left, int band = 0) const;
    void setValue(Param param, Side side, int band, int value);
    void setValue(Param param, int value) { setValue(param, Side::Left, 0, value); }

    int deviceId() const { return value(Param::DeviceId); }
    void setDeviceId(int id) { setValue(Param::DeviceId, id); }
    int presetNumber() const { return value(Param::PresetNumber); }
    void setPresetNumber(int preset) { setValue(Param::PresetNumber, preset); }

    // GEQ band gain (left and right lie interleaved in the dump).
    int geqBandGain(Side side, int band) const;
    PeqBand peqBand(Side side, int band) const;
    void setPeqBand(Side side, int band, const PeqBand& peq);
    DeqBand deqBand(Side side, int band) const;
    DynChannel dynChannel(Side side) const;
    LimiterChannel limiterChannel(Side side) const;
    int delay(Side side) const { return value(Param::Delay, side); }
    bool bypassed(BypassModule module, Side side) const;

    // "01" stereo link, "00" dual mono: byte 359 as two hex digits.
    QString channelModeCode() const;

    // The 16 name characters, trailing blanks included.
    QString name() const;
    // The name padded with blanks to 16 characters, or cut to 16; characters outside ASCII
    // are refused.
    void setName(const QString& name);
    bool isProtected() const { return value(Param::ProtectFlag) == kProtectedFlag; }
    void setProtected(bool on) {
        setValue(Param::ProtectFlag, on ? kProtectedFlag : kUnprotectedFlag);
    }

  private:
    explicit PresetDump(const std::uint8_t* data);

    std::array<std::uint8_t, kSize> bytes_;
};

}  // namespace veltrana
