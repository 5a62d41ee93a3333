// The front end: start-up lines, the main loop, the command interpreter and the console displays.
#pragma once

#include <string>
#include <vector>

#include "frontend/Settings.h"

constexpr const char* BUILD_TAG = "Torvex dev_20251228a";

// Sets up standard input and output; prints the start-up lines when a person is at a console.
void InitConsole();
// Starts a new game, carries out the start commands (the program's command-line arguments) in order as
// if typed, each to its end, then hands every input line to InterpretCommand until "quit", "q" or the end
// of input. A "quit" among the start commands ends it there.
void MainLoop(const std::vector<std::string>& startCommands = {});
// "Torvex dev_20251228a compiled at YYYYMMDD HHMMSS" (no line end).
std::string BannerText();

// Carries out one input line (UCI or console command, or a move).
void InterpretCommand(const std::string& line);
// Start position, empty transposition table at HASH_SIZE, cleared histories and game record.
void NewGame();

// Console displays.
void ShowBoard();
void PrintLogo();
void ListLegalMoves();
// The eval command: the evaluation of the current position term by term.
void ShowEvaluation();
