// The game record and take-back.
#include "frontend/GameRecord.h"

#include <cstring>

#include "board/UnitMoves.h"
#include "search/UnitHistory.h"

TGameRecordEntry GameRecord[GAME_RECORD_SIZE];
int GameRecordCount = 0;

void AppendGameRecord(TMove move, const TUndoInfo& undo) {
    if (GameRecordCount >= GAME_RECORD_SIZE) {
        // a long game keeps its newest moves; only the oldest can no longer be taken back
        std::memmove(&GameRecord[0], &GameRecord[1], sizeof(TGameRecordEntry) * (GAME_RECORD_SIZE - 1));
        GameRecordCount = GAME_RECORD_SIZE - 1;
    }
    GameRecord[GameRecordCount].Move = move;
    GameRecord[GameRecordCount].Undo = undo;
    GameRecordCount++;
}

void ClearGameRecord() { GameRecordCount = 0; }

void TakeBack() {
    if (GameRecordCount <= 0) return;
    GameRecordCount--;
    TGameRecordEntry& entry = GameRecord[GameRecordCount];
    UnmakeMove(entry.Move, entry.Undo);

    // Leave the root's repetition keys as reading the remaining moves would have: the position before
    // the last of them at ply 0. Stale keys would make a replayed move look like a repetition.
    SearchStack[0].PositionKey = GameRecordCount > 0 ? GameRecord[GameRecordCount - 1].Undo.Key : 0;
    SearchStack[-1].PositionKey = 0;
}
