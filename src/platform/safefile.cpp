#include "safefile.h"

#include <QSaveFile>

namespace veltrana {

QString writeFileSafely(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // QSaveFile::commit() does not notice a failed flush of its buffer (it would put a cut
    // file in place), so the buffer goes out here first.
    if (file.write(data) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason.isEmpty() ? QStringLiteral("write error") : reason;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace veltrana
