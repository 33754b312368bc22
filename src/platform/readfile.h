#pragma once
// Opening a file the user chose, for reading. Only a regular file is opened (a symbolic link
// to one counts as one): a folder, a device, a pipe or a socket is refused before anything
// opens it, since opening a pipe waits for a writer and opening a device may act on it. The
// open itself never waits either, so a file that turns into a pipe after that check cannot
// hang the program: what was opened is checked again and closed when it is no regular file.

#include <QFile>
#include <QString>

namespace veltrana {

struct FileOpening {
    enum class Result { Opened, NotAFile, Failed };
    Result result = Result::Failed;
    QString error;  // with Failed: why the file could not be opened
};

// Opens `path` read-only into `file` (which must be closed) when it is a regular file.
FileOpening openFileToRead(QFile& file, const QString& path);

// "This is a folder, a device or a pipe, not a file:" and the path on a line of its own.
QString notAFileText(const QString& path);

}  // namespace veltrana
