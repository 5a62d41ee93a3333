// Moves as the protocol writes them, played on the test process's own position.
#pragma once

#include <string>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"

// Plays a move given in the interface's notation on the current position; false if it is not legal there.
inline bool PlayProtocolMove(const std::string& text) {
    TMoveList list;
    const int n = Game().GenerateLegal(0, list);
    for (int i = 0; i < n; ++i) {
        const TMove move = EntryMove(list.Entries[i]);
        if (MoveToUci(move) != text) continue;
        TCheckInfo ci;
        Game().InitCheckInfo(ci);
        TUndoInfo undo;
        Game().SaveState(undo);
        Game().MakeMove(move, undo, Game().GivesCheck(move, ci));
        return true;
    }
    return false;
}
