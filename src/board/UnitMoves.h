// The board: FEN set-up, move generation, make/unmake, legality and exchange evaluation.
#pragma once

#include <cstdint>
#include <string>

#include "board/BoardChanges.h"
#include "core/Global_Functions.h"
#include "core/UTypes.h"

constexpr const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Chess960 rules (the UCI_Chess960 option), read when a FEN is set up: castling fields in X-FEN (KQkq, or
// the rook's file when it is not the outermost) and Shredder-FEN (HAha), and castling written as the
// king taking its own rook (e1h1). Off: standard FENs only, castling written as the king's step (e1g1).
extern bool Chess960;

// One board: the position, the record of its changes and the ply counters of the search that moves on it.
// Every search thread has its own (inside its worker); only make and unmake change the position.
class TBoard {
  public:
    TPosition Position{};
    TBoardChanges BoardChanges{};
    int32_t SearchPly = 0;  // moves made since the current root move started (MakeMove counts it)
    int32_t SelDepth = 0;   // largest SearchPly reached in this search

    // ---- position readers ----
    int PieceAt(int sq) const { return Position.Board[sq]; }
    int TypeAt(int sq) const { return Position.Board[sq] & 7; }
    int IsBlackAt(int sq) const { return Position.Board[sq] > 8 ? 1 : 0; }
    uint64_t PiecesOf(int colour, int type) const { return Position.Pieces[type] & Position.Colors[colour]; }
    // Whether a king move of `us` is a castling: two files (standard rules) or onto its own rook (Chess960).
    bool IsCastling(int us, int from, int to) const {
        return from - to == 2 || to - from == 2 || (Position.Colors[us] & (1ULL << to));
    }
    // Pieces of both colours attacking sq with the given occupancy.
    uint64_t AttackersTo(int sq, uint64_t occupancy) const;

    // ---- FEN ----
    // Builds the position from a FEN text; returns "" on success, else the reason.
    std::string ParseFen(const std::string& fen);
    // Entry point for every caller: on failure sets the start position (and reports if verbose).
    bool SetFen(const std::string& fen, bool verbose);
    std::string GetFen() const;
    int NonPawnMaterialOf(int colour) const;
    // Sums of the midgame and endgame halves of the piece-square table over every piece.
    void ComputePsqSums(int& mg, int& eg) const;

    // ---- move generation: each writes moves from list.Entries[first] on and returns the count ----
    int GenerateCaptures(int first, uint64_t target, TMoveList& list) const;
    int GenerateQuiets(int first, uint64_t target, TMoveList& list) const;
    int GenerateEvasions(int first, TMoveList& list) const;
    int GenerateQuietChecks(int first, uint64_t target, const TCheckInfo& ci, TMoveList& list) const;
    int GenerateLegal(int first, TMoveList& list) const;
    // Whether a stored move (hash, killer, counter) could have been generated in this position.
    bool IsPseudoLegal(TMove move) const;

    // ---- make / unmake ----
    // Whether the board, the bitboards, the kings, the keys and the material agree with a count from
    // scratch: make and unmake assert it in Debug builds (off in Release).
    bool PositionIsConsistent() const;
    void SaveState(TUndoInfo& undo) const;
    void MakeMove(TMove move, TUndoInfo& undo, bool givesCheck);
    void UnmakeMove(TMove move, const TUndoInfo& undo);
    void MakeNullMove();
    void UnmakeNullMove(const TUndoInfo& undo);

    // ---- legality, checks, exchanges ----
    bool InCheck() const { return Position.Checkers != 0; }
    void InitCheckInfo(TCheckInfo& ci) const;
    // Pieces of `colour` that alone stand between an enemy slider and their own king.
    uint64_t PinnedPieces(int colour) const;
    bool IsLegal(TMove move, uint64_t pinned) const;
    bool GivesCheck(TMove move, const TCheckInfo& ci) const;
    int See(TMove move) const;
    int SeeSign(TMove move) const;

    // ---- the board's own helpers (MovesInternal.h and the board's source files) ----
    struct TCastlingSquares {
        int KingTo, RookFrom, RookTo;
    };
    TCastlingSquares CastlingSquares(int us, int from, int to) const;
    uint64_t Attackers(int sq, uint64_t occ) const;
    bool AttackedBy(int sq, int side, uint64_t occ) const;
    bool CastlingLandingSafe(int us, int kingTo, int rookFrom) const;
    // The legality test of a castling written as the king taking its own rook (kept out of the inline test).
    bool Chess960CastlingLegal(int us, int from, int to) const;
    bool CastlingRookChecks(int us, int from, int to, int ek) const;
    uint64_t BlockersFor(int king, int sliderSide, int blockerSide) const;
    bool LegalTest(TMove move, uint64_t pinned, int us, int king) const;
    // Pseudo-legal moves of `side` in the current position, as counted when a FEN is accepted.
    int CountPseudoLegal(int side);

  private:
    template <bool Legal>
    int GeneratePieceMoves(int us, uint64_t target, TMoveList& list, int n, bool withKing, uint64_t pinned) const;
    template <int Us, int Side>
    bool CastlingAllowed() const;
    template <int Us, int Side, bool Legal>
    void EmitCastling(TMoveList& list, int& n) const;
    template <int Us, bool Legal>
    void PromotionCaptures(TMoveList& list, int& n, uint64_t promoting, uint64_t targets, uint64_t pinned) const;
    template <int Us, bool Legal>
    int CapturesOf(int n, uint64_t target, TMoveList& list, uint64_t pinned) const;
    template <int Us, bool Legal>
    int QuietsOf(int n, uint64_t target, TMoveList& list, uint64_t pinned) const;
    template <int Us, bool Legal>
    int EvasionsOf(int n, TMoveList& list, uint64_t pinned) const;
    template <int Us>
    int QuietChecksOf(int n, uint64_t target, const TCheckInfo& ci, TMoveList& list) const;
    template <bool Legal>
    int AllMoves(int first, TMoveList& list, uint64_t pinned) const;
    bool ChecksArePossible() const;
    void SetUpCastlingRules(const int rookSq[4]);
    char CastlingLetter(int right) const;
    void PsqAdd(int code, int sq);
    void PsqSub(int code, int sq);
    void MoveCastlingPieces(int us, int kingFrom, int kingTo, int rookFrom, int rookTo);
};
