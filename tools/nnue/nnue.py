#!/usr/bin/python3
"""Checks of Torvex's network evaluation (768 -> 2 x HIDDEN (256 or 512) -> 1, squared clipped activation, the output
layer one of HEADS picked by the piece count, the inputs optionally one of KINGS sets picked by each
side's own king) against an independent computation of the same network
in numpy (the trainer is 'torvex-train train').

Subcommands (see README.md beside this file for the whole pipeline):
  check   NET.bin FENS --engine BIN [--float-model F]  the engine's scores against this file's integer
                                                       computation (exactly) and the float network
  sample  DATA... --out FENS -n N                      N positions of the data as FEN lines

DATA: the self-play generator's files (32-byte records, src/tools/DataGen.h).
"""
import argparse
import struct
import subprocess
import sys

import numpy as np

INPUTS = 768
HIDDEN_SIZES = (256, 512)  # the hidden units a side a network's header may give
QA, SCALE = 255, 400
QBS = (64, 128)  # the output weights' scales a network's header may give
MAGIC = b"TVXNNUE1"  # one output head
MAGIC_HEADS = b"TVXNNUE2"  # a sixth header field: the number of heads
MAGIC_KINGS = b"TVXNNUE3"  # a seventh: the number of king buckets
KING_BUCKETS = (1, 4)
PAD = INPUTS  # index of the always-zero row that pads the feature lists
MAX_PIECES = 32
PIECES = "PNBRQKpnbrqk"


# ---------------------------------------------------------------------------------------------
# Positions and features

def fen_features(fen):
    """White's-view feature indices of a FEN's pieces (padded to 32) and the side to move."""
    fields = fen.split()
    idx = []
    rank, file = 7, 0
    for ch in fields[0]:
        if ch == "/":
            rank, file = rank - 1, 0
        elif ch.isdigit():
            file += int(ch)
        else:
            p = PIECES.index(ch)
            colour, ptype = p // 6, p % 6
            idx.append((colour * 6 + ptype) * 64 + rank * 8 + file)
            file += 1
    idx += [PAD] * (MAX_PIECES - len(idx))
    return idx, (0 if fields[1] == "w" else 1)


def flip_features(white_idx):
    """Black's view of White's-view indices: colours swapped, board flipped vertically."""
    f = white_idx.astype(np.int64)
    pad = f == PAD
    colour, ptype, sq = f // 384, (f % 384) // 64, f % 64
    black = (1 - colour) * 384 + ptype * 64 + (sq ^ 56)
    return np.where(pad, PAD, black)


def king_view(view_idx, kings):
    """A view's indices [N, 32] (own pieces first) in its king bucket: the board mirrored to files a-d
    when the own king stands on e-h; the bucket from that square (rank 1 files a-b 0, c-d 1, rank 2 2,
    beyond 3). Padding becomes kings x INPUTS, the zero row after the network's rows."""
    f = view_idx.astype(np.int64)
    pad = f == PAD
    if kings == 1:
        return f
    own_king = (f >= 5 * 64) & (f < 6 * 64) & ~pad
    ksq = np.where(own_king, f - 5 * 64, 0).sum(axis=1)[:, None]
    mirror = np.where((ksq & 7) >= 4, 7, 0)
    msq = ksq ^ mirror
    bucket = np.where(msq < 8, (msq & 7) >> 1, np.where(msq < 16, 2, 3))
    return np.where(pad, kings * INPUTS, bucket * INPUTS + f - f % 64 + ((f % 64) ^ mirror))


def features_fen(idx, stm):
    """The FEN (board and side only) of a White's-view feature list."""
    board = [["" for _ in range(8)] for _ in range(8)]
    for f in idx:
        if f == PAD:
            continue
        colour, ptype, sq = f // 384, (f % 384) // 64, f % 64
        board[sq // 8][sq % 8] = PIECES[colour * 6 + ptype]
    rows = []
    for r in range(7, -1, -1):
        row, blanks = "", 0
        for c in range(8):
            if board[r][c]:
                row += (str(blanks) if blanks else "") + board[r][c]
                blanks = 0
            else:
                blanks += 1
        rows.append(row + (str(blanks) if blanks else ""))
    return "/".join(rows) + (" w" if stm == 0 else " b") + " - - 0 1"


def load_data(paths):
    """Positions as arrays: White's-view indices [N, 32], side to move, score (side to move's view),
    result (White's view, 0 / 0.5 / 1)."""
    parts = [load_binary(path) for path in paths]
    return tuple(np.concatenate([p[k] for p in parts]) for k in range(4))


# The generator's 32-byte record (src/tools/DataGen.h), after the file's 32-byte header
# (src/tools/DataFormat.h).
DATA_MAGIC = b"TVXDATA\0"
RECORD = np.dtype([("occ", "<u8"), ("pieces", "u1", 16), ("score", "<i2"), ("result", "u1"), ("stm", "u1"),
                   ("rule50", "u1"), ("castling", "u1"), ("ply", "<u2")])


def load_binary(path, chunk=1 << 20):
    raw = np.fromfile(path, dtype=np.uint8)
    if raw[:8].tobytes() != DATA_MAGIC:
        raise SystemExit(f"{path}: not a Torvex data file (no TVXDATA header)")
    raw = raw[32:]
    rec = raw[: len(raw) // 32 * 32].view(RECORD)
    idx = np.full((len(rec), MAX_PIECES), PAD, dtype=np.int16)
    for start in range(0, len(rec), chunk):
        r = rec[start:start + chunk]
        bits = np.unpackbits(np.ascontiguousarray(r["occ"]).view(np.uint8).reshape(-1, 8), axis=1, bitorder="little").astype(bool)
        nibbles = np.stack([r["pieces"] & 15, r["pieces"] >> 4], -1).reshape(-1, 32)
        rows, squares = np.nonzero(bits)  # row by row, squares ascending: the nibble order
        counts = bits.sum(axis=1)
        first = np.repeat(np.cumsum(counts) - counts, counts)
        k = np.arange(len(rows)) - first
        code = nibbles[rows, k].astype(np.int64)
        feature = ((code >> 3) * 6 + (code & 7) - 1) * 64 + squares
        idx[start + rows, k] = feature
    return idx, rec["stm"].astype(np.int8), rec["score"].astype(np.int32), rec["result"].astype(np.float32) / 2


# ---------------------------------------------------------------------------------------------
# The network in float (training) and in the engine's integers (checks)

def read_network(path):
    """The integer network: output weights [heads, 2 x hidden], output biases [heads], its QB."""
    data = open(path, "rb").read()
    inputs, hidden, qa, qb, scale = struct.unpack("<5i", data[8:28]) if len(data) >= 28 else (0,) * 5
    if data[:8] not in (MAGIC, MAGIC_HEADS, MAGIC_KINGS) or (inputs, qa, scale) != (INPUTS, QA, SCALE) \
            or hidden not in HIDDEN_SIZES:
        raise SystemExit(f"{path}: not a network of {INPUTS} inputs and {' or '.join(map(str, HIDDEN_SIZES))} "
                         "hidden units")
    if qb not in QBS:
        raise SystemExit(f"{path}: QB {qb}, not {' or '.join(map(str, QBS))}")
    heads, kings, o = 1, 1, 28
    if data[:8] == MAGIC_HEADS:
        heads, o = struct.unpack("<i", data[28:32])[0], 32
    elif data[:8] == MAGIC_KINGS:
        (heads, kings), o = struct.unpack("<2i", data[28:36]), 36
    if kings not in KING_BUCKETS:
        raise SystemExit(f"{path}: {kings} king buckets, not {' or '.join(map(str, KING_BUCKETS))}")
    rows = kings * INPUTS
    if len(data) != o + 2 * (rows * hidden + hidden) + heads * (4 * hidden + 4):
        raise SystemExit(f"{path}: wrong size for a network of {hidden} hidden units, {heads} output heads and "
                         f"{kings} king buckets")
    ftw = np.frombuffer(data, "<i2", rows * hidden, o).reshape(rows, hidden)
    o += rows * hidden * 2
    ftb = np.frombuffer(data, "<i2", hidden, o)
    o += hidden * 2
    ow = np.frombuffer(data, "<i2", heads * 2 * hidden, o).reshape(heads, 2 * hidden)
    o += heads * 4 * hidden
    ob = np.frombuffer(data, "<i4", heads, o)
    return {"ftw": ftw, "ftb": ftb, "ow": ow, "ob": ob, "qb": qb}


def read_floats(path, hidden, heads, kings):
    """The trainer's float weights (--float-out): the same order, no header."""
    v = np.fromfile(path, dtype="<f4")
    o = kings * INPUTS * hidden
    if len(v) != o + hidden + heads * (2 * hidden + 1):
        raise SystemExit(f"{path}: not the float weights of a network of {hidden} hidden units, {heads} output "
                         f"heads and {kings} king buckets")
    heads_end = o + hidden + heads * 2 * hidden
    return {"ftw": v[:o].reshape(kings * INPUTS, hidden), "ftb": v[o:o + hidden],
            "ow": v[o + hidden:heads_end].reshape(heads, 2 * hidden), "ob": v[heads_end:].astype(np.float64)}


def head_of(white, heads):
    """The output head of each position: its piece count's share of the counts 2 to 32."""
    pieces = (white != PAD).sum(axis=1).astype(np.int64)
    return np.clip((pieces - 2) * heads // 32, 0, heads - 1)


def views(white, kings):
    """Row indices of both views, White's and Black's, in their king buckets."""
    white_rows = king_view(white, kings)
    if kings == 1:
        return white_rows, flip_features(white)
    return white_rows, king_view(flip_features(white), kings)


def float_forward(f, white, stm):
    """The float network's score (times SCALE) for White's-view index arrays [N, 32]."""
    kings = len(f["ftw"]) // INPUTS
    table = np.vstack([f["ftw"].astype(np.float64), np.zeros((1, f["ftw"].shape[1]))])
    rows_w, rows_b = views(white, kings)
    acc_w = table[rows_w].sum(axis=1) + f["ftb"]
    acc_b = table[rows_b].sum(axis=1) + f["ftb"]
    black_to_move = (stm == 1)[:, None]
    us = np.where(black_to_move, acc_b, acc_w)
    them = np.where(black_to_move, acc_w, acc_b)
    a = np.clip(np.concatenate([us, them], axis=1), 0.0, 1.0) ** 2
    head = head_of(white, len(f["ob"]))
    return ((a * f["ow"][head]).sum(axis=1) + f["ob"][head]) * SCALE


def tdiv(a, b):
    """C++ integer division (truncation towards zero)."""
    q = np.abs(a) // abs(b)
    return np.where((a < 0) != (b < 0), -q, q)


def integer_forward(q, white, stm):
    """The engine's integer computation for White's-view index arrays [N, 32]."""
    kings = len(q["ftw"]) // INPUTS
    table = np.vstack([q["ftw"].astype(np.int64), np.zeros((1, q["ftw"].shape[1]), np.int64)])
    rows_w, rows_b = views(white, kings)
    acc_w = table[rows_w].sum(axis=1) + q["ftb"]
    acc_b = table[rows_b].sum(axis=1) + q["ftb"]
    acc_w = ((acc_w + 32768) % 65536) - 32768  # int16 lanes
    acc_b = ((acc_b + 32768) % 65536) - 32768
    black_to_move = (stm == 1)[:, None]
    us = np.where(black_to_move, acc_b, acc_w)
    them = np.where(black_to_move, acc_w, acc_b)
    c = np.clip(np.concatenate([us, them], axis=1), 0, QA)
    head = head_of(white, len(q["ob"]))
    total = (c * c * q["ow"].astype(np.int64)[head]).sum(axis=1)
    return tdiv((tdiv(total, QA) + q["ob"].astype(np.int64)[head]) * SCALE, QA * q["qb"])


# ---------------------------------------------------------------------------------------------
# Checks

def sample(args):
    white, stm = load_data(args.data)[:2]
    rng = np.random.default_rng(args.seed)
    sel = rng.choice(len(stm), size=min(args.n, len(stm)), replace=False)
    with open(args.out, "w") as f:
        for i in sel:
            f.write(features_fen(white[i], stm[i]) + "\n")


def check(args):
    fens = [line.strip() for line in open(args.fens) if line.strip()]
    feats = [fen_features(f) for f in fens]
    white = np.array([f[0] for f in feats], dtype=np.int16)
    stm = np.array([f[1] for f in feats], dtype=np.int8)
    q = read_network(args.network)
    expected = integer_forward(q, white, stm)
    out = subprocess.run([args.engine, "evalnet", args.fens, args.network], capture_output=True, text=True,
                         check=True).stdout.split()
    got = np.array([int(v) for v in out])
    if len(got) != len(expected):
        raise SystemExit(f"engine printed {len(got)} scores for {len(expected)} positions")
    wrong = np.nonzero(got != expected)[0]
    line = f"{len(fens)} positions: engine equals this check's integer computation on {len(fens) - len(wrong)}"
    if args.float_model:
        hidden, heads, kings = q["ftw"].shape[1], len(q["ob"]), len(q["ftw"]) // INPUTS
        fl = float_forward(read_floats(args.float_model, hidden, heads, kings), white, stm)
        d = np.abs(fl - got)
        line += f"; engine vs the float network: mean |diff| {d.mean():.2f}, max {d.max():.1f} (score units)"
    print(line)
    if len(wrong):
        for i in wrong[:5]:
            print(f"  {fens[i]}: engine {got[i]}, expected {expected[i]}")
        sys.exit(1)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    c = sub.add_parser("check")
    c.add_argument("network")
    c.add_argument("fens")
    c.add_argument("--engine", required=True)
    c.add_argument("--float-model", help="the float weights written by 'torvex-train train --float-out'")
    s = sub.add_parser("sample")
    s.add_argument("data", nargs="+")
    s.add_argument("--out", required=True)
    s.add_argument("-n", type=int, default=1000)
    s.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    {"check": check, "sample": sample}[args.cmd](args)


if __name__ == "__main__":
    main()
