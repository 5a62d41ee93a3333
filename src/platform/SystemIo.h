// The operating-system calls behind the console layer: one small implementation file per system
// (SystemIoPosix.cpp, SystemIoWindows.cpp). Only src/platform includes this header.
#pragma once

#include <cstddef>

struct TSystemConsole {
    bool InputIsTerminal;   // a person types to us (a GUI talks through a pipe)
    bool OutputIsTerminal;  // colour sequences are understood
};

// Called once at start-up: detects terminals, sets UTF-8 output and ignores a vanished reader.
TSystemConsole SysInitConsole();

// Reads what standard input has, waiting up to timeoutMs (0: just looks). Returns the number of
// bytes read, 0 when nothing came in time, -1 at the end of input.
long SysReadInput(char* buffer, size_t size, int timeoutMs);

// Writes all bytes to standard output, waiting while a non-blocking reader is full. False when the
// reader has gone.
bool SysWriteOutput(const char* bytes, size_t count);

void SysSleepMs(int ms);
