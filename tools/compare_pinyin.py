#!/usr/bin/python3
"""Mirvak's pinyin copies beside the npm package pinyin-pro.

    compare_pinyin.py MVCONVERT DATA_FOLDER [LINES]

pinyin-pro is looked for in $MIRVAK_NPM_BENCH (default
$XDG_CACHE_HOME/mirvak/npm-bench, or ~/.cache/mirvak/npm-bench), where
tools/setup.sh puts it. Over the first LINES (2,000) hanzi lines of Debian's manpages-zh
(zh_CN) it reports how many of Mirvak's words (the stacks of a quick
{hanzi|pinyin} copy) have the syllables pinyin-pro gives their characters,
tone for tone (neutral tone as no tone), and the speed of both over the
lines repeated to two million characters (Mirvak's quick pinyin copy, with
the tool's start-up and its segmentation).
"""
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from compare_segmentation import arguments, is_hanzi, man_lines  # noqa: E402

NODE_SCRIPT = r"""
const {pinyin} = require('pinyin-pro');
const lines = require('fs').readFileSync(0, 'utf8').split('\n');
const speed = process.argv[1] === 'speed';
const t0 = process.hrtime.bigint();
const out = lines.map(l => pinyin(l, {type: 'array', toneType: 'num'}));
const t1 = process.hrtime.bigint();
if (speed) console.log(Number(t1 - t0) / 1e9);
else console.log(JSON.stringify(out));
"""

STACK = re.compile(r"\{([^|{}\n]*)\|([^{}\n]*)\}")


def norm(py):
    py = py.lower().replace("ü", "v").replace("u:", "v")
    return re.sub(r"[\s'’\-·]", "", py)


def mirvak(tool, data, code, text):
    env = dict(os.environ, MIRVAK_DATA=data)
    return subprocess.run([tool, code], input=text, capture_output=True, text=True, env=env,
                          check=True).stdout


def node(args, text):
    base = os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache"))
    cache = os.environ.get("MIRVAK_NPM_BENCH", os.path.join(base, "mirvak", "npm-bench"))
    env = dict(os.environ, NODE_PATH=os.path.join(cache, "node_modules"))
    return subprocess.run(["node", "-e", NODE_SCRIPT] + args, input=text, capture_output=True, text=True,
                          env=env, check=True).stdout


def main():
    args = arguments(__doc__)
    if args is None:
        return 2
    tool, data, n = args
    lines = [l.replace("{", "(").replace("}", ")") for l in man_lines(n)]
    if not lines:
        print("manpages-zh is not installed")
        return 1
    # our stacks, with their tones as digits
    stacks = mirvak(tool, data, "MTC_TONE_DIGIT", mirvak(tool, data, "8", "\n".join(lines) + "\n"))
    theirs = json.loads(node([], "\n".join(lines)))
    words = agree = hanzi = hanzi_agree = 0
    differences = {}
    for ours_line, their_syls, line in zip(stacks.split("\n"), theirs, lines):
        # their syllables for the hanzi of the line, in order
        per_hanzi = [s for ch, s in zip(line, their_syls) if is_hanzi(ch)] if len(their_syls) == len(line) else None
        if per_hanzi is None:
            continue
        k = 0
        for hz, py in STACK.findall(ours_line):
            chars = [c for c in hz if is_hanzi(c)]
            want = "".join(s[:-1] if s.endswith("0") else s for s in per_hanzi[k:k + len(chars)])
            k += len(chars)
            words += 1
            hanzi += len(chars)
            if norm(py) == norm(want):
                agree += 1
                hanzi_agree += len(chars)
            else:
                key = "%s %s / %s" % (hz, norm(py), norm(want))
                differences[key] = differences.get(key, 0) + 1
    print("manpages-zh: %d lines; %d words (%d hanzi) compared" % (len(lines), words, hanzi))
    print("  words whose syllables agree: %d (%.1f%%)" % (agree, 100.0 * agree / max(words, 1)))
    print("  hanzi in those words: %d (%.1f%%)" % (hanzi_agree, 100.0 * hanzi_agree / max(hanzi, 1)))
    print("  most frequent differences (word, Mirvak / pinyin-pro: count):")
    for key, count in sorted(differences.items(), key=lambda kv: -kv[1])[:25]:
        print("    %s: %d" % (key, count))
    chars = sum(len(l) for l in lines)
    big = lines * max(1, 2000000 // max(chars, 1))
    text = "\n".join(big) + "\n"
    start = time.perf_counter()
    mirvak(tool, data, "7", text)
    ms = time.perf_counter() - start
    js = float(node(["speed"], text))
    print("speed over %d characters:" % len(text))
    print("  Mirvak (quick pinyin copy, with start-up and segmentation): %.2f s, %.0f characters/s" %
          (ms, len(text) / ms))
    print("  pinyin-pro: %.2f s, %.0f characters/s" % (js, len(text) / js))
    return 0


if __name__ == "__main__":
    sys.exit(main())
