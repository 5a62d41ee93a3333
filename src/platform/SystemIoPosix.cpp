// Linux and other POSIX systems: poll(2) on the standard descriptors.
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

namespace {

// The block is made of whole huge pages and aligned to one, so that the system can back it with them:
// fewer page faults and a quicker hand-back when it is zeroed.
constexpr uintptr_t HUGE_PAGE = 2 << 20;

uintptr_t RoundUp(uintptr_t n) { return (n + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1); }

}  // namespace

void* AllocateZeroedBlock(size_t size) {
    const uintptr_t whole = RoundUp(size);
    void* raw = mmap(nullptr, whole + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw), start = RoundUp(first);
    const uintptr_t end = start + whole, rawEnd = first + whole + HUGE_PAGE;
    if (start > first) munmap(raw, start - first);
    if (rawEnd > end) munmap(reinterpret_cast<void*>(end), rawEnd - end);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(start), whole, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(start);
}

void FreeZeroedBlock(void* block, size_t size) {
    if (block != nullptr) munmap(block, RoundUp(size));
}

void ZeroBlock(void* block, size_t size) {
#ifdef __linux__
    // The pages of a private anonymous mapping that are handed back read as zeros when next touched.
    if (madvise(block, RoundUp(size), MADV_DONTNEED) == 0) return;
#endif
    std::memset(block, 0, size);
}
