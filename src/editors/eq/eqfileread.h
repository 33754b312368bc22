#pragma once
// Reading the files of the equaliser windows (.geq and .peq settings, REW filter exports):
// regular files only (openFileToRead), one size limit, checked before a file is read, a
// UTF-8 byte-order mark that some editors put at the start of a text, and the items and
// numbers of the two settings files.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <optional>

namespace veltrana {

class Dialogs;

// Far above any real file: a .geq file holds 384 bytes, a .peq file about 600, a REW export a
// few kilobytes.
constexpr qint64 kEqFileMaxBytes = 1024 * 1024;

struct EqFileBytes {
    enum class Result { Read, NotAFile, CannotOpen, TooLarge, ReadFailed };
    Result result = Result::Read;
    QByteArray bytes;  // the whole file, when read
};

// Reads the file at `path` whole when it is a regular file that holds no more than
// kEqFileMaxBytes; a folder, a device or a pipe is refused before it is opened.
EqFileBytes readEqFile(const QString& path);
// The same for a file already open for reading, of which `head` has been read already: a file
// that says it is larger is refused before anything more is read, and one that grows while it
// is read is read no further than the limit and one byte. A refused file never costs more
// memory than a real one.
EqFileBytes readEqFile(QFile& file, QByteArray head);

// "This file is too large for a <kind>:" and the path on a line of its own.
QString eqFileTooLargeText(const QString& kind, const QString& path);

// The bytes of the settings file a load has chosen, or nothing. A file too large to be one
// (`kind`: "GEQ settings file"), and a folder, a device or a pipe, are refused with a message
// titled `title`; a file that cannot be opened or read ends the load without one.
std::optional<QByteArray> readSettingsFileToLoad(Dialogs& dialogs, const QString& path,
                                                 const QString& kind, const QString& title);

constexpr QByteArrayView kUtf8ByteOrderMark("\xEF\xBB\xBF");

// `text` without the UTF-8 byte-order mark it may begin with.
QByteArrayView withoutByteOrderMark(QByteArrayView text);

// The items of a settings file, pointing into `text` after its byte-order mark: items are
// separated by commas and line ends (CR LF, LF or CR); blanks around an item and a double
// quote at its start and at its end are dropped. Blanks and line ends at the end of the text
// make no item; an empty line before them is an empty item.
QList<QByteArrayView> eqFileItems(QByteArrayView text);

// The number an item begins with, rounded to the nearest whole number, a half to the even
// neighbour ("12.5" is 12, "13.5" is 14). The number is an optional sign, decimal digits with
// an optional decimal point (a point whatever the locale) and an optional exponent ("e" or
// "E", an optional sign, digits); blanks before it are skipped and whatever follows it is
// ignored ("12dB" is 12, "3e1" is 30, "7 8" is 7). No value when the item does not begin with
// a number ("", "dB", "nan", "- 5"); NaN, which no range check lets pass, when the number lies
// beyond the range of a double.
std::optional<double> eqItemNumber(QByteArrayView item);

// The whole number an item stands for when its number (eqItemNumber, rounded) lies in
// min..max; no value when it has no number or lies outside ("-1", "60.6" for 0..60, "1e999").
std::optional<int> eqItemCode(QByteArrayView item, int min, int max);

// An item as a message quotes it: its first 20 characters.
QString eqItemText(QByteArrayView item);

}  // namespace veltrana
