#pragma once
// The device's code-to-text tables shared by several editors. Every table is indexed by the
// device code, row 0 first, and never changes while the program runs.
//
// The fixed tables carry their own decimal mark whatever the locale (a point in the
// frequency, bandwidth and ratio texts, a comma in the attack and release times); only the
// generated gain texts follow the locale.

#include <QString>
#include <QStringList>

namespace veltrana {

// 601 frequency texts, "20" (20 Hz) to "20000" (20 kHz), 200 rows per decade.
const QStringList& FreqTable();

// The 106 gain texts, "+15 dB" .. "0 dB" .. "-15 dB" in half steps, then "-16 dB" .. "-60 dB",
// written with the decimal separator of the default QLocale at the time of the call.
QStringList GainIndexScale();

// 201 attack times in ms, "0,00" .. "200,00".
const QStringList& AttackTable();

// 256 release times in ms, "20,0" .. "4000,0".
const QStringList& ReleaseTable();

// 31 parametric bandwidths and filter types: rows 0..24 octave widths, each ending in a blank
// ("1/60 " .. "10 "), rows 25..30 the shelf and cut filters.
const QStringList& PeqBandwidthTable();

// 25 widths of PeqBandwidthTable rows 0..24 in octaves, "0.017" .. "10.000".
const QStringList& RewBWMap();

// 4 parametric band modes.
const QStringList& PeqModeList();

// 20 dynamic-equaliser bandwidths, "1/10" .. "10".
const QStringList& DeqBandwidthTable();

// 11 dynamic-equaliser ratios, "1:2.0" .. "1:100".
const QStringList& DeqRatioList();

// The first FreqTable row whose text, read as a number, is at least `hz`; -1 when none is.
int freqIndexAtLeast(double hz);

// The RewBWMap row whose text equals `width` (blanks trimmed on both sides); -1 when none does.
int rewBWIndex(const QString& width);

}  // namespace veltrana
