#include "editors/dynamics/iosettings.h"

#include <QLocale>
#include <array>

#include "platform/savedsettings.h"

namespace veltrana {

namespace {

// Device modules.
constexpr int kGeq = 0, kIo = 5, kFbd = 6, kUtil = 8, kMemory = 11;

struct Row {
    bool used;
    IoSettingAddress address;
};
constexpr Row on(int screen, int pageModule, int page, int module, int offset) {
    return {true, {true, screen, pageModule, page, module, offset}};
}

// By setting number. The gain offset and the true-response switch are written while the
// display shows UTIL page 1.
constexpr std::array<Row, 18> kRows = {{
    {false, {}},                           // 0: none
    on(kIo, kIo, 1, kIo, 1),               // 1 main input
    on(kIo, kIo, 2, kIo, 2),               // 2 aux / digital output source
    on(kIo, kIo, 1, kIo, 17),              // 3 pink-noise gain
    on(kUtil, kUtil, 1, kIo, 5),           // 4 gain offset EQ
    on(kIo, kIo, 2, kIo, 6),               // 5 digital output protocol
    on(kIo, kIo, 2, kIo, 8),               // 6 dither
    on(kIo, kIo, 1, kIo, 4),               // 7 sample rate / clock source
    on(kIo, kIo, 2, kIo, 7),               // 8 noise shaper
    on(kUtil, kUtil, 1, kGeq, 1),          // 9 GEQ true response
    on(kFbd, kFbd, 3, kFbd, 2),            // 10 FBD max depth
    on(kFbd, kFbd, 3, kFbd, 3),            // 11 FBD sensitivity
    on(kFbd, kFbd, 3, kFbd, 4),            // 12 FBD threshold
    {false, {}},                           // 13: none
    {true, {false, 0, 0, 0, kMemory, 1}},  // 14 channel mode: the parameter alone
    on(kFbd, kFbd, 3, kFbd, 5),            // 15 FBD run left
    on(kFbd, kFbd, 3, kFbd, 6),            // 16 FBD run right
    on(kUtil, kUtil, 1, kUtil, 1),         // 17 display contrast
}};

constexpr const char* kFiller = "xxx";

QString shortest(double v) {
    return QLocale().toString(v, 'g', QLocale::FloatingPointShortest);
}
QString oneDecimal(double v) {
    return QLocale().toString(v, 'f', 1);
}

}  // namespace

std::optional<IoSettingAddress> ioSettingAddress(IoSettingId id) {
    const int n = int(id);
    if (n < 0 || n >= int(kRows.size()) || !kRows[std::size_t(n)].used) return std::nullopt;
    return kRows[std::size_t(n)].address;
}

QStringList buildIoTable(IoTextTable table) {
    QStringList rows;
    auto add = [&rows](int from, int to, auto text) {
        for (int v = from; v <= to; ++v) rows << text(v);
    };
    auto filler = [](int) { return QString::fromLatin1(kFiller); };
    switch (table) {
        case IoTextTable::GainOffset:
            add(0, 29, [](int v) { return QLatin1Char('+') + shortest(15 - v / 2.0); });
            rows << QStringLiteral("0");
            add(31, 60, [](int v) { return QLatin1Char('-') + shortest((v - 30) / 2.0); });
            break;
        case IoTextTable::FbdDepth:
            add(0, 62, filler);
            add(63, 105, [](int v) { return QLatin1Char('-') + QString::number(v - 45); });
            break;
        case IoTextTable::FbdSensitivity:
            add(0, 29, filler);
            add(30, 90, [](int v) { return QLatin1Char('-') + oneDecimal(v / 10.0); });
            break;
        case IoTextTable::FbdThreshold:
            // Row 30 reads "-0.0": the threshold is never above 0 dB.
            add(0, 29, filler);
            add(30, 60, [](int v) { return QLatin1Char('-') + oneDecimal((v - 30) / 2.0); });
            add(61, 85, [](int v) { return QLatin1Char('-') + oneDecimal(v - 45); });
            break;
    }
    return rows;
}

int readIoOption(SavedSettings& settings, const IoOption& option) {
    const QString key = QString::fromLatin1(option.key);
    const QString text = settings.GetSetting(kIoSection, key, QString()).trimmed();
    if (text.isEmpty()) return option.fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= 0 && value <= option.last) return value;
    // Not a value the program writes: put the fallback in its place.
    saveIoOption(settings, option, option.fallback);
    return option.fallback;
}

void saveIoOption(SavedSettings& settings, const IoOption& option, int value) {
    settings.SaveSetting(kIoSection, QString::fromLatin1(option.key), QString::number(value));
}

}  // namespace veltrana
