#pragma once
// How far the memory the process holds rose at its highest since a start: a check that a
// step does not take memory in proportion to a large input. Linux: the peak (VmHWM in
// /proc/self/status) is set back to what the process holds now by writing 5 to
// /proc/self/clear_refs.

#include <QByteArray>
#include <QFile>

namespace veltrana::test {

class PeakMemory {
  public:
    PeakMemory() {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        started_ = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        start_ = highWater();
    }
    // False when the peak could not be set back; rise() then means nothing.
    bool started() const { return started_ && start_ > 0; }
    // Bytes by which the peak rose above what the process held at the start.
    qint64 rise() const { return highWater() - start_; }

  private:
    static qint64 highWater() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        return 0;
    }

    bool started_ = false;
    qint64 start_ = 0;
};

}  // namespace veltrana::test
