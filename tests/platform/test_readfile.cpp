// Opening a file the user chose: regular files only, and never a wait in open().

#include "platform/readfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "support/notafile.h"
#include "support/testfiles.h"

using veltrana::FileOpening;
using veltrana::openFileToRead;
using Result = FileOpening::Result;

namespace {

class ReadFileTest : public ::testing::Test {
  protected:
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // A socket bound at `at`; fails the test when it cannot be made.
    void makeSocket(const QString& at) {
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socket_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(at);
        ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", name.constData());
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    ~ReadFileTest() override {
        if (socket_ >= 0) ::close(socket_);
    }

    QTemporaryDir dir;
    int socket_ = -1;
};

TEST_F(ReadFileTest, RegularFilesAndLinksToThemOpenAndRead) {
    veltrana::test::writeFile(path("file.geq"), "\"30\"\r\n");
    ASSERT_TRUE(QFile::link(path("file.geq"), path("link.geq")));
    for (const char* name : {"file.geq", "link.geq"}) {
        SCOPED_TRACE(name);
        QFile file;
        const FileOpening opening = openFileToRead(file, path(name));
        ASSERT_EQ(opening.result, Result::Opened);
        EXPECT_FALSE(file.isSequential());
        EXPECT_EQ(file.size(), 6);
        EXPECT_EQ(file.readAll(), "\"30\"\r\n");
    }
}

// Refused at once, whatever the kind; a pipe that a load opened anyway would hold it until the
// guard came as a writer.
TEST_F(ReadFileTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    std::vector<veltrana::test::NotAFile> cases = veltrana::test::notFilesIn(dir.path());
    makeSocket(path("socket"));
    ASSERT_TRUE(QFile::link(path("pipe"), path("to-pipe")));
    cases.push_back({"a socket", path("socket")});
    cases.push_back({"a link to a pipe", path("to-pipe")});
    veltrana::test::PipeGuard guard(path("pipe"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file;
        EXPECT_EQ(openFileToRead(file, c.path).result, Result::NotAFile);
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_FALSE(guard.hung()) << "a pipe was opened to read";
    EXPECT_EQ(veltrana::notAFileText(path("pipe")),
              "This is a folder, a device or a pipe, not a file:\n" + path("pipe"));
}

TEST_F(ReadFileTest, MissingFilesFailWithTheReason) {
    ASSERT_TRUE(QFile::link(path("gone"), path("dangling")));
    for (const char* name : {"missing", "dangling"}) {
        SCOPED_TRACE(name);
        QFile file;
        const FileOpening opening = openFileToRead(file, path(name));
        EXPECT_EQ(opening.result, Result::Failed);
        EXPECT_EQ(opening.error, "No such file or directory");
        EXPECT_FALSE(file.isOpen());
    }
}

// The path turns from a file into a pipe and back while it is opened over and over: a pipe
// that takes the file's place between the check and the open must not hold the open. Every
// opening ends, with the file or refused.
TEST_F(ReadFileTest, AFileThatTurnsIntoAPipeWhileOpenedIsRefusedWithoutWaiting) {
    const QByteArray target = QFile::encodeName(path("chosen.geq"));
    const QByteArray file = QFile::encodeName(path("file")), pipe = QFile::encodeName(path("pipe"));
    const QByteArray spare = QFile::encodeName(path("spare"));
    veltrana::test::writeFile(path("file"), "\"30\"\r\n");
    veltrana::test::makePipe(path("pipe"));
    ASSERT_EQ(::link(file.constData(), target.constData()), 0);

    veltrana::test::PipeGuard guard(path("pipe"));
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // Each turn puts the other one at the chosen path in one step.
        for (bool toPipe = true; !stop; toPipe = !toPipe) {
            ::unlink(spare.constData());
            if (::link((toPipe ? pipe : file).constData(), spare.constData()) == 0)
                ::rename(spare.constData(), target.constData());
        }
    });
    int opened = 0, refused = 0;
    // Two seconds at the most, far less than the guard's patience.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int k = 0; k < 20000 && !guard.hung() && std::chrono::steady_clock::now() < end; ++k) {
        QFile chosen;
        const FileOpening opening = openFileToRead(chosen, path("chosen.geq"));
        if (opening.result == Result::Opened) {
            ++opened;
            EXPECT_EQ(chosen.readAll(), "\"30\"\r\n");
        } else {
            ASSERT_EQ(opening.result, Result::NotAFile);
            ++refused;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_FALSE(guard.hung()) << "an open waited on the pipe";
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
