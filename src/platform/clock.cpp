/*
 * Implements the program's two clocks and a one-shot style helper on top of them. DueTimer keeps
 * at most one clock timer aimed at a moment and tells the clock about that moment. RealClock
 * measures time with QElapsedTimer, keeps QTimers in a map keyed by its own ids, and can watch one
 * descriptor while it sleeps. VirtualClock moves time only in sleep(), pumpEvents() and advance().
 * It picks due timers from its map and jumps to the earliest timer or registered wake moment.
 */
#include "clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <poll.h>

#include <map>

namespace veltrana {

// ---- DueTimer ---------------------------------------------------------------------------------

DueTimer::~DueTimer() { aim(-1); }

// A due time of 1050 at now 1000 gives a 50 ms interval. A moment already past gives 1 ms, so the
// timer still fires on the next pass.
void DueTimer::aim(qint64 due) {
    if (due < 0) {
        if (timer_) clock_.stopTimer(timer_);
        timer_ = 0;
        return;
    }
    // The wake is registered first, so a virtual clock's wait can jump exactly to the moment.
    clock_.wakeAt(due);
    const int interval = int(qMax<qint64>(1, due - clock_.now()));
    if (timer_)
        clock_.setTimerInterval(timer_, interval);
    else
        timer_ = clock_.startTimer(interval, run_);
}

// ---- RealClock ------------------------------------------------------------------------------

struct RealClock::Impl {
    QElapsedTimer elapsed;
    int watched = -1;
    std::function<void()> ready;
    std::map<TimerId, QTimer*> timers;
    TimerId nextId = 1;
};

RealClock::RealClock() : d(std::make_unique<Impl>()) { d->elapsed.start(); }

RealClock::~RealClock() {
    for (auto& [id, timer] : d->timers) delete timer;
}

qint64 RealClock::now() const { return d->elapsed.elapsed(); }

void RealClock::sleep(int ms) {
    if (ms <= 0) return;
    if (d->watched < 0) {
        QThread::msleep(ulong(ms));
        return;
    }
    const qint64 end = now() + ms;
    // The remaining time is recomputed from the fixed end, so a ready() call shortens the pause
    // instead of extending it. With 100 ms and a poll that returns after 30 ms, the next poll gets
    // 70 ms.
    for (qint64 left = ms; left > 0; left = end - now()) {
        pollfd watched{d->watched, POLLIN, 0};
        // A timeout returns 0 and an error returns -1; in both cases the loop goes on without
        // calling ready().
        if (::poll(&watched, 1, int(left)) > 0 && d->ready) d->ready();
    }
}

void RealClock::watchDuringSleep(int fd, std::function<void()> ready) {
    d->watched = fd;
    d->ready = std::move(ready);
}

void RealClock::pumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A wait calls this in a tight loop: yield the processor for a moment when idle.
    QThread::usleep(200);
}

Clock::TimerId RealClock::startTimer(int intervalMs, std::function<void()> tick) {
    auto* timer = new QTimer;
    timer->setInterval(intervalMs);
    // The timer is the connection's context, so the connection ends with the timer.
    QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
    timer->start();
    // Ids start at 1, so 0 can stand for "no timer", as DueTimer uses it.
    const TimerId id = d->nextId++;
    d->timers[id] = timer;
    return id;
}

void RealClock::setTimerInterval(TimerId id, int intervalMs) {
    auto it = d->timers.find(id);
    if (it != d->timers.end()) it->second->setInterval(intervalMs);
}

void RealClock::stopTimer(TimerId id) {
    auto it = d->timers.find(id);
    if (it == d->timers.end()) return;
    it->second->stop();
    // deleteLater() defers the delete to the event loop, so a tick that stops its own timer does
    // not delete the timer under its running slot.
    it->second->deleteLater();
    d->timers.erase(it);
}

// ---- VirtualClock ---------------------------------------------------------------------------

void VirtualClock::sleep(int ms) {
    if (ms <= 0) return;
    now_ += ms;
    slept_ += ms;
}

bool VirtualClock::runDue() {
    bool ran = false;
    // A tick may start or stop timers: look the due one up afresh each time.
    for (;;) {
        TimerId dueId = 0;
        qint64 dueAt = 0;
        for (const auto& [id, t] : timers_) {
            // Picks the earliest due timer; on equal times the lower id wins, because the map
            // iterates in id order and the comparison is strict.
            if (t.next <= now_ && (dueId == 0 || t.next < dueAt)) {
                dueId = id;
                dueAt = t.next;
            }
        }
        if (dueId == 0) break;
        Timer& t = timers_[dueId];
        // Ticks missed while time jumped collapse into one, as window timers do.
        t.next = now_ + t.interval;
        // The tick is copied because running it may stop this timer and erase the map entry.
        auto tick = t.tick;
        tick();
        ran = true;
    }
    while (!wakes_.empty() && *wakes_.begin() <= now_) wakes_.erase(wakes_.begin());
    return ran;
}

qint64 VirtualClock::nextEvent() const {
    qint64 next = -1;
    for (const auto& [id, t] : timers_)
        if (next < 0 || t.next < next) next = t.next;
    // The multiset is sorted, so the first wake after now_ is the earliest one.
    for (qint64 w : wakes_) {
        if (w <= now_) continue;
        if (next < 0 || w < next) next = w;
        break;
    }
    return next;
}

void VirtualClock::pumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // When a timer ran, time does not jump, so the caller's wait can first check whether its
    // condition is met.
    if (runDue()) return;
    for (const auto& busy : probes_)
        if (busy()) return;
    const qint64 next = nextEvent();
    // Only a moment in the future moves time; a result of -1 or a moment already reached leaves
    // now_ alone.
    if (next > now_) {
        now_ = next;
        runDue();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void VirtualClock::doEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    runDue();
}

Clock::TimerId VirtualClock::startTimer(int intervalMs, std::function<void()> tick) {
    const TimerId id = nextId_++;
    // Intervals are at least 1 ms, so a new timer is never due at its start time.
    timers_[id] = Timer{qMax(1, intervalMs), now_ + qMax(1, intervalMs), std::move(tick)};
    return id;
}

void VirtualClock::setTimerInterval(TimerId id, int intervalMs) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second.interval = qMax(1, intervalMs);
    it->second.next = now_ + it->second.interval;
}

void VirtualClock::stopTimer(TimerId id) { timers_.erase(id); }

void VirtualClock::wakeAt(qint64 at) {
    if (at > now_) wakes_.insert(at);
}

void VirtualClock::advance(qint64 ms) {
    const qint64 end = now_ + ms;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        runDue();
        qint64 next = nextEvent();
        // Stops jumping once nothing is left that falls within the advanced span.
        if (next < 0 || next > end) break;
        now_ = qMax(now_, next);
    }
    // Time lands exactly on the end, and timers due right then still run.
    now_ = end;
    runDue();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace veltrana
