/*
 * Turns graphic-equaliser codes into texts for the window and into or out of .geq file text. A
 * code counts half-decibel steps from kGeqNeutralCode, higher codes meaning lower gain.
 * parseGeqFile checks every code it reads through eqfileread before returning any, and saveGeqFile
 * writes what geqFileText builds.
 */
#include "geqsettings.h"

#include <algorithm>

#include "editors/eq/eqfileread.h"
#include "platform/safefile.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace veltrana {

QString buildGEQstr(int code) {
    // Code 1 gives x = -14.5, shown "+14.5"; code 60 gives 15, shown "-15".
    const double x = (code - kGeqNeutralCode) / 2.0;
    if (x == 0) return QStringLiteral("0");
    // The sign is ours; the number follows the locale ("14.5" or "14,5", whole values bare).
    return QLatin1String(x > 0 ? "-" : "+") + QLocale().toString(std::abs(x));
}

QString geqValueTooltip(const QString& gainText) {
    return gainText + QLatin1String(" db");
}

QString geqLastValueText(int channel, const QString& gainText) {
    return QLatin1String(channel == 0 ? "L: " : "R: ") + gainText + QLatin1String(" dB");
}

const QStringList& geqFrequencyCaptions() {
    static const QStringList captions = [] {
        QStringList list = QStringLiteral(
                               "20/25/31.5/40/50/63/80/100/125/160/200/250/315/400/"
                               "500/630/800/1K/1.25K/1.6K/ 2K/ 2.5K/3.15K/4K/5K/"
                               "6.3K/8K/10K/12.5K/16K/20K")
                               .split(QLatin1Char('/'));
        for (QString& caption : list) caption = caption.trimmed();
        return list;
    }();
    return captions;
}

QString geqFrequencyTooltip(int band) {
    const QString& caption = geqFrequencyCaptions().at(band);
    return band == 0 ? caption : caption + QLatin1String(" hz");
}

QByteArray geqFileText(const GeqCodes& codes) {
    QByteArray text;
    // CR LF is one separator for eqFileItems, so a saved file reads back as the same codes.
    for (int code : codes) text += '"' + QByteArray::number(code) + "\"\r\n";
    return text;
}

GeqFileContents parseGeqFile(const QByteArray& text) {
    const QList<QByteArrayView> items = eqFileItems(text);
    // A shorter file leaves the remaining codes zero and reports its count, so callers apply only
    // what it holds.
    const int count = std::min(int(items.size()), kGeqFileCodes);
    GeqCodes codes{};
    for (int k = 0; k < count; ++k) {
        const std::optional<int> code = eqItemCode(items[k], 0, kGeqMaxCode);
        if (!code)
            return {std::nullopt, 0,
                    QStringLiteral("This is no valid GEQ settings file: value %1 (\"%2\") is "
                                   "not a number in 0..%3.\nNothing was changed.")
                        .arg(k + 1)
                        .arg(eqItemText(items[k]))
                        .arg(kGeqMaxCode)};
        codes[k] = *code;
    }
    return {codes, count, {}};
}

QString saveGeqFile(const QString& path, const GeqCodes& codes) {
    return writeFileSafely(path, geqFileText(codes));
}

}  // namespace veltrana
