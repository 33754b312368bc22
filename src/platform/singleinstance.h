#pragma once
// The single-instance check: a lock file in the user's runtime folder, held while the program
// runs. A lock left behind by a program that ended without releasing it (a crash) is taken
// over, since the process named in it no longer runs.

#include <QString>

#include <memory>

class QLockFile;

namespace veltrana {

class SingleInstance {
public:
    // `lockFile` empty: "veltrana.lock" in the user's runtime folder.
    explicit SingleInstance(const QString& lockFile = {});
    ~SingleInstance();  // releases the lock when this instance holds it

    // Takes the lock unless another running instance holds it. True when one does.
    bool anotherRunning();
    // True after anotherRunning() took the lock.
    bool holdsLock() const;

    static QString defaultLockFile();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace veltrana
