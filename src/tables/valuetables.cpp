/*
 * Builds the device's code-to-text tables and searches them. Each table is a function-local
 * static, built on its first call and then shared. Most tables are generated: ruledTable fills
 * every row from a formula, then overwrites listed rows where the device's text differs from that
 * formula. GainIndexScale alone is rebuilt on every call, because it follows the current locale.
 * The lookup functions scan the finished tables for the first matching row.
 */
#include "tables/valuetables.h"

#include <QLocale>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace veltrana {

namespace {

using Exceptions = std::initializer_list<std::pair<int, const char*>>;

// A fixed-point text of `value` with `decimals` decimals and the given decimal mark,
// rounded half away from zero.
QString fixedText(double value, int decimals, QChar mark) {
    // Only 1 or 2 decimals come out; any other count is treated as 2.
    const qint64 scale = decimals == 1 ? 10 : 100;
    // Example: value 3.456 with 2 decimals gives n = llround(345.6) = 346, which prints as "3" +
    // mark + "46".
    const qint64 n = std::llround(value * double(scale));
    return QString::number(n / scale) + mark +
           QStringLiteral("%1").arg(n % scale, decimals, 10, QLatin1Char('0'));
}

// Builds `rows` texts from a rule and then puts in the rows that differ from it.
template <typename Rule>
QStringList ruledTable(int rows, Rule rule, Exceptions exceptions) {
    QStringList table;
    table.reserve(rows);
    for (int k = 0; k < rows; ++k)
        table.append(rule(k));
    // Exceptions run after the rule, so they win. Each row must be below `rows`.
    for (const auto& [row, text] : exceptions)
        table[row] = QString::fromLatin1(text);
    return table;
}

QString freqRule(int k) {
    // k runs 0..600, so f runs from 20 (k=0) through 200 (k=200) to 20000 (k=600).
    const double f = 20.0 * std::pow(10.0, k / 200.0);
    // Example: k=60 gives f = 39.905, so fixedText returns "39.9". A result like "25.0" becomes
    // "25".
    if (f < 100.0) {
        QString text = fixedText(f, 1, QLatin1Char('.'));
        if (text.endsWith(QLatin1String(".0")))
            text.chop(2);
        return text;
    }
    // The fraction is dropped, not rounded. The small margin keeps the exact decades
    // (200, 2000, 20000) from landing one below through the power's rounding.
    return QString::number(qint64(std::floor(f + 1e-9)));
}

QStringList latin1List(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts)
        list.append(QString::fromLatin1(t));
    return list;
}

}  // namespace

const QStringList& FreqTable() {
    // Rows 0..600. Rows 56 and 57 take the device's texts instead of the formula's.
    static const QStringList table = ruledTable(601, freqRule, {{56, "37.9"}, {57, "38.1"}});
    return table;
}

QStringList GainIndexScale() {
    // Default locale at call time: the result follows a later change of QLocale::setDefault.
    const QLocale locale;
    const auto entry = [&](const char* sign, double v) {
        return QLatin1String(sign) + locale.toString(v) + QLatin1String(" dB");
    };
    QStringList texts;
    texts.reserve(106);
    // Rows 0..29 hold +15 down to +0.5, row 30 holds 0 dB, rows 31..60 hold -0.5 to -15, and rows
    // 61..105 hold -16 to -60 in whole steps.
    for (int halves = 30; halves >= 1; --halves)
        texts.append(entry("+", halves / 2.0));
    texts.append(QStringLiteral("0 dB"));
    for (int halves = 1; halves <= 30; ++halves)
        texts.append(entry("-", halves / 2.0));
    for (int v = 16; v <= 60; ++v)
        texts.append(entry("-", v));
    return texts;
}

const QStringList& AttackTable() {
    static const QStringList table = ruledTable(
        201,
        [](int k) { return fixedText(std::pow(201.0, k / 200.0) - 1.0, 2, QLatin1Char(',')); },
        {{58, "3,65"}, {63, "4,31"}, {65, "4,59"}, {67, "4,90"}});
    return table;
}

const QStringList& ReleaseTable() {
    static const QStringList table = ruledTable(
        256,
        [](int k) { return fixedText(20.0 * std::pow(200.0, k / 255.0), 1, QLatin1Char(',')); },
        {{243, "3117,2"}});
    return table;
}

const QStringList& PeqBandwidthTable() {
    static const QStringList table = latin1List({
        "1/60 ", "2/60 ", "3/60 ", "4/60 ", "5/60 ",                              //
        "1/10 ", "1/9 ", "1/8 ", "1/7 ", "1/6 ", "1/5 ", "1/4 ", "1/3 ", "1/2 ", "3/4 ",  //
        "1 ", "3/2 ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "10 ",            //
        "Low Shelf 6dB", "Low Shelf 12db", "High Shelf 6dB", "High Shelf 12db", "Lowcut",
        "Highcut",
    });
    return table;
}

const QStringList& RewBWMap() {
    static const QStringList table = latin1List({
        "0.017", "0.033", "0.050", "0.067", "0.083", "0.100", "0.111", "0.125", "0.143",
        "0.167", "0.200", "0.250", "0.333", "0.500", "0.750", "1.000", "1.500", "2.000",
        "3.000", "4.000", "5.000", "6.000", "7.000", "8.000", "10.000",
    });
    return table;
}

const QStringList& PeqModeList() {
    static const QStringList table = latin1List({"Off", "Parametric", "Auto (FBD)", "Single (FBD)"});
    return table;
}

const QStringList& DeqBandwidthTable() {
    // The widths of PeqBandwidthTable rows 5..24 without their trailing blank.
    static const QStringList table = [] {
        QStringList list;
        // Rows 5..24 of PeqBandwidthTable give 20 entries, for example "1/10 " becomes "1/10".
        for (int k = 5; k <= 24; ++k)
            list.append(PeqBandwidthTable().at(k).trimmed());
        return list;
    }();
    return table;
}

const QStringList& DeqRatioList() {
    static const QStringList table = latin1List(
        {"1:2.0", "1:2.5", "1:3.0", "1:3.5", "1:4.0", "1:5.0", "1:6.0", "1:8.0", "1:10", "1:20",
         "1:100"});
    return table;
}

int freqIndexAtLeast(double hz) {
    // Parsed once, on the first call; the row order matches FreqTable, which rises with k.
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (const QString& text : FreqTable())
            v.push_back(text.toDouble());  // QString::toDouble always reads a point
        return v;
    }();
    // Linear scan. Example: hz=1000 skips row 339 ("990") and returns row 340 ("1002"). Any hz
    // above 20000 gives -1.
    for (std::size_t k = 0; k < values.size(); ++k)
        if (values[k] >= hz)
            return int(k);
    return -1;
}

int rewBWIndex(const QString& width) {
    const QString wanted = width.trimmed();
    const QStringList& map = RewBWMap();
    // Exact text match after trimming: " 0.500 " finds row 13, while "0.5" finds nothing and gives
    // -1.
    for (int k = 0; k < map.size(); ++k)
        if (map.at(k).trimmed() == wanted)
            return k;
    return -1;
}

}  // namespace veltrana
