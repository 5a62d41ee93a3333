// 64-bit Windows: standard input is read by one thread that blocks in ReadFile (the same for a pipe, a
// file and a console), so the engine can look for input without blocking.
#include <windows.h>
// windows.h first: mmsystem.h needs its types.
#include <mmsystem.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Memory.h"
#include "platform/SystemIo.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace {

// What the reader thread has read and the main thread has not yet taken. Never destroyed: the reader
// may still be blocked in ReadFile while the process exits.
struct TInputQueue {
    std::mutex Lock;
    std::condition_variable Arrived;
    std::string Bytes;
    bool Closed = false;
};

TInputQueue& Queue() {
    static TInputQueue* queue = new TInputQueue;
    return *queue;
}

HANDLE InputHandle() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE OutputHandle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

void ReaderLoop() {
    TInputQueue& q = Queue();
    static char chunk[65536];
    for (;;) {
        DWORD got = 0;
        // A closed pipe fails with ERROR_BROKEN_PIPE; a file or a console's Ctrl+Z gives 0 bytes.
        const BOOL ok = ReadFile(InputHandle(), chunk, sizeof chunk, &got, nullptr);
        std::lock_guard<std::mutex> guard(q.Lock);
        if (!ok || got == 0) {
            q.Closed = true;
            q.Arrived.notify_all();
            return;
        }
        q.Bytes.append(chunk, got);
        q.Arrived.notify_all();
    }
}

void StartReader() {
    static std::once_flag started;
    std::call_once(started, [] {
        HANDLE in = InputHandle();
        if (in == nullptr || in == INVALID_HANDLE_VALUE) {
            Queue().Closed = true;
            return;
        }
        std::thread(ReaderLoop).detach();
    });
}

}  // namespace

TSystemConsole SysInitConsole() {
    TSystemConsole c{false, false};
    DWORD mode = 0;
    HANDLE in = InputHandle();
    c.InputIsTerminal = GetFileType(in) == FILE_TYPE_CHAR && GetConsoleMode(in, &mode);
    HANDLE out = OutputHandle();
    if (GetFileType(out) == FILE_TYPE_CHAR && GetConsoleMode(out, &mode)) {
        SetConsoleOutputCP(CP_UTF8);
        // Colours only where the console understands ANSI sequences (Windows 10 and later).
        c.OutputIsTerminal = SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }
    // Whatever was typed before the engine was ready is thrown away.
    if (c.InputIsTerminal) FlushConsoleInputBuffer(in);
    // Sleeps and waits of one millisecond need the finer system timer.
    timeBeginPeriod(1);
    StartReader();
    return c;
}

long SysReadInput(char* buffer, size_t size, int timeoutMs) {
    StartReader();
    TInputQueue& q = Queue();
    std::unique_lock<std::mutex> lock(q.Lock);
    if (q.Bytes.empty() && !q.Closed && timeoutMs > 0)
        q.Arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&q] { return !q.Bytes.empty() || q.Closed; });
    if (q.Bytes.empty()) return q.Closed ? -1 : 0;
    const size_t n = q.Bytes.size() < size ? q.Bytes.size() : size;
    std::memcpy(buffer, q.Bytes.data(), n);
    q.Bytes.erase(0, n);
    return static_cast<long>(n);
}

bool SysWriteOutput(const char* bytes, size_t count) {
    HANDLE out = OutputHandle();
    while (count > 0) {
        DWORD done = 0;
        const DWORD part = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        if (!WriteFile(out, bytes, part, &done, nullptr)) return false;  // the reader has gone
        bytes += done;
        count -= done;
    }
    return true;
}

void SysSleepMs(int ms) {
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

// VirtualAlloc hands out zeroed pages aligned to 64 KB.
void* AllocateZeroedBlock(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void FreeZeroedBlock(void* block, size_t) {
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

void ZeroBlock(void* block, size_t size) { std::memset(block, 0, size); }
