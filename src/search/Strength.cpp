#include "search/Strength.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

bool LimitStrength = false;
int32_t StrengthElo = MIN_STRENGTH_ELO;

namespace {

// Measured points of the scale: at the rating, the nodes each line searched may take and the largest
// misjudgement (in internal units); between them the logarithm of the nodes and the error run linearly.
// Set by matches at 3+0.03 against a reference engine limited to the same rating. With an error the engine
// searches STRENGTH_LINES lines to choose among (and has that many times the nodes); from 2000 on it
// searches one line within its budget, from 2600 on at its full strength (the clock, not the budget, ends
// its searches), so higher settings are not stronger.
struct TStrengthPoint {
    int32_t Elo;
    double Nodes;
    double Error;
};
constexpr TStrengthPoint STRENGTH_POINTS[] = {
    {1350, 360, 207}, {1400, 595, 190},  {1600, 2250, 140}, {1800, 6250, 100}, {2000, 11000, 0},
    {2200, 53000, 0}, {2400, 130000, 0}, {2600, 1e9, 0},    {2800, 1e9, 0},    {2850, 1e9, 0},
};

std::mt19937& Random() {
    static std::mt19937 generator(std::random_device{}());
    return generator;
}

// The two neighbouring points of the rating and its share of the way from the first to the second.
void Interpolate(int32_t elo, const TStrengthPoint*& low, const TStrengthPoint*& high, double& share) {
    elo = std::clamp(elo, MIN_STRENGTH_ELO, MAX_STRENGTH_ELO);
    high = std::begin(STRENGTH_POINTS) + 1;
    while (high + 1 < std::end(STRENGTH_POINTS) && high->Elo < elo) high++;
    low = high - 1;
    share = static_cast<double>(elo - low->Elo) / (high->Elo - low->Elo);
}

}  // namespace

uint64_t StrengthNodeBudget(int32_t elo) {
    const TStrengthPoint *low, *high;
    double share;
    Interpolate(elo, low, high, share);
    const double nodes = std::exp2(std::log2(low->Nodes) + share * (std::log2(high->Nodes) - std::log2(low->Nodes)));
    return static_cast<uint64_t>(nodes) * (StrengthError(elo) > 0 ? STRENGTH_LINES : 1);
}

int32_t StrengthError(int32_t elo) {
    const TStrengthPoint *low, *high;
    double share;
    Interpolate(elo, low, high, share);
    return static_cast<int32_t>(std::lround(low->Error + share * (high->Error - low->Error)));
}

int ChooseStrengthLine(const int32_t* scores, int count, int32_t elo) {
    const int32_t error = StrengthError(elo);
    if (count <= 1 || error <= 0) return 0;
    std::uniform_int_distribution<int32_t> share(0, error);
    int chosen = 0;
    int32_t chosenValue = 0;
    for (int k = 0; k < count; k++) {
        const int32_t value = scores[k] + share(Random());
        if (k == 0 || value > chosenValue) {
            chosen = k;
            chosenValue = value;
        }
    }
    return chosen;
}
