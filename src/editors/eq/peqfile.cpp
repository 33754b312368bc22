#include "peqfile.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "editors/eq/peqwrite.h"
#include "platform/safefile.h"

namespace veltrana {

QByteArray peqFileText(const QList<PeqFileLine>& lines) {
    QByteArray text;
    const auto field = [](const QString& s) { return '"' + s.toLatin1() + '"'; };
    for (const PeqFileLine& l : lines) {
        const QString fields[] = {QLatin1String(l.side == Side::Left ? "L" : "R"),
                                  QString::number(l.band), l.mode, l.frequency, l.bandwidth,
                                  l.gain};
        QByteArrayList quoted;
        for (const QString& f : fields) quoted.append(field(f));
        text += quoted.join(',') + "\r\n";
    }
    return text;
}

QString savePeqFile(const QString& path, const QList<PeqFileLine>& lines) {
    return writeFileSafely(path, peqFileText(lines));
}

namespace {

constexpr int kRecordItems = 6;

// The whole number an item starts with, halves to even; NaN when the number it starts with
// is beyond double range. An item that starts with no number reads 0.
double itemNumber(const QByteArray& item) {
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const QRegularExpressionMatch m = number.match(QString::fromLatin1(item));
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok);  // a point whatever the locale
    return ok ? std::nearbyint(value) : std::numeric_limits<double>::quiet_NaN();
}

QByteArray unquoted(QByteArray item) {
    item = item.trimmed();
    if (item.startsWith('"')) item.remove(0, 1);
    if (item.endsWith('"')) item.chop(1);
    return item;
}

QString refusal(const QString& why) {
    return QStringLiteral("This is no valid PEQ settings file: %1.\nNothing was changed.").arg(why);
}

}  // namespace

PeqFileContents parsePeqFile(const QByteArray& text) {
    QByteArray body = text;
    while (!body.isEmpty() && QByteArrayView(" \t\r\n").contains(body.back())) body.chop(1);
    body.replace("\r\n", "\n").replace('\r', '\n').replace(',', '\n');
    QList<QByteArray> items = body.isEmpty() ? QList<QByteArray>{} : body.split('\n');
    for (QByteArray& item : items) item = unquoted(item);

    PeqFileContents contents;
    const qsizetype cut = items.size() % kRecordItems;
    if (cut != 0) {
        contents.error = refusal(QStringLiteral("its last record holds %1 of %2 items")
                                     .arg(cut)
                                     .arg(kRecordItems));
        return contents;
    }

    struct Field {
        const char* name;
        int max;
        int PeqBand::*member;
    };
    static constexpr Field kFields[] = {
        {"mode", kPeqMaxMode, &PeqBand::mode},
        {"frequency index", kPeqMaxFrequency, &PeqBand::frequency},
        {"bandwidth index", kPeqMaxBandwidth, &PeqBand::bandwidth},
        {"gain index", kPeqMaxGain, &PeqBand::gain},
    };
    std::vector<PeqRecord> records;
    for (qsizetype at = 0; at < items.size(); at += kRecordItems) {
        const QByteArray& channel = items[at];
        if (channel != "L" && channel != "R") {
            ++contents.skipped;
            continue;
        }
        const int record = int(at / kRecordItems) + 1;
        const QString letter = QString::fromLatin1(channel);
        const double band = itemNumber(items[at + 1]);
        if (!(band >= 1 && band <= kPeqBandCount)) {
            contents.error =
                refusal(QStringLiteral("record %1 (%2) names band \"%3\"; the bands are 1..%4")
                            .arg(record)
                            .arg(letter, QString::fromLatin1(items[at + 1].left(20)))
                            .arg(kPeqBandCount));
            return contents;
        }
        PeqRecord r{channel == "L" ? Side::Left : Side::Right, int(band) - 1, {}};
        for (int k = 0; k < 4; ++k) {
            const Field& f = kFields[k];
            const QByteArray& item = items[at + 2 + k];
            const double value = itemNumber(item);
            if (!(value >= 0 && value <= f.max)) {
                contents.error = refusal(
                    QStringLiteral("record %1 (%2, band %3) has the %4 \"%5\"; it must lie in 0..%6")
                        .arg(record)
                        .arg(letter)
                        .arg(int(band))
                        .arg(QLatin1String(f.name), QString::fromLatin1(item.left(20)))
                        .arg(f.max));
                return contents;
            }
            r.values.*f.member = int(value);
        }
        records.push_back(r);
    }
    if (records.empty()) {
        // Nothing to write: an empty file, or one whose records all name another channel.
        contents.error =
            contents.skipped == 0
                ? refusal(QStringLiteral("it holds no record to write"))
                : refusal(QStringLiteral("it holds no record to write; the channel of its %1 "
                                         "record(s) is neither \"L\" nor \"R\"")
                              .arg(contents.skipped));
        return contents;
    }
    contents.records = std::move(records);
    return contents;
}

}  // namespace veltrana
