/*
 * Turns the search's report structures into protocol text. Each report method of TTextReporter
 * builds a complete string and hands it to the virtual Emit, so a subclass decides only where the
 * text goes. The reporter for live searches sends it to WriteLine.
 */
#include "frontend/UciReport.h"

#include "frontend/Notation.h"
#include "frontend/Settings.h"
#include "platform/Console.h"
#include "search/SearchWorker.h"
#include "search/UnitHash.h"
#include "search/UnitSearch.h"

namespace {

class TUciReporter final : public TTextReporter {
  protected:
    void Emit(const std::string& text) override { WriteLine(text); }
};

}  // namespace

std::string InfoLineText(const TInfoReport& info) {
    // A time of 0 ms gets a fixed rate instead of a division by zero; 50000 nodes in 200 ms give
    // 250000.
    const uint64_t nps = info.TimeMs == 0 ? 9999999 : info.Nodes * 1000 / info.TimeMs;
    std::string text = "info depth " + std::to_string(info.Depth) + " seldepth " + std::to_string(info.SelDepth);
    if (info.MultiPv > 0) text += " multipv " + std::to_string(info.MultiPv);
    text += " score ";
    const int32_t score = info.Score;
    // The minus sign is literal text because the sum counts up from 0 at -MATE_SCORE: a sum of 4
    // gives "mate -2".
    if (score < -MATE_BOUND) text += "mate -" + std::to_string((score + MATE_SCORE) / 2);
    else if (score > MATE_BOUND) text += "mate " + std::to_string((MATE_SCORE - score) / 2);
    else text += "cp " + std::to_string(DisplayScore(info.Root.Position, score));
    if (info.HasWdl)
        text += " wdl " + std::to_string(info.Win) + " " + std::to_string(info.Draw) + " " + std::to_string(info.Loss);
    if (info.LowerBound) text += " lowerbound";
    if (info.UpperBound) text += " upperbound";
    text +=
        " time " + std::to_string(info.TimeMs) + " nodes " + std::to_string(info.Nodes) + " nps " + std::to_string(nps);
    if (info.HasTbHits) text += " tbhits " + std::to_string(info.TbHits);
    if (info.Final) text += " hashfull " + std::to_string(info.HashFull);
    text += " pv " + PvToText(info.Root, info.Line);
    return text;
}

// Read from the setting at each call, so a changed value applies without a new reporter.
int32_t TTextReporter::InfoDelayMs() const { return MIN_TIME_TO_SHOW_STATS; }

int32_t TTextReporter::CurrentMoveDelayMs() const { return MIN_TIME_TO_SHOW_MOVE_STATS; }

void TTextReporter::Info(const TInfoReport& info) { Emit(InfoLineText(info)); }

void TTextReporter::CurrentMove(int32_t depth, int number, TMove move) {
    Emit("info depth " + std::to_string(depth) + " currmovenumber " + std::to_string(number) + " info currmove " +
         MoveToUci(move));
}

void TTextReporter::BestMove(TMove move, TMove ponder) {
    std::string answer = "bestmove " + MoveToUci(move);
    if (ponder != 0) answer += " ponder " + MoveToUci(ponder);
    Emit(answer);
}

void TTextReporter::NoLegalMove(bool inCheck, bool wdl) {
    // The figures are from the side to move: checkmate is a certain loss, stalemate a certain
    // draw.
    const std::string wdlText = !wdl ? "" : inCheck ? " wdl 0 0 1000" : " wdl 0 1000 0";
    // Both protocol lines go out in a single Emit call, joined by CR LF.
    Emit(std::string("info depth 0 score ") + (inCheck ? "mate 0" : "cp 0") + wdlText + "\r\nbestmove (none)");
}

TSearchReporter& UciReporter() {
    static TUciReporter reporter;
    return reporter;
}
