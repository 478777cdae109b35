#!/usr/bin/python3
"""Mirvak's full-form and simple-form copies beside OpenCC's.

    compare_forms.py MVCONVERT DATA_FOLDER [--lines N] [--text FILE] [--only full|simple]
                     [--show N]

MVCONVERT is the built mvconvert tool, DATA_FOLDER a prepared data folder
(its dictionaries are what the copies read). The text is the hanzi lines of
Debian's manpages-zh, zh_CN for the full-form copy and zh_TW for the
simple-form copy (all of them, or the first N of each), or any UTF-8 FILE
for both. Each copy is made as the program makes it ("Full Form" and
"Simple Form", fix notation included) and set beside the `opencc` command's
s2t and s2tw (full forms) or t2s (simple forms), character by character:

  - the share of hanzi whose form agrees with s2t, with s2tw, with either;
    a fix notation agrees with nothing (the reader has to choose);
  - how many fix notations were written, for which characters, and how
    many lines carry one;
  - the commonest differences (source character, ours, OpenCC's) with the
    words around one of them, to judge each.

Lines where either side changed the number of characters (OpenCC's phrase
tables may) are counted and left out.
"""
import collections
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from compare_segmentation import is_hanzi, man_lines  # noqa: E402

FIX = re.compile("\u3010\u25ceFix:(.*?)\u3011")


def mirvak(tool, data, code, lines):
    env = dict(os.environ, MIRVAK_DATA=data)
    out = subprocess.run([tool, code], input="\n".join(lines) + "\n", capture_output=True, text=True, env=env,
                         check=True).stdout
    return out.split("\n")[: len(lines)]


def opencc(config, lines):
    out = subprocess.run(["opencc", "-c", config], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True).stdout
    return out.split("\n")[: len(lines)]


def unfix(line):
    """Our line with each fix notation as one character "\0"; its
    alternatives in order."""
    alts = []

    def one(m):
        alts.append(m.group(1).replace("\u25ce", "").split(";"))
        return "\0"

    return FIX.sub(one, line), alts


def compare(name, source, ours, refs, show):
    """refs: (label, lines) of OpenCC's configurations."""
    hanzi = 0
    agree = collections.Counter()
    either = 0
    skipped = 0
    fixed_lines = 0
    fixes = collections.Counter()
    diffs = collections.Counter()
    example = {}
    for k, src in enumerate(source):
        mine, alts = unfix(ours[k] if k < len(ours) else "")
        theirs = [r[k] if k < len(r) else "" for _, r in refs]
        if len(mine) != len(src) or any(len(t) != len(src) for t in theirs):
            skipped += 1
            continue
        fixed_lines += bool(alts)
        for a in alts:
            fixes["/".join(a)] += 1
        for j, ch in enumerate(src):
            if not is_hanzi(ch):
                continue
            hanzi += 1
            same = [mine[j] == t[j] for t in theirs]
            for (label, _), s in zip(refs, same):
                agree[label] += s
            if any(same):
                either += 1
                continue
            key = (ch, "[fix]" if mine[j] == "\0" else mine[j], "/".join(sorted(set(t[j] for t in theirs))))
            diffs[key] += 1
            example.setdefault(key, src[max(0, j - 4): j + 5].strip())
    print("== %s: %d lines, %d hanzi (%d lines left out: a side changed their length)" %
          (name, len(source), hanzi, skipped))
    if hanzi == 0:
        return
    for label, _ in refs:
        print("   agree with OpenCC %-5s %.3f%%" % (label, 100.0 * agree[label] / hanzi))
    if len(refs) > 1:
        print("   agree with either      %.3f%%" % (100.0 * either / hanzi))
    print("   lines with a fix notation: %d of %d (%.2f%%)" % (fixed_lines, len(source) - skipped,
                                                            100.0 * fixed_lines / max(1, len(source) - skipped)))
    print("   fix notations: %d (%s)" % (sum(fixes.values()),
                                          ", ".join("%s %d" % kv for kv in fixes.most_common(12))))
    print("   differences: %d; the commonest (source: ours / OpenCC, count, around one):" % sum(diffs.values()))
    for (ch, o, t), v in diffs.most_common(show):
        print("     %s: %s / %s  %d  %s" % (ch, o, t, v, example[(ch, o, t)]))


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        print(__doc__)
        return 2
    tool, data = args[0], args[1]
    n, text, only, show = None, None, None, 40
    rest = args[2:]
    while rest:
        opt = rest.pop(0)
        if opt == "--lines" and rest:
            n = int(rest.pop(0))
        elif opt == "--text" and rest:
            text = rest.pop(0)
        elif opt == "--only" and rest:
            only = rest.pop(0)
        elif opt == "--show" and rest:
            show = int(rest.pop(0))
        else:
            print(__doc__)
            return 2
    given = None
    if text:
        with open(text, encoding="utf-8", errors="replace") as f:
            given = [l.rstrip("\n") for l in f]
    if only != "simple":
        src = given if given is not None else man_lines(n or 10**9, "zh_CN")
        if not src:
            print("manpages-zh is not installed")
            return 1
        compare("full-form copy", src, mirvak(tool, data, "0", src),
                [("s2t", opencc("s2t.json", src)), ("s2tw", opencc("s2tw.json", src))], show)
    if only != "full":
        src = given if given is not None else man_lines(n or 10**9, "zh_TW")
        if not src:
            print("manpages-zh is not installed")
            return 1
        compare("simple-form copy", src, mirvak(tool, data, "1", src), [("t2s", opencc("t2s.json", src))], show)
    return 0


if __name__ == "__main__":
    sys.exit(main())
