// veltrana: holds SIGTERM, SIGINT and SIGHUP from the program's first moment, then runs the
// program itself, veltrana-program beside it, which takes them over as soon as it is loaded.
//
// Loading the program's libraries (Qt, JACK, ...) takes a tenth of a second and more on a busy
// machine, and a signal in that time would end it unseen, as the default action does. A
// blocked signal stays blocked across exec(): one that arrives meanwhile waits, and the
// program acts on it as on any other (app/endsignals.h). This launcher itself is linked
// statically and loads nothing, so it is there in a moment.

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int, char** argv) {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, nullptr);

    static const char kProgram[] = "veltrana-program";
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    char* slash =
        n > 0 && n < ssize_t(sizeof path) ? static_cast<char*>(memrchr(path, '/', n)) : nullptr;
    if (slash && (slash + 1 - path) + sizeof kProgram <= sizeof path) {
        std::memcpy(slash + 1, kProgram, sizeof kProgram);
        execv(path, argv);
    }
    std::fprintf(stderr, "veltrana: cannot run %s beside this program: %s\n", kProgram,
                 std::strerror(errno));
    sigprocmask(SIG_UNBLOCK, &held, nullptr);
    return 127;
}
