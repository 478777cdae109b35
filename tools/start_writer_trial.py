#!/usr/bin/env python3
"""Starts of the program beside a dictionary writer, run by hand on a display.

    tools/start_writer_trial.py BUILD DATAFOLDER [--starts 30] [--stopped]

DATAFOLDER (a prepared data folder) is copied into BUILD/start-trial and
never written. The copy's word dictionary pair is changed by `mvdb put` from
BUILD (each put replaces the texts of 3,000 entries of its own, some seconds
of work), and the program is started with `/L 北京` on the display named by
DISPLAY:

  by default, `--starts` times while the puts run one after another in a
  loop: for each start, the time until its main window maps and whether the
  look-up was answered (a window titled with the word) before the start's
  limit of 60 s;

  with --stopped, once beside a put stopped with SIGSTOP while it holds the
  pair (its journal is there): the time until the window maps and its title
  (the note of what the program waits for), then the put is let go on with
  SIGCONT and the time until the look-up is answered.

Each start ends with SIGTERM before the next; the figures go to standard
output.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

WORD = "北京"


def window_titles(pid):
    """Titles of the mapped windows of process pid."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "."],
                       capture_output=True, text=True)
    titles = []
    for w in r.stdout.split():
        n = subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True)
        if n.returncode == 0:
            titles.append(n.stdout.strip())
    return titles


def put_input(folder, second):
    path = os.path.join(folder, "put%d.txt" % second)
    if not os.path.exists(path):
        with open(path, "w") as f:
            for i in range(3000):
                f.write("trialkey%05d\tthe %s text of trial entry %d%s\n" %
                        (i, "second" if second else "first", i, ", longer" if second else ""))
    return path


def start_put(build, db, tree, folder, second):
    return subprocess.Popen([os.path.join(build, "mvdb"), "put", db, tree], stdin=open(put_input(folder, second)),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def start_program(build, env, folder, n):
    err = open(os.path.join(folder, "err%d.txt" % n), "w")
    return subprocess.Popen([os.path.join(build, "mirvak"), "/L " + WORD], env=env, stdout=subprocess.DEVNULL,
                            stderr=err)


def watch(p, limit, until_answer=True):
    """(seconds to the first mapped window, its title, seconds to the answer or None)."""
    t0 = time.monotonic()
    mapped = first = answered = None
    while time.monotonic() - t0 < limit:
        titles = window_titles(p.pid)
        now = time.monotonic() - t0
        if titles and mapped is None:
            mapped, first = now, titles[0]
        if any(WORD in t for t in titles):
            answered = now
            break
        if mapped is not None and not until_answer:
            break
        time.sleep(0.02)
    return mapped, first, answered


def end_program(p):
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(60)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("data")
    ap.add_argument("--starts", type=int, default=30)
    ap.add_argument("--stopped", action="store_true")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    folder = os.path.join(build, "start-trial")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    data = os.path.join(folder, "data")
    shutil.copytree(a.data, data, symlinks=True)
    db, tree = os.path.join(data, "M4DB", "cidian.mirvakdb"), os.path.join(data, "M4DB", "cidian.mirvaktree")
    env = dict(os.environ)
    for k, sub in (("XDG_RUNTIME_DIR", "run"), ("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state")):
        env[k] = os.path.join(folder, sub)
        os.makedirs(env[k], mode=0o700, exist_ok=True)
    env["MIRVAK_DATA"] = data
    env.pop("MIRVAK_PLATFORM", None)
    # the entries the puts replace, there before the first start
    if start_put(build, db, tree, folder, 0).wait() != 0:
        sys.exit("the first put failed")

    if a.stopped:
        w = start_put(build, db, tree, folder, 1)
        while not os.path.exists(db + "-journal") and w.poll() is None:
            time.sleep(0.001)
        w.send_signal(signal.SIGSTOP)
        p = start_program(build, env, folder, 0)
        mapped, title, answered = watch(p, 30, until_answer=False)
        print("window after %s s, titled %r" % ("%.2f" % mapped if mapped is not None else "never", title))
        time.sleep(2)
        print("titles while the put is stopped: %r" % window_titles(p.pid))
        if os.environ.get("TRIAL_SHOT"):
            subprocess.run(["import", "-window", "root", os.environ["TRIAL_SHOT"]])
        t0 = time.monotonic()
        w.send_signal(signal.SIGCONT)
        rc = w.wait()
        ended = time.monotonic() - t0
        _, _, answered = watch(p, 60)
        print("put ended with %d %.2f s after SIGCONT; look-up answered %s after SIGCONT" %
              (rc, ended, "%.2f s" % (time.monotonic() - t0) if answered is not None else "never"))
        end_program(p)
        return

    stop = [False]
    import threading

    def loop():
        second = 1
        while not stop[0]:
            start_put(build, db, tree, folder, second).wait()
            second ^= 1

    t = threading.Thread(target=loop)
    t.start()
    times, answers = [], 0
    try:
        for n in range(a.starts):
            p = start_program(build, env, folder, n)
            mapped, title, answered = watch(p, 60)
            times.append(mapped if mapped is not None else float("inf"))
            answers += answered is not None
            print("start %2d: window %s, look-up %s" %
                  (n + 1, "after %.2f s" % mapped if mapped is not None else "never",
                   "answered after %.2f s" % answered if answered is not None else "not answered"), flush=True)
            end_program(p)
    finally:
        stop[0] = True
        t.join()
    print("%d starts: window median %.2f s, max %.2f s; %d answered the look-up" %
          (len(times), statistics.median(times), max(times), answers))


if __name__ == "__main__":
    main()
