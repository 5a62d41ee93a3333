#!/usr/bin/env python3
"""Writes R17.bin from psq_values.txt: 208 little-endian 32-bit words.

Blocks in the order bishop, king, knight (32 words each: ranks 1..8, files a..d),
pawn (48 words: ranks 2..7, files a..h), queen, rook (32 each). Each word is the
packed score (endgame half high, midgame half low) plus 30000, modulo 2^32.
"""
import struct
import sys

PIECES = ["pawn", "knight", "bishop", "rook", "queen", "king"]
BLOCK_ORDER = ["bishop", "king", "knight", "pawn", "queen", "rook"]


def read_source(path):
    material, tables = {}, {}
    current = None
    for raw in open(path):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        parts = line.split()
        if parts[0] == "material":
            material[parts[1]] = (int(parts[2]), int(parts[3]))
        elif parts[0] in PIECES:
            current = (parts[0], parts[1])
            tables[current] = []
        else:
            tables[current].append([int(x) for x in parts])
    return material, tables


def pack(mg, eg):
    assert -32768 <= mg <= 32767 and -32768 <= eg <= 32767
    score = ((eg & 0xFFFF) << 16) | (mg & 0xFFFF)
    return (score + 30000) & 0xFFFFFFFF


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "psq_values.txt"
    out = sys.argv[2] if len(sys.argv) > 2 else "R17.bin"
    material, tables = read_source(src)
    words = []
    for piece in BLOCK_ORDER:
        mg_rows, eg_rows = tables[(piece, "mg")], tables[(piece, "eg")]
        width = 8 if piece == "pawn" else 4
        height = 6 if piece == "pawn" else 8
        assert len(mg_rows) == height and len(eg_rows) == height, piece
        base_mg, base_eg = material[piece]
        # the source lists the top rank first; the resource runs from the lowest rank up
        for row in range(height - 1, -1, -1):
            assert len(mg_rows[row]) == width and len(eg_rows[row]) == width, piece
            for f in range(width):
                words.append(pack(base_mg + mg_rows[row][f], base_eg + eg_rows[row][f]))
    assert len(words) == 208
    with open(out, "wb") as f:
        f.write(struct.pack("<208I", *words))


if __name__ == "__main__":
    main()
