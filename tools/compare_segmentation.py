#!/usr/bin/python3
"""Word segmentation of Mirvak beside jieba's (python3-jieba, HMM off).

    compare_segmentation.py MVCONVERT DATA_FOLDER [LINES] [--speed]
    compare_segmentation.py MVCONVERT DATA_FOLDER --draft N_CN N_TW > FILE

MVCONVERT is the built mvconvert tool, DATA_FOLDER a prepared data folder
(its word dictionary is what Mirvak divides by). Mirvak runs as a pinyin
copy segments: the preferred division alone (mvconvert --best 6).

Reports:
  - boundary F1 of both against tests/fixtures/segmentation/reference.txt:
    sentences of Debian's manpages-zh (zh_CN and zh_TW), divided by jieba
    and corrected by hand where jieba is wrong (the file says which);
  - agreement with jieba over the hanzi lines of manpages-zh, zh_CN and
    zh_TW apart (the first LINES distinct lines of each, 0 for all; jieba
    divides zh_TW lines after OpenCC's t2s, its dictionary being mostly
    simple forms): lines divided alike and boundary F1 of one against the
    other;
  - the commonest differences: each stretch of text between boundaries that
    both sides share, as Mirvak and jieba divide it, with its count;
  - with --speed, characters a second over the zh_CN lines repeated to two
    million characters, both sides with their start-up (Mirvak starting the
    tool and opening its dictionaries, jieba imported and its dictionary
    loaded, each in a process of its own) and without it (the start-up
    alone timed as the same process given one line, and taken off).
--draft writes N_CN and N_TW sentences of manpages-zh divided by jieba, in
the reference's format, as the start of a reference to check by hand.

Only boundaries between two adjacent hanzi count: punctuation, spaces and
Latin text divide themselves. In the reference a single space between two
hanzi is a word boundary; every other character is the text's own.
"""
import collections
import gzip
import os
import random
import re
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


# ---- Mirvak ----------------------------------------------------------------

def align_segmented(text, out):
    """The boundaries between hanzi of a line of Mirvak's segmented copy
    (out) of text: a " | " that Mirvak wrote between two hanzi. None when
    the copy does not follow the text."""
    cuts, p = set(), 0
    for k, ch in enumerate(text):
        if k > 0 and is_hanzi(text[k - 1]) and is_hanzi(ch) and out.startswith(" | ", p):
            cuts.add(k - 1)
            p += 3
        if p < len(out) and (out[p] == ch or (is_hanzi(out[p]) and is_hanzi(ch))):
            p += 1  # a compatibility ideograph comes out as its unified form
        else:
            return None
    return cuts if p == len(out) else None


def run_mirvak(tool, data, lines):
    """Boundary sets of Mirvak's hidden segmentation of each line (None for a
    line whose copy could not be aligned) and the seconds the run took."""
    env = dict(os.environ, MIRVAK_DATA=data)
    start = time.perf_counter()
    out = subprocess.run([tool, "--best", "6"], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, env=env, check=True).stdout
    seconds = time.perf_counter() - start
    if out.startswith("|") and not (lines and lines[0].startswith("|")):
        out = out[1:]
    result = out.split("\n")
    if len(result) < len(lines):
        raise SystemExit("mvconvert wrote %d lines for %d" % (len(result), len(lines)))
    return [align_segmented(t, o) for t, o in zip(lines, result)], seconds


# ---- jieba -----------------------------------------------------------------

def load_jieba():
    import jieba
    jieba.setLogLevel(60)
    jieba.initialize()
    return jieba


def to_simple(lines):
    """The lines through OpenCC's t2s (None for each when opencc is missing)."""
    try:
        out = subprocess.run(["opencc", "-c", "t2s.json"], input="\n".join(lines) + "\n", capture_output=True,
                             text=True, check=True).stdout.split("\n")
    except (OSError, subprocess.CalledProcessError):
        return [None] * len(lines)
    return out[: len(lines)] if len(out) >= len(lines) else [None] * len(lines)


def run_jieba(jieba, lines, full_form=False):
    """Boundary sets of jieba's division of each line. With full_form the
    lines are divided in their t2s form where it keeps their length."""
    simple = to_simple(lines) if full_form else lines
    result = []
    for line, s in zip(lines, simple):
        if s is None or len(s) != len(line):
            s = line
        words = jieba.cut(s, HMM=False)
        cuts, at = set(), 0
        for w in words:
            if at > 0 and w and is_hanzi(line[at - 1]) and is_hanzi(line[at]):
                cuts.add(at - 1)
            at += len(w)
        result.append(cuts)
    return result


JIEBA_SCRIPT = r"""
import sys
import jieba
jieba.setLogLevel(60)
jieba.initialize()
for line in sys.stdin:
    list(jieba.cut(line.rstrip("\n"), HMM=False))
"""


def run_jieba_process(lines):
    """jieba dividing the lines in a process of its own, as a program that
    uses it starts: imported, its dictionary loaded, then a call a line."""
    subprocess.run([sys.executable, "-c", JIEBA_SCRIPT], input="\n".join(lines) + "\n", text=True, check=True,
                   capture_output=True)


def run_mirvak_process(tool, data, lines):
    """Mirvak dividing the lines as run_mirvak does, its output written
    away as jieba's is."""
    subprocess.run([tool, "--best", "6"], input="\n".join(lines) + "\n", text=True, check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, MIRVAK_DATA=data))


def median_seconds(run, repeats=3):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return sorted(times)[len(times) // 2]


# ---- manpages-zh -----------------------------------------------------------

ESCAPES = re.compile(r"\\f(\[[^\]]*\]|\(..|.)|\\\((..)|\\\*(\(..|\[[^\]]*\]|.)|\\[&,/:%|^)]|\\s[-+]?\d")


def plain_man_line(line):
    """The text of one roff line: requests and comments dropped, macros' own
    names dropped, font and character escapes removed."""
    if line.startswith(".\\\"") or line.startswith("'\\\"") or line.startswith(".TH"):
        return ""
    if line.startswith("."):
        parts = line.split(None, 1)
        line = parts[1] if len(parts) > 1 else ""
    line = ESCAPES.sub("", line)
    return line.replace("\\-", "-").replace("\\e", "\\").replace("\\ ", " ").replace('"', "").strip()


def man_pages(lang):
    """The manual page files of manpages-zh for zh_CN or zh_TW, in order."""
    files = []
    for sec in range(1, 9):
        d = "/usr/share/man/%s/man%d" % (lang, sec)
        if os.path.isdir(d):
            files += [os.path.join(d, n) for n in sorted(os.listdir(d)) if not os.path.islink(os.path.join(d, n))]
    return files


def plain_lines(lang, n=0):
    """The distinct plain text lines holding hanzi of manpages-zh, the first
    n of them (0: all)."""
    seen, lines = set(), []
    for path in man_pages(lang):
        try:
            with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
                for raw in f:
                    line = plain_man_line(raw.rstrip("\n"))
                    if line in seen or not any(is_hanzi(ch) for ch in line):
                        continue
                    seen.add(line)
                    lines.append(line)
                    if n and len(lines) >= n:
                        return lines
        except (OSError, EOFError):
            continue
    return lines


def man_lines(n, lang="zh_CN"):
    """The first n raw lines of manpages-zh (zh_CN or zh_TW) that hold hanzi."""
    lines = []
    for path in man_pages(lang):
        try:
            with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
                for line in f:
                    line = line.rstrip("\n")
                    if any(is_hanzi(ch) for ch in line):
                        lines.append(line)
                        if len(lines) >= n:
                            return lines
        except (OSError, EOFError):
            continue
    return lines


# ---- The reference ---------------------------------------------------------

def parse_reference_line(line):
    """The text and boundary set of a reference line: a space between two
    hanzi is a boundary."""
    text, cuts = "", set()
    for k, ch in enumerate(line):
        if ch == " " and 0 < k < len(line) - 1 and is_hanzi(line[k - 1]) and is_hanzi(line[k + 1]):
            cuts.add(len(text) - 1)
        else:
            text += ch
    return text, cuts


def read_reference():
    """(text, boundaries, form) of each sentence; form is "CN" or "TW" as the
    notes before it say ("# zh_TW" starts the zh_TW part)."""
    ref, form = [], "CN"
    with open(REFERENCE, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("# zh_TW"):
                form = "TW"
            if line.startswith("#") or not line.strip():
                continue
            text, cuts = parse_reference_line(line)
            ref.append((text, cuts, form))
    return ref


def divided(text, cuts):
    """text with a space at each boundary, as the reference writes it."""
    return "".join(ch + (" " if k in cuts else "") for k, ch in enumerate(text))


SENTENCE_END = re.compile(r"(?<=[。！？；])")


def page_sentences(path):
    """The sentences of 8 to 60 hanzi, at least half the text hanzi, of one
    man page: its lines split after 。！？；, none with a space between two
    hanzi (the reference's boundary mark)."""
    try:
        with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
            text = [plain_man_line(l.rstrip("\n")) for l in f]
    except (OSError, EOFError):
        return []
    found = []
    for line in text:
        for s in SENTENCE_END.split(line):
            s = s.strip()
            nh = sum(1 for ch in s if is_hanzi(ch))
            if 8 <= nh <= 60 and nh >= len(s) // 2 and not re.search(r"[\u3400-\u9fff] [\u3400-\u9fff]", s):
                found.append(s)
    return found


def hanzi_key(s):
    return "".join(ch for ch in s if is_hanzi(ch))


def draft_sentences(lang, count, avoid):
    """count sentences from the zh_CN or zh_TW pages, one a page, chosen at
    random but repeatably; none that several pages share (the translators'
    notes) and none whose simple form is in avoid (a zh_TW page is often the
    zh_CN one converted)."""
    rng = random.Random(2024 if lang == "zh_CN" else 2025)
    pages = [(path, page_sentences(path)) for path in man_pages(lang)]
    shared = collections.Counter(k for _, ss in pages for k in {hanzi_key(s) for s in ss})
    rng.shuffle(pages)
    picked = []
    for _, ss in pages:
        ss = [s for s in ss if shared[hanzi_key(s)] == 1]
        if ss:
            picked.append(rng.choice(ss))
        if len(picked) >= 3 * count:
            break
    simple = to_simple(picked)
    out = []
    for s, simp in zip(picked, simple):
        key = hanzi_key(simp or s)
        if key not in avoid:
            avoid.add(key)
            out.append(s)
        if len(out) >= count:
            break
    return out


def write_draft(n_cn, n_tw):
    jieba = load_jieba()
    avoid = set()
    cn = draft_sentences("zh_CN", n_cn, avoid)
    tw = draft_sentences("zh_TW", n_tw, avoid)
    print("# zh_CN")
    for s, cuts in zip(cn, run_jieba(jieba, cn)):
        print(divided(s, cuts))
    print("# zh_TW")
    for s, cuts in zip(tw, run_jieba(jieba, tw, full_form=True)):
        print(divided(s, cuts))


# ---- Differences -----------------------------------------------------------

def differences(text, ours, theirs):
    """The stretches of text between shared boundaries where the two divide
    differently, each as (Mirvak's division, jieba's division)."""
    shared = ours & theirs
    found, k, n = [], 0, len(text)
    while k < n:
        if not is_hanzi(text[k]):
            k += 1
            continue
        start = k
        while k + 1 < n and is_hanzi(text[k + 1]) and k not in shared:
            k += 1
        span = range(start, k)
        if any((c in ours) != (c in theirs) for c in span):
            piece = text[start : k + 1]
            found.append((divided(piece, {c - start for c in span if c in ours}),
                          divided(piece, {c - start for c in span if c in theirs})))
        k += 1
    return found


def report_agreement(name, lines, mine, theirs, top):
    pairs = [(m, j) for m, j in zip(mine, theirs) if m is not None]
    same = sum(1 for m, j in pairs if m == j)
    print("%s: %d lines, %d hanzi" % (name, len(lines), sum(1 for l in lines for ch in l if is_hanzi(ch))))
    print("  lines divided alike: %d of %d (%.1f%%)" % (same, len(pairs), 100.0 * same / max(len(pairs), 1)))
    print("  boundary F1 of Mirvak against jieba: %.4f" % total_f1(pairs))
    if len(pairs) != len(lines):
        print("  %d lines left out: Mirvak's copy did not follow the text" % (len(lines) - len(pairs)))
    counts = collections.Counter()
    for t, m, j in zip(lines, mine, theirs):
        if m is not None:
            counts.update(differences(t, m, j))
    print("  commonest differences (count: Mirvak / jieba):")
    for (a, b), c in counts.most_common(top):
        print("    %5d: %s / %s" % (c, a, b))


# ---- Command line ----------------------------------------------------------

def arguments(doc):
    """MVCONVERT DATA_FOLDER [LINES] from the command line; None after the
    usage when they are missing."""
    if len(sys.argv) < 3:
        print(doc)
        return None
    return sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 2000


def main():
    args = [a for a in sys.argv[1:] if a != "--speed"]
    speed = len(args) != len(sys.argv) - 1
    if len(args) >= 2 and "--draft" in args:
        i = args.index("--draft")
        write_draft(int(args[i + 1]), int(args[i + 2]))
        return 0
    if len(args) < 2:
        print(__doc__)
        return 2
    tool, data = args[0], args[1]
    n = int(args[2]) if len(args) > 2 else 0
    jieba = load_jieba()

    ref = read_reference()
    texts = [t for t, _, _ in ref]
    mine, _ = run_mirvak(tool, data, texts)
    theirs = run_jieba(jieba, texts, full_form=True)
    print("reference: %d sentences (%d zh_CN, %d zh_TW), %d boundaries" %
          (len(ref), sum(1 for r in ref if r[2] == "CN"), sum(1 for r in ref if r[2] == "TW"),
           sum(len(c) for _, c, _ in ref)))
    for form in ("CN", "TW", None):
        sel = [k for k, r in enumerate(ref) if form is None or r[2] == form]
        label = "all" if form is None else "zh_" + form
        fm = total_f1([(mine[k] or set(), ref[k][1]) for k in sel])
        fj = total_f1([(theirs[k], ref[k][1]) for k in sel])
        print("  boundary F1 (%s): Mirvak %.4f, jieba %.4f" % (label, fm, fj))
    wrong = collections.Counter()
    for (t, cuts, _), m in zip(ref, mine):
        if m is not None:
            wrong.update(a + " (reference: " + b + ")" for a, b in differences(t, m, cuts))
    print("  Mirvak's differences from the reference (%d):" % sum(wrong.values()))
    for d, c in wrong.most_common(40):
        print("    %3d: %s" % (c, d))

    for lang in ("zh_CN", "zh_TW"):
        lines = plain_lines(lang, n)
        if not lines:
            print("%s: manpages-zh is not installed: no agreement" % lang)
            continue
        mine, _ = run_mirvak(tool, data, lines)
        theirs = run_jieba(jieba, lines, full_form=lang == "zh_TW")
        report_agreement("manpages-zh " + lang, lines, mine, theirs, 40)

    if speed:
        lines = plain_lines("zh_CN", 2000)
        chars = sum(len(l) for l in lines)
        big = lines * max(1, 2000000 // max(chars, 1))
        big_chars = sum(len(l) for l in big)
        print("speed over %d characters of zh_CN lines (medians of 3):" % big_chars)
        for name, run in (("Mirvak", lambda ls: run_mirvak_process(tool, data, ls)), ("jieba", run_jieba_process)):
            whole = median_seconds(lambda: run(big))
            start = median_seconds(lambda: run(big[:1]))
            work = whole - start
            print("  %-6s with start-up %.2f s; start-up alone %.2f s; without start-up %.2f s, %.0f characters/s" %
                  (name, whole, start, work, big_chars / max(work, 1e-9)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
