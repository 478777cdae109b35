#!/usr/bin/python3
"""Word segmentation of Mirvak beside jieba's (python3-jieba, HMM off).

    compare_segmentation.py MVCONVERT DATA_FOLDER [LINES]

MVCONVERT is the built mvconvert tool, DATA_FOLDER a prepared data folder
(its word dictionary is what Mirvak divides by). Reports, for both:
  - the boundary F1 against tests/fixtures/segmentation/reference.txt (about
    100 sentences divided by hand by the word rules of pinyin orthography);
  - speed in characters a second over the first LINES (2,000) hanzi lines of
    Debian's manpages-zh (zh_CN) repeated to two million characters, each as
    one run of the whole text (Mirvak's time includes starting the tool and
    opening the dictionary);
  - how often the two agree on those lines (boundary F1 of one against the
    other).
Only boundaries between two adjacent hanzi count: punctuation and Latin
text divide themselves.
"""
import gzip
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "..", "tests", "fixtures", "segmentation", "reference.txt")


def is_hanzi(ch):
    c = ord(ch)
    return 0x3400 <= c <= 0x9FFF or 0xF900 <= c <= 0xFAFF or 0x20000 <= c <= 0x3134F


def boundaries_from_words(words):
    """The text of a divided line and the set of its boundaries between hanzi
    (index of the character before the boundary)."""
    text, cuts = "", set()
    for w in words:
        if text and w and is_hanzi(text[-1]) and is_hanzi(w[0]):
            cuts.add(len(text) - 1)
        text += w
    return text, cuts


def ours_to_words(line):
    """A line of Mirvak's segmented copy: words separated by " | "."""
    return line.split(" | ")


def f1(ours, ref):
    tp = len(ours & ref)
    p = tp / len(ours) if ours else 1.0
    r = tp / len(ref) if ref else 1.0
    return 0.0 if p + r == 0 else 2 * p * r / (p + r)


def total_f1(pairs):
    """F1 over all lines: pairs of (found, reference) boundary sets."""
    tp = sum(len(a & b) for a, b in pairs)
    na = sum(len(a) for a, _ in pairs)
    nb = sum(len(b) for _, b in pairs)
    p = tp / na if na else 1.0
    r = tp / nb if nb else 1.0
    return 0.0 if p + r == 0 else 2 * p * r / (p + r)


def run_mirvak(tool, data, lines):
    env = dict(os.environ, MIRVAK_DATA=data)
    start = time.perf_counter()
    out = subprocess.run([tool, "--best", "6"], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, env=env, check=True).stdout
    seconds = time.perf_counter() - start
    if out.startswith("|"):
        out = out[1:]
    result = out.split("\n")[: len(lines)]
    return [boundaries_from_words(ours_to_words(l)) for l in result], seconds


def run_jieba(lines):
    import jieba
    jieba.setLogLevel(60)
    jieba.initialize()
    start = time.perf_counter()
    cut = [list(jieba.cut(l, HMM=False)) for l in lines]
    seconds = time.perf_counter() - start
    return [boundaries_from_words(w) for w in cut], seconds


def man_lines(n, lang="zh_CN"):
    lines = []
    for sec in range(1, 9):
        d = "/usr/share/man/%s/man%d" % (lang, sec)
        if not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            try:
                with gzip.open(os.path.join(d, name), "rt", encoding="utf-8", errors="replace") as f:
                    for line in f:
                        line = line.rstrip("\n")
                        if any(is_hanzi(ch) for ch in line):
                            lines.append(line)
                            if len(lines) >= n:
                                return lines
            except (OSError, EOFError):
                continue
    return lines


def arguments(doc):
    """MVCONVERT DATA_FOLDER [LINES] from the command line; None after the
    usage when they are missing."""
    if len(sys.argv) < 3:
        print(doc)
        return None
    return sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 2000


def main():
    args = arguments(__doc__)
    if args is None:
        return 2
    tool, data, n = args
    ref = []
    with open(REFERENCE, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            ref.append(boundaries_from_words(line.split()))
    texts = [t for t, _ in ref]
    mine, _ = run_mirvak(tool, data, texts)
    theirs, _ = run_jieba(texts)
    for (t, _), (m, _), (j, _) in zip(ref, mine, theirs):
        if m != t or j != t:
            print("text changed:", t, m, j, file=sys.stderr)
    print("reference: %d sentences, %d boundaries" % (len(ref), sum(len(c) for _, c in ref)))
    print("  boundary F1, Mirvak: %.3f" % total_f1([(m[1], r[1]) for m, r in zip(mine, ref)]))
    print("  boundary F1, jieba:  %.3f" % total_f1([(j[1], r[1]) for j, r in zip(theirs, ref)]))
    lines = man_lines(n)
    if not lines:
        print("manpages-zh is not installed: no speed or agreement")
        return 0
    chars = sum(len(l) for l in lines)
    big = lines * max(1, 2000000 // max(chars, 1))
    big_chars = sum(len(l) for l in big)
    _, ms = run_mirvak(tool, data, big)
    _, js = run_jieba(big)
    mine, _ = run_mirvak(tool, data, lines)
    theirs, _ = run_jieba(lines)
    print("manpages-zh: %d lines, %d characters; speed over them repeated to %d" % (len(lines), chars, big_chars))
    print("  Mirvak: %.2f s, %.0f characters/s (with start-up)" % (ms, big_chars / ms))
    print("  jieba:  %.2f s, %.0f characters/s" % (js, big_chars / js))
    same = sum(1 for m, j in zip(mine, theirs) if m[1] == j[1])
    print("  lines divided alike: %d of %d" % (same, len(lines)))
    print("  boundary F1 of Mirvak against jieba: %.3f" % total_f1([(m[1], j[1]) for m, j in zip(mine, theirs)]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
