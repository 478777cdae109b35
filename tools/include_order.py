#!/usr/bin/env python3
"""Show how the areas of c/ depend on each other.

The areas are stacked, and each may include only those below it:

    base  <  draw  <  text  <  shell  <  zdl < dict < cards < convert < cave  <  app

The features are stacked too, in the order of what they use: the character
descriptions know no dictionary; the dictionaries draw characters from their
descriptions; the flashcards study dictionary entries; the conversion bar,
the transformations and the pinyin copies use all three (a pinyin copy may
leave out the characters a student knows); the game uses none of them.

This lists every include from an area to one above it (a feature including
a feature above it counts as one) and every circle among the modules of c/ (a module is ch_x.cpp with ch_x.h, its private ch_x_int.h
and its OS half ch_x_os.cpp). It is a view for people, not a check: it always
exits 0 unless it cannot read the tree.

Usage: python3 tools/include_order.py [--root DIR] [--summary]
"""

import argparse
import os
import re
import sys
from collections import defaultdict

AREAS = ["base", "draw", "text", "shell", "zdl", "dict", "cards", "convert", "cave", "app"]
FEATURES = ["zdl", "dict", "cards", "convert", "cave"]
LEVEL = {area: n for n, area in enumerate(AREAS)}
# The program-wide headers at the top of c/ sit below every area; the
# program's entry, if it is still there, counts as the application.
TOP_FILES = {"mirvak.h": "base", "mirvak_integer.h": "base", "mirvak_main.cpp": "app"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SUFFIXES = ("_int", "_os")


def area_of(rel):
    """The area of a path relative to c/, or None for files outside the areas."""
    parts = rel.split("/")
    if len(parts) == 1:
        return TOP_FILES.get(parts[0])
    return parts[0] if parts[0] in LEVEL else None


def read_tree(root):
    """Every source file under c/, relative to c/, with its include lines."""
    files = {}
    for dirpath, _, names in os.walk(root):
        for name in names:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            incs = []
            with open(path, encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        incs.append((lineno, m.group(1)))
            files[rel] = incs
    return files


def resolve(rel, target, files):
    """The file under c/ that an include names, or None for one outside c/."""
    here = os.path.dirname(rel)
    for cand in (os.path.normpath(os.path.join(here, target)).replace(os.sep, "/"), target):
        if cand in files:
            return cand
    return None


def module_of(rel, files):
    """area/stem of a file: ch_x.cpp, ch_x.h, ch_x_int.h and ch_x_os.cpp are one module."""
    stem = os.path.splitext(rel)[0]
    for suffix in SUFFIXES:
        if stem.endswith(suffix):
            base = stem[: -len(suffix)]
            if base + ".h" in files or base + ".cpp" in files:
                return base
    return stem


def strongly_connected(graph):
    """Tarjan's algorithm, without recursion; returns the components of more than one node."""
    index, low, on_stack, stack, comps = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    comp.append(top)
                    if top == node:
                        break
                if len(comp) > 1:
                    comps.append(sorted(comp))
    return comps


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--root", default=os.path.join(here, "..", "c"), help="the c/ folder (default: this checkout's)")
    ap.add_argument("--summary", action="store_true", help="print the counts only")
    args = ap.parse_args()
    if not os.path.isdir(args.root):
        sys.exit("include_order: no folder " + args.root)

    files = read_tree(args.root)
    upward, other = [], []
    graph = defaultdict(set)
    lines_total = 0
    for rel in sorted(files):
        src_area = area_of(rel)
        src_mod = module_of(rel, files)
        graph[src_mod]
        for lineno, target in files[rel]:
            dest = resolve(rel, target, files)
            if dest is None:
                continue
            dst_mod = module_of(dest, files)
            if dst_mod != src_mod:
                graph[src_mod].add(dst_mod)
            dst_area = area_of(dest)
            if src_area is None or dst_area is None:
                other.append((rel, lineno, dest))
                continue
            if src_area == dst_area:
                continue
            lines_total += 1
            if LEVEL[dst_area] > LEVEL[src_area]:
                upward.append((rel, lineno, dest))

    comps = strongly_connected(graph)
    up_files = {r for r, _, _ in upward}

    print("area order: " + " < ".join(AREAS))
    print("feature order: " + " < ".join(FEATURES))
    print("modules: %d; include lines between areas: %d" % (len(graph), lines_total))
    print("upward includes: %d lines from %d files" % (len(upward), len(up_files)))
    print("circles among modules: %d (%d modules in them)" % (len(comps), sum(len(c) for c in comps)))
    per_pair = defaultdict(int)
    for rel, _, dest in upward:
        per_pair[(area_of(rel), area_of(dest))] += 1
    for (a, b), n in sorted(per_pair.items(), key=lambda kv: (LEVEL[kv[0][0]], kv[0])):
        print("  %-7s -> %-8s %d" % (a, b, n))
    if args.summary:
        return

    def listing(title, rows):
        if not rows:
            return
        print("\n" + title)
        for rel, lineno, dest in rows:
            print("  c/%s:%d  ->  %s" % (rel, lineno, dest))

    listing("Upward includes (an area including one above it):", upward)
    listing("Files outside the areas:", other)
    if comps:
        print("\nCircles (modules that reach each other through includes):")
        for comp in sorted(comps, key=len, reverse=True):
            print("  %d modules: %s" % (len(comp), " ".join(comp)))


if __name__ == "__main__":
    main()
