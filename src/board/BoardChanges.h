// The pieces each made move put on and took off the board, kept per depth for evaluators that
// update incrementally (the network's accumulators). Recorded only while Track is on.
#pragma once

#include <cstdint>

// Depths kept: a search from a fresh root stays far below this; deeper moves only count.
constexpr int CHANGE_STACK_SIZE = 256;

// Up to four piece movements: a piece from From to To; From is -1 when it was placed (a promotion),
// To is -1 when it was taken off (a capture, the promoting pawn). A null move records none.
struct TBoardChange {
    int32_t Count;
    int8_t Piece[4];
    int8_t From[4];
    int8_t To[4];
    // Changes whenever the position at this depth may have changed; an evaluator's cached state for
    // the depth is valid while its stamp matches.
    uint64_t Stamp;
};

struct TBoardChanges {
    bool Track;
    int32_t Top;       // depth of the current position in Plies
    int32_t Overflow;  // moves made beyond the last depth kept; no record describes them
    uint64_t NextStamp;
    TBoardChange Plies[CHANGE_STACK_SIZE];
    TBoardChange Spare;  // written and ignored while Overflow is non-zero
};

// The current position becomes depth 0 with a new stamp (set-up, a new search, tracking switched on).
inline void ResetBoardChanges(TBoardChanges& c) {
    c.Top = 0;
    c.Overflow = 0;
    c.Plies[0].Count = 0;
    c.Plies[0].Stamp = ++c.NextStamp;
}

// A move (or null move) was made: a fresh record one depth up.
inline TBoardChange& PushBoardChange(TBoardChanges& c) {
    TBoardChange* ply = &c.Spare;
    if (c.Top + 1 < CHANGE_STACK_SIZE && c.Overflow == 0) ply = &c.Plies[++c.Top];
    else ++c.Overflow;
    ply->Count = 0;
    ply->Stamp = ++c.NextStamp;
    return *ply;
}

inline void NoteMovement(TBoardChange& ply, int piece, int from, int to) {
    const int i = ply.Count++;
    ply.Piece[i] = static_cast<int8_t>(piece);
    ply.From[i] = static_cast<int8_t>(from);
    ply.To[i] = static_cast<int8_t>(to);
}

// A move was taken back: one depth down; below the set-up position depth 0 is stale.
inline void PopBoardChange(TBoardChanges& c) {
    if (c.Overflow > 0) {
        --c.Overflow;
    } else if (c.Top > 0) {
        --c.Top;
    } else {
        c.Plies[0].Stamp = ++c.NextStamp;
    }
}
