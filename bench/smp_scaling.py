#!/usr/bin/env python3
"""Thread scaling of the engine over UCI: node rate and time to depth at several thread counts.

    bench/smp_scaling.py build/torvex nps [--movetime MS] [--threads 1,2,4,8]
    bench/smp_scaling.py build/torvex depth [--depth D] [--threads 1,4,8]

Every position is searched from a new game (ucinewgame) with a 256 MB table. "nps" prints the node rate
summed over the positions and its ratio to the 1-thread rate; "depth" prints the wall time to the
depth. Run it on idle cores: the figures are only as good as the machine is quiet.
"""
import argparse
import subprocess
import time

POSITIONS = [
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rr2k1/1p3ppp/p1n1p3/q2pP3/3P4/P1PB1N2/5PPP/R2QR1K1 w - - 0 18",
    "8/5pk1/6p1/3R4/7P/6P1/r4PK1/8 w - - 0 40",
]


class Engine:
    def __init__(self, path, threads):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send(f"setoption name Hash value 256\nsetoption name Threads value {threads}")
        self.ready()

    def send(self, text):
        self.p.stdin.write(text + "\n")
        self.p.stdin.flush()

    def ready(self):
        self.send("isready")
        while self.p.stdout.readline().strip() != "readyok":
            pass

    def search(self, fen, go):
        """Nodes of the last info line and the wall time of the search."""
        self.send(f"ucinewgame\nposition fen {fen}")
        self.ready()
        start = time.monotonic()
        self.send(go)
        last = ""
        while True:
            line = self.p.stdout.readline()
            if not line or line.startswith("bestmove"):
                break
            if " nodes " in line:
                last = line
        elapsed = time.monotonic() - start
        words = last.split()
        return int(words[words.index("nodes") + 1]), elapsed

    def close(self):
        self.send("quit")
        self.p.wait()


def run(path, threads, go):
    engine = Engine(path, threads)
    results = [engine.search(fen, go) for fen in POSITIONS]
    engine.close()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("mode", choices=["nps", "depth"])
    parser.add_argument("--movetime", type=int, default=2000)
    parser.add_argument("--depth", type=int, default=20)
    parser.add_argument("--threads", default=None, help="comma-separated thread counts")
    args = parser.parse_args()
    counts = [int(t) for t in (args.threads or ("1,2,4,8" if args.mode == "nps" else "1,4,8")).split(",")]

    base = None
    for threads in counts:
        if args.mode == "nps":
            results = run(args.engine, threads, f"go movetime {args.movetime}")
            nodes = sum(n for n, _ in results)
            seconds = sum(s for _, s in results)
            nps = nodes / seconds
            base = base or nps / threads
            print(f"threads {threads:3d}: {nodes:12d} nodes in {seconds:6.1f} s = {nps:10.0f} nps"
                  f"  ({nps / base:5.2f} x the 1-thread rate, {nps / base / threads:4.2f} N)", flush=True)
        else:
            results = run(args.engine, threads, f"go depth {args.depth}")
            seconds = sum(s for _, s in results)
            each = ", ".join(f"{s:.2f}" for _, s in results)
            print(f"threads {threads:3d}: depth {args.depth} on {len(POSITIONS)} positions in {seconds:7.2f} s ({each})",
                  flush=True)


if __name__ == "__main__":
    main()
