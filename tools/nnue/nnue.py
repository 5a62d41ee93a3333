#!/usr/bin/python3
"""Trainer for Torvex's network evaluation (768 -> 2 x HIDDEN -> 1, squared clipped activation).

Subcommands (see README.md beside this file for the whole pipeline):
  train   DATA... --out NET.bin     train on positions, quantise and write the engine's file
  check   NET.bin FENS --engine BIN compare the engine's integer output with this file's on FENs
  sample  DATA... --out FENS -n N   write N positions of the data as FEN lines (for check)

DATA is either the self-play generator's binary files (format in /work/data/FORMAT.md and
src/tools/DataGen.h) or text files with one position a line: FEN | score | result, the score in the
engine's units from the side to move's view, the result 1, 0.5 or 0 from White's view.
"""
import argparse
import os
import struct
import subprocess
import sys
import time

import numpy as np

INPUTS = 768
HIDDEN = 256
QA, QB, SCALE = 255, 64, 400
MAGIC = b"TVXNNUE1"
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


def load_text(path):
    idx, stm, score, result = [], [], [], []
    with open(path) as f:
        for line in f:
            parts = [p.strip() for p in line.split("|")]
            if len(parts) < 3:
                continue
            i, s = fen_features(parts[0])
            idx.append(i)
            stm.append(s)
            score.append(int(parts[1]))
            result.append(float(parts[2]))
    return (np.array(idx, dtype=np.int16), np.array(stm, dtype=np.int8), np.array(score, dtype=np.int32),
            np.array(result, dtype=np.float32))


def load_data(paths):
    """Positions as arrays: White's-view indices [N, 32], side to move, score (side to move's view),
    result (White's view, 0 / 0.5 / 1)."""
    parts = []
    for path in paths:
        if path.endswith(".txt") or path.endswith(".epd"):
            parts.append(load_text(path))
        else:
            parts.append(load_binary(path))
    return tuple(np.concatenate([p[k] for p in parts]) for k in range(4))


def load_binary(path):
    raise SystemExit(f"{path}: the generator's binary format is not read yet")


# ---------------------------------------------------------------------------------------------
# The network in float (training) and in the engine's integers (checks)

def make_model(torch):
    nn = torch.nn

    class Net(nn.Module):
        def __init__(self):
            super().__init__()
            self.ft = nn.EmbeddingBag(INPUTS + 1, HIDDEN, mode="sum", padding_idx=PAD)
            self.ft_bias = nn.Parameter(torch.zeros(HIDDEN))
            self.out = nn.Linear(2 * HIDDEN, 1)
            with torch.no_grad():
                self.ft.weight.normal_(0.0, 0.05)
                self.ft.weight[PAD].zero_()
                self.ft_bias.fill_(0.1)
                self.out.weight.normal_(0.0, 0.05)
                self.out.bias.zero_()

        def forward(self, white, black, stm):
            w = self.ft(white) + self.ft_bias
            b = self.ft(black) + self.ft_bias
            black_to_move = stm.unsqueeze(1).bool()
            us = torch.where(black_to_move, b, w)
            them = torch.where(black_to_move, w, b)
            x = torch.clamp(torch.cat([us, them], dim=1), 0.0, 1.0) ** 2
            return self.out(x).squeeze(1)

        def clip(self):
            # int16 accumulators with room for 32 pieces; output weights within 127 / QB
            with torch.no_grad():
                self.ft.weight.clamp_(-1.98, 1.98)
                self.out.weight.clamp_(-127 / QB, 127 / QB)

    return Net()


def quantise(model):
    ftw = model.ft.weight.detach().numpy()[:INPUTS]
    ftb = model.ft_bias.detach().numpy()
    ow = model.out.weight.detach().numpy().reshape(2 * HIDDEN)
    ob = float(model.out.bias.detach().numpy()[0])
    return {
        "ftw": np.round(ftw * QA).astype(np.int16),
        "ftb": np.round(ftb * QA).astype(np.int16),
        "ow": np.clip(np.round(ow * QB), -127, 127).astype(np.int16),
        "ob": np.int32(round(ob * QA * QB)),
    }


def write_network(q, path):
    with open(path, "wb") as f:
        f.write(MAGIC)
        f.write(struct.pack("<5i", INPUTS, HIDDEN, QA, QB, SCALE))
        f.write(q["ftw"].astype("<i2").tobytes())
        f.write(q["ftb"].astype("<i2").tobytes())
        f.write(q["ow"].astype("<i2").tobytes())
        f.write(struct.pack("<i", int(q["ob"])))


def read_network(path):
    data = open(path, "rb").read()
    assert data[:8] == MAGIC and struct.unpack("<5i", data[8:28]) == (INPUTS, HIDDEN, QA, QB, SCALE)
    o = 28
    ftw = np.frombuffer(data, "<i2", INPUTS * HIDDEN, o).reshape(INPUTS, HIDDEN)
    o += INPUTS * HIDDEN * 2
    ftb = np.frombuffer(data, "<i2", HIDDEN, o)
    o += HIDDEN * 2
    ow = np.frombuffer(data, "<i2", 2 * HIDDEN, o)
    o += 4 * HIDDEN
    (ob,) = struct.unpack("<i", data[o:o + 4])
    return {"ftw": ftw, "ftb": ftb, "ow": ow, "ob": np.int32(ob)}


def tdiv(a, b):
    """C++ integer division (truncation towards zero)."""
    q = np.abs(a) // abs(b)
    return np.where((a < 0) != (b < 0), -q, q)


def integer_forward(q, white, stm):
    """The engine's integer computation for White's-view index arrays [N, 32]."""
    table = np.vstack([q["ftw"].astype(np.int64), np.zeros((1, HIDDEN), np.int64)])
    acc_w = table[white.astype(np.int64)].sum(axis=1) + q["ftb"]
    acc_b = table[flip_features(white)].sum(axis=1) + q["ftb"]
    acc_w = ((acc_w + 32768) % 65536) - 32768  # int16 lanes
    acc_b = ((acc_b + 32768) % 65536) - 32768
    black_to_move = (stm == 1)[:, None]
    us = np.where(black_to_move, acc_b, acc_w)
    them = np.where(black_to_move, acc_w, acc_b)
    c = np.clip(np.concatenate([us, them], axis=1), 0, QA)
    total = (c * c * q["ow"].astype(np.int64)).sum(axis=1)
    return tdiv((tdiv(total, QA) + int(q["ob"])) * SCALE, QA * QB)


# ---------------------------------------------------------------------------------------------
# Training

def fit_scale(score, result_stm):
    """The K for which sigmoid(score / K) predicts the game results best (golden-section search)."""
    s = score.astype(np.float64)
    r = result_stm.astype(np.float64)

    def err(k):
        return np.mean((1 / (1 + np.exp(-s / k)) - r) ** 2)

    lo, hi = 50.0, 3000.0
    for _ in range(60):
        m1, m2 = lo + (hi - lo) * 0.382, lo + (hi - lo) * 0.618
        if err(m1) < err(m2):
            hi = m2
        else:
            lo = m1
    return (lo + hi) / 2


def train(args):
    import torch

    torch.manual_seed(args.seed)
    np.random.seed(args.seed)
    torch.set_num_threads(args.threads)
    t0 = time.time()
    white, stm, score, result = load_data(args.data)
    n = len(stm)
    result_stm = np.where(stm == 0, result, 1.0 - result).astype(np.float32)
    keep = np.abs(score) < args.max_score
    white, stm, score, result_stm = white[keep], stm[keep], score[keep], result_stm[keep]
    k = args.k if args.k else fit_scale(score, result_stm)
    print(f"{n} positions read, {len(stm)} kept (|score| < {args.max_score}); K = {k:.1f}; "
          f"{time.time() - t0:.0f} s", flush=True)

    black = flip_features(white)
    perm = np.random.permutation(len(stm))
    n_val = min(len(stm) // 20, 200000)
    val, tr = perm[:n_val], perm[n_val:]

    def tensors(sel):
        return (torch.from_numpy(white[sel].astype(np.int64)), torch.from_numpy(black[sel].astype(np.int64)),
                torch.from_numpy(stm[sel].astype(np.int64)), torch.from_numpy(score[sel].astype(np.float32)),
                torch.from_numpy(result_stm[sel]))

    model = make_model(torch)
    opt = torch.optim.Adam(model.parameters(), lr=args.lr)
    sched = torch.optim.lr_scheduler.StepLR(opt, step_size=max(1, args.epochs // 3), gamma=0.3)
    lam = args.wdl

    def loss_of(batch):
        w, b, s, sc, r = batch
        out = model(w, b, s)
        pred = torch.sigmoid(out * SCALE / k)
        target = (1 - lam) * torch.sigmoid(sc / k) + lam * r
        return torch.mean((pred - target) ** 2)

    val_batch = tensors(val)
    for epoch in range(args.epochs):
        model.train()
        order = np.random.permutation(tr)
        total, batches = 0.0, 0
        for i in range(0, len(order), args.batch):
            batch = tensors(order[i:i + args.batch])
            opt.zero_grad()
            loss = loss_of(batch)
            loss.backward()
            opt.step()
            model.clip()
            total += loss.item()
            batches += 1
        sched.step()
        model.eval()
        with torch.no_grad():
            vloss = loss_of(val_batch).item()
        print(f"epoch {epoch + 1}/{args.epochs}: train {total / max(batches, 1):.6f} val {vloss:.6f} "
              f"lr {opt.param_groups[0]['lr']:.2e} {time.time() - t0:.0f} s", flush=True)

    q = quantise(model)
    write_network(q, args.out)
    # Float and integer outputs on validation positions: the quantisation's cost in score units.
    with torch.no_grad():
        sel = val[:10000]
        fl = model(*tensors(sel)[:3]).numpy() * SCALE
    it = integer_forward(q, white[sel], stm[sel])
    print(f"wrote {args.out}; float vs integer on {len(sel)} positions: mean |diff| "
          f"{np.mean(np.abs(fl - it)):.2f}, max {np.max(np.abs(fl - it)):.1f}; {time.time() - t0:.0f} s")
    if args.torch_out:
        torch.save(model.state_dict(), args.torch_out)


# ---------------------------------------------------------------------------------------------
# Checks

def sample(args):
    white, stm, score, result = load_data(args.data)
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
    line = f"{len(fens)} positions: engine equals the trainer's integer output on {len(fens) - len(wrong)}"
    if args.torch_model:
        import torch
        model = make_model(torch)
        model.load_state_dict(torch.load(args.torch_model))
        with torch.no_grad():
            fl = model(torch.from_numpy(white.astype(np.int64)),
                       torch.from_numpy(flip_features(white).astype(np.int64)),
                       torch.from_numpy(stm.astype(np.int64))).numpy() * SCALE
        d = np.abs(fl - got)
        line += f"; engine vs float: mean |diff| {d.mean():.2f}, max {d.max():.1f} (score units)"
    print(line)
    if len(wrong):
        for i in wrong[:5]:
            print(f"  {fens[i]}: engine {got[i]}, trainer {expected[i]}")
        sys.exit(1)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    t = sub.add_parser("train")
    t.add_argument("data", nargs="+")
    t.add_argument("--out", required=True)
    t.add_argument("--torch-out", help="also save the float model (for check --torch-model)")
    t.add_argument("--epochs", type=int, default=10)
    t.add_argument("--batch", type=int, default=16384)
    t.add_argument("--lr", type=float, default=1e-3)
    t.add_argument("--wdl", type=float, default=0.3, help="weight of the game result in the target")
    t.add_argument("--k", type=float, default=0.0, help="sigmoid scale; 0 fits it to the results")
    t.add_argument("--max-score", type=int, default=3000, help="positions scored beyond this are left out")
    t.add_argument("--seed", type=int, default=1)
    t.add_argument("--threads", type=int, default=4)
    c = sub.add_parser("check")
    c.add_argument("network")
    c.add_argument("fens")
    c.add_argument("--engine", required=True)
    c.add_argument("--torch-model")
    s = sub.add_parser("sample")
    s.add_argument("data", nargs="+")
    s.add_argument("--out", required=True)
    s.add_argument("-n", type=int, default=1000)
    s.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    {"train": train, "check": check, "sample": sample}[args.cmd](args)


if __name__ == "__main__":
    main()
