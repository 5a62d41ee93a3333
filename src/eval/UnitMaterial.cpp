#include "eval/UnitMaterial.h"

TMaterialEntry MaterialTable[MATERIAL_TABLE_SIZE];
TMaterialEntry* CurrentMaterialEntry = &MaterialTable[0];
uint64_t MaterialEntriesComputed = 0;

void ProbeMaterial() { CurrentMaterialEntry = &MaterialTable[0]; }
int PhaseOf(int) { return 128; }
int ImbalanceOf(const int[2][6], int) { return 0; }
int MaterialImbalance() { return 0; }
