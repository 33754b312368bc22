// SIGTERM and SIGINT taken onto the event loop, and given back afterwards.

#include "app/endsignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace veltrana::test {
namespace {

volatile std::sig_atomic_t ownHandlerCalls = 0;
extern "C" void ownHandler(int) { ownHandlerCalls = ownHandlerCalls + 1; }

TEST(EndSignals, DeliversTermAndIntOnTheEventLoopAndGivesThemBack) {
    struct sigaction own {}, savedTerm {}, savedInt {};
    own.sa_handler = ownHandler;
    sigemptyset(&own.sa_mask);
    ::sigaction(SIGTERM, &own, &savedTerm);
    ::sigaction(SIGINT, &own, &savedInt);
    {
        EndSignals endSignals;
        std::vector<int> received;
        QObject::connect(&endSignals, &EndSignals::received,
                         [&received](int signal) { received.push_back(signal); });
        std::raise(SIGTERM);
        std::raise(SIGINT);
        EXPECT_TRUE(received.empty()) << "ran inside the signal handler";
        QElapsedTimer waited;
        waited.start();
        while (received.size() < 2 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
        EXPECT_EQ(ownHandlerCalls, 0);
    }
    std::raise(SIGTERM);
    std::raise(SIGINT);
    EXPECT_EQ(ownHandlerCalls, 2) << "the handlers before were not given back";
    ::sigaction(SIGTERM, &savedTerm, nullptr);
    ::sigaction(SIGINT, &savedInt, nullptr);
}

}  // namespace
}  // namespace veltrana::test
