/*
 * Finds a folder for the slot cache, deletes its slot files and copies chosen slot files
 * elsewhere. The program folder's AutoBackup is tried first, then the one in the user's
 * application data location when Qt reports one. A candidate is used only if it can be created and
 * a probe file opens in it. Copying reads each cache file and writes it through writeFileSafely,
 * which counts as success when it returns an empty string.
 */
#include "presetfiles.h"

#include "presetlogic.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace veltrana::presets {

namespace {
const QString kCacheFolder = QStringLiteral("AutoBackup");

// The folder exists (or can be made) and a file can be created in it.
bool usableFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    // The probe is a QTemporaryFile, so it removes itself when this function returns.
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


void deleteCacheFiles(const QString& folder) {
    const QDir dir(folder);
    // Removes one file name per slot number below kSlots; a missing file is simply skipped.
    for (int slot = 0; slot < kSlots; ++slot) QFile::remove(dir.filePath(cacheFileName(slot)));
}

CopyResult copyCacheTo(const QString& cacheFolder, const QList<int>& which, const QString& target) {
    CopyResult result;
    const QDir from(cacheFolder), to(target);
    for (int slot : which) {
        QFile source(from.filePath(cacheFileName(slot)));
        // If the cache file cannot be opened, the write is never attempted and the slot fails.
        const bool ok = source.open(QIODevice::ReadOnly) &&
                        writeFileSafely(to.filePath(presetCopyName(slot)), source.readAll()).isEmpty();
        (ok ? result.copied : result.failed).append(slot);
    }
    return result;
}

}  // namespace veltrana::presets
