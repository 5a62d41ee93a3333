// The game record: every move played into the game since the last set-up, with its undo information,
// so that moves can be taken back one at a time.
#pragma once

#include <string>

#include "core/UTypes.h"
#include "frontend/GameRecord.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"

// The game's board: the main search worker's, which the front end sets up and plays the game's moves on.
inline TSearchWorker& Game() { return MainWorker(); }

struct TGameRecordEntry {
    TMove Move;
    TUndoInfo Undo;
};

constexpr int GAME_RECORD_SIZE = 1024;

extern TGameRecordEntry GameRecord[GAME_RECORD_SIZE];
extern int GameRecordCount;

// Empties the record (position set-up, new game).
void ClearGameRecord();
// Sets up the game's position (the main worker's board) from a FEN text, as every set-up of the game does:
// the record emptied and the root's repetition keys cleared. On failure the start position is set up (and
// reported if verbose); an empty text changes nothing. Returns whether the FEN was accepted.
bool SetupPosition(const std::string& fen, bool verbose);
// Stores a move just played; when the record is full the oldest entry is dropped, so a move is never refused.
void AppendGameRecord(TMove move, const TUndoInfo& undo);
// Takes the last recorded move back and leaves the root's repetition keys as if the remaining moves had
// just been read. Does nothing on an empty record.
void TakeBack();
