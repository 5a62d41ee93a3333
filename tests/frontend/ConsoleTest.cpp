// The engine at a terminal: start-up lines, coloured board, the board after a typed move.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

struct TTerminalEngine {
    pid_t pid = -1;
    int master = -1;
    std::string output;
};

bool StartAtTerminal(TTerminalEngine& engine) {
    termios tio{};
    tio.c_iflag = ICRNL;
    tio.c_oflag = 0;  // no output processing: the engine's own CR LF arrive as written
    tio.c_cflag = CS8 | CREAD;
    tio.c_lflag = ICANON;  // line input, no echo
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VEOF] = 4;
    engine.pid = forkpty(&engine.master, nullptr, &tio, nullptr);
    if (engine.pid == 0) {
        execl(TORVEX_BINARY, TORVEX_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    return engine.pid > 0;
}

// Reads until the output contains marker (true) or the time runs out (false).
bool ReadUntil(TTerminalEngine& engine, const std::string& marker, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (engine.output.find(marker) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd pfd{engine.master, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[4096];
        ssize_t n = read(engine.master, chunk, sizeof chunk);
        if (n <= 0) return false;
        engine.output.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

void Type(TTerminalEngine& engine, const std::string& line) {
    const std::string bytes = line + "\n";
    if (write(engine.master, bytes.data(), bytes.size()) < 0) engine.output += "<write failed>";
}

int WaitExit(TTerminalEngine& engine, int timeoutMs) {
    // Measured against the clock: once the child has gone, reads fail at once and would not wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(engine.pid, &status, WNOHANG) == engine.pid) {
            engine.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (!ReadUntil(engine, "\x01", 10)) usleep(10000);  // keep draining
    }
    return -1;
}

void Stop(TTerminalEngine& engine) {
    if (engine.pid > 0) {
        kill(engine.pid, SIGKILL);
        waitpid(engine.pid, nullptr, 0);
    }
    if (engine.master >= 0) close(engine.master);
}

}  // namespace

TEST(Console, StartUpLinesBoardColoursAndTypedMoves) {
    TTerminalEngine engine;
    ASSERT_TRUE(StartAtTerminal(engine));
    ASSERT_TRUE(ReadUntil(engine, "commands\r\n\r\n")) << engine.output;
    const std::string banner = "\u2654 Torvex dev_20251228a compiled at ";
    EXPECT_EQ(engine.output.rfind(banner, 0), 0u) << engine.output;
    const size_t lineEnd = engine.output.find("\r\n");
    EXPECT_EQ(lineEnd, banner.size() + 15) << engine.output;
    EXPECT_EQ(engine.output.substr(lineEnd), "\r\n\r\nType ? or HELP to get a list of commands\r\n\r\n");

    // the board's squares carry colours at a terminal: a8 light (black on grey), b8 dark (black on red)
    engine.output.clear();
    Type(engine, "board");
    ASSERT_TRUE(ReadUntil(engine, "Hash Full")) << engine.output;
    EXPECT_EQ(engine.output.rfind("\x1b[30;47m\u265C \x1b[0m\x1b[30;101m\u265E \x1b[0m", 0), 0u) << engine.output;

    // a typed move is played and the board shown at once
    engine.output.clear();
    Type(engine, "e4");
    ASSERT_TRUE(ReadUntil(engine, "Ply 3")) << engine.output;
    engine.output.clear();
    Type(engine, "fen");
    ASSERT_TRUE(ReadUntil(engine, " 0 0\n")) << engine.output;
    EXPECT_NE(engine.output.find("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0"), std::string::npos);

    Type(engine, "quit");
    EXPECT_EQ(WaitExit(engine, 10000), 0);
    Stop(engine);
}
