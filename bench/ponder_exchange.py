#!/usr/bin/env python3
"""What pondering saves: the engine's time per move after a ponderhit against without pondering.

    bench/ponder_exchange.py build/torvex [--moves 20] [--time 10000] [--inc 100] [--think 600]

The engine plays the same game twice at the clock given (milliseconds each side). The opponent thinks
--think milliseconds per move and always plays the reply the engine expects (`bestmove X ponder Y`),
so every ponder search ends in a ponderhit. Without pondering each move is timed from its `go`; with
pondering from the `ponderhit`. Prints both medians and the total over the moves.
"""
import argparse
import statistics
import subprocess
import time


class Engine:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("setoption name Ponder value true\nucinewgame\nisready")
        self.wait("readyok")

    def send(self, text):
        self.p.stdin.write(text + "\n")
        self.p.stdin.flush()

    def wait(self, word):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise SystemExit("the engine ended")
            if line.startswith(word):
                return line.split()

    def quit(self):
        self.send("quit")
        self.p.wait()


def play(path, moves, clock, inc, think, ponder):
    engine = Engine(path)
    played, taken = [], []
    own = clock
    for _ in range(moves):
        position = "position startpos moves " + " ".join(played) if played else "position startpos"
        go = f"wtime {own} btime {clock} winc {inc} binc {inc}"
        if ponder and len(played) >= 2:
            # the ponder search on the move the engine expects, then the opponent "plays" it
            engine.send(f"position startpos moves {' '.join(played)}\ngo ponder {go}")
            time.sleep(think / 1000)
            start = time.monotonic()
            engine.send("ponderhit")
        else:
            engine.send(f"{position}\ngo {go}")
            start = time.monotonic()
        answer = engine.wait("bestmove")
        ms = (time.monotonic() - start) * 1000
        taken.append(ms)
        own = max(own - int(ms) + inc, 100)
        if answer[1] == "(none)" or len(answer) < 4:
            break
        played += [answer[1], answer[3]]  # the opponent plays the expected reply
    engine.quit()
    return taken


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("engine")
    ap.add_argument("--moves", type=int, default=20)
    ap.add_argument("--time", type=int, default=10000)
    ap.add_argument("--inc", type=int, default=100)
    ap.add_argument("--think", type=int, default=600)
    a = ap.parse_args()
    for ponder in (False, True):
        taken = play(a.engine, a.moves, a.time, a.inc, a.think, ponder)
        # the first move has no ponder search before it in either game
        counted = taken[1:]
        print(f"{'after ponderhit' if ponder else 'no pondering':16} moves {len(counted):3}  median "
              f"{statistics.median(counted):7.0f} ms  total {sum(counted):8.0f} ms")


if __name__ == "__main__":
    main()
