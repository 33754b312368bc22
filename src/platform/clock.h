#pragma once
// One clock for every pause and timer of the program.
//
// The program runs on RealClock. Tests run on VirtualClock: time only moves when the
// program pauses or waits, and a wait jumps straight to the next thing that can happen
// (a timer tick or a message due from the emulated device), so a 3 s reply timeout costs
// nothing and the order of events stays the one the real timings give.

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace veltrana {

class Clock {
public:
    using TimerId = int;

    virtual ~Clock() = default;

    // Milliseconds since the clock started.
    virtual qint64 now() const = 0;

    // A fixed pause that blocks the window loop (nothing else runs meanwhile).
    virtual void sleep(int ms) = 0;

    // Lets pending window messages and events run once ("DoEvents"). Waits call it in a loop:
    // on a virtual clock, a pass with nothing pending moves time to the next thing that can
    // happen.
    virtual void pumpEvents() = 0;
    // Lets pending window messages and events run once, waiting for nothing: also on a
    // virtual clock no time passes.
    virtual void doEvents() { pumpEvents(); }

    // A repeating window timer: `tick` runs every `intervalMs` from the event loop or from
    // pumpEvents(), never from inside sleep(). Returns an id for the calls below.
    virtual TimerId startTimer(int intervalMs, std::function<void()> tick) = 0;
    virtual void setTimerInterval(TimerId id, int intervalMs) = 0;
    virtual void stopTimer(TimerId id) = 0;

    // Tells the clock that something (an emulated reply, a stream frame) becomes due at
    // time `at`. RealClock ignores it; VirtualClock lets a wait jump to that moment.
    virtual void wakeAt(qint64 at) { Q_UNUSED(at); }

    // Registers a check that tells whether work is waiting to be picked up (input queued for
    // a poll). VirtualClock does not jump ahead while one says yes; RealClock ignores it.
    virtual void addBusyProbe(std::function<bool()> busy) { Q_UNUSED(busy); }
};

// Runs `run` when a moment, set and set again at will, has come: one clock timer aimed at
// the moment (and a wakeAt, so that a virtual clock jumps there), stopped while there is
// none. MIDI hosts use it to hand over input that becomes due later.
class DueTimer {
public:
    DueTimer(Clock& clock, std::function<void()> run) : clock_(clock), run_(std::move(run)) {}
    ~DueTimer();
    DueTimer(const DueTimer&) = delete;
    DueTimer& operator=(const DueTimer&) = delete;

    // The next moment on the clock, or -1 for none.
    void aim(qint64 due);

private:
    Clock& clock_;
    std::function<void()> run_;
    Clock::TimerId timer_ = 0;
};

// Wall-clock time, Qt timers, QCoreApplication::processEvents.
class RealClock : public Clock {
public:
    RealClock();
    ~RealClock() override;
    qint64 now() const override;
    void sleep(int ms) override;
    // While a pause lasts, the descriptor `fd` is watched: once it is readable, `ready` runs
    // at once (it must read what made it so), and the pause goes on should it return. So the
    // program's end signals reach it also in a long run of pauses.
    void watchDuringSleep(int fd, std::function<void()> ready);
    void pumpEvents() override;
    TimerId startTimer(int intervalMs, std::function<void()> tick) override;
    void setTimerInterval(TimerId id, int intervalMs) override;
    void stopTimer(TimerId id) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Simulated time for tests. pumpEvents() processes Qt's pending events; when the same pass
// ran no timer and nothing is due now, it advances time to the earliest timer tick or
// wakeAt() moment and runs what became due. sleep() just advances time (running no timer).
class VirtualClock : public Clock {
public:
    VirtualClock() = default;
    qint64 now() const override { return now_; }
    void sleep(int ms) override;
    void pumpEvents() override;
    void doEvents() override;
    TimerId startTimer(int intervalMs, std::function<void()> tick) override;
    void setTimerInterval(TimerId id, int intervalMs) override;
    void stopTimer(TimerId id) override;
    void wakeAt(qint64 at) override;
    void addBusyProbe(std::function<bool()> busy) override { probes_.push_back(std::move(busy)); }

    // Moves time forward by `ms`, running every timer tick that falls in between (as the
    // event loop would). Tests use it to let streams or timers run.
    void advance(qint64 ms);
    // Total time spent in sleep(): lets tests check the program's fixed pauses.
    qint64 sleptMs() const { return slept_; }

private:
    struct Timer {
        int interval;
        qint64 next;
        std::function<void()> tick;
    };
    bool runDue();  // runs timers due at now_; true when one ran
    qint64 nextEvent() const;  // earliest timer or wake after now_, or -1

    qint64 now_ = 0;
    qint64 slept_ = 0;
    TimerId nextId_ = 1;
    std::map<TimerId, Timer> timers_;
    std::multiset<qint64> wakes_;
    std::vector<std::function<bool()>> probes_;
};

}  // namespace veltrana
