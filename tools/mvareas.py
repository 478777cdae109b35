"""The areas of Mirvak's sources, their order, and what the tools read of them.

Shared by tools/include_order.py and tools/hook_graph.py, so that the view
for people and the checks the tests run agree on one order:

    mirvak  <  cbt, plat  <  base  <  draw  <  text  <  shell
            <  zdl  <  dict  <  cards  <  convert  <  cave  <  app

An area may include and call only itself and the areas below it. "mirvak"
is the program-wide vocabulary at the top of c/ (mirvak.h, mirvak_integer.h
and mirvak.cpp, which holds the status records mirvak.h declares): the
platform layer returns those statuses too. The index engine (cbt/) and the
platform layer (plat/) lie below every area of c/ and use neither each
other nor anything of c/ but the vocabulary. Within c/ a module is ch_x.cpp
with ch_x.h, its private ch_x_int.h and its OS half ch_x_os.cpp; cbt/ and
plat/ are one module each (one interface header, many files behind it).

Files generated into the build (the radical start tables, the fast-curve
tables) belong to the highest area they include.
"""

import json
import os
import re
import shutil
import subprocess
import sys
from collections import defaultdict

# The areas from the lowest up; the areas of one step lie side by side.
STEPS = [["mirvak"], ["cbt", "plat"], ["base"], ["draw"], ["text"], ["shell"],
         ["zdl"], ["dict"], ["cards"], ["convert"], ["cave"], ["app"]]
LEVEL = {area: n for n, step in enumerate(STEPS) for area in step}
FEATURES = ["zdl", "dict", "cards", "convert", "cave"]
ORDER_TEXT = " < ".join(", ".join(step) for step in STEPS)
# The files at the top of c/: the program-wide vocabulary, and the
# program's entry, if it is ever put back there, as the application.
TOP_FILES = {"mirvak.h": "mirvak", "mirvak_integer.h": "mirvak", "mirvak.cpp": "mirvak", "mirvak_main.cpp": "app"}
# The folders beside c/ that are areas of their own.
OUTER = ("cbt", "plat")
SUFFIXES = ("_int", "_os")
SOURCE_EXT = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def may_use(src_area, dst_area):
    """Whether code of src_area may include or call code of dst_area."""
    return src_area == dst_area or LEVEL[dst_area] < LEVEL[src_area]


def area_of(rel):
    """The area of a source key (a path relative to c/, or cbt/x, plat/x), or None."""
    parts = rel.split("/")
    if len(parts) == 1:
        # a file at the top of c/, or a module named by its area alone
        return parts[0] if parts[0] in OUTER or parts[0] == "mirvak" else TOP_FILES.get(parts[0])
    return parts[0] if parts[0] in LEVEL else None


def read_tree(c_root):
    """Every source file of c/ and of cbt/ and plat/ beside it, keyed by its
    path relative to c/ (cbt/ and plat/ files as cbt/x and plat/x), with its
    include lines as (line number, target)."""
    files = {}
    roots = [(c_root, "")]
    parent = os.path.dirname(os.path.abspath(c_root))
    for outer in OUTER:
        if os.path.isdir(os.path.join(parent, outer)):
            roots.append((os.path.join(parent, outer), outer + "/"))
    for top, prefix in roots:
        for dirpath, _, names in os.walk(top):
            for name in names:
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, name)
                key = prefix + os.path.relpath(path, top).replace(os.sep, "/")
                incs = []
                with open(path, encoding="utf-8", errors="replace") as f:
                    for lineno, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            incs.append((lineno, m.group(1)))
                files[key] = incs
    return files


def is_private(key):
    """Whether a source key is a private header (ch_x_int.h, cbt_int.h, plat_posix_int.h)."""
    return key.endswith("_int.h")


def source_path(key):
    """The path of a source key relative to the repository."""
    return key if key.split("/")[0] in OUTER else "c/" + key


def resolve(key, target, files):
    """The source key an include names: beside the including file, then from
    the include roots c/, cbt/ and plat/; None for a file outside them."""
    here = os.path.dirname(key)
    cands = [os.path.normpath(os.path.join(here, target)).replace(os.sep, "/"), target]
    cands += [outer + "/" + target for outer in OUTER]
    for cand in cands:
        if cand in files:
            return cand
    return None


def module_of(key, known=None):
    """area/stem of a source key: ch_x.cpp, ch_x.h, ch_x_int.h and ch_x_os.cpp
    are one module, and cbt/ and plat/ are one module each. With known (a
    set of keys), a suffix is dropped only where the plain module exists."""
    top = key.split("/")[0]
    if top in OUTER:
        return top
    if TOP_FILES.get(key) == "mirvak":
        return "mirvak"
    stem = os.path.splitext(key)[0]
    for suffix in SUFFIXES:
        if stem.endswith(suffix):
            base = stem[: -len(suffix)]
            if known is None or base + ".h" in known or base + ".cpp" in known:
                return base
    return stem


def include_graph(files):
    """Module -> modules it includes, every module a key."""
    graph = defaultdict(set)
    for key in files:
        src = module_of(key, files)
        graph[src]
        for _, target in files[key]:
            dest = resolve(key, target, files)
            if dest is not None and module_of(dest, files) != src:
                graph[src].add(module_of(dest, files))
    return graph


def strongly_connected(graph):
    """Tarjan's algorithm, without recursion; the components of more than one node."""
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


# ---- Object files --------------------------------------------------------

# nm's kinds of a global definition a call or a read can bind to. Weak ones
# (W, V: inline functions and templates, emitted in every object that uses
# them) are left out: each object has its own copy.
STRONG = set("TDBRGSCi")


def object_key(path):
    """The source key of an object file of the core, from the path CMake gives
    it (.../mirvak_core.dir/c/text/ch_w.cpp.o -> text/ch_w.cpp), or None.
    Only the folders next to the file count, so a fixture tree laid out
    like c/ reads the same way."""
    parts = os.path.normpath(path).replace(os.sep, "/").split("/")
    name = parts[-1]
    if name.endswith(".o"):
        name = name[:-2]
    if len(parts) >= 2 and parts[-2] == "gen":
        return "gen/" + name
    if len(parts) >= 2 and parts[-2] in OUTER:
        return parts[-2] + "/" + name
    if len(parts) >= 3 and parts[-3] == "c":
        return parts[-2] + "/" + name
    if len(parts) >= 2 and parts[-2] == "c":
        return name
    return None


def generated_area(key, build_dir, files):
    """The area of a file generated into the build: the highest area it includes."""
    path = os.path.join(build_dir, key) if build_dir else None
    best = None
    if path and os.path.exists(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                if not m:
                    continue
                dest = resolve("gen/x.cpp", m.group(1), files) if files else m.group(1)
                area = area_of(dest) if dest else None
                if area and (best is None or LEVEL[area] > LEVEL[best]):
                    best = area
    return best


class Objects:
    """What nm says of a set of object files: per object its source key, area
    and module, the global names it defines and the ones it uses."""

    def __init__(self, paths, files=None, build_dir=None):
        self.paths = []
        self.key = {}
        self.area = {}
        self.module = {}
        for p in paths:
            key = object_key(p)
            if key is None:
                continue
            if key.startswith("gen/"):
                area = generated_area(key, build_dir or _build_dir_of(p), files)
                if area is None:
                    continue
                module = area + "/" + os.path.splitext(key[4:])[0]
            else:
                area = area_of(key)
                if area is None:
                    continue
                module = module_of(key, files)
            self.paths.append(p)
            self.key[p], self.area[p], self.module[p] = key, area, module
        self.defines = defaultdict(list)  # mangled name -> objects defining it
        self.uses = defaultdict(set)  # object -> mangled names it leaves undefined
        self.demangled = {}
        self.code = set()  # the defined names that are functions
        self._read()

    def _read(self):
        if not self.paths:
            return
        # LLVM's nm, where there is one, reads these objects in a third of the time
        out = _run([shutil.which("llvm-nm") or "nm", "-A", "-P"] + self.paths)
        for line in out.splitlines():
            # "path: name kind [value size]"; a path holds no ": " in our trees
            head, sep, rest = line.partition(": ")
            if not sep:
                continue
            fields = rest.split()
            if len(fields) < 2:
                continue
            name, kind = fields[0], fields[1]
            if kind == "U":
                self.uses[head].add(name)
            elif kind in STRONG:
                self.defines[name].append(head)
                if kind in "Ti":
                    self.code.add(name)

    def demangle(self, names):
        """Learn how the source spells the given names (one run of c++filt)."""
        names = sorted(n for n in set(names) if n not in self.demangled)
        plain = _run(["c++filt"], "\n".join(names) + "\n").splitlines() if names else []
        for mangled, text in zip(names, plain):
            self.demangled[mangled] = text

    def plain_name(self, mangled):
        """A defined name as the source spells it: WjTemp for WjTemp()."""
        if mangled not in self.demangled:
            self.demangle([mangled])
        return self.demangled.get(mangled, mangled).split("(")[0].strip()

    def function_modules(self, data=False):
        """Plain name -> module of every global function (or, with data, of
        every global variable)."""
        where = {}
        self.demangle(self.defines)
        for mangled, objs in self.defines.items():
            if (mangled in self.code) != data:
                where.setdefault(self.plain_name(mangled), self.module[objs[0]])
        return where

    def references(self):
        """Every (user object, name, defining object) between two objects."""
        for obj in self.paths:
            for name in sorted(self.uses.get(obj, ())):
                owners = self.defines.get(name)
                if owners and owners[0] != obj:
                    yield obj, name, owners[0]

    def call_graph(self):
        """Module -> modules whose names it uses."""
        graph = defaultdict(set)
        for obj in self.paths:
            graph[self.module[obj]]
        for obj, _, owner in self.references():
            if self.module[owner] != self.module[obj]:
                graph[self.module[obj]].add(self.module[owner])
        return graph


def _build_dir_of(obj_path):
    """The build folder an object of CMakeFiles/<target>.dir lies in."""
    parts = os.path.abspath(obj_path).split(os.sep)
    if "CMakeFiles" in parts:
        return os.sep.join(parts[: parts.index("CMakeFiles")])
    return None


def _run(cmd, stdin=None):
    try:
        res = subprocess.run(cmd, input=stdin, capture_output=True, text=True, check=False)
    except OSError as e:
        sys.exit("%s: cannot run %s: %s" % (os.path.basename(sys.argv[0]), cmd[0], e))
    if res.returncode != 0:
        sys.exit("%s: %s failed: %s" % (os.path.basename(sys.argv[0]), cmd[0], res.stderr.strip()[:500]))
    return res.stdout


def core_objects(build_dir):
    """The object files of the core in a build folder: those the build's
    compile commands make (so that the object of a source since removed is
    not read), or else every object in the core's folder."""
    top = os.path.join(build_dir, "CMakeFiles", "mirvak_core.dir") + os.sep
    found = set()
    try:
        with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
            commands = json.load(f)
    except (OSError, ValueError):
        commands = None
    for entry in commands or []:
        m = re.search(r"\s-o\s+(\S+)", entry.get("command", ""))
        out = entry.get("output") or (m.group(1) if m else None)
        if out:
            out = os.path.normpath(os.path.join(entry.get("directory", build_dir), out))
            if out.startswith(os.path.abspath(top)) and out.endswith(".o"):
                found.add(out)
    if not found:
        for dirpath, _, names in os.walk(top):
            found |= {os.path.join(dirpath, n) for n in names if n.endswith(".o")}
    return sorted(found)


def first_line_naming(repo, key, name):
    """The first line of a source file that names a symbol, as c/x/y.cpp:N, or the file alone."""
    path = os.path.join(repo, source_path(key))
    word = re.compile(r"\b%s\b" % re.escape(name))
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for lineno, line in enumerate(f, 1):
                if word.search(line):
                    return "%s:%d" % (source_path(key), lineno)
    except OSError:
        pass
    return source_path(key)
