#!/usr/bin/env python3
"""Show how the areas of c/ (and cbt/ and plat/ beside it) depend on each other.

The areas are stacked, and each may include only itself and those below it:

    mirvak  <  cbt, plat  <  base  <  draw  <  text  <  shell
            <  zdl < dict < cards < convert < cave  <  app

"mirvak" is the program-wide vocabulary at the top of c/ (mirvak.h and its
status records). The features are stacked too, in the order of what they
use: the character descriptions know no dictionary; the dictionaries draw
characters from their descriptions; the flashcards study dictionary
entries; the conversion bar, the transformations and the pinyin copies use
all three (a pinyin copy may leave out the characters a student knows); the
game uses none of them.

This lists every include from an area to one above it (a feature including
a feature above it counts as one, and so does cbt/ or plat/ including the
other) and every circle among the modules (a module is ch_x.cpp with ch_x.h,
its private ch_x_int.h and its OS half ch_x_os.cpp; cbt/ and plat/ are one
module each).

It is a view for people. With --check it is also the test that keeps the
order: it then prints only what breaks it and exits 1 if any include points
upward or names a private header (ch_x_int.h) from outside its folder (the
build runs it as a test).

Usage: python3 tools/include_order.py [--root DIR] [--summary | --check]
"""

import argparse
import os
import signal
import sys
from collections import defaultdict

sys.dont_write_bytecode = True  # nothing written into the source tree when a test runs this
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mvareas  # noqa: E402
from mvareas import LEVEL, area_of, may_use  # noqa: E402


def classify(files):
    """The include lines between areas: (all counted, upward ones, ones of
    another folder's private header, ones from files outside the areas)."""
    upward, private, other = [], [], []
    total = 0
    for key in sorted(files):
        src_area = area_of(key)
        for lineno, target in files[key]:
            dest = mvareas.resolve(key, target, files)
            if dest is None:
                continue
            if mvareas.is_private(dest) and os.path.dirname(dest) != os.path.dirname(key):
                private.append((key, lineno, dest))
            dst_area = area_of(dest)
            if src_area is None or dst_area is None:
                other.append((key, lineno, dest))
                continue
            if src_area == dst_area:
                continue
            total += 1
            if not may_use(src_area, dst_area):
                upward.append((key, lineno, dest))
    return total, upward, private, other


def listing(title, rows):
    if not rows:
        return
    print("\n" + title)
    for key, lineno, dest in rows:
        print("  %s:%d  ->  %s" % (mvareas.source_path(key), lineno, mvareas.source_path(dest)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--root", default=os.path.join(here, "..", "c"),
                    help="the c/ folder, with cbt/ and plat/ beside it (default: this checkout's)")
    mode = ap.add_mutually_exclusive_group()
    mode.add_argument("--summary", action="store_true", help="print the counts only")
    mode.add_argument("--check", action="store_true",
                      help="print only the upward includes, and exit 1 if there is one")
    args = ap.parse_args()
    if not os.path.isdir(args.root):
        sys.exit("include_order: no folder " + args.root)

    files = mvareas.read_tree(args.root)
    if not any(files.values()):
        sys.exit("include_order: no includes found under " + args.root)
    total, upward, private, other = classify(files)

    if args.check:
        if not upward and not private:
            print("include_order: %d include lines between areas, none upward, no private header of another folder"
                  % total)
            return
        print("include_order: %d upward, %d of another folder's private header (order: %s):"
              % (len(upward), len(private), mvareas.ORDER_TEXT))
        for key, lineno, dest in upward:
            print("  %s:%d: %s (%s) includes %s (%s)" % (mvareas.source_path(key), lineno, key.split("/")[-1],
                  area_of(key), mvareas.source_path(dest), area_of(dest)))
        for key, lineno, dest in private:
            print("  %s:%d: %s includes %s, private to its folder" % (mvareas.source_path(key), lineno,
                  key.split("/")[-1], mvareas.source_path(dest)))
        sys.exit(1)

    graph = mvareas.include_graph(files)
    comps = mvareas.strongly_connected(graph)
    up_files = {r for r, _, _ in upward}
    print("area order: " + mvareas.ORDER_TEXT)
    print("feature order: " + " < ".join(mvareas.FEATURES))
    print("modules: %d; include lines between areas: %d" % (len(graph), total))
    print("upward includes: %d lines from %d files" % (len(upward), len(up_files)))
    print("private headers included from another folder: %d" % len(private))
    print("circles among modules: %d (%d modules in them)" % (len(comps), sum(len(c) for c in comps)))
    per_pair = defaultdict(int)
    for key, _, dest in upward:
        per_pair[(area_of(key), area_of(dest))] += 1
    for (a, b), n in sorted(per_pair.items(), key=lambda kv: (LEVEL[kv[0][0]], kv[0])):
        print("  %-7s -> %-8s %d" % (a, b, n))
    if args.summary:
        return

    listing("Upward includes (an area including one above it):", upward)
    listing("Private headers included from another folder:", private)
    listing("Files outside the areas:", other)
    if comps:
        print("\nCircles (modules that reach each other through includes):")
        for comp in sorted(comps, key=len, reverse=True):
            print("  %d modules: %s" % (len(comp), " ".join(comp)))


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quietly, when read through head
    main()
