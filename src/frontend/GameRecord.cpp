#include "frontend/GameRecord.h"

#include <algorithm>
#include <cstring>

#include "board/UnitMoves.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/Tablebase.h"
#include "search/UnitHistory.h"

TGameRecordEntry GameRecord[GAME_RECORD_SIZE];
int GameRecordCount = 0;

namespace {

// Whether a position since the last capture or pawn move (the current one included) occurred twice.
bool RepeatedSinceLastZeroing() {
    const int first = GameRecordCount - std::min(Game().Position.Rule50, GameRecordCount);
    for (int i = first; i < GameRecordCount; i++) {
        const _hash key = GameRecord[i].Undo.Key;
        if (key == Game().Position.Key) return true;
        for (int j = i + 1; j < GameRecordCount; j++)
            if (GameRecord[j].Undo.Key == key) return true;
    }
    return false;
}

}  // namespace

void AppendGameRecord(TMove move, const TUndoInfo& undo) {
    if (GameRecordCount >= GAME_RECORD_SIZE) {
        // a long game keeps its newest moves; only the oldest can no longer be taken back
        std::memmove(&GameRecord[0], &GameRecord[1], sizeof(TGameRecordEntry) * (GAME_RECORD_SIZE - 1));
        GameRecordCount = GAME_RECORD_SIZE - 1;
    }
    GameRecord[GameRecordCount].Move = move;
    GameRecord[GameRecordCount].Undo = undo;
    GameRecordCount++;
    GameHasRepeated = RepeatedSinceLastZeroing();
}

void ClearGameRecord() {
    GameRecordCount = 0;
    GameHasRepeated = false;
}

bool SetupPosition(const std::string& fen, bool verbose) {
    if (Trim(fen).empty()) return false;
    TSearchWorker& game = MainWorker();
    const bool accepted = game.SetFen(fen, verbose);
    ClearGameRecord();
    game.ResetRootKeys(game.Position.Key);
    return accepted;
}

void TakeBack() {
    if (GameRecordCount <= 0) return;
    GameRecordCount--;
    TGameRecordEntry& entry = GameRecord[GameRecordCount];
    Game().UnmakeMove(entry.Move, entry.Undo);
    GameHasRepeated = RepeatedSinceLastZeroing();

    // Leave the root's repetition keys as reading the remaining moves would have: the position before
    // the last of them at ply 0. Stale keys would make a replayed move look like a repetition.
    TSearchStack& stack = MainWorker().SearchStack;
    stack[0].PositionKey = GameRecordCount > 0 ? GameRecord[GameRecordCount - 1].Undo.Key : 0;
    stack[-1].PositionKey = 0;
}
