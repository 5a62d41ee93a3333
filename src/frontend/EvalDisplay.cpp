// The eval command: the hand-made evaluation of the current position term by term, the network's
// score when it is in use, and the win/draw/loss estimate of the static score.
#include <string>

#include "board/UnitMoves.h"
#include "eval/Nnue.h"
#include "eval/UnitEval.h"
#include "eval/Wdl.h"
#include "frontend/GameRecord.h"
#include "frontend/UnitOutput.h"
#include "platform/Console.h"
#include "search/UnitSearch.h"

namespace {

// Indexed by term number, so the order must follow the TERM_ constants. A name may have at most 14
// characters, the width of the first column, or the padding count in ShowTermTable would wrap
// around.
const char* const TERM_NAMES[TERM_COUNT] = {
    "Material", "Imbalance", "Piece-square", "Pawns",        "Knights", "Bishops", "Rooks",
    "Queens",   "Mobility",  "King safety",  "Passed pawns", "Threats", "Space",
};

// Pads on the left to align numbers to the right; text that is already wide enough is returned
// whole, never cut.
std::string Padded(const std::string& text, size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Zero gets no sign, and a negative number brings its own minus from to_string.
std::string Signed(int v) {
    std::string text = v > 0 ? "+" : "";
    return text += std::to_string(v);
}

// Two cells of 7 and a closing space make 15 characters, the width between the bars in the header
// and rule.
std::string PairCells(TScoreParts p) { return Padded(std::to_string(p.Mg), 7) + Padded(std::to_string(p.Eg), 7) + " "; }

const std::string BLANK_PAIR = Padded("--", 7) + Padded("--", 7) + " ";

// Takes the row by value because it trims the blanks that the last cell pair leaves at the end.
void WriteRow(std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    WriteLine(row);
}

// The score (side to move's view) in the engine's units, then as a UCI client sees it.
std::string ScoreText(int score) {
    return Signed(score) + " (cp " + Signed(DisplayScore(Game().Position, score)) + ")";
}

void ShowTermTable(const TEvalTrace& t) {
    const std::string rule = "--------------+---------------+---------------+---------------";
    WriteLine("Term          |     White     |     Black     |     Total");
    WriteLine("              |     MG     EG |     MG     EG |     MG     EG");
    WriteLine(rule);
    TScoreParts sum{0, 0};
    for (int term = 0; term < TERM_COUNT; ++term) {
        std::string row = TERM_NAMES[term];
        row += std::string(14 - row.size(), ' ') + "|";
        // A skipped term leaves the loop before AddParts, so it adds nothing to the Sum row.
        if (t.Skipped[term]) {
            WriteRow(row + BLANK_PAIR + "|" + BLANK_PAIR + "|" + BLANK_PAIR + "(lazy exit)");
            continue;
        }
        const TScoreParts white = t.Side[term][WHITE], black = t.Side[term][BLACK];
        // Each side's score is from its own point of view, so White's 120 against Black's 90 gives
        // a total of +30, good for White.
        const TScoreParts total{white.Mg - black.Mg, white.Eg - black.Eg};
        AddParts(sum, total);
        // The imbalance is one value for both sides together.
        if (term == TERM_IMBALANCE) row += BLANK_PAIR + "|" + BLANK_PAIR + "|";
        else row += PairCells(white) + "|" + PairCells(black) + "|";
        WriteRow(row + PairCells(total));
    }
    WriteLine(rule);
    WriteRow("Sum           |               |               |" + PairCells(sum));
}

}  // namespace

// Prints the trace from the single terms through the blend to the final score, after turning away
// positions that have no static evaluation.
void ShowEvaluation() {
    TMoveList list;
    // Tested before the check below, so that a checkmate is reported as such and not as a mere
    // check; with no legal move, the checkers alone tell mate from stalemate.
    if (Game().GenerateLegal(0, list) == 0) {
        WriteLine(Game().Position.Checkers ? "No evaluation: the side to move is checkmated"
                                           : "No evaluation: the side to move is stalemated");
        return;
    }
    if (Game().Position.Checkers) {
        WriteLine("No evaluation: the side to move is in check (the search never evaluates such a position)");
        return;
    }
    TEvalTrace t;
    Game().TraceEvaluation(t);
    ShowTermTable(t);
    // These halves are taken after the shrink, so they can differ from the Sum row above.
    WriteLine("After the passed-pawn shrink: MG " + std::to_string(t.Blend.Mg) + ", EG " + std::to_string(t.Blend.Eg));
    // The scale factor is the one of the side ahead in the endgame half.
    const std::string strong = t.Blend.Eg > 0 ? " (White ahead)" : t.Blend.Eg < 0 ? " (Black ahead)" : "";
    WriteLine("Phase " + std::to_string(t.Blend.Phase) + "/128 (128 is the middlegame), endgame scale factor " +
              std::to_string(t.Blend.ScaleFactor) + "/64" + strong);
    WriteLine("Blended (White's view) " + Signed(t.Blended) + "; rounded to 16, tempo " + Signed(TEMPO_BONUS) +
              " and fifty-move drift for the side to move");
    const bool white = Game().Position.SideToMove == WHITE;
    // From here on scores are for the side to move, so with Black to move the sign can be the
    // opposite of the blended value above.
    WriteLine(std::string("Hand-made evaluation ") + ScoreText(t.Final) + ", " + (white ? "White" : "Black") +
              " to move");
    if (UseNnue) {
        WriteLine("Network output " + ScoreText(Game().NnueEvaluateFresh()));
        WriteLine("Static evaluation (Use NNUE on: the network's, with the fifty-move drift) " +
                  ScoreText(Game().Evaluate()));
    }
    // Both colours count: the starting position has 16 + 24 + 20 + 18 = 78. The printed figure is
    // the raw count, while the model holds it within 4 to 78, so bare kings show 0 but are rated
    // as 4.
    const int material = WdlMaterial(Game().Position);
    // UseNnue also picks the model, because the constants must match the scale of the evaluation
    // that produced the score.
    const TWdl wdl = WdlFromScore(Game().Evaluate(), material, UseNnue);
    WriteLine("WDL estimate of the static evaluation (per mille, side to move): win " + std::to_string(wdl.Win) +
              ", draw " + std::to_string(wdl.Draw) + ", loss " + std::to_string(wdl.Loss) + " (material " +
              std::to_string(material) + ", " + (UseNnue ? "network" : "hand-made") + " model)");
}
