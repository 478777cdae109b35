#!/usr/bin/env python3
"""A document that is one long line, in the program's real window on an X
server: the processor time of Ctrl+End (with the paints that follow it), the
processor time the program uses in the seconds after it while nothing
happens, and the processor time of a key typed at the end of the line.

The program is started as a user starts it, with a file of 中 (UTF-8 with a
byte order mark, so it opens without questions) and private configuration,
state and runtime folders; xdotool sends the keys. The processor time is the
sum over the program's threads (/proc/PID/task/*/schedstat). A step counts as
done when the program has used less than 5% of a core over half a second; a
step that never settles is reported with the time it used up to the cap.
What the program uses while idle after Ctrl+End (its timer, the blinking
insertion point) is taken off the time of Ctrl+End when it settled; the keys
are typed 40 ms apart and their time (with that of the idle program
meanwhile) is shared out among them.

Usage: bench_longline_gtk.py PROGRAM [--sizes 1,4,16] [--idle 5] [--keys 20]
       [--cap 60] [--data FOLDER]
Needs DISPLAY (tests/xserver.sh gives one) and xdotool. MIRVAK_BENCH_BRIEF
(as ctest runs it) takes one line of 64 KB, half a second of idling and
three keys: one start of the program, which only shows that every step
still works."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

QUIET_WINDOW = 0.5  # seconds
QUIET_SHARE = 0.05  # of a core


def cpu_ms(pid):
    total = 0
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        return None
    return total / 1e6


def settle(pid, cap, background=0.0):
    """Waits until the program is quiet. Returns (cpu ms, seconds, settled)
    from the call until it is, less background ms per second (what the
    program uses while idle)."""
    t0, c0 = time.monotonic(), cpu_ms(pid)
    samples = [(t0, c0)]
    while True:
        time.sleep(0.05)
        now, c = time.monotonic(), cpu_ms(pid)
        if c is None:
            raise RuntimeError("the program ended")
        samples.append((now, c))
        old = [s for s in samples if s[0] <= now - QUIET_WINDOW]
        if old:
            ts, cs = old[-1]
            if c - cs < QUIET_WINDOW * 1000 * QUIET_SHARE:
                return max(0.0, c - c0 - background * (now - t0)), now - t0, True
        if now - t0 > cap:
            return max(0.0, c - c0 - background * (now - t0)), now - t0, False


def xdo(*args):
    subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def one_size(program, data, kbytes, idle, keys, cap):
    tmp = tempfile.mkdtemp(prefix="mirvak-longline-")
    try:
        path = os.path.join(tmp, f"line{kbytes}k.txt")
        with open(path, "wb") as f:
            f.write(b"\xef\xbb\xbf" + "中".encode() * ((kbytes * 1024 - 3) // 3))
        env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "HOME"):
            d = os.path.join(tmp, name.lower())
            os.makedirs(d, mode=0o700)
            env[name] = d
        # no auto-recovery copies: the copy of a long line (and the note that it
        # is too long for one) is not what is measured
        os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "mirvak"))
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mirvak", "options.mirvak"), "w") as f:
            f.write("autoRecovery=0\noptOpenEdit=1\n")  # files open ready for editing
        if data:
            env["MIRVAK_DATA"] = data
        env.pop("MIRVAK_PLATFORM", None)
        xdo("mousemove", "2000", "2000")  # off the window: no look-ups under the pointer
        proc = subprocess.Popen([program, path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # the main window, whose title names the file; xdotool gives up at
            # once when a window it looks at goes away meanwhile (the program
            # makes and drops windows while it starts), so it is asked again
            # until the window shows, the program ends or a minute has passed
            win = None
            deadline = time.monotonic() + 60
            while win is None and proc.poll() is None and time.monotonic() < deadline:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid),
                                        "--name", os.path.basename(path)], capture_output=True, text=True, timeout=60)
                win = found.stdout.split()[0] if found.stdout.strip() else None
                if win is None:
                    time.sleep(0.05)
            if win is None:
                raise RuntimeError("no window")
            settle(proc.pid, 60)
            xdo("windowfocus", "--sync", win)
            out = {}
            xdo("key", "ctrl+End")
            end = settle(proc.pid, cap)
            c0 = cpu_ms(proc.pid)
            time.sleep(idle)
            out["idle"] = (cpu_ms(proc.pid) - c0) / idle
            if end[2]:  # what the program uses idle is not the key's
                end = (max(0.0, end[0] - out["idle"] * end[1]), end[1], True)
            out["end"] = end
            # the keys one after another, as typed, then the paints they ask for
            xdo("type", "--delay", "40", "x" * keys)
            out["keys"] = settle(proc.pid, cap)
            if os.environ.get("BENCH_SHOT"):
                subprocess.run(["import", "-window", "root", os.environ["BENCH_SHOT"] + f"-{kbytes}k.png"])
            return out
        finally:
            proc.send_signal(signal.SIGKILL)
            proc.wait()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def fmt(step):
    ms, secs, settled = step
    return f"{ms:8.0f} ms" + ("" if settled else f" (still busy after {secs:.0f} s)")


def main():
    brief = os.environ.get("MIRVAK_BENCH_BRIEF") is not None
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--sizes", default="64k" if brief else "1,4,16", help="MB, or KB with k")
    ap.add_argument("--idle", type=float, default=0.5 if brief else 5)
    ap.add_argument("--keys", type=int, default=3 if brief else 20)
    ap.add_argument("--cap", type=float, default=60)
    ap.add_argument("--data", default=os.environ.get("MIRVAK_DATA"))
    a = ap.parse_args()
    if not os.environ.get("DISPLAY") or shutil.which("xdotool") is None:
        print("bench_longline_gtk: needs an X display and xdotool; skipped")
        return 0
    print(f"{'line':>8} {'Ctrl+End CPU':>14} {'idle CPU after':>16} {'CPU per key typed at the end':>30}")
    for size in a.sizes.split(","):
        kbytes = int(size[:-1]) if size.endswith("k") else int(size) * 1024
        r = one_size(a.program, a.data, kbytes, a.idle, a.keys, a.cap)
        ms, secs, settled = r["keys"]
        busy = "" if settled else f" (still busy after {secs:.0f} s)"
        label = f"{kbytes // 1024} MB" if kbytes >= 1024 else f"{kbytes} KB"
        print(f"{label:>8} {fmt(r['end']):>14} {r['idle'] / 10:12.1f} % core "
              f"{ms / a.keys:14.1f} ms{busy}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
