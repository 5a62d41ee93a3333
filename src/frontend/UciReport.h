// The search's reports as UCI text: info lines, current moves and bestmove, written to the protocol
// output (UciReporter) or kept as lines (TRecordingReporter, for tests). The delays are the settings'
// MIN_TIME_TO_SHOW_STATS and MIN_TIME_TO_SHOW_MOVE_STATS.
#pragma once

#include <string>
#include <vector>

#include "search/SearchReport.h"

// The info line of a report, as the protocol writes it.
std::string InfoLineText(const TInfoReport& info);

// Every report as UCI text, handed to Emit one protocol line at a time.
class TTextReporter : public TSearchReporter {
  public:
    int32_t InfoDelayMs() const override;
    int32_t CurrentMoveDelayMs() const override;
    void Info(const TInfoReport& info) override;
    void CurrentMove(int32_t depth, int number, TMove move) override;
    void BestMove(TMove move, TMove ponder) override;
    void NoLegalMove(bool inCheck, bool wdl) override;

  protected:
    virtual void Emit(const std::string& text) = 0;
};

// Writes the text to the protocol output: what the engine's searches report by default.
TSearchReporter& UciReporter();

// Keeps the text (a line may hold a CR LF inside, as the protocol output would).
class TRecordingReporter : public TTextReporter {
  public:
    std::vector<std::string> Lines;

  protected:
    void Emit(const std::string& text) override { Lines.push_back(text); }
};
