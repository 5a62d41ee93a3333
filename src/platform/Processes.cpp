#include "platform/Processes.h"

#if defined(_WIN32)

int RunWorkerProcesses(int count, int (*work)(int index), void (*)(), int) {
    int failed = 0;
    for (int i = 0; i < count; ++i) failed += work(i) != 0;
    return failed;
}

#else

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

int RunWorkerProcesses(int count, int (*work)(int index), void (*monitor)(), int seconds) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = getpid();
    std::vector<pid_t> children;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            ++failed;
            continue;
        }
        if (pid == 0) {
#if defined(__linux__)
            // The worker goes when its parent goes (killed or not), also if that happened already.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) std::_Exit(1);
#endif
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, STDIN_FILENO);
                dup2(null, STDOUT_FILENO);
                close(null);
            }
            std::_Exit(work(i));
        }
        children.push_back(pid);
    }
    (void)parent;
    size_t running = children.size();
    time_t lastReport = time(nullptr);
    while (running > 0) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, monitor ? WNOHANG : 0);
        if (pid > 0) {
            --running;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
            continue;
        }
        if (pid < 0 && errno != EINTR) break;
        if (pid == 0) {
            usleep(200000);
            if (time(nullptr) - lastReport >= seconds) {
                lastReport = time(nullptr);
                monitor();
            }
        }
    }
    return failed;
}

#endif
