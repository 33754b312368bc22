#include "eqfileread.h"

#include "platform/dialogs.h"

namespace veltrana {

EqFileBytes readEqFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {EqFileBytes::Result::CannotOpen, {}};
    return readEqFile(file, {});
}

EqFileBytes readEqFile(QFile& file, QByteArray head) {
    using Result = EqFileBytes::Result;
    if (!file.isSequential() && file.size() > kEqFileMaxBytes) return {Result::TooLarge, {}};
    // Whatever the file claims to be, no more than the limit and one byte is read.
    const qint64 room = kEqFileMaxBytes + 1 - head.size();
    if (room > 0) {
        const QByteArray rest = file.read(room);
        if (file.error() != QFileDevice::NoError) return {Result::ReadFailed, {}};
        head += rest;
    }
    if (head.size() > kEqFileMaxBytes) return {Result::TooLarge, {}};
    return {Result::Read, std::move(head)};
}

QString eqFileTooLargeText(const QString& kind, const QString& path) {
    return QStringLiteral("This file is too large for a %1:\n%2").arg(kind, path);
}

std::optional<QByteArray> readSettingsFileToLoad(Dialogs& dialogs, const QString& path,
                                                 const QString& kind, const QString& title) {
    EqFileBytes file = readEqFile(path);
    if (file.result == EqFileBytes::Result::TooLarge)
        dialogs.message({eqFileTooLargeText(kind, path) + QStringLiteral("\nNothing was changed."),
                         title, MsgIcon::Critical, MsgButtons::Ok});
    if (file.result != EqFileBytes::Result::Read) return std::nullopt;
    return std::move(file.bytes);
}

}  // namespace veltrana
