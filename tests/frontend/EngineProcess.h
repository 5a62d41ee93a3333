// Runs the torvex binary as a child process behind two pipes, the way a chess interface does.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#ifndef TORVEX_WAIT_SCALE
#define TORVEX_WAIT_SCALE 1
#endif
constexpr int WAIT_SCALE = TORVEX_WAIT_SCALE;
#include <vector>

// An info line's figure after the given word ("depth", "time", "nodes"), or -1.
inline long long InfoField(const std::string& info, const std::string& word) {
    const size_t at = info.find(" " + word + " ");
    return at == std::string::npos ? -1 : std::atoll(info.c_str() + at + word.size() + 2);
}

class TEngineProcess {
  public:
    // workDir: the child's working directory ("" keeps ours); inputFile: stdin from that file instead of a pipe;
    // nonBlockingOutput: the engine's stdout is a non-blocking pipe, as some interfaces hand it over;
    // addressSpaceLimit: the most memory the engine may map, in bytes (0: no limit of ours); args: the
    // engine's command-line arguments.
    explicit TEngineProcess(const std::string& workDir = "", const std::string& inputFile = "",
                            bool nonBlockingOutput = false, uint64_t addressSpaceLimit = 0,
                            const std::vector<std::string>& args = {}) {
        std::vector<char*> argv{const_cast<char*>(TORVEX_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // An engine that has ended must fail the test, not kill it with SIGPIPE on the next command.
        signal(SIGPIPE, SIG_IGN);
        int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
        if (inputFile.empty() && pipe(toChild) != 0) return;
        if (pipe(fromChild) != 0) return;
        if (nonBlockingOutput) fcntl(fromChild[1], F_SETFL, fcntl(fromChild[1], F_GETFL) | O_NONBLOCK);
        pid_ = fork();
        if (pid_ == 0) {
            if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
            if (inputFile.empty()) {
                dup2(toChild[0], STDIN_FILENO);
            } else {
                int fd = open(inputFile.c_str(), O_RDONLY);
                if (fd < 0) _exit(127);
                dup2(fd, STDIN_FILENO);
            }
            dup2(fromChild[1], STDOUT_FILENO);
            if (addressSpaceLimit > 0) {
                const rlimit limit{addressSpaceLimit, addressSpaceLimit};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
            }
            for (int fd = 3; fd < 256; ++fd) close(fd);
            execv(TORVEX_BINARY, argv.data());
            _exit(127);
        }
        if (inputFile.empty()) {
            close(toChild[0]);
            toEngine_ = toChild[1];
        }
        close(fromChild[1]);
        fromEngine_ = fromChild[0];
    }

    ~TEngineProcess() {
        CloseInput();
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fromEngine_ >= 0) close(fromEngine_);
    }

    TEngineProcess(const TEngineProcess&) = delete;
    TEngineProcess& operator=(const TEngineProcess&) = delete;

    bool Started() const { return pid_ > 0 && fromEngine_ >= 0; }
    pid_t Pid() const { return pid_; }

    void SendRaw(const std::string& bytes) {
        size_t done = 0;
        while (toEngine_ >= 0 && done < bytes.size()) {
            ssize_t n = write(toEngine_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    void Send(const std::string& line) { SendRaw(line + "\n"); }

    void CloseInput() {
        if (toEngine_ >= 0) close(toEngine_);
        toEngine_ = -1;
    }

    // Next output line without its LF (a CR before it is kept); false on timeout or end of output.
    bool ReadLine(std::string& line, int timeoutMs = 5000) { return ReadLineBefore(line, DeadlineIn(timeoutMs)); }

    // Reads lines until one starts with prefix; returns it, or "" on timeout. Every line read goes into seen.
    std::string WaitFor(const std::string& prefix, int timeoutMs = 10000, std::vector<std::string>* seen = nullptr) {
        const auto deadline = DeadlineIn(timeoutMs);
        std::string line;
        for (;;) {
            if (!ReadLineBefore(line, deadline)) return "";
            if (seen) seen->push_back(line);
            if (line.rfind(prefix, 0) == 0) return line;
        }
    }

    // All output up to the "readyok" that answers an "isready" sent now (the readyok itself left out).
    std::vector<std::string> OutputUntilReady(int timeoutMs = 10000) {
        Send("isready");
        std::vector<std::string> seen;
        if (WaitFor("readyok", timeoutMs, &seen).empty()) seen.push_back("<no readyok>");
        else seen.pop_back();
        return seen;
    }

    // Exit code of the engine, or -1 when it has not ended within the time (it is then killed).
    int WaitExit(int timeoutMs = 5000) {
        const auto deadline = DeadlineIn(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // Keep the output pipe drained so the engine never blocks on a full pipe.
            Fill(10);
        }
        return -1;
    }

    // Everything the engine printed that has not been read as lines yet, after it ended.
    std::string RestOfOutput() {
        while (Fill(100)) {}
        std::string rest = buffer_;
        buffer_.clear();
        return rest;
    }

  private:
    // Sanitizer builds run the engine several times slower while CI runs many tests beside them: there every
    // wait for an answer is stretched (a wait for something that must not come only grows longer).
    static std::chrono::steady_clock::time_point DeadlineIn(int timeoutMs) {
        return std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<int64_t>(timeoutMs) * WAIT_SCALE);
    }

    bool ReadLineBefore(std::string& line, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const size_t lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                line = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0 || !Fill(static_cast<int>(left))) return false;
        }
    }

    bool Fill(int timeoutMs) {
        pollfd pfd{fromEngine_, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0) return false;
        char chunk[4096];
        ssize_t n = read(fromEngine_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int toEngine_ = -1;
    int fromEngine_ = -1;
    bool exited_ = false;
    std::string buffer_;
};

// The engine run with these command-line arguments and standard input already at its end: every line it
// printed and its exit code (-1 when it did not end in time).
struct TEngineRun {
    std::vector<std::string> Lines;
    int ExitCode = -1;
};
inline TEngineRun RunEngineWithArgs(const std::vector<std::string>& args, int timeoutMs = 20000) {
    TEngineProcess engine("", "/dev/null", false, 0, args);
    TEngineRun run;
    std::string line;
    while (engine.ReadLine(line, timeoutMs)) run.Lines.push_back(line);
    run.ExitCode = engine.WaitExit(timeoutMs);
    return run;
}
