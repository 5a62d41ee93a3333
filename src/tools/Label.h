// "torvex label --out FILE [options] DATA...": more training positions from generated ones. From each
// record's position a few short random walks; every position reached that is not in check is written
// as a record (tools/DataGen.h) scored by the hand-made evaluation, with the game's result kept.
#pragma once

// Returns the process exit code. Options are listed by "torvex label help".
int RunLabel(int argc, char** argv);
