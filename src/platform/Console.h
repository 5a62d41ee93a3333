// Standard input and output: protocol lines, console text, colours and the shared input buffer.
#pragma once

#include <cstddef>
#include <string>

extern bool IsConsole;

// Protocol output: unbuffered, one write per call.
void WriteRaw(const char* bytes, size_t count);
void WriteLine(const std::string& text);  // text + LF
void WriteText(const std::string& text);  // text, no line end
// Whether some output could not be written (the reader went away, the device is full).
bool OutputFailed();

// Console text output (logo, board, prompts, tables): UTF-8, lines end with CR LF, flushed every write.
void ConsoleWrite(const std::string& text);
void ConsoleWriteLine(const std::string& text = "");

// Palette index 0..9; ANSI sequences, written only when stdout is a terminal.
void SetColour(int index);
// Any console attribute (background high nibble, foreground low nibble); 0x07 is back to normal.
void SetTextAttribute(int attribute);

// Input: one buffer shared by the main loop and every prompt. Lines are taken whole; a line over 1 MB is
// dropped with an info string.
int InputAvailable();                  // bytes up to and including the next line end, or 0
std::string ReadInputLine(int count);  // takes that many bytes, trimmed of codes <= 32
bool InputEnded();                     // end of input reached and no complete line left
void WaitForInput(int timeoutMs);      // sleeps until input arrives or the timeout passes
void SleepMs(int ms);
// Blocks until a whole line is there (trimmed into line, true) or the input has ended (false).
// For prompts that need an answer before they go on.
bool ReadNextLine(std::string& line);

// Called once at start-up before anything reads input.
void InitPlatformConsole();
