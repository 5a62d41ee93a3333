#include "eval/Wdl.h"

#include <algorithm>
#include <cmath>

#include "board/UnitMoves.h"

namespace {

// With t = material / 78 (held within 4..78): a(t) and b(t) are cubics, coefficients of t^0..t^3;
// P(win) = 1 / (1 + exp((a - s) / b)), P(loss) = 1 / (1 + exp((a + s) / b)). a is the score where a
// win is as likely as not, b how quickly the odds turn with the score.
struct TWdlModel {
    double A[4];
    double B[4];
};

// Fitted by tools/wdl/wdl.py on the self-play games of each evaluation.
constexpr TWdlModel HandMadeWdl = {{918.247, -3506.109, 5414.471, -2643.730}, {269.714, -850.231, 1481.166, -684.682}};
constexpr TWdlModel NetworkWdl = {{779.892, -2641.720, 3942.936, -1932.496}, {214.331, -680.488, 1360.374, -728.438}};

constexpr int MATERIAL_MIN = 4;
constexpr int MATERIAL_MAX = 78;

double Cubic(const double (&c)[4], double t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }

}  // namespace

int WdlMaterial(const TPosition& p) {
    return PopCount(p.Pieces[PAWN]) + 3 * PopCount(p.Pieces[KNIGHT] | p.Pieces[BISHOP]) + 5 * PopCount(p.Pieces[ROOK]) +
           9 * PopCount(p.Pieces[QUEEN]);
}

TWdl WdlFromScore(int score, int material, bool network) {
    const TWdlModel& m = network ? NetworkWdl : HandMadeWdl;
    const double t = std::clamp(material, MATERIAL_MIN, MATERIAL_MAX) / static_cast<double>(MATERIAL_MAX);
    // Both stay positive over the material range; the floor only guards the division.
    const double a = std::max(Cubic(m.A, t), 1.0), b = std::max(Cubic(m.B, t), 1.0);
    const double s = score;
    const int win = static_cast<int>(std::lround(1000.0 / (1.0 + std::exp((a - s) / b))));
    const int loss = std::min(static_cast<int>(std::lround(1000.0 / (1.0 + std::exp((a + s) / b)))), 1000 - win);
    return {win, 1000 - win - loss, loss};
}
