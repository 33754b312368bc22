#include "geqsettings.h"

#include "platform/safefile.h"

#include <QLocale>
#include <cmath>

namespace veltrana {

QString buildGEQstr(int code) {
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
    for (int code : codes) text += '"' + QByteArray::number(code) + "\"\r\n";
    return text;
}

namespace {

// The number an item starts with (blanks skipped, sign, digits, decimal point, exponent);
// 0 when it starts with none.
double leadingNumber(const QByteArray& item) {
    int i = 0;
    const int n = item.size();
    const auto isDigit = [&](int k) { return k < n && item[k] >= '0' && item[k] <= '9'; };
    while (i < n && (item[i] == ' ' || item[i] == '\t')) ++i;
    const int start = i;
    if (i < n && (item[i] == '+' || item[i] == '-')) ++i;
    int digits = 0;
    for (; isDigit(i); ++i) ++digits;
    if (i < n && item[i] == '.')
        for (++i; isDigit(i); ++i) ++digits;
    if (digits == 0) return 0;
    int end = i;
    if (i < n && (item[i] == 'e' || item[i] == 'E')) {
        int k = i + 1;
        if (k < n && (item[k] == '+' || item[k] == '-')) ++k;
        if (isDigit(k)) {
            while (isDigit(k)) ++k;
            end = k;
        }
    }
    const QByteArray number = item.mid(start, end - start);
    bool ok = false;
    const double value = number.toDouble(&ok);  // a point whatever the locale
    if (ok) return value;
    // Out of the double range: too small counts as 0, too large fails the range check.
    const qsizetype e = number.toLower().indexOf('e');
    if (e >= 0 && number.mid(e + 1).startsWith('-')) return 0;
    return number.startsWith('-') ? -HUGE_VAL : HUGE_VAL;
}

QByteArray unquoted(QByteArray item) {
    item = item.trimmed();
    if (item.startsWith('"')) item.remove(0, 1);
    if (item.endsWith('"')) item.chop(1);
    return item;
}

}  // namespace

GeqFileContents parseGeqFile(const QByteArray& text) {
    QByteArray body = text;
    while (!body.isEmpty() && QByteArrayView(" \t\r\n").contains(body.back())) body.chop(1);
    body.replace("\r\n", "\n").replace('\r', '\n').replace(',', '\n');
    const QList<QByteArray> items = body.isEmpty() ? QList<QByteArray>{} : body.split('\n');

    if (items.size() < kGeqFileCodes)
        return {std::nullopt,
                QStringLiteral("This is no complete GEQ settings file: it holds %1 values, "
                               "%2 are needed.\nNothing was changed.")
                    .arg(items.size())
                    .arg(kGeqFileCodes)};
    GeqCodes codes{};
    for (int k = 0; k < kGeqFileCodes; ++k) {
        const QByteArray item = unquoted(items[k]);
        const double value = std::nearbyint(leadingNumber(item));  // halves to even
        if (!(value >= 0 && value <= kGeqMaxCode))
            return {std::nullopt,
                    QStringLiteral("This is no valid GEQ settings file: value %1 (\"%2\") is "
                                   "outside 0..%3.\nNothing was changed.")
                        .arg(k + 1)
                        .arg(QString::fromLatin1(item.left(20)))
                        .arg(kGeqMaxCode)};
        codes[k] = static_cast<int>(value);
    }
    return {codes, {}};
}

QString saveGeqFile(const QString& path, const GeqCodes& codes) {
    return writeFileSafely(path, geqFileText(codes));
}

}  // namespace veltrana
