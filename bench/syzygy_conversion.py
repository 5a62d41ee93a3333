#!/usr/bin/env python3
"""Endgame play with and without Syzygy tables: generates four-piece positions (half won for the side to
move, half drawn with a losing move on offer), lets the engine play the side to move against the tables'
own best moves, and prints the share of wins converted (mate within the fifty-move rule) and of draws held.

    bench/syzygy_conversion.py --engine build/torvex --tables tests/data/syzygy --count 200 --movetime 1000
    bench/syzygy_conversion.py --nps 1000000     # nodes per second in five-piece endgames, off and on

The tables are read through Debian's libfathom (ctypes); the engine only plays. Figures, never a verdict.
"""
import argparse
import ctypes
import multiprocessing
import os
import random
import subprocess
import sys

TB_LOSS, TB_BLESSED_LOSS, TB_DRAW, TB_CURSED_WIN, TB_WIN = range(5)
TB_RESULT_FAILED = 0xFFFFFFFF
TB_RESULT_CHECKMATE = TB_WIN
TB_RESULT_STALEMATE = TB_DRAW
TB_MAX_MOVES = 193

# Material of the side to move, "v", the other side's (both kings are added): won and drawn classes.
WIN_CLASSES = ["Qv", "Rv", "Pv", "BNv", "BBv", "QvR", "QvP", "RvP", "PPv", "QvN", "QvB", "RvN"]
DRAW_CLASSES = ["BvR", "NvR", "vP", "QvQ", "RvR", "PvP", "BvP", "NvP", "RvP", "PvR", "vBP", "vPP"]

_lib = None


def tables(path):
    global _lib
    if _lib is None:
        _lib = ctypes.CDLL("libfathom.so.1")
        _lib.tb_init.argtypes = [ctypes.c_char_p]
        _lib.tb_init.restype = ctypes.c_bool
        _lib.tb_probe_root_impl.argtypes = [ctypes.c_uint64] * 8 + [ctypes.c_uint, ctypes.c_uint, ctypes.c_bool,
                                                                     ctypes.POINTER(ctypes.c_uint)]
        _lib.tb_probe_root_impl.restype = ctypes.c_uint
        _lib.tb_init(path.encode())
    return _lib


def square(name):
    return (ord(name[0]) - 97) + 8 * (int(name[1]) - 1)


def square_name(sq):
    return "abcdefgh"[sq % 8] + str(sq // 8 + 1)


def bitboards(fen):
    fields = fen.split()
    bb = {c: 0 for c in "KQRBNPkqrbnp"}
    rank, file = 7, 0
    for ch in fields[0]:
        if ch == "/":
            rank, file = rank - 1, 0
        elif ch.isdigit():
            file += int(ch)
        else:
            bb[ch] |= 1 << (8 * rank + file)
            file += 1
    white = sum(bb[c] for c in "KQRBNP")
    black = sum(bb[c] for c in "kqrbnp")
    kinds = [bb[c.upper()] | bb[c] for c in "kqrbnp"]
    ep = 0 if fields[3] == "-" else square(fields[3])
    rule50 = int(fields[4]) if len(fields) > 4 else 0
    return white, black, kinds, rule50, ep, fields[1] == "w"


def probe(fen):
    """(wdl, dtz, suggested move in UCI, per-move WDL list) for the side to move, or None."""
    white, black, kinds, rule50, ep, turn = bitboards(fen)
    results = (ctypes.c_uint * TB_MAX_MOVES)()
    r = _lib.tb_probe_root_impl(white, black, *kinds, rule50, ep, turn, results)
    if r == TB_RESULT_FAILED:
        return None
    if r == TB_RESULT_CHECKMATE:
        return ("mate", 0, None, [])
    if r == TB_RESULT_STALEMATE:
        return ("stalemate", 0, None, [])
    move = square_name((r >> 10) & 63) + square_name((r >> 4) & 63) + ["", "q", "r", "b", "n"][(r >> 16) & 7]
    per_move = []
    for i in range(TB_MAX_MOVES):
        if results[i] == TB_RESULT_FAILED:
            break
        per_move.append(results[i] & 15)
    return (r & 15, r >> 20, move, per_move)


class Engine:
    def __init__(self, path, syzygy):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        if syzygy:
            self.send("setoption name SyzygyPath value " + syzygy)
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines

    def fen(self, start, moves):
        self.send("position fen " + start + (" moves " + " ".join(moves) if moves else ""))
        self.send("fen")
        return self.wait("FEN of current position: ")[-1].split(": ", 1)[1].strip()

    def best(self, start, moves, movetime):
        self.send("position fen " + start + (" moves " + " ".join(moves) if moves else ""))
        self.send("go movetime %d" % movetime)
        lines = self.wait("bestmove")
        hits = [l for l in lines if " tbhits " in l]
        return lines[-1].split()[1], hits

    def close(self):
        self.send("quit")
        self.p.wait(timeout=10)


def random_fen(rng, material):
    """A random placement of K + pieces of the side to move, K + pieces of the other side."""
    ours, theirs = material.split("v")
    side = rng.choice("wb")
    us = [c.upper() if side == "w" else c.lower() for c in "K" + ours]
    them = [c.lower() if side == "w" else c.upper() for c in "K" + theirs]
    board = {}
    for piece in us + them:
        while True:
            sq = rng.randrange(64)
            if sq in board or (piece in "Pp" and sq // 8 in (0, 7)):
                continue
            board[sq] = piece
            break
    rows = []
    for rank in range(7, -1, -1):
        row, empty = "", 0
        for file in range(8):
            piece = board.get(8 * rank + file)
            if piece is None:
                empty += 1
            else:
                row += (str(empty) if empty else "") + piece
                empty = 0
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + " " + side + " - - 0 1"


def generate(engine_path, count, seed):
    rng = random.Random(seed)
    checker = Engine(engine_path, None)
    wins, draws = [], []
    # at most this many of one class, with some room for classes whose positions are rare
    per_class = (count // 2 + len(WIN_CLASSES) - 1) // len(WIN_CLASSES) + 3
    used = {}
    while len(wins) < count // 2 or len(draws) < count - count // 2:
        want_win = len(wins) < count // 2 and (len(draws) >= count - count // 2 or rng.random() < 0.5)
        material = rng.choice(WIN_CLASSES if want_win else DRAW_CLASSES)
        if used.get((want_win, material), 0) >= per_class:
            continue
        fen = random_fen(rng, material)
        checker.send("position fen " + fen)
        checker.send("isready")
        if any("error" in l for l in checker.wait("readyok")):
            continue
        verdict = probe(fen)
        if verdict is None or verdict[0] in ("mate", "stalemate"):
            continue
        wdl, dtz, _, per_move = verdict
        if want_win and wdl == TB_WIN and dtz >= 3:
            wins.append(fen)
        elif not want_win and wdl == TB_DRAW and TB_LOSS in per_move:
            draws.append(fen)
        else:
            continue
        used[(want_win, material)] = used.get((want_win, material), 0) + 1
    checker.close()
    return wins, draws


def play(job):
    """One game: the engine plays the side to move of fen against the tables. Returns (ok, plies, reason)."""
    engine_path, syzygy, fen, win, movetime, table_path = job
    tables(table_path)
    engine = Engine(engine_path, syzygy)
    moves, seen = [], {}
    engine_moves = 0
    limit = 120 if win else 20  # engine moves: a win can need several fifty-move phases
    try:
        while True:
            current = engine.fen(fen, moves)
            key = " ".join(current.split()[:4])
            seen[key] = seen.get(key, 0) + 1
            if seen[key] >= 3:
                return (not win, len(moves), "threefold")
            verdict = probe(current)
            engine_to_move = len(moves) % 2 == 0
            if verdict is None:
                return (not win, len(moves), "insufficient material")
            if verdict[0] == "mate":
                return (win and not engine_to_move, len(moves), "mate")
            if verdict[0] == "stalemate":
                return (not win, len(moves), "stalemate")
            wdl = verdict[0]
            if not engine_to_move:
                # the engine's last move: a win must stay a win within the fifty-move rule, a draw not lose
                if win and wdl != TB_LOSS:
                    return (False, len(moves), "win thrown away")
                if not win and wdl in (TB_WIN,):
                    return (False, len(moves), "draw lost")
                moves.append(verdict[2])
                continue
            if int(current.split()[4]) >= 100:
                return (not win, len(moves), "fifty moves")
            if engine_moves >= limit:
                return (not win, len(moves), "move limit")
            move, _ = engine.best(fen, moves, movetime)
            moves.append(move)
            engine_moves += 1
    finally:
        engine.close()


NPS_POSITIONS = ["8/8/3k4/8/2R5/1P6/1K6/3r4 w - - 0 1", "8/5k2/8/3p4/3P4/2K5/8/4B3 w - - 0 1",
                 "8/8/4kp2/8/2K1P3/8/5N2/8 w - - 0 1"]


def nps(engine_path, table_path, nodes, runs):
    """Median nodes per second of fixed-node searches in five-piece endgames, without and with probing."""
    for fen in NPS_POSITIONS:
        figures = {None: [], table_path: []}
        hits = []
        for _ in range(runs):
            for syzygy in (None, table_path):
                engine = Engine(engine_path, syzygy)
                engine.send("position fen " + fen)
                engine.send("go nodes %d" % nodes)
                final = [l for l in engine.wait("bestmove") if " nps " in l][-1].split()
                engine.close()
                figures[syzygy].append(int(final[final.index("nps") + 1]))
                if syzygy:
                    hits.append(int(final[final.index("tbhits") + 1]))
                elif "tbhits" in final:
                    raise RuntimeError("probing without tables: " + " ".join(final))
        off, on = sorted(figures[None])[runs // 2], sorted(figures[table_path])[runs // 2]
        print("%s: nps without tables %d, with tables %d (%.2f), tbhits %d per %d nodes"
              % (fen, off, on, on / off, sorted(hits)[runs // 2], nodes))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", default="build/torvex")
    ap.add_argument("--tables", default="tests/data/syzygy")
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--movetime", type=int, default=1000)
    ap.add_argument("--concurrency", type=int, default=3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--positions", help="write the generated positions to this file")
    ap.add_argument("--nps", type=int, metavar="NODES", help="measure nps over searches of NODES nodes instead")
    ap.add_argument("--runs", type=int, default=5, help="with --nps: runs per position and setting")
    args = ap.parse_args()

    table_path = os.path.abspath(args.tables)
    if args.nps:
        nps(args.engine, table_path, args.nps, args.runs)
        return
    tables(table_path)
    wins, draws = generate(args.engine, args.count, args.seed)
    if args.positions:
        with open(args.positions, "w") as f:
            for fen in wins:
                f.write(fen + " ; win\n")
            for fen in draws:
                f.write(fen + " ; draw\n")
    jobs = []
    for syzygy in (table_path, None):
        for fen in wins:
            jobs.append((args.engine, syzygy, fen, True, args.movetime, table_path))
        for fen in draws:
            jobs.append((args.engine, syzygy, fen, False, args.movetime, table_path))
    results = []
    with multiprocessing.Pool(args.concurrency) as pool:
        for i, res in enumerate(pool.imap(play, jobs, chunksize=1)):
            results.append(res)
            job = jobs[i]
            print("game %d/%d %s %s %s: %s after %d plies (%s)" % (i + 1, len(jobs), "tables" if job[1] else "none",
                  "win" if job[3] else "draw", job[2], "ok" if res[0] else "FAILED", res[1], res[2]),
                  file=sys.stderr, flush=True)
    for syzygy in (table_path, None):
        label = "with tables   " if syzygy else "without tables"
        rows = [(job, res) for job, res in zip(jobs, results) if job[1] == syzygy]
        won = [res for job, res in rows if job[3]]
        held = [res for job, res in rows if not job[3]]
        conv = sum(r[0] for r in won)
        hold = sum(r[0] for r in held)
        plies = sorted(r[1] for r in won if r[0])
        median = plies[len(plies) // 2] if plies else 0
        print("%s: wins converted %d/%d (%.0f%%), draws held %d/%d (%.0f%%), median plies to mate %d"
              % (label, conv, len(won), 100.0 * conv / max(1, len(won)), hold, len(held),
                 100.0 * hold / max(1, len(held)), median))
        reasons = {}
        for job, res in rows:
            if not res[0]:
                reasons[res[2]] = reasons.get(res[2], 0) + 1
        if reasons:
            print("    failures: " + ", ".join("%s %d" % kv for kv in sorted(reasons.items())))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
