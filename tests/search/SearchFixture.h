// Shared set-up for the search tests: a fresh game, a position, open limits, and captured protocol output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"
#include "frontend/Settings.h"
#include "frontend/UciReport.h"
#include "frontend/UnitOutput.h"
#include "search/SearchLimits.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHash.h"
#include "search/UnitHistory.h"
#include "search/UnitSearch.h"

class SearchFixture : public testing::Test {
  protected:
    int32_t savedStats = MIN_TIME_TO_SHOW_STATS;
    int32_t savedMoveStats = MIN_TIME_TO_SHOW_MOVE_STATS;

    void TearDown() override {
        MIN_TIME_TO_SHOW_STATS = savedStats;
        MIN_TIME_TO_SHOW_MOVE_STATS = savedMoveStats;
        StopSearch = false;
        NewGame();
    }

    // A new game on the given position with limits no search reaches, ready for a direct node call.
    static void Setup(const std::string& fen) {
        NewGame();
        ASSERT_TRUE(SetupPosition(fen, false)) << fen;
        SearchLimits.TimeLimit = SearchLimits.ExtendedTimeLimit = SearchLimits.NormalTimeLimit = NO_TIME_LIMIT;
        SearchLimits.NodeLimit = NO_NODE_LIMIT;
        SearchLimits.DepthLimit = MAX_DEPTH;
        PrepareSearch(MainWorker());
        StopSearch = false;
        MainWorker().NmpMinPly = 0;
        MainWorker().NmpColor = -1;
        Game().SearchPly = 0;
    }

    // Makes the node at `ply` look like one reached by a real move: the parent has a move (so the static
    // score is not taken from a null move) and the grandparent's static score decides `improving`.
    static void PrepareNode(int ply, int32_t grandparentEval = NO_SCORE) {
        for (int p = ply - 4; p < ply; p++) {
            MainWorker().SearchStack[p].CurrentMove = 0;
            MainWorker().SearchStack[p].ContHist = MainWorker().NeutralContHist();
            MainWorker().SearchStack[p].MoveNumber = 0;
            MainWorker().SearchStack[p].PositionKey = 0;
            MainWorker().SearchStack[p].StaticEval = NO_SCORE;
            MainWorker().SearchStack[p].EvalKey = 0;
        }
        MainWorker().SearchStack[ply - 1].CurrentMove = MakeMoveCode(0, 9);  // a1b2: no piece there in the fixtures
        MainWorker().SearchStack[ply - 1].MoveNumber = 5;
        MainWorker().SearchStack[ply - 2].StaticEval = grandparentEval;
    }

    // Runs f with the main worker reporting to a recorder; returns the UCI text it reported, each line
    // ended as the protocol output ends it.
    template <typename F>
    static std::string Capture(F f) {
        TRecordingReporter recorder;
        TSearchReporter* const saved = MainWorker().Reporter;
        MainWorker().Reporter = &recorder;
        f();
        MainWorker().Reporter = saved;
        std::string out;
        for (const std::string& line : recorder.Lines) out += line + "\n";
        return out;
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    static bool IsLegalRootMove(const std::string& text) {
        TMoveList list;
        const int n = Game().GenerateLegal(0, list);
        for (int i = 0; i < n; i++)
            if (MoveToUci(EntryMove(list.Entries[i])) == text) return true;
        return false;
    }
};
