#!/usr/bin/python3
"""Every copy of real text made by two builds, and the lines that changed.

    copies_before_after.py BEFORE_MVCONVERT BEFORE_DATA AFTER_MVCONVERT AFTER_DATA TEXTDIR OUTDIR
                           [--part tune|held|both] [--kinds a,b,..] [--copies full,simple,quick,ask]

TEXTDIR is what tools/real_text.py writes (NAME.tune.txt, NAME.held.txt and
README with each kind's script). Each kind's lines are copied by both builds
as the program copies them:

    full     the full-form copy, fix notation included (texts in simple forms)
    simple   the simple-form copy, fix notation included (texts in full forms)
    quick    the quick pinyin copy (one reading a word, no question)
    ask      the pinyin copy that shows every reading of a word in fix notation

OUTDIR/KIND.PART.COPY.tsv gets each changed line: its number, the source,
the copy before and the copy after, tab-separated, for reading one by one;
OUTDIR/summary.tsv the lines, changed lines and fix notations (before and
after) of every kind, part and copy. A build's mvconvert that fails is
named and its copy left out.
"""
import os
import re
import subprocess
import sys

FIX = re.compile("\u3010\u25ceFix:")
CODES = {"full": ["0"], "simple": ["1"], "quick": ["7"], "ask": ["--ask", "7"]}


def convert(tool, data, copy, lines):
    env = dict(os.environ, MIRVAK_DATA=data)
    r = subprocess.run([tool] + CODES[copy], input="\n".join(lines) + "\n", capture_output=True, text=True,
                       env=env)
    if r.returncode not in (0, 1):
        print("copies_before_after: %s %s failed: %s" % (tool, copy, r.stderr.strip()[:200]), file=sys.stderr)
        return None
    out = r.stdout.split("\n")
    return out[: len(lines)] + [""] * (len(lines) - len(out))


def kinds_of(textdir):
    kinds = []
    with open(os.path.join(textdir, "README"), encoding="utf-8") as f:
        for line in f.read().split("\n")[1:]:
            if line.strip():
                name, kind = line.split("\t")[:2]
                kinds.append((name, kind))
    return kinds


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    opts = {}
    argv = sys.argv[1:]
    for i, a in enumerate(argv):
        if a.startswith("--") and i + 1 < len(argv):
            opts[a[2:]] = argv[i + 1]
            args = [x for x in args if x != argv[i + 1]]
    if len(args) != 6:
        sys.exit(__doc__)
    bt, bd, at, ad, textdir, outdir = args
    parts = ["tune", "held"] if opts.get("part", "both") == "both" else [opts["part"]]
    only = set(opts["kinds"].split(",")) if "kinds" in opts else None
    copies = opts.get("copies", "full,simple,quick,ask").split(",")
    os.makedirs(outdir, exist_ok=True)
    summary = ["kind\tpart\tcopy\tlines\tchanged\tfix before\tfix after\tlines with fix before\tafter"]
    for name, kind in kinds_of(textdir):
        if only and name not in only:
            continue
        for part in parts:
            with open(os.path.join(textdir, "%s.%s.txt" % (name, part)), encoding="utf-8") as f:
                lines = f.read().split("\n")[:-1]
            for copy in copies:
                if copy == "full" and "full" in kind or copy == "simple" and "simple" in kind:
                    continue
                before = convert(bt, bd, copy, lines)
                after = convert(at, ad, copy, lines)
                if before is None or after is None:
                    continue
                changed = [(i, s, b, a) for i, (s, b, a) in enumerate(zip(lines, before, after)) if b != a]
                with open(os.path.join(outdir, "%s.%s.%s.tsv" % (name, part, copy)), "w", encoding="utf-8") as f:
                    for i, s, b, a in changed:
                        f.write("%d\t%s\t%s\t%s\n" % (i + 1, s, b, a))
                fb = sum(len(FIX.findall(x)) for x in before)
                fa = sum(len(FIX.findall(x)) for x in after)
                lb = sum(1 for x in before if FIX.search(x))
                la = sum(1 for x in after if FIX.search(x))
                row = "%s\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d" % (name, part, copy, len(lines), len(changed), fb, fa, lb, la)
                summary.append(row)
                print(row, flush=True)
    with open(os.path.join(outdir, "summary.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(summary) + "\n")


if __name__ == "__main__":
    main()
