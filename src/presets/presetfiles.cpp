#include "presetfiles.h"

#include "presetlogic.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace veltrana::presets {

namespace {
const QString kCacheFolder = QStringLiteral("AutoBackup");

// The folder exists (or can be made) and a file can be created in it.
bool usableFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
    return probe.open();
}
}  // namespace

QStringList cacheFolderCandidates(const QString& appFolder) {
    QStringList folders{QDir(appFolder).filePath(kCacheFolder)};
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!userData.isEmpty()) folders << QDir(userData).filePath(kCacheFolder);
    return folders;
}

QString prepareCacheFolder(const QString& appFolder) {
    for (const QString& folder : cacheFolderCandidates(appFolder))
        if (usableFolder(folder)) return folder;
    return {};
}

bool writeFileSafely(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void deleteCacheFiles(const QString& folder) {
    const QDir dir(folder);
    for (int slot = 0; slot < kSlots; ++slot) QFile::remove(dir.filePath(cacheFileName(slot)));
}

CopyResult copyCacheTo(const QString& cacheFolder, const QString& target) {
    CopyResult result;
    const QDir from(cacheFolder), to(target);
    for (int slot = 0; slot < kSlots; ++slot) {
        QFile source(from.filePath(cacheFileName(slot)));
        if (!source.exists()) continue;
        const bool ok = source.open(QIODevice::ReadOnly) &&
                        writeFileSafely(to.filePath(presetCopyName(slot)), source.readAll());
        (ok ? result.copied : result.failed).append(slot);
    }
    return result;
}

}  // namespace veltrana::presets
