// Builds every start-up table in the documented order (attacks, piece-square, ordering, keys, search).
#pragma once

void InitEngineTables();
