// Entry points that hand arbitrary bytes to the engine's readers, shared by the libFuzzer targets (built
// with clang, -DTORVEX_FUZZ=ON) and the replay of the seed corpus in the normal tests. Each returns
// normally on any input; a broken invariant aborts, so that the fuzzer or the sanitizers report it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A FEN text: accepted positions must write back to a FEN that is accepted as the same position, and every
// legal move must make and unmake to the same position.
void FuzzFenReader(const uint8_t* data, size_t size);
// A first line with a FEN (or nothing, for the start position), then move texts, one per blank-separated
// token, read as a person types them.
void FuzzMoveReader(const uint8_t* data, size_t size);
// The settings file's text.
void FuzzSettingsReader(const uint8_t* data, size_t size);
// Command lines for the interpreter; commands that search, count or prompt for more input are left out.
void FuzzCommandLines(const uint8_t* data, size_t size);
// PGN text as match runners write it: every game read is turned into training records, each a valid one.
void FuzzPgnReader(const uint8_t* data, size_t size);

// The entry of the given name ("fen", "moves", "settings", "commands", "pgn"), or nullptr.
using TFuzzEntry = void (*)(const uint8_t*, size_t);
TFuzzEntry FuzzEntryNamed(const std::string& name);
