#pragma once
// A settings file far larger than any real one, and the check that a load refuses it before
// reading it.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <functional>

#include "platform/dialogs.h"
#include "support/peakmemory.h"
#include "support/rig.h"
#include "support/testfiles.h"

namespace veltrana::test {

constexpr qint64 kPaddedFileBytes = qint64(300) << 20;

// `start` padded with zero bytes to 300 MB; sparse on disk, so it costs neither space nor time.
inline void writePaddedFile(const QString& path, const QByteArray& start) {
    writeFile(path, start);
    ASSERT_TRUE(QFile::resize(path, kPaddedFileBytes));
}

// Chooses `path` in the next file dialog and runs `load`: its memory must rise by far less than
// the file's size, and its second message (after the load's question) must refuse the file as
// too large for a `kind` ("GEQ settings file").
inline void expectLoadRefusesAsTooLarge(Rig& rig, const std::function<void()>& load,
                                        const QString& path, const char* kind, const char* title) {
    rig.dialogs.messages.clear();
    rig.dialogs.files.push_back(path);
    PeakMemory peak;
    ASSERT_TRUE(peak.started());
    load();
    EXPECT_LT(peak.rise(), qint64(32) << 20);
    ASSERT_EQ(rig.dialogs.messages.size(), 2u);
    const MessageRequest& box = rig.dialogs.messages[1];
    EXPECT_EQ(box.text, QStringLiteral("This file is too large for a %1:\n%2\nNothing was changed.")
                            .arg(QLatin1String(kind), path));
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.title, QLatin1String(title));
}

}  // namespace veltrana::test
