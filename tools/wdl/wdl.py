#!/usr/bin/python3
"""Fits Torvex's win/draw/loss model to self-play records ('torvex datagen' files) by maximum likelihood.

The model, from the side to move's view, for a search score s in the engine's internal units and the
material m left on the board (pawn 1, knight and bishop 3, rook 5, queen 9, both colours; held within
MATERIAL_MIN..MATERIAL_MAX), with t = m / 78:

    a(t) = a0 + a1 t + a2 t^2 + a3 t^3        b(t) = b0 + b1 t + b2 t^2 + b3 t^3
    P(win) = 1 / (1 + exp((a - s) / b))       P(loss) = 1 / (1 + exp((a + s) / b))
    P(draw) = 1 - P(win) - P(loss)

a is the score at which a win becomes as likely as not, b how fast the odds change with the score.
The games are split into a training and a held-out part (whole games); the tool reports the log-loss of
the fit on both against a fit without the material (a and b constant) and the class frequencies alone,
a calibration table (predicted against observed rates by score bucket), writes a plot of the same and
prints the constants as the engine's source declares them (src/eval/Wdl.cpp).

Example (see README.md beside this file):
    /usr/bin/python3 tools/wdl/wdl.py round1/datagen-101-*.bin --eval handmade --plot tools/wdl/handmade.png
"""
import argparse
import sys
from math import comb

import numpy as np
from scipy.optimize import minimize

DATA_MAGIC = b"TVXDATA\0"
HEADER = np.dtype([("magic", "S8"), ("version", "<u4"), ("units", "<u4"), ("source", "<u4"), ("eval", "<u4"),
                   ("reserved", "<u8")])
RECORD = np.dtype([("occ", "<u8"), ("pieces", "u1", 16), ("score", "<i2"), ("result", "u1"), ("stm", "u1"),
                   ("rule50", "u1"), ("castling", "u1"), ("ply", "<u2")])
EVAL_NAMES = {0: "handmade", 1: "network"}
# Material in pawns by piece code (white 1..6, black 9..14; kings count nothing).
CODE_VALUE = np.array([0, 1, 3, 3, 5, 9, 0, 0, 0, 1, 3, 3, 5, 9, 0, 0], dtype=np.int32)
MATERIAL_MIN, MATERIAL_MAX, MATERIAL_SCALE = 4, 78, 78.0
SCORE_LIMIT = 4000  # scores beyond are held here: the model is flat there anyway
WIN, DRAW, LOSS = 0, 1, 2


def load(path, want_eval):
    raw = np.fromfile(path, dtype=np.uint8)
    if len(raw) < 32 or raw[:8].tobytes() != DATA_MAGIC:
        raise SystemExit(f"{path}: not a Torvex data file (no TVXDATA header)")
    header = raw[:32].view(HEADER)[0]
    kind = EVAL_NAMES.get(int(header["eval"]), "unknown")
    if want_eval and kind != want_eval:
        raise SystemExit(f"{path}: records of the {kind} evaluation, not {want_eval}")
    body = raw[32:]
    return body[: len(body) // 32 * 32].view(RECORD)  # a file being written may end in a partial record


def features(rec):
    """Score and result from the side to move's view, material, and a game number for each record."""
    nibbles = np.stack([rec["pieces"] & 15, rec["pieces"] >> 4], -1).reshape(-1, 32)
    material = CODE_VALUE[nibbles].sum(axis=1)  # unused nibbles are 0, worth nothing
    stm = rec["stm"].astype(np.int32)
    white_result = rec["result"].astype(np.int32)  # 0 Black won, 1 draw, 2 White won
    own = np.where(stm == 0, white_result, 2 - white_result)
    outcome = np.select([own == 2, own == 1], [WIN, DRAW], LOSS)
    # A file holds whole games one after another: a new game starts where the ply does not grow or
    # the result changes.
    ply = rec["ply"].astype(np.int64)
    new_game = np.ones(len(rec), dtype=bool)
    new_game[1:] = (ply[1:] <= ply[:-1]) | (white_result[1:] != white_result[:-1])
    game = np.cumsum(new_game)
    score = np.clip(rec["score"].astype(np.float64), -SCORE_LIMIT, SCORE_LIMIT)
    return score, material, outcome, game


def sigmoid(x):
    return 0.5 * (1.0 + np.tanh(0.5 * x))


class Model:
    """a and b as polynomials of the material share t; degree 0 is the material-blind model."""

    def __init__(self, degree):
        self.degree = degree

    def split(self, p):
        n = self.degree + 1
        return p[:n], p[n:]

    def powers(self, material, centred=False):
        t = np.clip(material, MATERIAL_MIN, MATERIAL_MAX) / MATERIAL_SCALE
        x = 2.0 * t - 1.0 if centred else t
        return np.stack([x ** i for i in range(self.degree + 1)], axis=1)

    def probabilities(self, p, score, tp):
        ca, cb = self.split(p)
        a, b = tp @ ca, np.maximum(tp @ cb, 1.0)
        win, loss = sigmoid((score - a) / b), sigmoid((-score - a) / b)
        return win, np.maximum(1.0 - win - loss, 1e-12), loss

    def loss_and_gradient(self, p, score, tp, outcome):
        ca, cb = self.split(p)
        a, b = tp @ ca, np.maximum(tp @ cb, 1.0)
        u, v = (score - a) / b, (-score - a) / b
        pw, pl = sigmoid(u), sigmoid(v)
        pd = np.maximum(1.0 - pw - pl, 1e-12)
        is_w, is_d, is_l = outcome == WIN, outcome == DRAW, outcome == LOSS
        nll = -(np.log(np.maximum(pw[is_w], 1e-300)).sum() + np.log(pd[is_d]).sum() +
                np.log(np.maximum(pl[is_l], 1e-300)).sum())
        # d(-log P)/du and d(-log P)/dv for each outcome
        gu = np.where(is_w, -(1 - pw), np.where(is_d, pw * (1 - pw) / pd, 0.0))
        gv = np.where(is_l, -(1 - pl), np.where(is_d, pl * (1 - pl) / pd, 0.0))
        ga = -(gu + gv) / b  # du/da = dv/da = -1/b
        gb = -(gu * u + gv * v) / b  # du/db = -u/b, dv/db = -v/b
        n = len(score)
        return nll / n, np.concatenate([tp.T @ ga, tp.T @ gb]) / n

    def fit(self, score, material, outcome):
        # Solved in the centred share x = 2t - 1 (a well-conditioned basis), the coefficients in hundreds
        # of units, then written in powers of t.
        n = self.degree + 1
        xp = self.powers(material, centred=True)

        def objective(q):
            nll, grad = self.loss_and_gradient(q * 100.0, score, xp, outcome)
            return nll, grad * 100.0

        start = np.zeros(2 * n)
        start[0], start[n] = 1.5, 1.5
        res = minimize(objective, start, jac=True, method="L-BFGS-B",
                       options={"maxiter": 10000, "ftol": 1e-15, "gtol": 1e-10})
        q = res.x * 100.0
        # (2t - 1)^i = sum over j of C(i, j) 2^j (-1)^(i - j) t^j
        to_t = np.array([[comb(i, j) * 2.0 ** j * (-1.0) ** (i - j) if j <= i else 0.0 for j in range(n)]
                         for i in range(n)])
        return np.concatenate([q[:n] @ to_t, q[n:] @ to_t])

    def log_loss(self, p, score, material, outcome):
        pw, pd, pl = self.probabilities(p, score, self.powers(material))
        chosen = np.choose(outcome, [pw, pd, pl])
        return float(-np.log(np.maximum(chosen, 1e-300)).mean())


def frequency_log_loss(train_outcome, outcome):
    freq = np.bincount(train_outcome, minlength=3) / len(train_outcome)
    return float(-np.log(freq[outcome]).mean())


SCORE_EDGES = [-np.inf, -800, -600, -400, -300, -200, -100, -50, 0, 50, 100, 200, 300, 400, 600, 800, np.inf]
MATERIAL_BANDS = [(0, 20, "material 0-20"), (21, 45, "material 21-45"), (46, 99, "material 46-78")]


def calibration(model, p, score, material, outcome):
    """Rows of (band, score range, count, predicted W D L, observed W D L), rates in per cent."""
    pw, pd, pl = model.probabilities(p, score, model.powers(material))
    rows = []
    for lo_m, hi_m, band in [(0, 99, "all")] + MATERIAL_BANDS:
        in_band = (material >= lo_m) & (material <= hi_m)
        for lo, hi in zip(SCORE_EDGES[:-1], SCORE_EDGES[1:]):
            sel = in_band & (score >= lo) & (score < hi)
            n = int(sel.sum())
            if n == 0:
                continue
            pred = [100 * float(x[sel].mean()) for x in (pw, pd, pl)]
            obs = [100 * float((outcome[sel] == k).mean()) for k in (WIN, DRAW, LOSS)]
            rows.append((band, lo, hi, n, pred, obs))
    return rows


def range_text(lo, hi):
    if lo == -np.inf:
        return f"< {int(hi)}"
    if hi == np.inf:
        return f">= {int(lo)}"
    return f"{int(lo)}..{int(hi) - 1}"


def plot(path, rows, title, model, p):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(1, len(MATERIAL_BANDS) + 1, figsize=(19, 4.6))
    for ax, (_, _, band) in zip(axes, MATERIAL_BANDS):
        sel = [r for r in rows if r[0] == band and r[3] >= 50]
        # bucket centres, the open ends drawn one step beyond the last edge
        x = [(max(lo, -1000) + min(hi, 1000)) / 2 for _, lo, hi, *_ in sel]
        for k, (name, colour) in enumerate([("win", "tab:green"), ("draw", "tab:gray"), ("loss", "tab:red")]):
            ax.plot(x, [r[4][k] for r in sel], "-", color=colour, label=f"{name} predicted")
            ax.plot(x, [r[5][k] for r in sel], "o", color=colour, label=f"{name} observed")
        ax.set_title(band)
        ax.set_xlabel("search score, side to move (engine units; outer buckets open)")
        ax.set_ylim(-3, 103)
        ax.grid(alpha=0.3)
    axes[0].set_ylabel("rate (%)")
    axes[0].legend(fontsize=7, loc="center left")
    # the fitted parameters over the material range
    m = np.arange(MATERIAL_MIN, MATERIAL_MAX + 1)
    ca, cb = model.split(p)
    axes[-1].plot(m, model.powers(m) @ ca, label="a: score of even win odds")
    axes[-1].plot(m, model.powers(m) @ cb, label="b: width")
    axes[-1].set_title("fitted a and b")
    axes[-1].set_xlabel("material (pawn 1, minor 3, rook 5, queen 9)")
    axes[-1].set_ylabel("engine units")
    axes[-1].grid(alpha=0.3)
    axes[-1].legend(fontsize=8)
    fig.suptitle(title)
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def cpp_constants(p, degree, name):
    ca, cb = p[:degree + 1], p[degree + 1:]
    fmt = lambda c: ", ".join(f"{x:.3f}" for x in c)
    return f"constexpr TWdlModel {name} = {{{{{fmt(ca)}}}, {{{fmt(cb)}}}}};"


def selftest():
    """Draws results from a known model and checks that the fit finds it again."""
    rng = np.random.default_rng(7)
    n = 400000
    material = rng.integers(MATERIAL_MIN, MATERIAL_MAX + 1, n)
    score = rng.normal(0.0, 400.0, n)
    model = Model(3)
    truth = np.array([500.0, -900.0, 600.0, 100.0, 200.0, -250.0, 300.0, -60.0])
    pw, pd, pl = model.probabilities(truth, score, model.powers(material))
    u = rng.random(n)
    outcome = np.where(u < pw, WIN, np.where(u < pw + pd, DRAW, LOSS))
    fitted = model.fit(score, material, outcome)
    worst = 0.0
    for m in range(10, MATERIAL_MAX + 1, 4):
        tp = model.powers(np.array([m]))
        for k in range(2):
            want, got = float(tp @ model.split(truth)[k]), float(tp @ model.split(fitted)[k])
            worst = max(worst, abs(got - want) / want)
    print(f"selftest: largest relative error of a and b over material 10..78: {100 * worst:.2f}%")
    return 0 if worst < 0.05 else 1


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("data", nargs="*", help="datagen files (32-byte header, 32-byte records)")
    ap.add_argument("--selftest", action="store_true", help="fit results drawn from a known model, check the fit")
    ap.add_argument("--eval", choices=["handmade", "network"], help="insist that every file was scored by it")
    ap.add_argument("--holdout", type=float, default=0.2, help="share of the games held out (default 0.2)")
    ap.add_argument("--seed", type=int, default=1, help="which games are held out")
    ap.add_argument("--degree", type=int, default=3, help="degree of a and b in the material share (default 3)")
    ap.add_argument("--plot", help="PNG of predicted against observed rates on the held-out games")
    ap.add_argument("--name", default="WdlModel", help="name of the C++ constant printed")
    args = ap.parse_args()
    if args.selftest:
        return selftest()
    if not args.data:
        ap.error("no data files")

    parts = [features(load(path, args.eval)) for path in args.data]
    # game numbers made unique across files
    offset, games = 0, []
    for part in parts:
        games.append(part[3] + offset)
        offset += int(part[3].max()) if len(part[3]) else 0
    score = np.concatenate([q[0] for q in parts])
    material = np.concatenate([q[1] for q in parts])
    outcome = np.concatenate([q[2] for q in parts])
    game = np.concatenate(games)
    if len(score) == 0:
        raise SystemExit("no records")
    rng = np.random.default_rng(args.seed)
    held_game = rng.random(int(game.max()) + 1) < args.holdout
    test = held_game[game]
    train = ~test
    counts = np.bincount(outcome, minlength=3)
    print(f"records {len(score)}, games {len(np.unique(game))}; training {int(train.sum())}, "
          f"held out {int(test.sum())} ({int(held_game[np.unique(game)].sum())} games)")
    print(f"results (side to move): win {counts[0]}, draw {counts[1]}, loss {counts[2]}")
    hist = np.bincount(np.clip(material, 0, 78), minlength=79)
    print("material: " + ", ".join(f"{lo}-{hi} {int(hist[lo:hi + 1].sum())}" for lo, hi in
                                   [(0, 10), (11, 20), (21, 30), (31, 45), (46, 60), (61, 78)]))

    full, blind = Model(args.degree), Model(0)
    p_full = full.fit(score[train], material[train], outcome[train])
    p_blind = blind.fit(score[train], material[train], outcome[train])
    print()
    print("log-loss (nats a position)        training   held out")
    for label, m, p in [(f"material, degree {args.degree}", full, p_full), ("material-blind", blind, p_blind)]:
        print(f"  {label:30s}   {m.log_loss(p, score[train], material[train], outcome[train]):.5f}    "
              f"{m.log_loss(p, score[test], material[test], outcome[test]):.5f}")
    print(f"  {'result frequencies alone':30s}   {frequency_log_loss(outcome[train], outcome[train]):.5f}    "
          f"{frequency_log_loss(outcome[train], outcome[test]):.5f}")
    print()
    print(f"material-blind: a = {p_blind[0]:.1f}, b = {p_blind[1]:.1f}")
    for m in (10, 20, 30, 40, 50, 60, 70, 78):
        tp = full.powers(np.array([m]))
        ca, cb = full.split(p_full)
        print(f"material {m:2d}: a = {float(tp @ ca):7.1f}, b = {float(tp @ cb):6.1f}")
    grid = full.powers(np.arange(MATERIAL_MIN, MATERIAL_MAX + 1))
    if (grid @ full.split(p_full)[0]).min() <= 0 or (grid @ full.split(p_full)[1]).min() <= 1:
        print("warning: a or b is not positive somewhere in the material range; the engine floors them")
    print()
    rows = calibration(full, p_full, score[test], material[test], outcome[test])
    print("calibration on the held-out games (per cent): predicted W D L | observed W D L")
    for band, lo, hi, n, pred, obs in rows:
        print(f"  {band:15s} {range_text(lo, hi):>10s} {n:8d}   {pred[0]:5.1f} {pred[1]:5.1f} {pred[2]:5.1f} | "
              f"{obs[0]:5.1f} {obs[1]:5.1f} {obs[2]:5.1f}")
    if args.plot:
        kind = {"handmade": "hand-made", "network": "network"}.get(args.eval, "mixed")
        plot(args.plot, rows, f"Torvex WDL model ({kind} evaluation): held-out games, {int(test.sum())} positions",
             full, p_full)
        print(f"\nplot written to {args.plot}")
    print()
    print(cpp_constants(p_full, args.degree, args.name))


if __name__ == "__main__":
    sys.exit(main())
