#!/usr/bin/env python3
"""The training data manifest: what each data file is, how it was made and how to check it.

    manifest.py add --manifest tools/nnue/data-manifest.json --round NAME --commit SHA \
        --command "torvex datagen ..." DATA_FOLDER
    manifest.py check --manifest tools/nnue/data-manifest.json [--data DIR]

`add` records every data file of the folder (records, size, sha256, header fields, the seed and worker
from the name datagen-<seed>-<worker>.bin) under the round, with the command and the engine commit
that made it. `check` recomputes the counts and checksums of the files found under the data folder
($TORVEX_DATA, default ~/torvex-data) and says which match, differ or are missing.
"""
import argparse
import hashlib
import json
import os
import re
import struct
import sys

HEADER = struct.Struct("<8sIIIIQ")
SOURCES = {0: "self-play", 1: "label", 2: "pgn"}
EVALS = {0: "handmade", 1: "network"}


def describe(path):
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        head = f.read(32)
        digest = hashlib.sha256(head)
        for block in iter(lambda: f.read(1 << 24), b""):
            digest.update(block)
    if len(head) < 32 or head[:8] != b"TVXDATA\0":
        raise SystemExit(f"{path}: not a Torvex data file")
    _, version, units, source, evaluation, _ = HEADER.unpack(head)
    entry = {"file": os.path.basename(path), "bytes": size, "records": (size - 32) // 32,
             "sha256": digest.hexdigest(), "version": version, "source": SOURCES.get(source, str(source)),
             "eval": EVALS.get(evaluation, str(evaluation))}
    if (size - 32) % 32:
        entry["partial_bytes"] = (size - 32) % 32
    m = re.match(r"datagen-(\d+)-(\d+)\.bin$", entry["file"])
    if m:
        entry["seed"], entry["worker"] = int(m.group(1)), int(m.group(2))
    return entry


def load(path):
    if os.path.exists(path):
        with open(path) as f:
            return json.load(f)
    return {"data_folder": "$TORVEX_DATA (default ~/torvex-data)", "rounds": {}}


def add(args):
    manifest = load(args.manifest)
    files = sorted(p for p in os.listdir(args.folder) if p.endswith(".bin"))
    entries = [describe(os.path.join(args.folder, p)) for p in files]
    manifest["rounds"][args.round] = {
        "folder": args.round, "commit": args.commit, "command": args.command, "note": args.note or "",
        "files": entries, "records": sum(e["records"] for e in entries)}
    with open(args.manifest, "w") as f:
        json.dump(manifest, f, indent=1)
        f.write("\n")
    print(f"{args.round}: {len(entries)} files, {manifest['rounds'][args.round]['records']:,} records")


def check(args):
    manifest = load(args.manifest)
    data = os.path.expanduser(args.data or os.environ.get("TORVEX_DATA", "~/torvex-data"))
    bad = 0
    for name, rnd in manifest["rounds"].items():
        for e in rnd["files"]:
            path = os.path.join(data, rnd["folder"], e["file"])
            if not os.path.exists(path):
                print(f"missing  {name}/{e['file']}")
                bad += 1
                continue
            got = describe(path)
            ok = got["sha256"] == e["sha256"] and got["records"] == e["records"]
            print(f"{'ok     ' if ok else 'DIFFERS'}  {name}/{e['file']}  {got['records']:,} records")
            bad += not ok
    return 1 if bad else 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="verb", required=True)
    a = sub.add_parser("add")
    a.add_argument("--manifest", required=True)
    a.add_argument("--round", required=True)
    a.add_argument("--commit", required=True)
    a.add_argument("--command", required=True)
    a.add_argument("--note")
    a.add_argument("folder")
    c = sub.add_parser("check")
    c.add_argument("--manifest", required=True)
    c.add_argument("--data")
    args = p.parse_args()
    if args.verb == "add":
        add(args)
        return 0
    return check(args)


if __name__ == "__main__":
    sys.exit(main())
