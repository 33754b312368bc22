#pragma once
// A user's click inside a request's wait. The waits keep the window loop running, but the
// program's input gate holds the user's clicks and keys until the wait has ended: they then run
// in the order they came, when the window loop next runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

#include <functional>
#include <memory>

#include "support/rig.h"

namespace veltrana::test {

// Lets the input that the gate held run, as the window loop would: a click that runs into
// another wait is held again, and runs after that one.
inline void runHeldInput(Rig& rig) {
    for (int round = 0; rig.gate.pending() && round < 100; ++round)
        QCoreApplication::processEvents();
    EXPECT_FALSE(rig.gate.pending()) << "held input never ran";
}

// Runs `start` (a click that makes requests) and, the first time one of them waits for its
// reply, `inside`, at most `withinMs` after `start` began. Fails the test when no request
// waited in time. Once `start` has returned, what the user did inside the wait runs
// (runHeldInput). Returns what was sent from the moment `inside` began until that wait ended.
inline QStringList insideTheWait(Rig& rig, const std::function<void()>& start,
                                 const std::function<void()>& inside, qint64 withinMs = 1000) {
    QStringList sentInside;
    bool ran = false;
    const qint64 startedAt = rig.clock.now();
    auto timer = std::make_shared<Clock::TimerId>(0);
    *timer = rig.clock.startTimer(10, [&, timer] {
        if (ran || !rig.link.waiting()) return;
        ran = true;
        rig.clock.stopTimer(*timer);
        EXPECT_LE(rig.clock.now() - startedAt, withinMs) << "too late for the click";
        const qsizetype from = rig.sent().size();
        QObject::connect(
            &rig.link, &DeviceLink::waitingChanged, &rig.link,
            [&rig, &sentInside, from] { sentInside = rig.sent().mid(from); },
            Qt::SingleShotConnection);
        inside();
    });
    start();
    if (!ran) rig.clock.stopTimer(*timer);
    EXPECT_TRUE(ran) << "no request waited";
    runHeldInput(rig);
    return sentInside;
}

// `sent` without the requests whose function byte (the seventh) is one of `functions`: those
// the waiting read makes itself (identify requests bring the link back in step first).
inline QStringList withoutRequests(const QStringList& sent, std::initializer_list<int> functions) {
    QStringList out;
    for (const QString& message : sent) {
        const int function = message.section(QLatin1Char(' '), 6, 6).toInt(nullptr, 16);
        if (std::find(functions.begin(), functions.end(), function) == functions.end())
            out << message;
    }
    return out;
}
// The function bytes of the requests of the screen read and of a dump read.
constexpr int kIdentifyFunction = 0x01, kScreenFunction = 0x76, kDumpFunction = 0x60;

}  // namespace veltrana::test
