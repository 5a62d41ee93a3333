// The game record: every move played into the game since the last set-up, with its undo information,
// so that moves can be taken back one at a time.
#pragma once

#include "core/UTypes.h"
#include "frontend/GameRecordReset.h"

struct TGameRecordEntry {
    TMove Move;
    TUndoInfo Undo;
};

constexpr int GAME_RECORD_SIZE = 1024;

extern TGameRecordEntry GameRecord[GAME_RECORD_SIZE];
extern int GameRecordCount;

// Stores a move just played; when the record is full the oldest entry is dropped, so a move is never refused.
void AppendGameRecord(TMove move, const TUndoInfo& undo);
// Takes the last recorded move back and leaves the root's repetition keys as if the remaining moves had
// just been read. Does nothing on an empty record.
void TakeBack();
