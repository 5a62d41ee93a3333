// "torvex rescore --out DIR [--nodes N] [--eval handmade|network] [--evalfile NET] [--workers N] DATA...":
// every record searched again at a node budget and written with the new score to DIR/<its file's name>;
// records the new search finds noisy (in check, a capture or promotion best, a mate score) are dropped.
// The results stay; the header names the evaluation that rescored them.
#pragma once

// Returns the process exit code.
int RunRescore(int argc, char** argv);
