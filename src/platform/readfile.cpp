#include "readfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrana {

namespace {

FileOpening failed(int error) {
    return {FileOpening::Result::Failed, qt_error_string(error)};
}

}  // namespace

FileOpening openFileToRead(QFile& file, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) return failed(errno);
    if (!S_ISREG(info.st_mode)) return {FileOpening::Result::NotAFile, {}};
    // The path may name something else by now: opened without waiting and checked again
    // (O_NONBLOCK changes nothing for the regular file that is kept).
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return failed(errno);
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return {FileOpening::Result::NotAFile, {}};
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);  // a QFile that failed to open has not taken the descriptor
        return {FileOpening::Result::Failed, file.errorString()};
    }
    return {FileOpening::Result::Opened, {}};
}

QString notAFileText(const QString& path) {
    return QStringLiteral("This is a folder, a device or a pipe, not a file:\n%1").arg(path);
}

}  // namespace veltrana
