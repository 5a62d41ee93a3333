#!/usr/bin/env python3
"""Writes R11.bin: the 959 Zobrist keys as little-endian 64-bit words.

Layout: piece keys [colour][type 1..6][square] (768), en-passant keys [square] (64),
castling keys [rights 0..15] (16), material keys [colour][type 1..5][count 0..10] (110),
side key (1). The values come from splitmix64 with a fixed seed, so every build gets
the same table.
"""
import struct
import sys

SEED = 0x546F727665784B31  # fixed: the table must never change between builds
MASK = (1 << 64) - 1
WORDS = 768 + 64 + 16 + 110 + 1


def splitmix64(state):
    while True:
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        yield z ^ (z >> 31)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "R11.bin"
    gen = splitmix64(SEED)
    words = [next(gen) for _ in range(WORDS)]
    assert len(set(words)) == WORDS and 0 not in words
    with open(out, "wb") as f:
        f.write(struct.pack("<%dQ" % WORDS, *words))


if __name__ == "__main__":
    main()
