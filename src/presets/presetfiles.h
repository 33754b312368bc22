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
    QList<int> failed;  // slots whose cache file exists but could not be copied
};
// Copies each slot's cache file to `target` as Preset_nn.bin, replacing a file of that name.
CopyResult copyCacheTo(const QString& cacheFolder, const QString& target);

}  // namespace veltrana::presets
