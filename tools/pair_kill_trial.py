#!/usr/bin/env python3
"""A dictionary put killed beside readers, on a real data folder, run by hand.

    tools/pair_kill_trial.py BUILD DATAFOLDER [--rounds N] [--pair cidian]

DATAFOLDER (a prepared data folder) is copied into BUILD/pair-trial and never
written. Each round puts the same change into the copy's word dictionary
pair with `mvdb put` (it replaces the entries a first put added, which
frees and reuses space inside the record file, and adds as many more), while
readers open the pair in a loop: `mvconvert` (the program's start-up check
of the dictionaries, then its look-ups) and `mvdict get` (the record file's
open, then the index). The put is killed at a random moment of its run,
SIGKILL and SIGTERM by turns (a put that ends first counts as finished).
--entries sets the size of the change (500: a put of some seconds, each
replaced entry costing a synced save of what it overwrites). --words N puts
N of the pair's own entries back through their serial keys with a longer
gloss as well: their records move, and every other key naming each (a
word's written forms and pinyin) must turn with it in the same change.
Then the pair must check sound (`mvdict check`) and hold exactly the texts
of before the put (its files byte for byte as they were) or after it (every
text of the change there); no reader may have said that the pair's stamps
differ, and no start may have gone on without the dictionary because the
index was in use (`mvdict get`, a tool, is refused after its wait of five
seconds, as every tool is: counted apart).
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time

N = 500


def put_text(first):
    lines = []
    for i in range(N if first else 2 * N):
        text = "the first text of trial entry %d" % i if first else "the second, longer text of trial entry %d %s" % (
            i, "+" * (i % 13))
        lines.append("zztrial%06d\t%s\n" % (i, text))
    return "".join(lines).encode()


def main():
    global N
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("data")
    ap.add_argument("--rounds", type=int, default=40)
    ap.add_argument("--pair", default="cidian")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--entries", type=int, default=500)
    ap.add_argument("--words", type=int, default=0)
    a = ap.parse_args()
    N = a.entries
    rnd = random.Random(a.seed)
    build = os.path.abspath(a.build)
    work = os.path.join(build, "pair-trial")
    data = os.path.join(work, "MirvakData")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copytree(a.data, data, symlinks=True)
    m4 = os.path.join(data, "M4DB")
    db, tree = os.path.join(m4, a.pair + ".mirvakdb"), os.path.join(m4, a.pair + ".mirvaktree")
    tool = lambda name: os.path.join(build, name)
    env = dict(os.environ, MIRVAK_DATA=data, MIRVAK_PLATFORM="headless")

    def run(args, inp=b""):
        return subprocess.run(args, input=inp, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)

    r = run([tool("mvdb"), "put", db, tree], put_text(True))
    if r.returncode != 0:
        sys.exit("the first put failed: " + r.stderr.decode())
    pristine = {p: open(p, "rb").read() for p in (db, tree)}
    change = put_text(False)
    words = []  # (serial key, text after the change)
    if a.words:
        dump = run([tool("mvtree"), "dump", tree]).stdout.split(b"\n")
        serials = [l.rsplit(b"\t", 1)[0] for l in dump if l.startswith(b"\x06")]
        for key in rnd.sample(serials, min(a.words, len(serials))):
            got = run([tool("mvdb"), "get", db, tree, key])
            if got.returncode != 0:
                sys.exit("reading a word failed: " + got.stderr.decode())
            lines = got.stdout.decode()[:-1].split("\n")
            at = [i for i, l in enumerate(lines) if l.startswith("df   ")]
            if at:
                lines[at[-1]] += " (trial)"
            else:
                lines.insert(len(lines) - 1, "df   (trial)")
            text = "\n".join(lines)
            words.append((key, text.encode()))
            change += key + b"\t" + text.replace("\\", "\\\\").replace("\n", "\\n").encode() + b"\n"
    started = time.monotonic()
    r = run([tool("mvdb"), "put", db, tree], change)
    length = time.monotonic() - started
    if r.returncode != 0:
        sys.exit("the timing put failed: " + r.stderr.decode())
    check = run([tool("mvdict"), "check", m4]).stdout.decode()
    keys_after = [l for l in check.splitlines() if l.startswith(db + ":") and "keys naming" in l]
    print("one put takes %.1f s; after it: %s" % (length, keys_after[0] if keys_after else "?"))

    def restore():
        for p, b in pristine.items():
            with open(p, "wb") as f:
                f.write(b)
            for j in ("-journal", "-journal.bad"):
                if os.path.lexists(p + j):
                    os.unlink(p + j)

    def texts_after():
        for i in (0, N - 1, N, 2 * N - 1):
            key = "zztrial%06d" % i
            want = change.split(b"\n")[i].split(b"\t", 1)[1]
            got = run([tool("mvdb"), "get", db, tree, key])
            if got.returncode != 0 or got.stdout.rstrip(b"\n") != want:
                return False
        for key, text in words[:1] + words[-1:]:
            got = run([tool("mvdb"), "get", db, tree, key])
            if got.returncode != 0 or got.stdout[:-1] != text:
                return False
        return True

    counts = {"rounds": 0, "killed": 0, "finished": 0, "unsound": 0, "changed": 0, "before": 0, "after": 0,
              "reader runs": 0, "mismatch": 0, "in use": 0, "get refused after 5 s": 0, "reader failures": 0,
              "waited": 0}
    lock = threading.Lock()

    def reader(kind, stop):
        while not stop.is_set():
            if kind == "convert":
                p = run([tool("mvconvert"), "7"], "中文字典的词语\n".encode())
            else:
                p = run([tool("mvdict"), "get", m4, "ci", "中文"])
            err = p.stderr.decode(errors="replace")
            with lock:
                counts["reader runs"] += 1
                if "mismatch" in err:
                    counts["mismatch"] += 1
                if "in use by another program" in err:
                    # the start's check waits for the commit; a tool's own
                    # open is refused after its wait of five seconds
                    counts["in use" if kind == "convert" else "get refused after 5 s"] += 1
                if "waiting for the change to finish" in err:
                    counts["waited"] += 1
                if p.returncode != 0 and not (kind == "get" and "in use by another program" in err):
                    counts["reader failures"] += 1
                    if counts["reader failures"] <= 5:
                        print("  reader %s: %d %s" % (kind, p.returncode, err.strip()[:300]))

    for rnd_no in range(a.rounds):
        restore()
        sig = signal.SIGKILL if rnd_no % 2 == 0 else signal.SIGTERM
        stop = threading.Event()
        readers = [threading.Thread(target=reader, args=(k, stop)) for k in ("convert", "convert", "get")]
        for t in readers:
            t.start()
        w = subprocess.Popen([tool("mvdb"), "put", db, tree], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=env)
        w.stdin.write(change)
        w.stdin.close()
        try:
            w.wait(timeout=rnd.uniform(0.05, length * 1.05))
        except subprocess.TimeoutExpired:
            w.send_signal(sig)
        w.wait()
        killed = w.returncode < 0
        stop.set()
        for t in readers:
            t.join()
        check = run([tool("mvdict"), "check", m4])
        out = check.stdout.decode()
        sound = check.returncode == 0 and out.rstrip().endswith("sound") and "NOT sound" not in out
        same = all(open(p, "rb").read() == b for p, b in pristine.items())
        after = not same and texts_after()
        counts["rounds"] += 1
        counts["killed" if killed else "finished"] += 1
        counts["unsound"] += not sound
        counts["changed"] += not (same or after)
        counts["before"] += same
        counts["after"] += after
        line = [l for l in out.splitlines() if l.startswith(db + ":") and "keys naming" in l]
        print("round %2d: %s, %s, %s" % (rnd_no, "killed by " + signal.Signals(-w.returncode).name if killed
                                          else "finished", "sound" if sound else "NOT sound",
                                          "before" if same else "after" if after else "NEITHER: " +
                                          (line[0] if line else "")), flush=True)
        if not sound:
            print("  " + "\n  ".join(l for l in out.splitlines() if "problem" in l or "unreadable" in l))
    print(", ".join("%s %d" % kv for kv in counts.items()))
    return 0 if counts["unsound"] == 0 and counts["changed"] == 0 and counts["mismatch"] == 0 and \
        counts["in use"] == 0 and counts["reader failures"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
