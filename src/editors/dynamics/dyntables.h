#pragma once
// Value texts of the dynamics editor's own bars: the limiter hold times, the expander and
// compressor ratios and the limiter threshold.

#include <QString>
#include <QStringList>

namespace veltrana {

// 201 hold times in ms, "0,0" .. "1000,0" with a decimal comma whatever the locale. A row
// whose time reads the same as the row before it is marked with a trailing "*".
const QStringList& HoldTable();

// 16 ratios, "1:1.1" .. "1:100": five finer ratios ahead of the eleven of DeqRatioList().
const QStringList& DynRatioList();

// The limiter threshold of code v (tenths of a dB below zero) with `decimals` decimals and the
// locale's decimal separator: "-12.5" for 125 with one decimal, "-12.50" with two.
QString limiterThresholdText(int v, int decimals);

}  // namespace veltrana
