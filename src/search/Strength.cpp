#include "search/Strength.h"

#include <algorithm>
#include <cmath>
#include <random>

bool LimitStrength = false;
int32_t StrengthElo = MIN_STRENGTH_ELO;

namespace {

// Nodes per move at the lowest rating, and the rating gain that doubles them.
constexpr double BASE_NODES = 400.0;
constexpr double ELO_PER_DOUBLING = 125.0;
// Misjudgement at the lowest rating, and the rating from which moves are judged without error.
constexpr double BASE_ERROR = 250.0;
constexpr double FLAWLESS_ELO = 2700.0;

std::mt19937& Random() {
    static std::mt19937 generator(std::random_device{}());
    return generator;
}

int32_t ClampElo(int32_t elo) { return std::clamp(elo, MIN_STRENGTH_ELO, MAX_STRENGTH_ELO); }

}  // namespace

uint64_t StrengthNodeBudget(int32_t elo) {
    const double doublings = (ClampElo(elo) - MIN_STRENGTH_ELO) / ELO_PER_DOUBLING;
    return static_cast<uint64_t>(BASE_NODES * std::exp2(doublings));
}

int32_t StrengthError(int32_t elo) {
    const double share = (FLAWLESS_ELO - ClampElo(elo)) / (FLAWLESS_ELO - MIN_STRENGTH_ELO);
    return static_cast<int32_t>(std::lround(BASE_ERROR * std::max(share, 0.0)));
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
