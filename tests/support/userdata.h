#pragma once
// A user data folder of the test program's own (QStandardPaths' test mode, a name per
// process, since test programs run side by side), removed with everything in it at the end.

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace veltrana::test {

class TestUserData {
  public:
    TestUserData() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(
            QStringLiteral("veltrana-test-%1").arg(QCoreApplication::applicationPid()));
    }
    ~TestUserData() { QDir(folder()).removeRecursively(); }
    TestUserData(const TestUserData&) = delete;
    TestUserData& operator=(const TestUserData&) = delete;

    static QString folder() {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
};

}  // namespace veltrana::test
