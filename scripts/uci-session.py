#!/usr/bin/env python3
"""Plays a short scripted UCI session with an engine and prints what it answered, one line per check.

Used by CI to compare a build (for example the Windows binary under Wine) with the native one:
the UCI handshake, a game of position/go exchanges from the start position, go infinite + stop,
perft 5 of the start position and the exit at the end of input.

Usage: uci-session.py [--plies N] [--depth D] [--syzygy DIR] -- command [args...]
"""
import argparse
import subprocess
import sys
import threading
import queue
import time


class Engine:
    def __init__(self, cmd):
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._reader, daemon=True).start()

    def _reader(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def expect(self, prefix, timeout):
        """Returns the first line starting with prefix; fails after timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                sys.exit(f"uci-session: no line starting with {prefix!r} within {timeout} s")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                sys.exit(f"uci-session: the engine ended before a line starting with {prefix!r}")
            if line.startswith(prefix):
                return line


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--plies", type=int, default=12)
    parser.add_argument("--depth", type=int, default=6)
    parser.add_argument("--syzygy", help="a folder of Syzygy tables: also check a tablebase search")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    engine = Engine(args.command)
    engine.send("uci")
    engine.expect("uciok", 60)
    engine.send("isready")
    engine.expect("readyok", 60)
    print("handshake ok")

    moves = []
    for _ in range(args.plies):
        engine.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        engine.send(f"go depth {args.depth}")
        best = engine.expect("bestmove", 120).split()[1]
        if best in ("(none)", "0000"):
            break
        moves.append(best)
    print("game " + " ".join(moves))

    engine.send("position startpos")
    engine.send("go infinite")
    time.sleep(1.0)
    engine.send("stop")
    engine.expect("bestmove", 10)
    print("infinite + stop ok")

    if args.syzygy:
        engine.send("setoption name SyzygyPath value " + args.syzygy)
        engine.send("isready")
        print(engine.expect("info string", 60))
        engine.expect("readyok", 60)
        engine.send("ucinewgame")
        engine.send("position fen 8/8/8/8/8/2k5/8/KQ6 w - - 0 1")
        engine.send(f"go depth {args.depth}")
        print("tablebase search " + engine.expect("bestmove", 120))

    engine.send("position startpos")
    engine.send("perft 5")
    total = engine.expect("    5", 120).split()[1]
    print("perft 5 " + total)

    engine.proc.stdin.close()
    try:
        code = engine.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        engine.proc.kill()
        sys.exit("uci-session: the engine did not exit at the end of input")
    print(f"end of input: exit code {code}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
