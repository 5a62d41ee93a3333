#include "platform/Console.h"

#include <atomic>
#include <cstring>

#include "platform/SystemIo.h"

bool IsConsole = false;

namespace {

// Longest input line taken: a position with every move of the longest game is far shorter. A longer
// line is dropped whole, so that no fragment of it can run as a command of its own.
constexpr size_t MAX_INPUT_LINE = 1 << 20;

bool StdoutIsTerminal = false;

// Bytes read from standard input and not yet taken as lines. Every reader shares it, so no
// prompt can lose what the main loop or the search poll has already read.
std::string InputBuffer;
// The first Scanned bytes of the buffer hold no line end (so a long line is scanned once).
size_t Scanned = 0;
bool EndOfInput = false;
// The rest of an over-long line is still arriving and is thrown away up to its line end.
bool DroppingLine = false;
// A line was taken up to a CR whose LF had not arrived yet: that LF, when it comes, ends no line of its own.
bool LfPending = false;

void DropPendingLf() {
    if (!LfPending || InputBuffer.empty()) return;
    if (InputBuffer[0] == '\n') InputBuffer.erase(0, 1);
    Scanned = 0;
    LfPending = false;
}

// Index of the first CR or LF in the buffer, or npos.
size_t LineEndIndex() {
    for (; Scanned < InputBuffer.size(); ++Scanned)
        if (InputBuffer[Scanned] == '\r' || InputBuffer[Scanned] == '\n') return Scanned;
    return std::string::npos;
}

// Takes count bytes from the front of the buffer; a CR at their end makes a following LF no line of its own.
void TakeFront(size_t count) {
    LfPending = count > 0 && InputBuffer[count - 1] == '\r';
    InputBuffer.erase(0, count);
    Scanned = 0;
    DropPendingLf();
}

// Throws away an over-long line: all of it while its end has not come, then up to that end.
void DropOverlongLines() {
    for (;;) {
        const size_t end = LineEndIndex();
        if (!DroppingLine) {
            if (end == std::string::npos ? InputBuffer.size() <= MAX_INPUT_LINE : end <= MAX_INPUT_LINE) return;
            DroppingLine = true;
            WriteLine("info string input line longer than " + std::to_string(MAX_INPUT_LINE) + " bytes ignored");
        }
        if (end == std::string::npos) {
            InputBuffer.clear();
            Scanned = 0;
            return;
        }
        TakeFront(end + 1);
        DroppingLine = false;
    }
}

bool HasCompleteLine() { return !DroppingLine && LineEndIndex() != std::string::npos; }

// Waits up to timeoutMs (0: just looks) for standard input to become readable, then reads what
// is there. Reads nothing while a complete line is already buffered, so the buffer stays small.
void FillInput(int timeoutMs) {
    if (EndOfInput || HasCompleteLine()) return;
    char chunk[65536];
    const long got = SysReadInput(chunk, sizeof chunk, timeoutMs);
    if (got > 0) {
        InputBuffer.append(chunk, static_cast<size_t>(got));
        DropPendingLf();
    } else if (got < 0) {
        EndOfInput = true;
    }
    DropOverlongLines();
}

// Maps a console attribute (background high nibble, foreground low nibble; bit 1 blue, 2 green,
// 4 red, 8 intensity) to an ANSI select-graphic-rendition sequence.
std::string AnsiFor(int attribute) {
    auto ansiColour = [](int nibble) {
        return ((nibble & 4) ? 1 : 0) | ((nibble & 2) ? 2 : 0) | ((nibble & 1) ? 4 : 0);
    };
    const int fg = attribute & 15, bg = (attribute >> 4) & 15;
    const int fgCode = ((fg & 8) ? 90 : 30) + ansiColour(fg);
    const int bgCode = ((bg & 8) ? 100 : 40) + ansiColour(bg);
    return "\x1b[" + std::to_string(fgCode) + ";" + std::to_string(bgCode) + "m";
}

}  // namespace

namespace {

std::atomic<bool> WriteFailed = false;

}  // namespace

void WriteRaw(const char* bytes, size_t count) {
    if (!SysWriteOutput(bytes, count)) WriteFailed = true;
}

bool OutputFailed() { return WriteFailed; }

void WriteLine(const std::string& text) {
    std::string line = text;
    line += '\n';
    WriteRaw(line.data(), line.size());
}

void WriteText(const std::string& text) { WriteRaw(text.data(), text.size()); }

void ConsoleWrite(const std::string& text) { WriteRaw(text.data(), text.size()); }

void ConsoleWriteLine(const std::string& text) {
    std::string line = text;
    line += "\r\n";
    WriteRaw(line.data(), line.size());
}

void SetTextAttribute(int attribute) {
    if (!StdoutIsTerminal) return;
    const std::string seq = attribute == 0x07 ? std::string("\x1b[0m") : AnsiFor(attribute);
    WriteRaw(seq.data(), seq.size());
}

void SetColour(int index) {
    static const int PALETTE[10] = {0x0A, 0x6F, 0x7F, 0x60, 0x70, 0x07, 0x79, 0x69, 0x0B, 0xF5};
    if (index < 0 || index > 9) return;
    SetTextAttribute(PALETTE[index]);
}

int InputAvailable() {
    FillInput(0);
    if (DroppingLine) return 0;
    const size_t end = LineEndIndex();
    if (end != std::string::npos) return static_cast<int>(end + 1);
    // A last line without a line end still counts once the input has ended.
    if (EndOfInput && !InputBuffer.empty()) return static_cast<int>(InputBuffer.size());
    return 0;
}

std::string ReadInputLine(int count) {
    size_t n = count < 0 ? 0 : static_cast<size_t>(count);
    if (n > InputBuffer.size()) n = InputBuffer.size();
    std::string line = InputBuffer.substr(0, n);
    // The LF of a CR LF pair is no empty line of its own: a prompt would take it for an empty answer.
    // It may come in a later read than its CR.
    TakeFront(n);
    size_t first = 0, last = line.size();
    while (first < last && static_cast<unsigned char>(line[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(line[last - 1]) <= 32) --last;
    return line.substr(first, last - first);
}

bool InputEnded() {
    FillInput(0);
    if (DroppingLine && EndOfInput) {
        // an over-long last line without its end is dropped like any other
        InputBuffer.clear();
        DroppingLine = false;
    }
    return EndOfInput && InputBuffer.empty();
}

void WaitForInput(int timeoutMs) {
    if (HasCompleteLine() || EndOfInput) return;
    FillInput(timeoutMs < 0 ? 0 : timeoutMs);
}

bool ReadNextLine(std::string& line) {
    for (;;) {
        int n = InputAvailable();
        if (n > 0) {
            line = ReadInputLine(n);
            return true;
        }
        if (InputEnded()) return false;
        WaitForInput(1000);
    }
}

void SleepMs(int ms) { SysSleepMs(ms); }

void InitPlatformConsole() {
    const TSystemConsole c = SysInitConsole();
    IsConsole = c.InputIsTerminal;
    StdoutIsTerminal = c.OutputIsTerminal;
}
