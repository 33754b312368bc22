#pragma once
// Preset files on disk: the "AutoBackup" cache of the memory window, safe writes and the
// copies "Save all Presets" makes.

#include <QByteArray>
#include <QList>
#include <QString>

namespace veltrana::presets {

// The cache folder "AutoBackup" in the program folder, created when missing. When that folder
// cannot be written (a program installed where the user may not write), the folder
// "AutoBackup" in the user's own application data folder instead. Empty when neither works.
QString prepareCacheFolder(const QString& appFolder);
// Both places the cache may live, whether they exist or not.
QStringList cacheFolderCandidates(const QString& appFolder);

// Deletes AutoBackup00.bin to AutoBackup64.bin in `folder`; nothing else.
void deleteCacheFiles(const QString& folder);

struct CopyResult {
    QList<int> copied;  // slots copied
    QList<int> failed;  // slots whose cache file could not be read or copied
};
// Copies the cache file of each slot in `which` to `target` as Preset_nn.bin, replacing a file of
// that name. Only the slots given: the folder may hold files that no read of this window wrote.
CopyResult copyCacheTo(const QString& cacheFolder, const QList<int>& which, const QString& target);

}  // namespace veltrana::presets
