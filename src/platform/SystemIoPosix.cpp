// Linux and other POSIX systems: poll(2) on the standard descriptors.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Memory.h"
#include "platform/SystemIo.h"

TSystemConsole SysInitConsole() {
    TSystemConsole c{isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1};
    // A reader that goes away must not kill the engine in the middle of a line.
    signal(SIGPIPE, SIG_IGN);
    // Whatever was typed before the engine was ready is thrown away.
    if (c.InputIsTerminal) tcflush(STDIN_FILENO, TCIFLUSH);
    return c;
}

long SysReadInput(char* buffer, size_t size, int timeoutMs) {
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&pfd, 1, timeoutMs);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    if (pfd.revents & POLLNVAL) return -1;
    const ssize_t got = read(STDIN_FILENO, buffer, size);
    if (got > 0) return static_cast<long>(got);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    return -1;
}

bool SysWriteOutput(const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t done = write(STDOUT_FILENO, bytes, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // a non-blocking output that is full: wait until the reader has taken some, never drop a line
                pollfd pfd{STDOUT_FILENO, POLLOUT, 0};
                if (poll(&pfd, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return false;  // the reader has gone; nothing useful can be done with the text
        }
        bytes += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

void SysSleepMs(int ms) {
    if (ms <= 0) return;
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

void* AllocateAligned(size_t alignment, size_t size) { return std::aligned_alloc(alignment, size); }

void FreeAligned(void* block) { std::free(block); }
