#pragma once
// A user's click inside a request's wait: the waits pump the windows' events, so whatever the
// user does while a request waits for its reply runs in the middle of it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/rig.h"

namespace veltrana::test {

// Runs `start` (a click that makes requests) and, the first time one of them waits for its
// reply, `inside`, at most `withinMs` after `start` began. Fails the test when no request
// waited in time.
inline void insideTheWait(Rig& rig, const std::function<void()>& start,
                          const std::function<void()>& inside, qint64 withinMs = 1000) {
    bool ran = false;
    const qint64 startedAt = rig.clock.now();
    auto timer = std::make_shared<Clock::TimerId>(0);
    *timer = rig.clock.startTimer(10, [&, timer] {
        if (ran || !rig.link.waiting()) return;
        ran = true;
        rig.clock.stopTimer(*timer);
        EXPECT_LE(rig.clock.now() - startedAt, withinMs) << "too late for the click";
        inside();
    });
    start();
    if (!ran) rig.clock.stopTimer(*timer);
    EXPECT_TRUE(ran) << "no request waited";
}

}  // namespace veltrana::test
