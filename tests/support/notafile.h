#pragma once
// What a file dialog can name that is no regular file (a pipe, a device, a folder), for the
// tests of the loads that must refuse it, and a guard that keeps such a test from hanging when
// a load opens a pipe all the same: opening a pipe to read waits until a writer comes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include "platform/dialogs.h"

#include <atomic>
#include <functional>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace veltrana::test {

struct NotAFile {
    const char* what;
    QString path;
};

// Makes a named pipe at `path`; fails the test when it cannot.
inline void makePipe(const QString& path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << std::strerror(errno);
}

// A pipe and a link to a device, both made in `folder` (made too when missing), a device and
// the folder itself. The pipe comes first.
inline std::vector<NotAFile> notFilesIn(const QString& folder) {
    EXPECT_TRUE(QDir().mkpath(folder));
    const QDir dir(folder);
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    const QString link = dir.filePath(QStringLiteral("endless"));
    if (!QFile::exists(pipe)) makePipe(pipe);
    if (!QFile::exists(link)) {
        EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    }
    return {{"a pipe", pipe},
            {"a device", QStringLiteral("/dev/null")},
            {"a link to a device", link},
            {"a folder", folder}};
}

// While it lives, and once `patience` of real time has passed, it comes to the pipe at `path`
// as a writer and goes again, over and over: a load that waits in open() then goes on (and
// reads an empty file) instead of hanging the test. hung() says whether it ever had to.
class PipeGuard {
  public:
    explicit PipeGuard(const QString& path,
                       std::chrono::milliseconds patience = std::chrono::seconds(20))
        : path_(QFile::encodeName(path)), thread_([this, patience] { run(patience); }) {}
    ~PipeGuard() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        woken_.notify_all();
        thread_.join();
    }
    PipeGuard(const PipeGuard&) = delete;
    PipeGuard& operator=(const PipeGuard&) = delete;

    bool hung() const { return hung_; }

  private:
    void run(std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        if (woken_.wait_for(lock, patience, [this] { return stop_; })) return;
        while (!woken_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; })) {
            // Succeeds only while a reader has the pipe open.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            ::close(fd);
            hung_ = true;
        }
    }

    const QByteArray path_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool stop_ = false;
    std::atomic<bool> hung_{false};
    std::thread thread_;  // last: started once the rest is set up
};

// Picks each of `notFiles` (the pipe first) in the next file dialog and runs `load`, a click
// on a load button that shows `boxes` message boxes in all. The last must refuse the pick at
// once: a critical box titled `title` that reads "This is a folder, a device or a pipe, not a
// file:", the path and `after`. `unchanged` then checks what the load must have left as it
// was (nothing sent, nothing shown).
inline void expectEachRefused(ScriptedDialogs& dialogs, const std::vector<NotAFile>& notFiles,
                              const std::function<void()>& load, std::size_t boxes,
                              const char* title, const QString& after,
                              const std::function<void()>& unchanged) {
    PipeGuard guard(notFiles.front().path);
    for (const NotAFile& c : notFiles) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        dialogs.files.push_back(c.path);
        load();
        ASSERT_EQ(dialogs.messages.size(), boxes) << dialogs.texts().join('\n').toStdString();
        const MessageRequest& box = dialogs.messages.back();
        EXPECT_EQ(box.text, "This is a folder, a device or a pipe, not a file:\n" + c.path + after);
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_EQ(box.title, QLatin1String(title));
        unchanged();
    }
    EXPECT_FALSE(guard.hung()) << "a load waited in the pipe's open";
}

}  // namespace veltrana::test
