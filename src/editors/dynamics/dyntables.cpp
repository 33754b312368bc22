/*
 * Builds the dynamics editor's value texts: each list is made once, on first call, into a
 * function-local static and handed out by reference. The hold-time list comes from an exponential
 * formula, with repeated readings and one fixed row marked by a trailing star. The ratio list puts
 * five finer ratios ahead of the DEQ ratio list, and the threshold text formats tenths of a dB
 * with a leading minus.
 */
#include "editors/dynamics/dyntables.h"

#include <QLocale>

#include <cmath>

#include "tables/valuetables.h"

namespace veltrana {

namespace {

// t(k) = 1001^(k/200) - 1 ms, rounded half away from zero to one decimal, decimal comma.
QString holdRule(int k) {
    // Tenths of a millisecond, rounded: k = 0 gives 0, k = 100 gives sqrt(1001) - 1 = 30.64 ms,
    // i.e. 306, and k = 200 gives 10000.
    const qint64 tenths = std::llround((std::pow(1001.0, k / 200.0) - 1.0) * 10.0);
    // The power is at least 1, so tenths is never negative: 306 gives "30,6".
    return QStringLiteral("%1,%2").arg(tenths / 10).arg(tenths % 10);
}

}  // namespace

const QStringList& HoldTable() {
    static const QStringList table = [] {
        constexpr int kRows = 201;
        constexpr int kStarredOutOfTurn = 150;  // "177,0*" follows "170,9"
        constexpr int kPointRow = 6;            // "0.2*" carries a point
        QStringList rows;
        rows.reserve(kRows);
        QString previous;
        for (int k = 0; k < kRows; ++k) {
            const QString time = holdRule(k);
            // A row is compared with the previous row's unstarred time, so a run of equal times
            // stars every row after its first.
            const bool starred = time == previous || k == kStarredOutOfTurn;
            rows.append(starred ? time + QLatin1Char('*') : time);
            previous = time;
        }
        // Only this row's comma becomes a point, after its star was added.
        rows[kPointRow].replace(QLatin1Char(','), QLatin1Char('.'));
        return rows;
    }();
    return table;
}

const QStringList& DynRatioList() {
    static const QStringList table = QStringList{QStringLiteral("1:1.1"), QStringLiteral("1:1.2"),
                                                 QStringLiteral("1:1.4"), QStringLiteral("1:1.6"),
                                                 QStringLiteral("1:1.8")} +
                                     DeqRatioList();
    return table;
}

QString limiterThresholdText(int v, int decimals) {
    // v = 125 with one decimal gives "-12.5" in a locale with a decimal point; v = 0 gives "-0.0".
    return QLatin1Char('-') + QLocale().toString(v / 10.0, 'f', decimals);
}

}  // namespace veltrana
