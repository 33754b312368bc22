#include "singleinstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace veltrana {

QString SingleInstance::defaultLockFile() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QStringLiteral("/veltrana.lock");
}

SingleInstance::SingleInstance(const QString& lockFile)
    : lock_(std::make_unique<QLockFile>(lockFile.isEmpty() ? defaultLockFile() : lockFile)) {
    // A lock is stale only when its process is gone, never because the program ran long.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::anotherRunning() {
    if (lock_->isLocked()) return false;
    if (lock_->tryLock(0)) return false;
    // LockFailedError: held by a live process. Any other error (an unwritable folder) must
    // not keep the program from starting.
    return lock_->error() == QLockFile::LockFailedError;
}

bool SingleInstance::holdsLock() const {
    return lock_->isLocked();
}

}  // namespace veltrana
