#include "search/Tablebase.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

#include "core/Global_Functions.h"
#include "platform/Processes.h"

#ifdef TORVEX_SYZYGY
#include <tbprobe.h>
#endif

int32_t SyzygyProbeDepth = 1;
bool Syzygy50MoveRule = true;
int32_t SyzygyProbeLimit = 7;
int32_t TbLargest = 0;
bool GameHasRepeated = false;

#ifdef TORVEX_SYZYGY

namespace {

// Debian's build of the library takes no lock of its own (it has neither mutex calls nor atomic
// instructions), yet it maps a table on the first probe that needs it: probes are serialised here.
std::mutex ProbeMutex;

// The library's answer for every root move; about 100 KB, so it is kept off the stack.
TbRootMoves RootResults;

// The position as the library reads it: the bitboards, the en-passant square (0 for none) and the side.
struct TTbPosition {
    uint64_t White, Black, Kings, Queens, Rooks, Bishops, Knights, Pawns;
    unsigned Ep;
    bool WhiteToMove;
};

TTbPosition CurrentTbPosition(const TPosition& p) {
    return {p.Colors[WHITE],      p.Colors[BLACK], SquareBB(p.KingSq[WHITE]) | SquareBB(p.KingSq[BLACK]),
            p.Pieces[QUEEN],      p.Pieces[ROOK],  p.Pieces[BISHOP],
            p.Pieces[KNIGHT],     p.Pieces[PAWN],  p.EpSquare == NO_SQUARE ? 0u : static_cast<unsigned>(p.EpSquare),
            p.SideToMove == WHITE};
}

// The library numbers promotions queen 1, rook 2, bishop 3, knight 4.
constexpr int PromotionFromTb[5] = {0, QUEEN, ROOK, BISHOP, KNIGHT};

bool SameMove(TMove move, TbMove tbMove) {
    const unsigned promotes = TB_MOVE_PROMOTES(tbMove);
    return MoveFrom(move) == static_cast<int>(TB_MOVE_FROM(tbMove)) &&
           MoveTo(move) == static_cast<int>(TB_MOVE_TO(tbMove)) && promotes < 5 &&
           MovePromotion(move) == PromotionFromTb[promotes];
}

// ---- finding and checking the table files ----

constexpr size_t MAX_SHOWN_PATH = 200;    // a longer path is echoed shortened
constexpr size_t MAX_NAMED_REFUSALS = 8;  // files named in the report, the rest counted
constexpr int CHECK_STEP_MS = 10000;      // a table whose probe takes longer counts as damaged
constexpr int MAX_TABLE_PIECES = 7;       // the largest tables there are
#if defined(_WIN32)
constexpr char PATH_SEPARATOR = ';';  // a ':' belongs to the drive letter
#else
constexpr char PATH_SEPARATOR = ':';
#endif

struct TTableFile {
    std::string Name;  // "KQvKR.rtbw"
    std::string Path;  // where the user keeps it
    int Pieces;
};

#if !defined(_WIN32)
// The folder of links the library reads now ("" before the first load), removed when replaced or at exit.
std::string LinkFolder;

void RemoveLinkFolder() {
    std::error_code ec;
    if (!LinkFolder.empty()) std::filesystem::remove_all(LinkFolder, ec);
    LinkFolder.clear();
}

void ReplaceLinkFolder(const std::string& folder) {
    static const bool registered = std::atexit(RemoveLinkFolder) == 0;
    (void)registered;
    RemoveLinkFolder();
    LinkFolder = folder;
}

#endif

std::string ShownPath(const std::string& path) {
    if (path.size() <= MAX_SHOWN_PATH) return path;
    const size_t entries = static_cast<size_t>(std::count(path.begin(), path.end(), PATH_SEPARATOR)) + 1;
    return path.substr(0, MAX_SHOWN_PATH) + "... (" + std::to_string(entries) + " folders)";
}

// Pieces of a table named like "KRPvKN.rtbw" (two kings, the other pieces in capitals); 0 for other names.
int TablePieces(const std::string& name) {
    const size_t dot = name.size() >= 5 ? name.size() - 5 : 0;
    if (name.size() < 9 || (name.compare(dot, 5, ".rtbw") != 0 && name.compare(dot, 5, ".rtbz") != 0)) return 0;
    const std::string material = name.substr(0, dot);
    const size_t v = material.find('v');
    if (v == std::string::npos || material[0] != 'K' || v + 1 >= material.size() || material[v + 1] != 'K') return 0;
    for (size_t i = 0; i < material.size(); i++)
        if (i != v && std::string("KQRBNP").find(material[i]) == std::string::npos) return 0;
    const int pieces = static_cast<int>(material.size()) - 1;
    return pieces <= MAX_TABLE_PIECES ? pieces : 0;
}

// The table files of the folders in path, the first of each name; other files of a table's name (a
// FIFO, a folder) are refused without being opened.
void FindTableFiles(const std::string& path, std::vector<TTableFile>& files, std::vector<std::string>& refused) {
    std::set<std::string> folders, names;
    std::string rest = path;
    while (!rest.empty()) {
        const std::string folder = NextToken(rest, PATH_SEPARATOR);
        if (folder.empty() || !folders.insert(folder).second) continue;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const int pieces = TablePieces(name);
            if (pieces == 0 || names.count(name)) continue;
            names.insert(name);
            const std::string problem = NotRegularFile(it->path().string());
            if (problem.empty()) files.push_back({name, it->path().string(), pieces});
            else refused.push_back(name + " (" + problem + ")");
        }
    }
    // Smaller tables first, WDL before DTZ: probing a table reads the smaller ones its captures lead to,
    // and the DTZ probe reads the WDL table of its material.
    std::stable_sort(files.begin(), files.end(), [](const TTableFile& a, const TTableFile& b) {
        return a.Pieces != b.Pieces ? a.Pieces < b.Pieces : a.Name.back() < b.Name.back();
    });
}

#if !defined(_WIN32)
// Whether the file starts as a table of its kind does and has a table's size.
bool HeaderLooksRight(const TTableFile& file) {
    static constexpr unsigned char WDL_MAGIC[4] = {0x71, 0xE8, 0x23, 0x5D};
    static constexpr unsigned char DTZ_MAGIC[4] = {0xD7, 0x66, 0x0C, 0xA5};
    std::ifstream in(file.Path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    unsigned char magic[4] = {};
    in.seekg(0);
    if (size < 64 || size % 64 != 16 || !in.read(reinterpret_cast<char*>(magic), 4)) return false;
    const bool dtz = file.Name.back() == 'z';
    return std::equal(magic, magic + 4, dtz ? DTZ_MAGIC : WDL_MAGIC);
}

void LinkTables(const std::string& folder, std::vector<TTableFile>& files, std::vector<std::string>& refused) {
    std::vector<TTableFile> linked;
    for (const TTableFile& file : files) {
        std::error_code ec;
        if (HeaderLooksRight(file))
            std::filesystem::create_symlink(std::filesystem::absolute(file.Path, ec), folder + "/" + file.Name, ec);
        else ec = std::make_error_code(std::errc::invalid_argument);
        if (ec) refused.push_back(file.Name + " (damaged)");
        else linked.push_back(file);
    }
    files.swap(linked);
}

// Sets target to a position of the table's material with the side to move in the table's colour order, drawn from seed,
// in which the side to move can capture nothing (so that the probe reads this very table); false when
// the draw gives no legal such position.
bool SetTablePosition(TBoard& target, const std::string& name, uint32_t seed) {
    const std::string material = name.substr(0, name.size() - 5);
    char board[64];
    std::fill(board, board + 64, '1');
    uint32_t x = seed * 2654435761u + 1;
    bool black = false;
    for (const char c : material) {
        if (c == 'v') {
            black = true;
            continue;
        }
        int sq;
        do {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            sq = static_cast<int>(x % 64);
        } while (board[sq] != '1' || (c == 'P' && (sq < 8 || sq >= 56)));
        board[sq] = black ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        for (int file = 0; file < 8; file++) fen += board[rank * 8 + file];
        if (rank > 0) fen += '/';
    }
    fen += (seed & 1) ? " b - - 0 1" : " w - - 0 1";
    if (!target.ParseFen(fen).empty()) return false;
    const TPosition& p = target.Position;
    TMoveList list;
    return target.GenerateCaptures(0, p.Colors[p.SideToMove ^ 1], list) == 0;
}

// In a child process, so that a crash of the library ends only the child: each table is probed in a few
// positions of its own; a table during whose probe the child died (or stalled) is refused, its link
// removed, and the check goes on with the next table in a new child.
void CheckTablesInChild(const std::string& folder, std::vector<TTableFile>& files, std::vector<std::string>& refused) {
    constexpr uint32_t TRIES = 64;  // positions drawn for each table
    constexpr int WANTED = 2;       // of them probed
    bool initialised = false;       // in the child: the library has read the folder
    TBoard board;                   // the probed positions
    const auto probe = [&](int i) {
        if (!initialised) initialised = tb_init(folder.c_str());
        const bool dtz = files[i].Name.back() == 'z';
        int probed = 0;
        for (uint32_t seed = 0; seed < TRIES && probed < WANTED; seed++) {
            if (!SetTablePosition(board, files[i].Name, seed)) continue;
            const TTbPosition t = CurrentTbPosition(board.Position);
            if (dtz)
                tb_probe_root(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns, 0, 0, t.Ep,
                              t.WhiteToMove, nullptr);
            else
                tb_probe_wdl(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns, 0, 0, t.Ep,
                             t.WhiteToMove);
            probed++;
        }
    };
    const int count = static_cast<int>(files.size());
    std::vector<bool> bad(files.size(), false);
    for (int next = 0; next < count;) {
        const int failed = RunStepsInChild(next, count, probe, CHECK_STEP_MS);
        if (failed >= count) break;
        bad[failed] = true;
        std::error_code ec;
        std::filesystem::remove(folder + "/" + files[failed].Name, ec);
        refused.push_back(files[failed].Name + " (damaged)");
        next = failed + 1;
    }
    std::vector<TTableFile> good;
    for (int i = 0; i < count; i++)
        if (!bad[i]) good.push_back(files[i]);
    files.swap(good);
}
#endif

// The root probes read positions of any fifty-move count, but none with castling rights.
bool RootInTables(const TPosition& position) {
    return TbLargest > 0 && position.Castling == 0 && std::popcount(position.Occupied) <= TbLargest;
}

}  // namespace

std::string LoadTablebases(const std::string& path) {
    TbLargest = 0;
    // No path releases the tables of the last one: the library then reads an empty folder.
    const bool off = path.empty() || path == "<empty>";
    const std::string shown = ShownPath(path);
    std::vector<TTableFile> files;
    std::vector<std::string> refused;
    if (!off) FindTableFiles(path, files, refused);
    const std::lock_guard<std::mutex> lock(ProbeMutex);
#if defined(_WIN32)
    // Without links or child processes the library reads the folders that hold tables, only those.
    std::string folder;
    std::set<std::string> seen;
    for (const TTableFile& file : files) {
        const std::string parent = std::filesystem::path(file.Path).parent_path().string();
        if (seen.insert(parent).second) folder += (folder.empty() ? "" : ";") + parent;
    }
#else
    // The library sees the tables only through links in a folder of ours, so that it never opens a FIFO
    // or a damaged file and never searches thousands of folders itself.
    const std::string folder = MakePrivateFolder("torvex-tables-");
    if (folder.empty()) return "Syzygy tablebases could not be read from " + shown + ": no temporary folder";
    LinkTables(folder, files, refused);
    CheckTablesInChild(folder, files, refused);
#endif
    bool ok = false;
    // The library reports every table it releases on stderr as a failure, though it released it.
    WithoutStandardError([&] { ok = tb_init(folder.c_str()); });
#if !defined(_WIN32)
    ReplaceLinkFolder(folder);
#endif
    if (off) return "Syzygy tablebases off";
    std::string refusedText;
    for (size_t i = 0; i < refused.size() && i < MAX_NAMED_REFUSALS; i++) refusedText += (i ? ", " : "") + refused[i];
    if (refused.size() > MAX_NAMED_REFUSALS)
        refusedText += " and " + std::to_string(refused.size() - MAX_NAMED_REFUSALS) + " more";
    if (!refused.empty()) refusedText = "; not used: " + refusedText;
    if (!ok) return "Syzygy tablebases could not be read from " + shown + refusedText;
    TbLargest = static_cast<int32_t>(TB_LARGEST);
    if (TbLargest == 0) return "no Syzygy tablebases found in " + shown + ": probing off" + refusedText;
    return "Syzygy tablebases found in " + shown + ": the largest has " + std::to_string(TbLargest) + " pieces" +
           refusedText;
}

bool ProbeWdl(const TPosition& position, int ply, int32_t& value, int& bound) {
    const TTbPosition t = CurrentTbPosition(position);
    unsigned wdl;
    {
        const std::lock_guard<std::mutex> lock(ProbeMutex);
        wdl = tb_probe_wdl(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns, 0, 0, t.Ep,
                           t.WhiteToMove);
    }
    if (wdl == TB_RESULT_FAILED) return false;
    // Under the fifty-move rule a win or loss it turns into a draw scores one point beside the draw.
    const bool winning = wdl == TB_WIN || (wdl == TB_CURSED_WIN && !Syzygy50MoveRule);
    const bool losing = wdl == TB_LOSS || (wdl == TB_BLESSED_LOSS && !Syzygy50MoveRule);
    if (winning) {
        value = TB_WIN_SCORE - ply;
        bound = BOUND_LOWER;
    } else if (losing) {
        value = ply - TB_WIN_SCORE;
        bound = BOUND_UPPER;
    } else {
        value = wdl == TB_CURSED_WIN ? 1 : wdl == TB_BLESSED_LOSS ? -1 : 0;
        bound = BOUND_EXACT;
    }
    return true;
}

bool ProbeDtz(const TPosition& position, int32_t& wdl, int32_t& dtz) {
    if (!RootInTables(position)) return false;
    const TTbPosition t = CurrentTbPosition(position);
    unsigned result;
    {
        const std::lock_guard<std::mutex> lock(ProbeMutex);
        result = tb_probe_root(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns,
                               static_cast<unsigned>(position.Rule50), 0, t.Ep, t.WhiteToMove, nullptr);
    }
    if (result == TB_RESULT_FAILED) return false;
    // The library marks a checkmate with a bare "win"; for the side to move it is the end of a loss.
    if (result == TB_RESULT_CHECKMATE) {
        wdl = TB_LOSS;
        dtz = 0;
        return true;
    }
    wdl = static_cast<int32_t>(TB_GET_WDL(result));
    dtz = static_cast<int32_t>(TB_GET_DTZ(result));
    return true;
}

int32_t RootTableScore(const TPosition& position) {
    int32_t wdl = 0, dtz = 0;
    if (!ProbeDtz(position, wdl, dtz)) {
        // Without the DTZ files the WDL files know the position only while its fifty-move counter is 0.
        if (!RootInTables(position) || position.Rule50 != 0) return NO_SCORE;
        const TTbPosition t = CurrentTbPosition(position);
        unsigned result;
        {
            const std::lock_guard<std::mutex> lock(ProbeMutex);
            result = tb_probe_wdl(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns, 0, 0,
                                  t.Ep, t.WhiteToMove);
        }
        if (result == TB_RESULT_FAILED) return NO_SCORE;
        wdl = static_cast<int32_t>(result);
    }
    if (wdl == TB_WIN || (wdl == TB_CURSED_WIN && !Syzygy50MoveRule)) return TB_WIN_SCORE - 1;
    if (wdl == TB_LOSS || (wdl == TB_BLESSED_LOSS && !Syzygy50MoveRule)) return 1 - TB_WIN_SCORE;
    return 0;
}

bool RankRootMoves(const TPosition& position, TMoveList& moves, int32_t& count, bool hasRepeated) {
    if (!RootInTables(position)) return false;
    const TTbPosition t = CurrentTbPosition(position);
    const unsigned rule50 = static_cast<unsigned>(position.Rule50);
    int ok;
    {
        const std::lock_guard<std::mutex> lock(ProbeMutex);
        ok = tb_probe_root_dtz(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns, rule50, 0,
                               t.Ep, t.WhiteToMove, hasRepeated, Syzygy50MoveRule, &RootResults);
        // Without the DTZ files the WDL files still tell which moves keep the outcome.
        if (!ok)
            ok = tb_probe_root_wdl(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns, rule50,
                                   0, t.Ep, t.WhiteToMove, Syzygy50MoveRule, &RootResults);
    }
    if (!ok) return false;

    int32_t rank[MAX_MOVES];
    int32_t bestRank = INT32_MIN;
    for (int i = 0; i < count; i++) {
        const TMove m = EntryMove(moves.Entries[i]);
        unsigned r = 0;
        while (r < RootResults.size && !SameMove(m, RootResults.moves[r].move)) r++;
        if (r == RootResults.size) return false;
        rank[i] = RootResults.moves[r].tbRank;
        bestRank = std::max(bestRank, rank[i]);
    }
    // The ranks already fold in the fifty-move counter: every move kept wins (or holds) within the rule.
    int kept = 0;
    for (int i = 0; i < count; i++)
        if (rank[i] == bestRank) moves.Entries[kept++] = moves.Entries[i];
    count = kept;
    return true;
}

#else

std::string LoadTablebases(const std::string&) {
    TbLargest = 0;
    return "this build has no Syzygy tablebase support";
}

bool ProbeWdl(const TPosition&, int, int32_t&, int&) { return false; }

bool ProbeDtz(const TPosition&, int32_t&, int32_t&) { return false; }

int32_t RootTableScore(const TPosition&) { return NO_SCORE; }

bool RankRootMoves(const TPosition&, TMoveList&, int32_t&, bool) { return false; }

#endif
