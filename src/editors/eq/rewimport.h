#pragma once
// The REW filter export, read and translated into parametric bands, without a window.
//
// REW ("Room EQ Wizard") exports its filters as a text file. With REW's equaliser set to the
// FBQ2496 the text looks like this (line numbers from 0, columns from 1):
//   line 0     starts with "Filter Settings file"
//   line 7     names the equaliser and must contain "FBQ2496"
//   lines 9..  one line per filter; lines 9 to 18 are filters 1 to 10, the only ones used:
//     "Filter  1: ON  PEQ       Fc    63.0 Hz  Gain  -5.0 dB  BW Oct  1.000"
//      number 7-9, state 12-14, type 16-18, centre Hz 28-34, gain dB 45-49, octaves 61-67
//
// A filter counts when its state reads "ON" and its type "PEQ". A counted filter becomes
//   frequency: the first FreqTable row at least as high as the centre (after a small
//              downward adjustment, see getclosestfc),
//   width:     the RewBWMap row whose text equals the width exactly,
//   gain:      the rewGainTable() row of the gain; gains below -15 dB become -15 dB and gains
//              above +15 dB become +15 dB, both marked as limited.
// A filter that does not count becomes an "off" row: 20 Hz, one octave, 0 dB.
//
// The text is outside input: parseRewText never indexes a table with a value it did not
// find, and refuses the whole text (with the reasons) when a counted filter names a
// frequency, width or gain that no device band can hold. Nothing is then translated.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace veltrana {

constexpr int kRewFilters = 10;  // filters 1..10 go to bands 0..9
constexpr int kRewFirstFilterLine = 9;
constexpr int kRewEqualizerLine = 7;
constexpr int kRewMaxGainRow = 60;                // -15 dB, the lowest parametric gain
constexpr int kRewSearchedGainRows = 91;          // rows 0..90 ("15.0" .. "-45.0") are searched

// The first bytes of every export.
inline const QByteArray kRewFileMark = QByteArrayLiteral("Filter Settings file");
// Whether the first bytes of a file are the mark, after a UTF-8 byte-order mark if the file
// begins with one.
bool beginsAsRewExport(QByteArrayView head);

// The 126 gain texts of the import, row k for gain code k: "15.0" .. "00.5", "00.0",
// "-00.5" .. "-15.0", then "-16.0" .. "-80.0" in whole dB. Always a decimal point.
const QStringList& rewGainTable();

// The 25 bandwidth names of the import: PeqBandwidthTable rows 0..24, the last one "10"
// without the blank the others end with.
const QStringList& rewBandwidthNames();

// The leading number of a text (blanks trimmed; sign, digits, a decimal point whatever the
// locale); 0 when the text does not begin with one.
double rewNumber(const QString& text);

// FreqTable row for a centre frequency text, or -1 when it lies above the grid. Above
// 100 Hz the frequency is rounded to whole Hz and lowered by 1; below 100 Hz (also after
// that step) it is rounded to 0.1 Hz and lowered by 0.2; roundings go half to even.
int getclosestfc(const QString& cinput);
// Bandwidth row 0..24 whose RewBWMap text equals the trimmed width, or -1.
int getBWentry(const QString& cinput);
// rewGainTable() row 0..90 for a gain text, or -1: the number formatted like the table
// ("03.5", "-05.0") and looked up exactly.
int getGAentry(const QString& cinput);

// One filter line, cut into its fields (missing columns give short or empty fields).
struct RewFilterLine {
    QString number;                               // columns 7-9 as they stand
    QString state, type, frequency, gain, width;  // blanks trimmed
    bool counts() const;
};
RewFilterLine splitRewFilterLine(const QString& line);

// One row of the translation: the band it becomes.
struct RewRow {
    QString number;        // the "Nr." text
    bool ticked = false;   // the filter counts (mode 1 when written)
    int fq = 0;            // FreqTable row
    int bw = 15;           // bandwidth row, 0..24
    int ga = 30;           // gain code, 0..60
    bool limited = false;  // the gain was beyond the device's range and was limited
};

// The texts the list shows for a ticked row ("1002 Hz", "1  (Q 1.41)", "-05.0dB"); the
// quality factor uses the locale's decimal separator.
QString rewFrequencyText(int fq);
QString rewBandwidthText(int bw);
QString rewGainText(int ga);

// The lines of a file as the window shows them: bytes read as Latin-1 (one character per
// byte, so columns stay columns), split at CR LF, LF or CR; a UTF-8 byte-order mark at the
// start is skipped.
QStringList rewLines(const QByteArray& bytes);
// The file view's text: every line followed by CR LF.
QString rewViewText(const QStringList& lines);

struct RewTranslation {
    enum class Result {
        Translated,  // rows holds the ten rows
        NotFbq2496,  // line 7 does not name the FBQ2496
        TooShort,    // the text ends before the line of filter 10
        BadFilters,  // counted filters the device cannot hold; problems says which
    };
    Result result = Result::Translated;
    std::vector<RewRow> rows;
    QStringList problems;
};
RewTranslation parseRewText(const QStringList& lines);

}  // namespace veltrana
