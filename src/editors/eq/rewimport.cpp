#include "rewimport.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "editors/eq/eqfileread.h"
#include "tables/valuetables.h"

namespace veltrana {

namespace {

// A number rounded half to even to whole steps of 10^-decimals, counted in those steps. A
// value that its decimal text puts on a half (21.15) counts as one, though in binary it lies
// a hair beside it.
double roundedSteps(double value, int decimals) {
    const double steps = value * std::pow(10.0, decimals);
    const double below = std::floor(steps);
    if (std::abs(steps - below - 0.5) < 1e-6) return std::fmod(below, 2) == 0 ? below : below + 1;
    return std::nearbyint(steps);
}

// A gain formatted as the table holds it: at least two integer digits, a point and one
// decimal, "-" in front of a negative value ("-05.0", "03.5", "-45.0").
QString gainTableText(double db) {
    QString digits = QString::number(std::abs(db), 'f', 1);  // always a point
    if (digits.indexOf(QLatin1Char('.')) < 2) digits.prepend(QLatin1Char('0'));
    // A value that rounds to zero carries no sign ("-0.04" is "00.0").
    const bool negative = db < 0 && digits != QLatin1String("00.0");
    return negative ? QLatin1Char('-') + digits : digits;
}

// Fixed columns of a filter line, counted from 1.
struct Column {
    int first, last;
};
constexpr Column kNumberColumns{7, 9};
constexpr Column kStateColumns{12, 14};
constexpr Column kTypeColumns{16, 18};
constexpr Column kFrequencyColumns{28, 34};
constexpr Column kGainColumns{45, 49};
constexpr Column kWidthColumns{61, 67};

QString field(const QString& line, Column c) {
    return line.mid(c.first - 1, c.last - c.first + 1);  // short or empty past the end
}

constexpr int kOffFrequency = 0, kOffBandwidth = 15, kOffGain = 30;  // 20 Hz, 1 oct, 0 dB
constexpr int kTopGainRow = 0;                                       // +15 dB
constexpr double kLowestGainDb = -15.0, kHighestGainDb = 15.0;

}  // namespace

const QStringList& rewGainTable() {
    static const QStringList table = [] {
        QStringList rows;
        for (int k = 0; k <= 60; ++k) rows << gainTableText(15.0 - k / 2.0);
        for (int k = 61; k <= 125; ++k) rows << gainTableText(45.0 - k);
        return rows;
    }();
    return table;
}

const QStringList& rewBandwidthNames() {
    static const QStringList names = [] {
        QStringList rows = PeqBandwidthTable().mid(0, RewBWMap().size());
        rows.last() = rows.last().trimmed();
        return rows;
    }();
    return names;
}

double rewNumber(const QString& text) {
    static const QRegularExpression leading(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)"));
    const QRegularExpressionMatch m = leading.match(text.trimmed());
    if (!m.hasMatch()) return 0;
    const double value = m.captured(0).toDouble();  // QString::toDouble reads a point
    return std::isfinite(value) ? value : 0;
}

int getclosestfc(const QString& cinput) {
    double f = rewNumber(cinput);
    if (f > 100) f = roundedSteps(f, 0) - 1;
    // Below 100 Hz the step is worked in whole tenths: 21.1 - 0.2 is then 20.9 exactly, where
    // binary fractions come out a hair above it and would pass over the "20.9" row.
    if (f < 100) f = (roundedSteps(f, 1) - 2) / 10;
    return freqIndexAtLeast(f);
}

int getBWentry(const QString& cinput) {
    return rewBWIndex(cinput);
}

int getGAentry(const QString& cinput) {
    const int row = rewGainTable().indexOf(gainTableText(rewNumber(cinput)));
    return row < kRewSearchedGainRows ? row : -1;
}

bool RewFilterLine::counts() const {
    return state == QLatin1String("ON") && type == QLatin1String("PEQ");
}

RewFilterLine splitRewFilterLine(const QString& line) {
    return {field(line, kNumberColumns),         field(line, kStateColumns).trimmed(),
            field(line, kTypeColumns).trimmed(), field(line, kFrequencyColumns).trimmed(),
            field(line, kGainColumns).trimmed(), field(line, kWidthColumns).trimmed()};
}

QString rewFrequencyText(int fq) {
    return FreqTable().at(fq) + QLatin1String(" Hz");
}

QString rewBandwidthText(int bw) {
    const double q = std::sqrt(2.0) / RewBWMap().at(bw).toDouble();
    return QStringLiteral("%1 (Q %2)")
        .arg(rewBandwidthNames().at(bw), QLocale().toString(q, 'f', 2));
}

QString rewGainText(int ga) {
    return rewGainTable().at(ga) + QLatin1String("dB");
}

bool beginsAsRewExport(QByteArrayView head) {
    return withoutByteOrderMark(head).startsWith(kRewFileMark);
}

QStringList rewLines(const QByteArray& bytes) {
    const QByteArrayView view = withoutByteOrderMark(bytes);
    if (view.isEmpty()) return {};
    QString text = QString::fromLatin1(view);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) lines.removeLast();  // no line after the last end
    return lines;
}

QString rewViewText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + QLatin1String("\r\n");
    return text;
}

namespace {

// The row of one counted filter; what keeps it from becoming a band goes to `problems`.
RewRow translateFilter(const RewFilterLine& filter, QStringList& problems) {
    RewRow row{filter.number, true};
    const QString name = QStringLiteral("Filter %1: ").arg(filter.number.trimmed());
    row.fq = getclosestfc(filter.frequency);
    if (row.fq < 0)
        problems << name + QStringLiteral("the centre frequency %1 Hz lies above 20000 Hz.")
                               .arg(filter.frequency);
    row.bw = getBWentry(filter.width);
    if (row.bw < 0)
        problems << name + QStringLiteral("the width \"%1\" is none of the device's widths.")
                               .arg(filter.width);
    const int g = getGAentry(filter.gain);
    const double db = rewNumber(filter.gain);
    if (g >= 0) {
        row.ga = std::min(g, kRewMaxGainRow);
        row.limited = g > kRewMaxGainRow;
    } else if (db < kLowestGainDb || db > kHighestGainDb) {
        row.ga = db < kLowestGainDb ? kRewMaxGainRow : kTopGainRow;
        row.limited = true;
    } else {
        problems << name +
                        QStringLiteral("the gain %1 dB is not a step of 0.5 dB.").arg(filter.gain);
    }
    return row;
}

}  // namespace

RewTranslation parseRewText(const QStringList& lines) {
    RewTranslation t;
    if (lines.size() <= kRewEqualizerLine ||
        !lines.at(kRewEqualizerLine).contains(QLatin1String("FBQ2496"))) {
        t.result = RewTranslation::Result::NotFbq2496;
        return t;
    }
    if (lines.size() < kRewFirstFilterLine + kRewFilters) {
        t.result = RewTranslation::Result::TooShort;
        return t;
    }
    for (int r = 0; r < kRewFilters; ++r) {
        const RewFilterLine filter = splitRewFilterLine(lines.at(kRewFirstFilterLine + r));
        if (!filter.counts()) {
            t.rows.push_back({filter.number, false, kOffFrequency, kOffBandwidth, kOffGain});
            continue;
        }
        t.rows.push_back(translateFilter(filter, t.problems));
    }
    if (!t.problems.isEmpty()) {
        t.result = RewTranslation::Result::BadFilters;
        t.rows.clear();
    }
    return t;
}

}  // namespace veltrana
