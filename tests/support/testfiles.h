#pragma once
// Whole-file reads and writes for tests.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace veltrana::test {

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `bytes` as the whole file; fails the test when the file cannot be opened.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace veltrana::test
