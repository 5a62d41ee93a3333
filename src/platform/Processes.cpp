/*
 * Runs work on threads of this process, and risky steps in a forked child so that a crash or a
 * hang there costs the caller only an index. The child reports through a pipe which step it is
 * about to run, and the parent turns the last report, a timeout or a closed pipe into the result.
 * Two helpers redirect standard error around a call and make a fresh temporary folder. On Windows
 * the child and the redirection are reduced to stand-alone fallbacks.
 */
#include "platform/Processes.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

int RunWorkerThreads(int count, int (*work)(int index), void (*monitor)(), int seconds) {
    std::atomic<int> failed{0};
    // Starts at count rather than 0, so the monitor loop cannot end before the threads have begun.
    std::atomic<int> running{count};
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            if (work(i) != 0) failed.fetch_add(1);
            running.fetch_sub(1);
        });
    auto lastReport = std::chrono::steady_clock::now();
    // Without a monitor this falls straight through to the joins; with one, the return can lag the
    // last worker by up to 200 ms.
    while (monitor != nullptr && running.load() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (std::chrono::steady_clock::now() - lastReport >= std::chrono::seconds(seconds)) {
            lastReport = std::chrono::steady_clock::now();
            monitor();
        }
    }
    for (std::thread& t : threads) t.join();
    return failed.load();
}

#if defined(_WIN32)

int RunStepsInChild(int, int count, const std::function<void(int)>&, int) { return count; }

void WithoutStandardError(const std::function<void()>& f) { f(); }

std::string MakePrivateFolder(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return std::string();
    std::random_device seed;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // False for a name that already exists, so an existing folder is never adopted and the
        // next number is tried.
        const std::filesystem::path folder = base / (prefix + std::to_string(seed()));
        if (std::filesystem::create_directory(folder, ec)) return folder.string();
    }
    return std::string();
}

#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The null device on the standard streams of a child that must neither read commands nor print.
void SilenceChild() {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) return;
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
}

}  // namespace

int RunStepsInChild(int first, int count, const std::function<void(int)>& step, int stepMs) {
    int fds[2];
    if (first >= count || pipe(fds) != 0) return count;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return count;
    }
    if (pid == 0) {
#if defined(__linux__)
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        // A crash is an expected answer here, not something to keep a core file of.
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        close(fds[0]);
        SilenceChild();
        // Each step is announced before it runs, so that the parent knows which one a crash belongs to.
        for (int i = first; i <= count; ++i) {
            if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) std::_Exit(1);
            if (i < count) step(i);
        }
        // Skips the exit handlers and static destructors inherited from the parent.
        std::_Exit(0);
    }
    // While the parent held a write end, the child's death would not close the pipe and would show
    // only as a timeout.
    close(fds[1]);
    int current = first;
    bool finished = false;
    for (;;) {
        pollfd p = {fds[0], POLLIN, 0};
        // The limit starts afresh with each announcement, so it bounds one step, not the whole
        // run.
        const int ready = poll(&p, 1, stepMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;  // the step takes too long
        int index = 0;
        if (read(fds[0], &index, sizeof index) != static_cast<ssize_t>(sizeof index)) break;  // it died
        current = index;
        if (index == count) {
            finished = true;
            break;
        }
    }
    close(fds[0]);
    if (!finished) kill(pid, SIGKILL);
    int status = 0;
    // Collects the child in every case, so none stays behind as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return finished ? count : current;
}

void WithoutStandardError(const std::function<void()>& f) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    f();
    // Pushes out what f left buffered while the null device is still in place.
    std::fflush(stderr);
    if (saved >= 0 && null >= 0) dup2(saved, STDERR_FILENO);
    if (saved >= 0) close(saved);
    if (null >= 0) close(null);
}

std::string MakePrivateFolder(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return std::string();
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

#endif
