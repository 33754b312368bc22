#pragma once
// Writing a whole file so that an existing one is replaced only when the new one is
// completely written.

#include <QByteArray>
#include <QString>

namespace veltrana {

// Writes `data` to `path` through a temporary file. Returns an empty text on success, else
// the reason; on failure an existing file at `path` is left as it was.
QString writeFileSafely(const QString& path, const QByteArray& data);

}  // namespace veltrana
