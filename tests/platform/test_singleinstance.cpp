/*
 * Tests SingleInstance, which takes a lock file to tell whether another copy of the program is
 * running. anotherRunning reports that result, and holdsLock reports whether this object got the
 * lock. The tests check that the lock is released when its holder is destroyed, that it is seen
 * from a forked process, that a lock left by a dead process is taken over, and that a lock folder
 * that cannot be used does not stop the program from starting.
 */
#include "platform/singleinstance.h"

#include <QLockFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using veltrana::SingleInstance;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString lockFile() const { return dir.filePath(QStringLiteral("veltrana.lock")); }
};

TEST_F(SingleInstanceTest, SecondInstanceIsDetectedUntilTheFirstEnds) {
    // Held through a unique_ptr so it can be destroyed partway through the test, releasing the
    // lock before the third instance asks.
    auto first = std::make_unique<SingleInstance>(lockFile());
    ASSERT_FALSE(first->anotherRunning());
    EXPECT_TRUE(first->holdsLock());
    EXPECT_FALSE(first->anotherRunning());  // asking again does not find itself

    SingleInstance second(lockFile());
    EXPECT_TRUE(second.anotherRunning());
    EXPECT_FALSE(second.holdsLock());

    first.reset();
    SingleInstance third(lockFile());
    EXPECT_FALSE(third.anotherRunning());
}

// Runs `body` in a child process and returns its exit status.
template <typename F>
int inChild(F body) {
    // The child leaves through _exit with the body's result, so it does not run the parent's
    // atexit handlers or gtest teardown. A child that ends abnormally gives -1, so the comparisons
    // against 0 or 1 fail.
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SingleInstanceTest, InstanceInAnotherProcessIsDetected) {
    SingleInstance running(lockFile());
    ASSERT_FALSE(running.anotherRunning());
    // The child reports 1 only if it sees the parent's lock, which a different process holds.
    EXPECT_EQ(inChild([&] { return SingleInstance(lockFile()).anotherRunning() ? 1 : 0; }), 1);
}

TEST_F(SingleInstanceTest, LockLeftByACrashDoesNotBlock) {
    // The child takes the lock and ends without releasing it, as a crash would.
    ASSERT_EQ(inChild([&] {
                  // The QLockFile is never deleted, so its destructor does not remove the file.
                  // tryLock(0) returns at once instead of waiting.
                  auto* lock = new QLockFile(lockFile());
                  return lock->tryLock(0) ? 0 : 1;
              }),
              0);
    // The file is still there, so the next instance has to recognise the owner as dead rather than
    // simply find no file.
    ASSERT_TRUE(QFile::exists(lockFile()));
    SingleInstance next(lockFile());
    EXPECT_FALSE(next.anotherRunning());
    EXPECT_TRUE(next.holdsLock());
}

TEST_F(SingleInstanceTest, UnusableLockFolderDoesNotPreventStarting) {
    // The folder does not exist, so no lock can be taken, and yet no other instance is reported.
    SingleInstance s(dir.filePath(QStringLiteral("no/such/folder/veltrana.lock")));
    EXPECT_FALSE(s.anotherRunning());
}

}  // namespace
