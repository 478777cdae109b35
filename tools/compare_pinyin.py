#!/usr/bin/python3
"""Mirvak's pinyin copies beside the npm package pinyin-pro.

    compare_pinyin.py MVCONVERT DATA_FOLDER [LINES] [--text FILE]... [--top N]
                      [--judged FILE] [--speed] [--chars N]

MVCONVERT is the built mvconvert tool, DATA_FOLDER a prepared data folder.
The text is the first LINES (2,000) lines holding hanzi of Debian's
manpages-zh (zh_CN), or the lines holding hanzi of the UTF-8 files given
with --text. pinyin-pro is looked for in $MIRVAK_NPM_BENCH (default
$XDG_CACHE_HOME/mirvak/npm-bench, or ~/.cache/mirvak/npm-bench), where
tools/setup.sh puts it.

Both sides follow the same conventions:
  - tones as the dictionaries give them, without the tone change of yi and
    bu (pinyin-pro with toneSandhi off; Mirvak's copy without its tone-change
    pass);
  - a neutral tone agrees with the same syllable in any tone: which
    syllables a dictionary writes neutral (ge in zhège, xi in dongxi) is a
    house style, not a reading; differences of the neutral tone alone are
    counted apart;
  - u: and v are written ü, capitals and the separators between syllables
    (spaces, apostrophes, hyphens) are ignored.
Each of Mirvak's words (a stack of its quick {hanzi|pinyin} copy) is
compared with the syllables pinyin-pro gives its characters in the same
line; the N (50) commonest differences are listed.

With --judged, a second count is given: the hanzi that agree when the
differences listed in FILE are counted as Mirvak's right. That count is
our judgement, not pinyin-pro's: the list holds readings a careful reader
gives and pinyin-pro does not (tools/pinyin_judged.tsv). Each line of the
list is a word, Mirvak's reading of it in tone digits (no digit for the
neutral tone) and a note, separated by tabs; "#" begins a comment. A
difference is counted as right when the word that differs, alone or with
the words beside it in its line, spells a listed word and Mirvak's reading
of those words is the listed one (重命名 whether it is one word or 重 and
命名; 设置为 as 设置 and 为). The list names words and readings, not
contexts: a listed reading is counted right wherever the word stands.

A second pass turns the tone change on for both (Mirvak's tone-change pass
over its stacks, pinyin-pro's default) and counts how often the syllables of
yi and bu agree.

With --speed, both convert the text repeated to --chars (4,600,000)
characters, without the tone change: Mirvak's quick pinyin copy (code 7),
its dictionaries opened and its segmentation, and pinyin-pro's pinyin()
called once a line as it is ordinarily used (one call over the whole text
is several times slower). Each side runs as its own process and is timed
alike from outside: the whole run (start-up included), its start-up alone
(the same process given one line), and the difference of the two; medians
of three runs. Both wall-clock and processor time are given.
"""
import json
import os
import re
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from compare_segmentation import is_hanzi, man_lines  # noqa: E402

NODE_SCRIPT = r"""
const {pinyin} = require('pinyin-pro');
const text = require('fs').readFileSync(0, 'utf8');
const mode = process.argv[1];
const toneSandhi = process.argv[2] === 'sandhi';
if (mode === 'speed') {
  const lines = text.split('\n');
  const c0 = process.cpuUsage(), t0 = process.hrtime.bigint();
  let n = 0;
  for (const l of lines) n += pinyin(l, {toneSandhi: false}).length;
  const t1 = process.hrtime.bigint(), c1 = process.cpuUsage(c0);
  console.log(Number(t1 - t0) / 1e9, (c1.user + c1.system) / 1e6, n);
} else {
  const out = text.split('\n').map(l => pinyin(l, {type: 'array', toneType: 'num', toneSandhi}));
  console.log(JSON.stringify(out));
}
"""

STACK = re.compile(r"\{([^|{}\n]*)\|([^{}\n]*)\}")
SYLLABLE = re.compile(r"([a-zü]+)([0-5]?)")


def plain(py):
    """Lower case, ü for u: and v, separators between syllables dropped."""
    py = py.lower().replace("u:", "ü").replace("v", "ü")
    return re.sub(r"[\s'’\-·]", "", py)


def syllables(py):
    """pinyin-pro's syllables, each with a tone digit (0 for the neutral
    tone): (letters, tone) pairs."""
    return [(s, int(t) if t and t != "5" else 0) for s, t in SYLLABLE.findall(plain(py))]


def split_like(py, theirs):
    """Our pinyin with tone digits, where a neutral tone has no digit, split
    where their syllables end: (letters, tone) pairs, or None when the
    letters differ."""
    py = plain(py)
    out, j = [], 0
    for s, _ in theirs:
        if py[j:j + len(s)] != s:
            return None
        j += len(s)
        tone = 0
        if j < len(py) and py[j].isdigit():
            tone = int(py[j]) if py[j] != "5" else 0
            j += 1
        out.append((s, tone))
    return out if j == len(py) else None


def compare(ours, theirs):
    """'same', 'neutral' (differ only where one side has a neutral tone) or
    'differ'; ours is our pinyin text, theirs their syllables."""
    mine = split_like(ours, theirs)
    if mine is None:
        return "differ"
    if mine == theirs:
        return "same"
    for (a, x), (b, y) in zip(mine, theirs):
        if a != b or (x != y and x != 0 and y != 0):
            return "differ"
    return "neutral"


def spell(syls):
    return "".join(s + (str(t) if t else "") for s, t in syls)


def mirvak(tool, data, code, text, *flags):
    env = dict(os.environ, MIRVAK_DATA=data)
    return subprocess.run([tool, *flags, code], input=text, capture_output=True, text=True, env=env,
                          check=True).stdout


def node(args, text):
    base = os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache"))
    cache = os.environ.get("MIRVAK_NPM_BENCH", os.path.join(base, "mirvak", "npm-bench"))
    env = dict(os.environ, NODE_PATH=os.path.join(cache, "node_modules"))
    return subprocess.run(["node", "-e", NODE_SCRIPT] + args, input=text, capture_output=True, text=True,
                          env=env, check=True).stdout


def options(argv):
    o = {"lines": 2000, "texts": [], "top": 50, "speed": False, "chars": 4600000, "judged": None}
    args = argv[3:]
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--text" and i + 1 < len(args):
            o["texts"].append(args[i + 1])
            i += 1
        elif a == "--judged" and i + 1 < len(args):
            o["judged"] = args[i + 1]
            i += 1
        elif a == "--top" and i + 1 < len(args):
            o["top"] = int(args[i + 1])
            i += 1
        elif a == "--chars" and i + 1 < len(args):
            o["chars"] = int(args[i + 1])
            i += 1
        elif a == "--speed":
            o["speed"] = True
        elif a.isdigit():
            o["lines"] = int(a)
        else:
            return None
        i += 1
    return o


def text_lines(o):
    if not o["texts"]:
        return man_lines(o["lines"])
    lines = []
    for path in o["texts"]:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines += [l.rstrip("\n") for l in f if any(is_hanzi(ch) for ch in l)]
    return lines


def line_words(stacks, theirs, lines):
    """For each line to which pinyin-pro gave one syllable a character, the
    list of (hanzi, our syllables, their syllables) of our words in it."""
    for ours_line, their_syls, line in zip(stacks.split("\n"), theirs, lines):
        if len(their_syls) != len(line):
            continue
        per_hanzi = [s for ch, s in zip(line, their_syls) if is_hanzi(ch)]
        k = 0
        words = []
        for hz, py in STACK.findall(ours_line):
            n = sum(1 for c in hz if is_hanzi(c))
            words.append((hz, py, syllables("".join(per_hanzi[k:k + n]))))
            k += n
        yield words


def word_pairs(stacks, theirs, lines):
    """(hanzi, our syllables, their syllables) for each of our words whose
    line pinyin-pro gave one syllable a character."""
    for words in line_words(stacks, theirs, lines):
        yield from words


def read_judged(path):
    """The judged list: {word: set of Mirvak's readings judged right}."""
    judged = {}
    with open(path, encoding="utf-8") as f:
        for row in f:
            row = row.split("#", 1)[0].rstrip("\n")
            fields = [x.strip() for x in row.split("\t")]
            if len(fields) < 2 or not fields[0] or not fields[1]:
                continue
            judged.setdefault(fields[0], set()).add(plain(fields[1]))
    return judged


def judged_right(words, at, judged, longest):
    """The word found in judged that covers words[at] with its neighbours in
    the line, or None."""
    for first in range(max(0, at - longest + 1), at + 1):
        hz = py = ""
        for last in range(first, len(words)):
            hz += words[last][0]
            py += plain(words[last][1])
            if len(hz) > longest:
                break
            if last >= at and py in judged.get(hz, ()):
                return hz
    return None


def agreement(tool, data, lines, top, judged):
    text = "\n".join(lines) + "\n"
    stacks = mirvak(tool, data, "MTC_TONE_DIGIT", mirvak(tool, data, "8", text))
    theirs = json.loads(node(["words", "plain"], "\n".join(lines)))
    tally = {"same": 0, "neutral": 0, "differ": 0}
    hanzi = hanzi_agree = hanzi_judged = 0
    differences = {}
    judged_counts = {}
    longest = max((len(w) for w in judged or ()), default=0)
    for words in line_words(stacks, theirs, lines):
        for at, (hz, ours, want) in enumerate(words):
            kind = compare(ours, want)
            tally[kind] += 1
            n = sum(1 for c in hz if is_hanzi(c))
            hanzi += n
            if kind != "differ":
                hanzi_agree += n
                continue
            key = "%s %s / %s" % (hz, plain(ours), spell(want))
            differences[key] = differences.get(key, 0) + 1
            found = judged_right(words, at, judged, longest) if judged else None
            if found is not None:
                hanzi_judged += n
                judged_counts[found] = judged_counts.get(found, 0) + 1
    words = sum(tally.values())
    print("%d lines; %d words (%d hanzi) compared" % (len(lines), words, hanzi))
    print("  words that agree: %d (%.2f%%), of them %d differ in a neutral tone alone" %
          (words - tally["differ"], 100.0 * (words - tally["differ"]) / max(words, 1), tally["neutral"]))
    print("  words that agree tone for tone: %d (%.2f%%)" % (tally["same"], 100.0 * tally["same"] / max(words, 1)))
    print("  hanzi in words that agree: %d (%.2f%%)" % (hanzi_agree, 100.0 * hanzi_agree / max(hanzi, 1)))
    if judged is not None:
        right = hanzi_agree + hanzi_judged
        print("  hanzi read right by our judgement, not pinyin-pro's (its agreement and %d hanzi of differences "
              "the judged list counts as ours right): %d (%.2f%%)" % (hanzi_judged, right, 100.0 * right / max(hanzi, 1)))
        for word, count in sorted(judged_counts.items(), key=lambda kv: (-kv[1], kv[0])):
            print("    judged ours right: %s %d" % (word, count))
    print("  the %d commonest differences (word, Mirvak / pinyin-pro: count):" % top)
    for key, count in sorted(differences.items(), key=lambda kv: (-kv[1], kv[0]))[:top]:
        print("    %s: %d" % (key, count))


def yi_bu(tool, data, lines):
    """The syllables of 一 and 不 with the tone change on for both."""
    text = "\n".join(lines) + "\n"
    stacks = mirvak(tool, data, "MTC_TONE_DIGIT", mirvak(tool, data, "8", text, "--yibu"))
    theirs = json.loads(node(["words", "sandhi"], "\n".join(lines)))
    seen = agree = strict = 0
    differences = {}
    for hz, ours, want in word_pairs(stacks, theirs, lines):
        chars = [c for c in hz if is_hanzi(c)]
        mine = split_like(ours, want)
        if mine is None or len(mine) != len(chars):
            continue
        for i, c in enumerate(chars):
            if c not in "一不":
                continue
            seen += 1
            strict += mine[i] == want[i]
            if compare(spell([mine[i]]), [want[i]]) != "differ":
                agree += 1
            else:
                key = "%s %s / %s" % (hz, spell(mine), spell(want))
                differences[key] = differences.get(key, 0) + 1
    print("tone change of yi and bu on both sides: %d syllables of 一 and 不, %d (%.2f%%) agree, "
          "%d (%.2f%%) tone for tone" % (seen, agree, 100.0 * agree / max(seen, 1), strict, 100.0 * strict / max(seen, 1)))
    for key, count in sorted(differences.items(), key=lambda kv: (-kv[1], kv[0]))[:10]:
        print("    %s: %d" % (key, count))


def timed(run, repeats=3):
    """The median wall-clock and processor seconds of a child process that
    run starts and waits for."""
    walls, cpus = [], []
    for _ in range(repeats):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        run()
        walls.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
    return sorted(walls)[len(walls) // 2], sorted(cpus)[len(cpus) // 2]


def speed(tool, data, lines, chars):
    one = "\n".join(lines) + "\n"
    text = one * max(1, chars // max(len(one), 1))
    first = lines[0] + "\n"
    env = dict(os.environ, MIRVAK_DATA=data)

    def copy(t):  # the copy written away, as pinyin-pro's result is not written either
        subprocess.run([tool, "7"], input=t, stdout=subprocess.DEVNULL, text=True, env=env, check=True)

    sides = [("Mirvak (quick pinyin copy and segmentation)", copy),
             ("pinyin-pro (a call a line)", lambda t: node(["speed"], t))]
    print("speed over %d characters (wall clock, and processor time; medians of 3):" % len(text))
    for name, run in sides:
        whole = timed(lambda: run(text))
        start = timed(lambda: run(first))
        work = (whole[0] - start[0], whole[1] - start[1])
        print("  %s:" % name)
        print("    with start-up %.2f s (%.2f s); start-up alone %.2f s (%.2f s); without start-up %.2f s (%.2f s), "
              "%.0f characters/s" % (whole + start + work + (len(text) / max(work[0], 1e-9),)))


def main():
    o = options(sys.argv) if len(sys.argv) >= 3 else None
    if o is None:
        print(__doc__)
        return 2
    tool, data = sys.argv[1], sys.argv[2]
    lines = [l.replace("{", "(").replace("}", ")") for l in text_lines(o)]
    if not lines:
        print("no text: manpages-zh is not installed, or the files hold no hanzi")
        return 1
    try:
        judged = read_judged(o["judged"]) if o["judged"] else None
    except (OSError, UnicodeDecodeError) as e:
        print("the judged list %s could not be read: %s" % (o["judged"], e))
        return 2
    agreement(tool, data, lines, o["top"], judged)
    try:
        yi_bu(tool, data, lines)
    except subprocess.CalledProcessError:
        print("tone change of yi and bu: this mvconvert has no --yibu")
    if o["speed"]:
        speed(tool, data, lines, o["chars"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
