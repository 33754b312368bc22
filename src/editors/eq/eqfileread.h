#pragma once
// Reading the files of the equaliser windows (.geq and .peq settings, REW filter exports):
// one size limit, checked before a file is read.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace veltrana {

class Dialogs;

// Far above any real file: a .geq file holds 384 bytes, a .peq file about 600, a REW export a
// few kilobytes.
constexpr qint64 kEqFileMaxBytes = 1024 * 1024;

struct EqFileBytes {
    enum class Result { Read, CannotOpen, TooLarge, ReadFailed };
    Result result = Result::Read;
    QByteArray bytes;  // the whole file, when read
};

// Reads the file at `path` whole when it holds no more than kEqFileMaxBytes.
EqFileBytes readEqFile(const QString& path);
// The same for a file already open for reading, of which `head` has been read already: a file
// that says it is larger is refused before anything more is read, and one whose size is not
// known beforehand (a pipe, a device) is read no further than the limit and one byte. A refused
// file never costs more memory than a real one.
EqFileBytes readEqFile(QFile& file, QByteArray head);

// "This file is too large for a <kind>:" and the path on a line of its own.
QString eqFileTooLargeText(const QString& kind, const QString& path);

// The bytes of the settings file a load has chosen, or nothing. A file too large to be one
// (`kind`: "GEQ settings file") is refused with a message titled `title`; a file that cannot be
// opened or read ends the load without one.
std::optional<QByteArray> readSettingsFileToLoad(Dialogs& dialogs, const QString& path,
                                                 const QString& kind, const QString& title);

}  // namespace veltrana
