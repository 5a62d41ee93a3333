/*
 * Turns PGN games with engine scores in their comments into training records appended to a data
 * file. ReadPgnGame cuts the stream into one game of move texts and comments, and GameRecords
 * replays it on the main game board, pairing each quiet position with the score of the move played
 * from it and the result of the game. A game that cannot be replayed to its end gives no records,
 * and the run goes on with the next. The replay moves the shared board, which is put back to the
 * start position at the end.
 */
#include "tools/PgnData.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"
#include "search/UnitHash.h"
#include "search/UnitSearch.h"
#include "tools/DataFormat.h"
#include "tools/ToolOptions.h"

namespace {

// A SAN as written, without check marks and annotations (Nf3+, e8=Q#, Bb5!?), castling with letters.
std::string BareSan(std::string san) {
    // Marks can be stacked, as in Nf3+!?, so they are stripped until another character is last.
    while (!san.empty() && (san.back() == '+' || san.back() == '#' || san.back() == '!' || san.back() == '?'))
        san.pop_back();
    for (char& c : san)
        if (c == '0') c = 'O';
    return san;
}

bool IsResult(const std::string& token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// "[Name "Value"]" -> name and value (backslash escapes undone); false for a malformed tag.
bool ParseTag(const std::string& text, std::string& name, std::string& value) {
    // The text begins with '[', so the name is looked for from index 1.
    size_t i = 1;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '"') ++i;
    name = text.substr(start, i - start);
    const size_t quote = text.find('"', i);
    if (name.empty() || quote == std::string::npos) return false;
    value.clear();
    for (i = quote + 1; i < text.size() && text[i] != '"'; ++i) {
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // value.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i];
    }
    // Running off the end of the line means the closing quote was absent.
    return i < text.size();
}

// The legal move of the current position written as this SAN (or as coordinates), or 0.
TMove FindSanMove(const std::string& written) {
    TMoveList list;
    const int n = Game().GenerateLegal(0, list);
    std::vector<std::string> texts(static_cast<size_t>(n));
    MovesToSan(list, n, texts.data());
    const std::string wanted = BareSan(written);
    for (int i = 0; i < n; ++i) {
        const TMove m = EntryMove(list.Entries[i]);
        // Both SAN texts are stripped before they are compared, so a missing or extra check mark
        // does no harm. Coordinates are compared with the text as written.
        if (BareSan(texts[static_cast<size_t>(i)]) == wanted || MoveToUci(m) == written) return m;
    }
    return 0;
}

int ResultCode(const std::string& result) {
    if (result == "1-0") return RESULT_WHITE_WINS;
    if (result == "0-1") return RESULT_BLACK_WINS;
    if (result == "1/2-1/2") return RESULT_DRAW;
    // An unfinished game ("*") lands here too, and GameRecords refuses it.
    return -1;
}

void PrintPgnUsage() {
    std::fprintf(stderr,
                 "usage: torvex pgn2data --out FILE [--eval handmade|network] PGN...\n"
                 "  --eval: the evaluation of the engine whose scores the games carry (default handmade)\n");
}

}  // namespace

bool ReadPgnGame(std::istream& in, TPgnGame& game) {
    // The next character is peeked at and decides the branch, so a '[' that opens the following
    // game stays in the stream for the next call. The result is false only when the input ends
    // before a well-formed tag or a movetext token was found.
    game = TPgnGame{};
    bool inMovetext = false, any = false;
    std::string movetextResult;
    for (int c = in.peek(); c != EOF; c = in.peek()) {
        if (std::isspace(c)) {
            in.get();
        } else if (c == '[') {
            // A tag after the movetext begins the next game (this one had no result token).
            if (inMovetext) break;
            std::string line;
            std::getline(in, line);
            std::string name, value;
            if (ParseTag(line, name, value)) {
                any = true;
                if (name == "FEN") game.Fen = value;
                if (name == "Result") game.Result = value;
            }
        } else if (c == '{') {
            in.get();
            std::string comment;
            for (int d = in.get(); d != EOF && d != '}'; d = in.get()) comment += static_cast<char>(d);
            // The first non-empty comment after a move is kept and later ones are dropped. A
            // comment before the first move has no move to belong to and is dropped as well.
            if (!game.Moves.empty() && game.Moves.back().Comment.empty()) game.Moves.back().Comment = comment;
        } else if (c == ';' || c == '%') {
            std::string rest;
            std::getline(in, rest);
        } else if (c == '(') {
            // A variation, perhaps with comments and variations inside: none of its moves were played.
            int depth = 0;
            // The depth follows the nesting: "(a (b) c)" goes 1, 2, 1, 0 and stops at the last
            // bracket. Comments are skipped whole, so a bracket inside one does not disturb the
            // count.
            for (int d = in.get(); d != EOF; d = in.get()) {
                if (d == '{')
                    while ((d = in.get()) != EOF && d != '}') {}
                else if (d == '(') ++depth;
                else if (d == ')' && --depth == 0) break;
            }
        } else {
            std::string token;
            // The character that ends a token is left unread, so "e4{+0.31/12}" gives the move
            // first and its comment on the next round.
            for (int d = in.peek(); d != EOF && !std::isspace(d) && d != '{' && d != '(' && d != '[' && d != ';';
                 d = in.peek())
                token += static_cast<char>(in.get());
            if (token.empty()) {  // a stray ')' or '}'
                in.get();
                continue;
            }
            inMovetext = any = true;
            if (IsResult(token)) {
                movetextResult = token;
                // A result token ends the game, and whatever follows belongs to the next call.
                break;
            }
            // Move numbers ("12." "12..." and "12.e4" run together) and NAGs ($1) are no moves.
            size_t at = 0;
            while (at < token.size() && std::isdigit(static_cast<unsigned char>(token[at]))) ++at;
            // "12.e4" loses its first three characters and leaves "e4", while "12..." leaves
            // nothing. A bare "12" has no dot and is dropped by the digit test below.
            if (at > 0 && at < token.size() && token[at] == '.') {
                while (at < token.size() && token[at] == '.') ++at;
                token.erase(0, at);
            }
            if (!token.empty() && token[0] != '$' && !std::isdigit(static_cast<unsigned char>(token[0])))
                game.Moves.push_back({token, ""});
        }
    }
    // The Result tag takes precedence; the token in the movetext counts only when the tag is
    // absent or empty.
    if (game.Result.empty()) game.Result = movetextResult;
    return any;
}

// Builds the score in whole centipawns without floating point: "+0.31/12" gives 0, 3, then 31, and
// "-1.5" gives 15, then 150, then -150. A mate score such as "+M12" has no digit before a point
// and is refused. The output is left untouched on failure.
bool CommentCentipawns(const std::string& comment, int32_t& centipawns) {
    size_t i = 0;
    while (i < comment.size() && comment[i] == ' ') ++i;
    const bool negative = i < comment.size() && comment[i] == '-';
    if (i < comment.size() && (comment[i] == '+' || comment[i] == '-')) ++i;
    // Pawns with two decimals, as runners write them; at least one digit on each side of the point.
    const size_t whole = i;
    int64_t value = 0;
    // Six digits at most keep the result within 99999999, which fits 32 bits. With a seventh digit
    // the point is not found next, and the comment is refused.
    while (i < comment.size() && std::isdigit(static_cast<unsigned char>(comment[i])) && i - whole < 6)
        value = value * 10 + (comment[i++] - '0');
    if (i == whole || i >= comment.size() || comment[i] != '.') return false;
    const size_t fraction = ++i;
    int digits = 0;
    while (i < comment.size() && std::isdigit(static_cast<unsigned char>(comment[i]))) {
        // Decimals past the second are read but cut off, so 1.239 becomes 123.
        if (digits < 2) value = value * 10 + (comment[i] - '0');
        ++digits;
        ++i;
    }
    if (i == fraction) return false;
    if (digits == 1) value *= 10;
    // Only the end, a slash, a space or a comma may follow the number, so a time such as "0.31s"
    // is not taken for a score.
    if (i < comment.size() && comment[i] != '/' && comment[i] != ' ' && comment[i] != ',') return false;
    centipawns = static_cast<int32_t>(negative ? -value : value);
    return true;
}

bool GameRecords(const TPgnGame& game, std::vector<TDataRecord>& out, TPgnCounts& counts, std::string& error) {
    const int result = ResultCode(game.Result);
    if (result < 0) {
        error = "no result";
        return false;
    }
    const std::string start = game.Fen.empty() ? std::string(StartFen) : game.Fen;
    // The reader builds what it can of a bad FEN: the start position then stands instead.
    const std::string fenError = Game().ParseFen(start);
    if (!fenError.empty()) {
        SetupPosition(StartFen, false);
        error = "bad FEN tag (" + fenError + ")";
        return false;
    }
    SetupPosition(start, false);
    // Records and counts are gathered locally and handed over after the last move, so a game
    // refused halfway leaves the caller's records and totals unchanged.
    std::vector<TDataRecord> records;
    TPgnCounts found;
    for (size_t ply = 0; ply < game.Moves.size(); ++ply) {
        const TPgnMove& pgnMove = game.Moves[ply];
        const TMove move = FindSanMove(pgnMove.San);
        if (move == 0) {
            // The number counts from the first move listed, so index 5 is reported as move 3,
            // whatever move number a FEN tag gives.
            error = "move " + std::to_string(ply / 2 + 1) + " '" + pgnMove.San + "' is not legal in " + Game().GetFen();
            return false;
        }
        int32_t centipawns = 0;
        // A missing score is tested first, so a position that is both unscored and in check counts
        // as unscored. The position judged is the one before the move.
        if (!CommentCentipawns(pgnMove.Comment, centipawns)) {
            ++found.Unscored;
        } else if (Game().Position.Checkers != 0 || (move & 0xF000u) != 0) {
            ++found.NotQuiet;
        } else {
            // The comment is the mover's score, which is the side to move's view of this position.
            const int32_t score = InternalScore(Game().Position, centipawns);
            TDataRecord r = EncodePosition();
            r.Score = static_cast<int16_t>(score);
            r.Result = static_cast<uint8_t>(result);
            r.Ply = static_cast<uint16_t>(ply);
            std::string recordError;
            // The mate bounds are tested on the 32-bit score, not on the narrowed copy in the
            // record. A score at or beyond them, or a record that fails its check, is counted as
            // unscored.
            if (score > -MATE_BOUND && score < MATE_BOUND && CheckDataRecord(r, recordError)) records.push_back(r);
            else ++found.Unscored;
        }
        TCheckInfo ci;
        Game().InitCheckInfo(ci);
        TUndoInfo undo;
        Game().SaveState(undo);
        // The move is played for skipped positions too, since the next SAN can only be read in the
        // position that follows. GivesCheck is worked out as an argument, while the board still
        // stands before the move.
        Game().MakeMove(move, undo, Game().GivesCheck(move, ci));
    }
    found.Records = records.size();
    out.insert(out.end(), records.begin(), records.end());
    counts.Records += found.Records;
    counts.Unscored += found.Unscored;
    counts.NotQuiet += found.NotQuiet;
    return true;
}

int RunPgnToData(int argc, char** argv) {
    std::string outPath;
    std::string evalName = "handmade";
    std::vector<std::string> inputs;
    const bool read = TToolOptions("pgn2data")
                          .Text("--out", outPath)
                          .Choice("--eval", evalName, {"handmade", "network"})
                          .Rest(inputs)
                          .Parse(argc, argv);
    if (!read || outPath.empty() || inputs.empty()) {
        PrintPgnUsage();
        return 1;
    }
    const uint32_t eval = evalName == "network" ? DATA_EVAL_NETWORK : DATA_EVAL_HANDMADE;
    uint64_t present = 0;
    std::string error;
    std::FILE* out = OpenDataFileForAppend(outPath, MakeDataHeader(DATA_SOURCE_PGN, eval), present, error);
    if (!out) {
        std::fprintf(stderr, "pgn2data: %s\n", error.c_str());
        return 1;
    }
    uint64_t games = 0, skipped = 0;
    TPgnCounts counts;
    std::vector<TDataRecord> records;
    bool ok = true;
    for (const std::string& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "pgn2data: cannot open %s\n", path.c_str());
            // An input that cannot be opened stops the run with exit code 1, but records already
            // written from earlier files stay in the output.
            ok = false;
            break;
        }
        TPgnGame game;
        // The index starts at 1 and also counts the games left out, so the message gives the
        // game's place in its file.
        for (uint64_t index = 1; ReadPgnGame(in, game); ++index) {
            records.clear();
            if (!GameRecords(game, records, counts, error)) {
                std::fprintf(stderr, "pgn2data: %s, game %llu left out: %s\n", path.c_str(),
                             static_cast<unsigned long long>(index), error.c_str());
                // A game left out does not change the exit code; it appears in the totals.
                ++skipped;
                continue;
            }
            ++games;
            // A game without usable positions asks for 0 records and gets 0 back, so it passes as
            // written.
            if (std::fwrite(records.data(), sizeof(TDataRecord), records.size(), out) != records.size()) {
                std::fprintf(stderr, "pgn2data: cannot write %s\n", outPath.c_str());
                ok = false;
                break;
            }
        }
        if (!ok) break;
    }
    // Buffered records may reach the disk only at closing, so a failure here also fails the run.
    if (std::fclose(out) != 0) ok = false;
    SetupPosition(StartFen, false);
    std::printf(
        "pgn2data: %llu games (%llu left out), %llu records written to %s (%llu in it before); %llu "
        "moves without a centipawn score, %llu positions not quiet\n",
        static_cast<unsigned long long>(games), static_cast<unsigned long long>(skipped),
        static_cast<unsigned long long>(counts.Records), outPath.c_str(), static_cast<unsigned long long>(present),
        static_cast<unsigned long long>(counts.Unscored), static_cast<unsigned long long>(counts.NotQuiet));
    return ok ? 0 : 1;
}
