#include "platform/Processes.h"

#if defined(_WIN32)

int RunWorkerProcesses(int count, int (*work)(int index)) {
    int failed = 0;
    for (int i = 0; i < count; ++i) failed += work(i) != 0;
    return failed;
}

#else

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

int RunWorkerProcesses(int count, int (*work)(int index)) {
    std::fflush(stdout);
    std::fflush(stderr);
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
    for (const pid_t pid : children) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) break;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed;
}

#endif
