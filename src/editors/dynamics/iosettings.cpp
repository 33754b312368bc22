/*
 * Maps each I/O setting number to its device address, builds the label texts of the four table
 * bars, and reads and writes the program's own options as decimal text. The address lookup goes
 * through a fixed table indexed by setting number, and it turns away numbers outside the table and
 * rows marked unused. Each text table is built in order of value, so that a row's index equals the
 * bar value it describes.
 */
#include "editors/dynamics/iosettings.h"

#include <QLocale>
#include <array>

#include "platform/savedsettings.h"

namespace veltrana {

namespace {

using namespace modules;

// Lets rows 0 and 13 hold an empty address and still keep every row at its setting number.
struct Row {
    bool used;
    IoSettingAddress address;
};
// Writes the page module equal to the screen on every row that goes through this helper.
constexpr Row on(int screen, int pageModule, int page, Param param, Side side = Side::Left) {
    return {true, {true, screen, pageModule, page, param, side}};
}

// By setting number. The gain offset and the true-response switch are written while the
// display shows UTIL page 1.
constexpr std::array<Row, 18> kRows = {{
    {false, {}},                                    // 0: none
    on(kIo, kIo, 1, Param::MainInput),              // 1
    on(kIo, kIo, 2, Param::AuxOutputSource),        // 2
    on(kIo, kIo, 1, Param::PinkNoiseGain),          // 3
    on(kUtil, kUtil, 1, Param::EqGainOffset),       // 4
    on(kIo, kIo, 2, Param::DigitalOutputProtocol),  // 5
    on(kIo, kIo, 2, Param::Dither),                 // 6
    on(kIo, kIo, 1, Param::SampleRate),             // 7 sample rate / clock source
    on(kIo, kIo, 2, Param::NoiseShaper),            // 8
    on(kUtil, kUtil, 1, Param::GeqTrueResponse),    // 9
    on(kFbd, kFbd, 3, Param::FbdMaxDepth),          // 10
    on(kFbd, kFbd, 3, Param::FbdSensitivity),       // 11
    on(kFbd, kFbd, 3, Param::FbdThreshold),         // 12
    {false, {}},                                    // 13: none
    {true, {false, 0, 0, 0, Param::ChannelMode}},   // 14: the parameter alone
    on(kFbd, kFbd, 3, Param::FbdRun, Side::Left),   // 15
    on(kFbd, kFbd, 3, Param::FbdRun, Side::Right),  // 16
    on(kUtil, kUtil, 1, Param::DisplayContrast),    // 17
}};

constexpr const char* kFiller = "xxx";

QString shortest(double v) {
    return QLocale().toString(v, 'g', QLocale::FloatingPointShortest);
}
QString oneDecimal(double v) {
    return QLocale().toString(v, 'f', 1);
}

}  // namespace

// Number 0 and 13 return nothing through used being false; the bounds test catches numbers past 17
// and negative casts.
std::optional<IoSettingAddress> ioSettingAddress(IoSettingId id) {
    const int n = int(id);
    if (n < 0 || n >= int(kRows.size()) || !kRows[std::size_t(n)].used) return std::nullopt;
    return kRows[std::size_t(n)].address;
}

QStringList buildIoTable(IoTextTable table) {
    QStringList rows;
    // Appends one text per value from `from` to `to` inclusive, which keeps row index equal to
    // value.
    auto add = [&rows](int from, int to, auto text) {
        for (int v = from; v <= to; ++v) rows << text(v);
    };
    auto filler = [](int) { return QString::fromLatin1(kFiller); };
    switch (table) {
        case IoTextTable::GainOffset:
            // v = 0 gives "+15", v = 29 gives 15 − 14.5 = "+0.5"; row 30 is the literal "0".
            add(0, 29, [](int v) { return QLatin1Char('+') + shortest(15 - v / 2.0); });
            rows << QStringLiteral("0");
            // v = 31 gives "-0.5", v = 60 gives "-15".
            add(31, 60, [](int v) { return QLatin1Char('-') + shortest((v - 30) / 2.0); });
            break;
        case IoTextTable::FbdDepth:
            add(0, 62, filler);
            // v = 63 gives "-18", v = 105 gives "-60".
            add(63, 105, [](int v) { return QLatin1Char('-') + QString::number(v - 45); });
            break;
        case IoTextTable::FbdSensitivity:
            add(0, 29, filler);
            // v = 30 gives "-3.0", v = 90 gives "-9.0".
            add(30, 90, [](int v) { return QLatin1Char('-') + oneDecimal(v / 10.0); });
            break;
        case IoTextTable::FbdThreshold:
            // Row 30 reads "-0.0": the threshold is never above 0 dB.
            add(0, 29, filler);
            add(30, 60, [](int v) { return QLatin1Char('-') + oneDecimal((v - 30) / 2.0); });
            // Steps change from half decibels to whole ones here: v = 61 gives "-16.0", v = 85
            // gives "-40.0".
            add(61, 85, [](int v) { return QLatin1Char('-') + oneDecimal(v - 45); });
            break;
    }
    return rows;
}

int readIoOption(SavedSettings& settings, const IoOption& option) {
    const QString key = QString::fromLatin1(option.key);
    const QString text = settings.GetSetting(kIoSection, key, QString()).trimmed();
    // Blank text returns the fallback without writing anything to the store.
    if (text.isEmpty()) return option.fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    // For PinkNoise, a stored "75" is past last = 60, so "60" is saved and returned; text that is
    // not a number takes the same path.
    if (ok && value >= 0 && value <= option.last) return value;
    // Not a value the program writes: put the fallback in its place.
    saveIoOption(settings, option, option.fallback);
    return option.fallback;
}

void saveIoOption(SavedSettings& settings, const IoOption& option, int value) {
    settings.SaveSetting(kIoSection, QString::fromLatin1(option.key), QString::number(value));
}

}  // namespace veltrana
