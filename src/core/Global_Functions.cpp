/*
 * Converts squares, pieces and text, keeps a start time, copies embedded resources and builds the
 * attack tables. The tables carry the main ordering rule: InitAttackTables has to run before
 * BishopAttacks, RookAttacks or the arrays are used, because until then they hold zeros. It walks
 * the rays with SlidingAttacks, stores the results through magic indices in the shared
 * AttackTable, and derives the line and between sets from them. The text helpers work on bytes,
 * and StartClock and ElapsedMs share a single start time.
 */
#include "core/Global_Functions.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Resources.h"

// ---- squares and pieces ----

static constexpr auto BuildSquareBB() {
    // Entry sq + 1 holds the bit of sq, which leaves entry 0 free for the empty set of square -1.
    struct {
        uint64_t v[65];
    } t{};
    t.v[0] = 0;
    for (int sq = 0; sq < 64; ++sq) t.v[sq + 1] = 1ULL << sq;
    return t;
}
static constexpr auto SquareBBInit = BuildSquareBB();
// Every entry is a constant expression, so the table is ready before any dynamic initialiser runs.
const uint64_t SquareBBData[65] = {
#define S(n) SquareBBInit.v[n]
    S(0),  S(1),  S(2),  S(3),  S(4),  S(5),  S(6),  S(7),  S(8),  S(9),  S(10), S(11), S(12),
    S(13), S(14), S(15), S(16), S(17), S(18), S(19), S(20), S(21), S(22), S(23), S(24), S(25),
    S(26), S(27), S(28), S(29), S(30), S(31), S(32), S(33), S(34), S(35), S(36), S(37), S(38),
    S(39), S(40), S(41), S(42), S(43), S(44), S(45), S(46), S(47), S(48), S(49), S(50), S(51),
    S(52), S(53), S(54), S(55), S(56), S(57), S(58), S(59), S(60), S(61), S(62), S(63), S(64),
#undef S
};

// A black code is the white one plus 8, which is what lets TypeOf mask with 7. Any other character
// gives 0, the code of an empty square.
int PieceFromChar(char ch) {
    switch (ch) {
        case 'P': return 1;
        case 'N': return 2;
        case 'B': return 3;
        case 'R': return 4;
        case 'Q': return 5;
        case 'K': return 6;
        case 'p': return 9;
        case 'n': return 10;
        case 'b': return 11;
        case 'r': return 12;
        case 'q': return 13;
        case 'k': return 14;
        default: return 0;
    }
}

// ---- text ----

std::string SquareName(int sq) {
    std::string s(2, ' ');
    s[0] = static_cast<char>('a' + FileOf(sq));
    s[1] = static_cast<char>('1' + RankOf(sq));
    return s;
}

// Gives 0..63, or -1 for anything but a lower-case file and a rank: "e4" is 3 * 8 + 4 = 28, while
// "-" fails on its length.
int ParseSquare(const std::string& text) {
    if (text.size() != 2) return -1;
    if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return -1;
    return (text[1] - '1') * 8 + (text[0] - 'a');
}

std::string NotRegularFile(const std::string& path) {
    // With an error_code the status call reports a failed lookup through its result instead of
    // throwing.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return "does not exist";
    if (std::filesystem::is_directory(status)) return "is a directory";
    if (!std::filesystem::is_regular_file(status)) return "is not a regular file";
    return std::string();
}

// Strips every byte up to 32, control characters included. The unsigned cast keeps bytes from 128
// up from turning negative and being stripped as well; an all-blank text gives "".
std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
    return text.substr(b, e - b);
}

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    // The bounds test comes first, so a sequence cut off by the end of the text is never read past
    // it.
    auto continuation = [&](size_t i) { return i < n && (byte(i) & 0xC0) == 0x80; };
    for (size_t i = 0; i < n;) {
        const unsigned char b = byte(i);
        if (b < 0x80) {
            out.push_back(b < 0x20 || b == 0x7F ? '?' : static_cast<char>(b));
            ++i;
            continue;
        }
        // the length of the sequence and its smallest code point (shorter forms of a code point are invalid)
        const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        // Keeps the payload bits of the lead byte; the loop below appends six bits per
        // continuation byte. E2 82 AC gives 0x2, 0x82, then 0x20AC.
        uint32_t code = length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        size_t k = 1;
        for (; k < length && continuation(i + k); ++k) code = (code << 6) | (byte(i + k) & 0x3F);
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // Refuses cut-off and overlong forms, surrogates, values above 0x10FFFF and the C1
        // controls. E0 80 80 decodes to 0, below the least value 0x800, and ends up as three
        // question marks.
        const bool valid = length > 0 && k == length && code >= least && code <= 0x10FFFF &&
                           (code < 0xD800 || code > 0xDFFF) && (code < 0x80 || code > 0x9F);
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            // Only one byte is given up, so the next one is examined afresh and a valid character
            // after a broken sequence survives.
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

// Cuts the first field off rest and returns it. With ',' the text "a,,b" yields "a", "" and "b",
// so for such separators an empty result does not prove that the text is used up; rest has to be
// checked too.
std::string NextToken(std::string& rest, char sep) {
    rest = Trim(rest);
    if (sep == ' ') {
        // collapse every run of blanks to one blank
        std::string collapsed;
        collapsed.reserve(rest.size());
        for (char ch : rest)
            if (ch != ' ' || collapsed.empty() || collapsed.back() != ' ') collapsed.push_back(ch);
        // The collapsed text replaces rest itself, so whatever remains after this token has also
        // lost its repeated blanks.
        rest.swap(collapsed);
    }
    if (rest.empty()) return std::string();
    size_t p = rest.find(sep);
    if (p == std::string::npos) {
        std::string field = rest;
        rest.clear();
        return field;
    }
    std::string field = Trim(rest.substr(0, p));
    rest = Trim(rest.substr(p + 1));
    return field;
}

// ---- clock (monotonic, so a measurement across midnight stays right) ----

static uint64_t SearchStartTime = 0;

// The steady clock's starting point is unspecified, so only differences between two readings have
// a meaning.
uint64_t MonotonicMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void StartClock() { SearchStartTime = MonotonicMs(); }
// Before the first StartClock the start time is 0, and the result is then the raw clock reading.
uint64_t ElapsedMs() { return MonotonicMs() - SearchStartTime; }

// ---- built-in resources ----

void LoadResourceData(const char* name, void* buffer, size_t size) {
    for (size_t i = 0; i < BuiltInResourceCount; ++i) {
        const TResource& r = BuiltInResources[i];
        if (std::strcmp(r.Name, name) != 0) continue;
        // The size must match exactly: a larger resource would overrun the buffer and a smaller
        // one would leave part of it unset.
        if (r.Size != size) {
            std::fprintf(stderr, "Built-in resource %s has %zu bytes, expected %zu\n", name, r.Size, size);
            std::exit(1);
        }
        std::memcpy(buffer, r.Data, size);
        return;
    }
    std::fprintf(stderr, "Built-in resource %s not found\n", name);
    std::exit(1);
}

// ---- attack tables ----

uint8_t Distance[64][64];
uint64_t PawnAttacks[2][64];
uint64_t PseudoAttacks[7][64];
TMagic RookMagics[64];
TMagic BishopMagics[64];
// One array for all rook and bishop blocks; the offset in each TMagic says where its square's
// block begins.
uint64_t AttackTable[92864];
// For two squares on a common rank, file or diagonal, the whole line through them from edge to
// edge; otherwise zero.
uint64_t LineBB[64][64];
uint64_t BetweenBB[64][64];

namespace {

// clang-format off
const uint64_t RookMagicNumbers[64] = {
    0x0080001020844002ULL, 0x0040001000200046ULL, 0x0080081000200080ULL, 0x0080040800801000ULL, 0x0080020400080080ULL, 0x0080010200800400ULL, 0x0080008001000200ULL, 0x0080002041000080ULL,
    0x0000800020400080ULL, 0x0000400020005000ULL, 0x0000801000200080ULL, 0x0000800800100080ULL, 0x0000800400080080ULL, 0x0000800200040080ULL, 0x0000800100020080ULL, 0x0000800040800100ULL,
    0x0000208000400088ULL, 0x0000404000201000ULL, 0x0000110020004100ULL, 0x0000090020100100ULL, 0x0000050008001100ULL, 0x0000080104201040ULL, 0x0000010100020004ULL, 0x0000020000408104ULL,
    0x0000208080004000ULL, 0x0000200040005000ULL, 0x0000100080200080ULL, 0x0000080080100080ULL, 0x0000040080080080ULL, 0x0000020080040080ULL, 0x0000010400081082ULL, 0x0000004200008904ULL,
    0x0000204000800080ULL, 0x0000200040401000ULL, 0x0000100080802000ULL, 0x0000080080801000ULL, 0x0000040080800800ULL, 0x0000020080800400ULL, 0x0000018204000810ULL, 0x0000004402001185ULL,
    0x0000204000808008ULL, 0x0000200050004001ULL, 0x0000100020008080ULL, 0x0000080010008080ULL, 0x0000040008008080ULL, 0x0000020004008080ULL, 0x0000010250140028ULL, 0x000000438502000CULL,
    0x48FFFE99FECFAA00ULL, 0x48FFFE99FECFAA00ULL, 0x497FFFADFF9C2E00ULL, 0x613FFFDDFFCE9200ULL, 0xFFFFFFE9FFE7CE00ULL, 0xFFFFFFF5FFF3E600ULL, 0x0003FF95E5E6A4C0ULL, 0x510FFFF5F63C96A0ULL,
    0xEBFFFFB9FF9FC526ULL, 0x61FFFEDDFEEDAEAEULL, 0x53BFFFEDFFDEB1A2ULL, 0x127FFFB9FFDFB5F6ULL, 0x411FFFDDFFDBF4D6ULL, 0x0001000208840001ULL, 0x0003FFEF27EEBE74ULL, 0x7645FFFECBFEA79EULL,
};
// clang-format on

// clang-format off
const uint64_t BishopMagicNumbers[64] = {
    0xFFEDF9FD7CFCFFFFULL, 0xFC0962854A77F576ULL, 0x0008020042000000ULL, 0x0004410020000100ULL, 0x0004042000000000ULL, 0x0000822020000000ULL, 0xFC0A66C64A7EF576ULL, 0x7FFDFDFCBD79FFFFULL,
    0xFC0846A64A34FFF6ULL, 0xFC087A874A3CF7F6ULL, 0x0000040102020017ULL, 0x0000082040400000ULL, 0x0000011040000000ULL, 0x0000009004200000ULL, 0xFC0864AE59B4FF76ULL, 0x3C0860AF4B35FF76ULL,
    0x73C01AF56CF4CFFBULL, 0x41A01CFAD64AAFFCULL, 0x0002002040810200ULL, 0x0001012020408000ULL, 0x0002001012100000ULL, 0x0000800048200800ULL, 0x7C0C028F5B34FF76ULL, 0xFC0A028E5AB4DF76ULL,
    0x00020A0040100420ULL, 0x0001040008100400ULL, 0x0000220004081200ULL, 0x0000802002020200ULL, 0x0000808010082000ULL, 0x0000410002100600ULL, 0x0000808002021000ULL, 0x0000408001040100ULL,
    0x0002022000102000ULL, 0x0000822000100C80ULL, 0x0000141000020880ULL, 0x0000202020080080ULL, 0x0000408020020200ULL, 0x0002100040020800ULL, 0x0002020040020800ULL, 0x0002008020020200ULL,
    0xDCEFD9B54BFCC09FULL, 0xF95FFA765AFD602BULL, 0x0000202030000800ULL, 0x0000002011000800ULL, 0x0000202009000080ULL, 0x0002020041000200ULL, 0x43FF9A5CF4CA0C01ULL, 0x4BFFCD8E7C587601ULL,
    0xFC0FF2865334F576ULL, 0xFC0BF6CE5924F576ULL, 0x0000008048080000ULL, 0x0000000020880000ULL, 0x0000002002048000ULL, 0x0000042004010000ULL, 0xC3FFB7DC36CA8C89ULL, 0xC3FF8A54F4CA2C89ULL,
    0xFFFFFCFCFD79EDFFULL, 0xFC0863FCCB147576ULL, 0x0000000020841000ULL, 0x0000000000208800ULL, 0x0000000004104400ULL, 0x0000002002020200ULL, 0xFC087E8E4BB2F736ULL, 0x43FF9E4EF4CA2C89ULL,
};
// clang-format on

const char RookShifts[] = "4555555456666665566666655666666556666665566666656777777656666565";
// One character per square, in square order; the character's code itself is the shift that
// InitMagic stores.
const char BishopShifts[] = ";<;;;;<;<<;;;;<<<<9999<<;;9779;;;;9779;;<<9999<<<<;;;;<<;<;;;;<;";

// King steps between two squares, the larger of the file and rank differences. A step that wraps
// round the board shows up as a large value: h1 to a2 gives 7.
int StepDistance(int a, int b) {
    int df = FileOf(a) - FileOf(b), dr = RankOf(a) - RankOf(b);
    if (df < 0) df = -df;
    if (dr < 0) dr = -dr;
    return df > dr ? df : dr;
}

// The squares whose occupancy can change the attacks. A ray ends at the board edge whether or not
// that square is occupied, so the last square of each ray is left out to keep the index small.
uint64_t MagicMask(int pieceType, int sq) {
    uint64_t attacks = SlidingAttacks(pieceType, sq, 0);
    if (pieceType == BISHOP) return attacks & 0x007E7E7E7E7E7E00ULL;
    // An edge the rook itself stands on stays in, since its ray runs along it. A rook on a1 loses
    // only a8 and h1, which leaves 12 squares.
    uint64_t edges = ((RANK_1_BB | RANK_8_BB) & ~RankBB(sq)) | ((FILE_A_BB | FILE_H_BB) & ~FileBB(sq));
    return attacks & ~edges;
}

int InitMagic(TMagic& m, int pieceType, int sq, uint64_t magic, char shift, int offset) {
    m.Magic = magic;
    m.Shift = static_cast<uint8_t>(shift);
    m.Offset = offset;
    m.Mask = MagicMask(pieceType, sq);
    // Twelve is the largest mask, that of a rook in a corner.
    int squares[12];
    int n = 0;
    for (uint64_t b = m.Mask; b; b &= b - 1) squares[n++] = Lsb(b);
    // Bit k of i decides whether squares[k] is occupied, so counting to 2^n covers every occupancy
    // of the mask.
    for (uint32_t i = 0; i < (1u << n); ++i) {
        uint64_t subset = 0;
        for (int k = 0; k < n; ++k)
            if (i & (1u << k)) subset |= 1ULL << squares[k];
        // Must compute the same index as BishopAttacks and RookAttacks. Two subsets may share an
        // entry only if their attacks are equal, because the later write replaces the earlier one.
        AttackTable[offset + ((subset * magic) >> (m.Shift & 63))] = SlidingAttacks(pieceType, sq, subset);
    }
    // Reserves the full range the index can reach: a shift of 52 leaves 12 bits, hence 4096
    // entries.
    return offset + (1 << (64 - (m.Shift & 63)));
}

}  // namespace

// Walks each ray square by square and reads no table, so it can be used to fill them. The first
// occupied square on a ray is included, whatever stands there.
uint64_t SlidingAttacks(int pieceType, int sq, uint64_t occupancy) {
    static const int RookSteps[4] = {1, -1, 8, -8};
    static const int BishopSteps[4] = {9, -7, -9, 7};
    // Every type but BISHOP takes the rook steps, so queen attacks need two calls joined together.
    const int* steps = pieceType == BISHOP ? BishopSteps : RookSteps;
    uint64_t result = 0;
    for (int d = 0; d < 4; ++d) {
        int s = sq;
        while (true) {
            int next = s + steps[d];
            // The distance test stops a ray at the side edges: from h1, step 1 leads to a2, which
            // is 7 away.
            if (next < 0 || next > 63 || StepDistance(s, next) != 1) break;
            s = next;
            result |= 1ULL << s;
            if (occupancy & (1ULL << s)) break;
        }
    }
    return result;
}

// The order matters: Distance serves the king and knight steps, the magic blocks serve the
// empty-board attacks, and those serve the line and between sets.
void InitAttackTables() {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) Distance[a][b] = static_cast<uint8_t>(StepDistance(a, b));

    // Runs on through both calls for each square, so the rook and bishop blocks alternate without
    // overlapping.
    int offset = 0;
    for (int sq = 0; sq < 64; ++sq) {
        offset = InitMagic(RookMagics[sq], ROOK, sq, RookMagicNumbers[sq], RookShifts[sq], offset);
        offset = InitMagic(BishopMagics[sq], BISHOP, sq, BishopMagicNumbers[sq], BishopShifts[sq], offset);
    }

    static const int KingSteps[8] = {-9, -8, -7, -1, 1, 7, 8, 9};
    static const int KnightSteps[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
    for (int sq = 0; sq < 64; ++sq) {
        uint64_t b = 1ULL << sq;
        PawnAttacks[WHITE][sq] = PawnAttacksOf(WHITE, b);
        PawnAttacks[BLACK][sq] = PawnAttacksOf(BLACK, b);
        // Pawn attacks depend on colour and live in PawnAttacks, so this row stays empty.
        PseudoAttacks[PAWN][sq] = 0;
        PseudoAttacks[KING][sq] = PseudoAttacks[KNIGHT][sq] = 0;
        for (int i = 0; i < 8; ++i) {
            int t = sq + KingSteps[i];
            // A true king or knight step has distance 1 or 2, while a wrapped one is far larger:
            // a2 plus 6 would land on g2, distance 6.
            if (t >= 0 && t <= 63 && Distance[sq][t] <= 2) PseudoAttacks[KING][sq] |= 1ULL << t;
            t = sq + KnightSteps[i];
            if (t >= 0 && t <= 63 && Distance[sq][t] <= 2) PseudoAttacks[KNIGHT][sq] |= 1ULL << t;
        }
        // An empty occupancy always gives index 0, so the first entry of a block holds the attacks
        // on an empty board.
        PseudoAttacks[BISHOP][sq] = AttackTable[BishopMagics[sq].Offset];
        PseudoAttacks[ROOK][sq] = AttackTable[RookMagics[sq].Offset];
        PseudoAttacks[QUEEN][sq] = PseudoAttacks[BISHOP][sq] | PseudoAttacks[ROOK][sq];
        // The attacks of both ends meet only on their common line, and neither contains its own
        // square, so the two ends are added. The far end is walked with SlidingAttacks because its
        // PseudoAttacks row may not be filled yet.
        for (int piece : {BISHOP, ROOK})
            for (int s2 = 0; s2 < 64; ++s2)
                if (PseudoAttacks[piece][sq] & (1ULL << s2))
                    LineBB[sq][s2] =
                        (PseudoAttacks[piece][sq] & SlidingAttacks(piece, s2, 0)) | (1ULL << sq) | (1ULL << s2);
    }

    for (int s1 = 0; s1 < 64; ++s1)
        for (int s2 = 0; s2 < 64; ++s2) {
            BetweenBB[s1][s2] = 0;
            // Equal, unaligned and neighbouring squares have nothing between them. The alignment
            // test also guarantees that the walk below reaches s2.
            if (s1 == s2 || !(PseudoAttacks[QUEEN][s1] & (1ULL << s2)) || (PseudoAttacks[KING][s1] & (1ULL << s2)))
                continue;
            // The signs of the file and rank differences give the step towards s2. From a1 to d4
            // it is 8 + 1 = 9, which marks b2 and c3 and leaves both ends out.
            int df = (FileOf(s2) > FileOf(s1)) - (FileOf(s2) < FileOf(s1));
            int dr = (RankOf(s2) > RankOf(s1)) - (RankOf(s2) < RankOf(s1));
            int step = dr * 8 + df;
            for (int s = s1 + step; s != s2; s += step) BetweenBB[s1][s2] |= 1ULL << s;
        }
}
