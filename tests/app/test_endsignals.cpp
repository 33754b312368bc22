// SIGTERM, SIGINT and SIGHUP taken onto the event loop, also from before the loop exists,
// and given back afterwards.

#include "app/endsignals.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace veltrana::test {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t ownHandlerCalls = 0;
extern "C" void ownHandler(int) { ownHandlerCalls = ownHandlerCalls + 1; }

// Puts `handler` on every end signal for the test's time, and the handlers before back.
class OwnHandlers {
public:
    explicit OwnHandlers(void (*handler)(int)) {
        struct sigaction own {};
        own.sa_handler = handler;
        sigemptyset(&own.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
            ::sigaction(kEndSignals[i], &own, &saved_[i]);
    }
    ~OwnHandlers() {
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
            ::sigaction(kEndSignals[i], &saved_[i], nullptr);
    }

private:
    struct sigaction saved_[std::size(kEndSignals)] {};
};

// An EndSignals and what it delivered.
struct Receiver {
    EndSignals endSignals;
    std::vector<int> received;

    Receiver() {
        QObject::connect(&endSignals, &EndSignals::received,
                         [this](int signal) { received.push_back(signal); });
    }
    // Runs the event loop until `count` signals were received or 5 s passed.
    void receive(std::size_t count) {
        QElapsedTimer waited;
        waited.start();
        while (received.size() < count && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
};

TEST(EndSignals, DeliversEachOnTheEventLoopAlsoFromBeforeAndGivesThemBack) {
    ownHandlerCalls = 0;
    const OwnHandlers own(ownHandler);
    {
        // Caught before there is anything to deliver them to, as the program does first.
        ASSERT_TRUE(EndSignals::catchSignals());
        std::raise(SIGHUP);
        Receiver receiver;
        std::raise(SIGTERM);
        std::raise(SIGINT);
        EXPECT_TRUE(receiver.received.empty()) << "ran inside the signal handler";
        receiver.receive(3);
        EXPECT_EQ(receiver.received, (std::vector<int>{SIGHUP, SIGTERM, SIGINT}));
        EXPECT_EQ(ownHandlerCalls, 0);
    }
    for (const int signal : kEndSignals) std::raise(signal);
    EXPECT_EQ(ownHandlerCalls, 3) << "the handlers before were not given back";
}

TEST(EndSignals, OnesIgnoredAtTheStartStayIgnoredButSigterm) {
    const OwnHandlers ignored(SIG_IGN);
    Receiver receiver;
    for (const int signal : kEndSignals) std::raise(signal);
    receiver.receive(1);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(receiver.received, std::vector<int>{SIGTERM});
}

// A fixed pause runs no events, but the signal reaches the program at once all the same.
TEST(EndSignals, ReachAPauseAtOnce) {
    const OwnHandlers own(ownHandler);
    Receiver receiver;
    RealClock clock;
    clock.watchDuringSleep(EndSignals::descriptor(), [&receiver] {
        receiver.endSignals.readSignals();
        if (!receiver.received.empty()) throw receiver.received.front();  // the program ends here
    });
    std::thread sender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(::getpid(), SIGTERM);
    });
    QElapsedTimer took;
    took.start();
    try {
        clock.sleep(5000);
        ADD_FAILURE() << "the pause ran to its end";
    } catch (int signal) {
        EXPECT_EQ(signal, SIGTERM);
    }
    EXPECT_LT(took.elapsed(), 1000);
    sender.join();
}

// The signals cannot be caught (no descriptor left for the socket pair) while they are held
// blocked, as the launcher holds them: they are unblocked, the warning says that they now end
// the program at once, and each one does. (In a child process: what failed stays so.)
TEST(EndSignalsDeathTest, AFailedStartUnblocksTheSignalsAndSaysSo) {
    for (const int signal : kEndSignals) {
        SCOPED_TRACE(::sigabbrev_np(signal));
        EXPECT_EXIT(
            {
                sigset_t held;
                sigemptyset(&held);
                for (const int s : kEndSignals) sigaddset(&held, s);
                ::sigprocmask(SIG_BLOCK, &held, nullptr);
                // Every descriptor below the limit is in use.
                const int lowestFree = ::open("/dev/null", O_RDONLY);
                ::close(lowestFree);
                rlimit limit{};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = rlim_t(lowestFree);
                ::setrlimit(RLIMIT_NOFILE, &limit);

                EndSignals endSignals;
                if (EndSignals::descriptor() != -1) std::_Exit(2);
                std::raise(signal);
                std::_Exit(0);  // the signal ended nothing
            },
            testing::KilledBySignal(signal),
            "SIGTERM, SIGINT and SIGHUP cannot be caught \\(Too many open files\\): each one not "
            "ignored ends the program at once, without closing its MIDI ports\\.");
    }
}

}  // namespace
}  // namespace veltrana::test
