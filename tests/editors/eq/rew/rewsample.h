#pragma once
// Export texts for the REW import tests: the sample file in data/ and lines built with the
// export's fixed columns.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace rewtest {

// The sample export: filters 1..10 cover counted, off, limited and shelf filters.
inline QString samplePath() {
    return QStringLiteral(REW_TEST_DATA "/fbq2496_export.txt");
}
inline QByteArray sampleBytes() {
    QFile f(samplePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A filter line in the export's columns: number 7-9, state 12-14, type 16-18, centre
// 28-34, gain 45-49, width 61-67.
inline QString filterLine(int n, const QString& state, const QString& type, const QString& fc,
                          const QString& gain, const QString& width) {
    return QStringLiteral("Filter%1: %2 %3       Fc%4 Hz  Gain %5 dB  BW Oct%6")
        .arg(n, 3)
        .arg(state, -3)
        .arg(type, -3)
        .arg(fc, 7)
        .arg(gain, 5)
        .arg(width, 7);
}
inline QString offLine(int n) {
    return QStringLiteral("Filter%1: OFF None").arg(n, 3);
}

// A whole export: the header with `equaliser` on line 7, then `filters`, padded with off
// lines up to filter 20.
inline QStringList exportLines(const QStringList& filters,
                               const QString& equaliser = QStringLiteral("Equaliser: FBQ2496")) {
    QStringList lines{QStringLiteral("Filter Settings file"),
                      QString(),
                      QStringLiteral("Room EQ V5.20.13"),
                      QStringLiteral("Dated: today"),
                      QString(),
                      QStringLiteral("Notes:"),
                      QString(),
                      equaliser,
                      QStringLiteral("Average 1")};
    lines += filters;
    for (int n = int(filters.size()) + 1; n <= 20; ++n) lines << offLine(n);
    return lines;
}
inline QByteArray exportBytes(const QStringList& lines) {
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

}  // namespace rewtest
