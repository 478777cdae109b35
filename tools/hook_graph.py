#!/usr/bin/env python3
"""Count the hooks that carry calls between the areas, and the circles they make.

A lower area that must reach up calls through a hook: a function pointer, or
a table of them, that an upper area fills at start-up. c/app/ch_plug.cpp
plugs most of them; features also register their own functions with a lower
module (a usage's operations, an option's reader and writer, a document's
freeing). Each hook and the function plugged into it is a pair; the hook's
owner is the module whose setter takes it (the module that calls through
it), the pair's target the module of the function plugged in. A function
of ch_plug.cpp itself (a small adapter, a lambda) counts as the functions
it calls.

This prints:
  - the pairs plugged in ch_plug.cpp, how many call an area above the
    owner's, how many join two modules of one area, and the upward ones by
    pair of areas; then the same for the registrations elsewhere;
  - the circles (strongly connected components) among the modules when each
    plugged hook counts as a call from its owner to its target, on top of
    the modules' own calls: from the core's object files (nm) when a build
    folder is given, else from the includes. It says how many modules are
    in the largest circle and whether any circle crosses areas;
  - per hook owner, the calls written in other modules to its forwarding
    functions (one of at most two statements that calls through a hook, or
    one that hands a table out), and how many come from an area above the
    owner's: those go down into it only to be sent back up.
With --list it also lists every pair, with the line that plugs it.

With --check it is instead the test that keeps the order of the calls: over
the core's object files, every name an object of one area uses that another
object of the core defines must be defined in that area or one below it
(the order is in tools/mvareas.py). It prints each name that is not and
exits 1 if there is one. Hooks are function pointers, so a call through one
is no name and passes; a direct call upward fails.

Usage:
  python3 tools/hook_graph.py [--build DIR] [--plug FILE ...] [--list]
  python3 tools/hook_graph.py --check (--build DIR | --objects FILE.o ...)
"""

import argparse
import os
import re
import signal
import sys
from collections import defaultdict

sys.dont_write_bytecode = True  # nothing written into the source tree when a test runs this
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mvareas  # noqa: E402
from mvareas import LEVEL, area_of, may_use  # noqa: E402

IDENT = re.compile(r"[A-Za-z_]\w*")
SETTER = re.compile(r"\b(\w*(?:Set|Register|Plug|Install)\w*)\s*\(")
KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "static_cast", "reinterpret_cast", "const_cast",
    "decltype", "alignof", "catch", "new", "delete", "nullptr", "true", "false", "NULL", "void", "const",
    "static", "struct", "auto", "operator", "this", "do", "else", "case", "default", "noexcept",
}


# ---- Reading C++ well enough -----------------------------------------------

def strip_code(text):
    """The text with comments, the insides of string and character literals
    and preprocessor lines blanked out, every newline kept (so offsets still
    give line numbers)."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#" or (line_start and c in " \t" and text[i:].lstrip(" \t").startswith("#")):
            # a preprocessor line, with its continuations
            j = i
            while j < n:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                if k > 0 and text[k - 1] == "\\":
                    out.append(" " * (k - j) + "\n")
                    j = k + 1
                    continue
                out.append(" " * (k - j))
                j = k
                break
            i = j
            line_start = False
            continue
        if c == "/" and text.startswith("//", i):
            k = text.find("\n", i)
            k = n if k < 0 else k
            out.append(" " * (k - i))
            i = k
            continue
        if c == "/" and text.startswith("/*", i):
            k = text.find("*/", i + 2)
            k = n if k < 0 else k + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:k]))
            i = k
            continue
        if c in "\"'":
            if c == "'" and i > 0 and (text[i - 1].isalnum()):
                out.append(c)  # a digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + (c if j - i >= 2 else ""))
            i = j
            continue
        out.append(c)
        line_start = c == "\n" or (line_start and c in " \t")
        i += 1
    return "".join(out)


def matching(text, pos):
    """The offset just past the bracket that closes the one at pos."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    stack = [pairs[text[pos]]]
    i = pos + 1
    n = len(text)
    while i < n and stack:
        c = text[i]
        if c in pairs:
            stack.append(pairs[c])
        elif c in ")}]":
            if c == stack[-1]:
                stack.pop()
        i += 1
    return i


def split_top(text):
    """The items of a list separated by commas outside brackets, stripped."""
    items, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "({[":
            depth += 1
        elif c in ")}]":
            depth -= 1
        elif c == "," and depth == 0:
            items.append((start, text[start:i]))
            start = i + 1
    items.append((start, text[start:]))
    out = []
    for off, item in items:
        lead = len(item) - len(item.lstrip())
        if item.strip():
            out.append((off + lead, item.strip()))
    return out


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


QUALIFIER = re.compile(r"\s*\b(const|noexcept|override|final)\s*$")


def head_of_definition(head):
    """A statement head without the qualifiers and trailing return type after its parameter list."""
    head = head[-3000:].rstrip()
    arrow = head.rfind("->")
    if arrow >= 0 and ")" not in head[arrow:]:
        head = head[:arrow].rstrip()
    while True:
        m = QUALIFIER.search(head[-20:])
        if not m:
            return head
        head = head[: len(head) - len(m.group(0))].rstrip()


def find_functions(code):
    """The functions a stripped file defines at namespace scope: name ->
    (static?, body start, body end, head start)."""
    funcs = {}
    i, n = 0, len(code)
    head_start = 0
    tokens = re.compile(r"[;{}]")
    while True:
        m = tokens.search(code, i)
        if not m:
            break
        pos = m.start()
        if code[pos] in ";}":
            i = head_start = pos + 1
            continue
        head = code[head_start:pos]
        words = head.split()
        if words[:1] == ["namespace"] or head.strip().startswith('extern "'):
            i = head_start = pos + 1  # transparent
            continue
        end = matching(code, pos)
        stripped = head_of_definition(head)
        if stripped.endswith(")") and "=" not in stripped.split("(")[0]:
            # the name before the parameter list
            depth, k = 0, len(stripped) - 1
            while k >= 0:
                if stripped[k] == ")":
                    depth += 1
                elif stripped[k] == "(":
                    depth -= 1
                    if depth == 0:
                        break
                k -= 1
            before = stripped[:k].rstrip()
            nm = re.search(r"(\w+)$", before)
            if nm and nm.group(1) not in KEYWORDS:
                static = bool(re.search(r"\bstatic\b", before)) or "[[maybe_unused]]" in before
                funcs.setdefault(nm.group(1), (static, pos, end, head_start))
        i = head_start = end
        # a definition of a variable with an initialiser ends in ';' after '}'
    return funcs


def macro_functions(raw, code):
    """The functions a file defines through its own function-like macros
    (CFG_FLAG(CfgOptionQuiet, 0)): name -> (static?, the macro's other
    arguments, which stand for the body)."""
    found = {}
    for m in re.finditer(r"^\s*#\s*define\s+(\w+)\(([^)]*)\)((?:.*\\\n)*.*)", raw, re.M):
        params = [p.strip() for p in m.group(2).split(",")]
        body = m.group(3)
        if "{" not in body:
            continue
        for idx, p in enumerate(params):
            if not re.search(r"\b%s\s*\(" % re.escape(p), body):
                continue
            static = bool(re.search(r"\bstatic\b[^;{}]*\b%s\s*\(" % re.escape(p), body))
            for call in re.finditer(r"\b%s\s*\(" % re.escape(m.group(1)), code):
                args = split_top(code[call.end() : matching(code, call.end() - 1) - 1])
                if len(args) > idx and IDENT.fullmatch(args[idx][1]):
                    rest = " ".join(a for i, (_, a) in enumerate(args) if i != idx)
                    found.setdefault(args[idx][1], (static, rest))
            break
    return found


def parse_members(body):
    """The members of a struct body in order: [(name, type name or None)]."""
    fields = []
    for member in body.split(";"):
        member = member.strip()
        if not member:
            continue
        fp = re.search(r"\(\s*\*\s*(\w+)\s*\)", member)
        if fp:
            fields.append((fp.group(1), None))
            continue
        member = re.sub(r"\[[^\]]*\]|=.*$|\{.*\}", "", member, flags=re.S).strip()
        words = [w for w in IDENT.findall(member) if w not in ("const", "struct", "unsigned", "volatile")]
        if len(words) >= 2:
            fields.append((words[-1], words[-2]))
        elif len(words) == 1:
            fields.append((words[0], None))
    return fields


def find_structs(code):
    """Struct types a stripped header defines: name -> [(field, type)] in order."""
    structs = {}
    for m in re.finditer(r"\b(typedef\s+)?struct\s+(\w+)?\s*\{", code):
        start = m.end() - 1
        end = matching(code, start)
        name = m.group(2)
        if m.group(1):
            after = re.match(r"\s*(\w+)\s*;", code[end:])
            if after:
                name = after.group(1)
        if name:
            structs.setdefault(name, parse_members(code[start + 1 : end - 1]))
    return structs


def opening(text, pos):
    """The offset of the bracket that opens the one closing at pos."""
    closes = {")": "(", "}": "{", "]": "["}
    stack = [closes[text[pos]]]
    i = pos - 1
    while i >= 0 and stack:
        c = text[i]
        if c in closes:
            stack.append(closes[c])
        elif c in "({[" and c == stack[-1]:
            stack.pop()
            if not stack:
                return i
        i -= 1
    return 0


def prototypes(code):
    """Parameter names of the functions a stripped header declares."""
    protos = {}
    for m in re.finditer(r"\b(\w+)\s*\(", code):
        name = m.group(1)
        if name in KEYWORDS or name in protos:
            continue
        end = matching(code, m.end() - 1)
        if not re.match(r"\s*;", code[end:]):
            continue
        names = []
        for _, param in split_top(code[m.end() : end - 1]):
            fp = re.search(r"\(\s*\*\s*(\w+)\s*\)", param)
            words = IDENT.findall(re.sub(r"\(.*\)", "", param)) if not fp else [fp.group(1)]
            names.append(words[-1] if words else "")
        protos[name] = names
    return protos


# ---- The sources --------------------------------------------------------------

class Sources:
    """What the tools read of the source tree: per file its stripped text,
    its module and area, the struct types and prototypes of the headers, and
    (without object files) the functions each module defines."""

    def __init__(self, repo):
        self.repo = repo
        self.files = mvareas.read_tree(os.path.join(repo, "c"))
        self.code = {}
        self.raw = {}
        self.structs = {}  # struct type -> [(field, type)], from the headers
        self.protos = {}  # function -> its parameters' names, from the headers
        for key in self.files:
            path = os.path.join(repo, mvareas.source_path(key))
            with open(path, encoding="utf-8", errors="replace") as f:
                self.raw[key] = f.read()
            self.code[key] = strip_code(self.raw[key])
            if key.endswith(".h"):
                for name, fields in find_structs(self.code[key]).items():
                    self.structs.setdefault(name, fields)
                for name, params in prototypes(self.code[key]).items():
                    self.protos.setdefault(name, params)
        self._defs = {}

    def module(self, key):
        return mvareas.module_of(key, self.files)

    def definitions(self, key):
        if key not in self._defs:
            self._defs[key] = find_functions(self.code[key])
        return self._defs[key]

    def function_modules(self):
        """Name -> module of every function defined outside a static scope."""
        where = {}
        for key in sorted(self.files):
            if not key.endswith(".cpp"):
                continue
            for name, (static, *_rest) in self.definitions(key).items():
                if not static:
                    where.setdefault(name, self.module(key))
            for name, (static, _) in macro_functions(self.raw[key], self.code[key]).items():
                if not static:
                    where.setdefault(name, self.module(key))
        return where


# ---- The pairs --------------------------------------------------------------

class Pair:
    """One function plugged into one hook."""

    def __init__(self, key, line, owner, hook, function, targets):
        self.key = key            # the file that plugs it
        self.line = line
        self.owner = owner        # module calling through the hook
        self.hook = hook          # Table.field, or Setter.parameter
        self.function = function  # as written where it is plugged
        self.targets = targets    # {module: [functions]} it reaches

    def kind(self):
        """upward, same area, own module, downward, or glue (reaches no module)."""
        own = area_of(self.owner)
        if not self.targets:
            return "glue"
        areas = {area_of(m) for m in self.targets}
        if any(not may_use(own, a) for a in areas):
            return "upward"
        if any(m != self.owner and area_of(m) == own for m in self.targets):
            return "same area"
        if set(self.targets) == {self.owner}:
            return "own module"
        return "downward"

    def highest_area(self):
        return max((area_of(m) for m in self.targets), key=lambda a: LEVEL[a])


class PlugReader:
    """Finds the pairs one file plugs."""

    def __init__(self, src, where, data_where, key, through_helpers):
        self.src = src
        self.where = where        # function name -> module, for the core's public functions
        self.data_where = data_where  # the same for the core's global variables
        self.key = key
        self.module = src.module(key)
        self.code = src.code[key]
        self.through = through_helpers
        self.defs = src.definitions(key)
        self.helper_text = {name: self.code[d[1] : d[2]] for name, d in self.defs.items()}
        for name, (_, rest) in macro_functions(src.raw[key], self.code).items():
            self.helper_text.setdefault(name, rest)
        self.tables = self._tables()

    # -- what an expression plugs --

    def is_function(self, name):
        return name in self.helper_text or name in self.where

    def targets_of(self, expr, seen=None):
        """{module: [functions]} an expression plugged into a hook reaches."""
        seen = set() if seen is None else seen
        expr = expr.strip()
        if expr.startswith("&"):
            expr = expr[1:].strip()
        if expr.startswith("["):
            return self._reached(expr, seen)
        if IDENT.fullmatch(expr) is None:
            return {}
        if expr in self.helper_text and (self.through or expr not in self.where):
            if not self.through:
                return {self.module: [expr]}
            if expr in seen:
                return {}
            seen.add(expr)
            return self._reached(self.helper_text[expr], seen)
        if expr in self.where:
            return {self.where[expr]: [expr]}
        return {}

    def _reached(self, body, seen):
        found = defaultdict(list)
        for m in IDENT.finditer(body):
            name = m.group(0)
            if name in self.helper_text and name not in seen:
                seen.add(name)
                for mod, fns in self._reached(self.helper_text[name], seen).items():
                    found[mod] += [f for f in fns if f not in found[mod]]
            elif name in self.where and self.where[name] != self.module:
                if name not in found[self.where[name]]:
                    found[self.where[name]].append(name)
        return dict(found)

    def plugs_something(self, expr):
        expr = expr.strip().lstrip("&").strip()
        return expr.startswith("[") or (IDENT.fullmatch(expr) is not None and self.is_function(expr))

    # -- tables --

    def _tables(self):
        """Every table variable of the file: (name, offset, type, [(label, expr, offset)])."""
        tables = []
        code = self.code
        # Type name = { ... };   and   struct { ... } name[] = { ... };
        declarator = re.compile(r"(\w+|\})\s*(?:\*\s*)?\b(\w+)\s*(\[\s*\w*\s*\])?\s*$")
        for m in re.finditer(r"=\s*\{", code):
            if code[m.start() - 1 : m.start()] in "=!<>+-*/%&|^":
                continue
            window = code[max(0, m.start() - 200) : m.start()]
            d = declarator.search(window)
            if d is None or window[: d.start()].rstrip().endswith("."):
                continue
            open_at = m.end() - 1
            body = code[open_at + 1 : matching(code, open_at) - 1]
            if d.group(1) == "}":
                # an unnamed struct: its members are just before
                close = m.start() - len(window) + d.start()
                type_name = None
                fields = parse_members(code[opening(code, close) + 1 : close])
            else:
                type_name = d.group(1)
                fields = self.src.structs.get(type_name, [])
            entries = self._entries(body, open_at + 1, fields, "", bool(d.group(3)))
            tables.append([d.group(2), m.start() - len(window) + d.start(), type_name, entries])
        # Type name;   or   Type name{};   then name.field = expr;
        for m in re.finditer(r"\b(\w+)\s+(\w+)\s*(\{\s*\})?\s*;", code):
            if m.group(1) in self.src.structs:
                tables.append([m.group(2), m.start(), m.group(1), []])
        tables.sort(key=lambda t: t[1])
        for m in re.finditer(r"\b(\w+)((?:\s*\.\s*\w+)+)\s*=(?!=)\s*([^;]+);", code):
            var, path, expr = m.group(1), re.sub(r"\s", "", m.group(2))[1:], m.group(3)
            table = self.table_named(var, m.start(), tables)
            if table is not None:
                table[3].append((path, expr.strip(), m.start(3)))
            elif self.plugs_something(expr):
                # a field of another module's table, set here directly
                tables.append([var, m.start(), None, [(path, expr.strip(), m.start(3))], "global"])
        return tables

    def _entries(self, body, offset, fields, prefix, is_array):
        """(label, expression, offset) of each leaf of an initialiser; fields
        are the [(name, type)] of the record (of each element, for an array)."""
        entries = []
        for idx, (off, item) in enumerate(split_top(body)):
            field_type = None
            sub_fields = fields
            dm = re.match(r"\.\s*(\w+)\s*=\s*", item)
            if is_array:
                label = "[%d]" % idx
            elif dm:
                label, item, off = dm.group(1), item[dm.end() :], off + dm.end()
                field_type = dict(fields).get(label)
            elif idx < len(fields):
                label, field_type = fields[idx]
            else:
                label = "#%d" % (idx + 1)
            if not is_array:
                sub_fields = self.src.structs.get(field_type, [])
            full = prefix + ("." if prefix and not label.startswith("[") else "") + label
            if item.startswith("{"):
                sub = item[1 : matching(item, 0) - 1]
                entries += self._entries(sub, offset + off + 1, sub_fields, full, False)
            else:
                entries.append((full, item, offset + off))
        return entries

    def table_named(self, name, pos, tables=None):
        """The latest table of that name declared before pos (locals of two functions may share a name)."""
        best = None
        for t in self.tables if tables is None else tables:
            if t[0] == name and t[1] <= pos and len(t) == 4:
                best = t
        return best

    # -- the pairs --

    def pairs(self):
        out = []
        code = self.code
        for m in SETTER.finditer(code):
            setter = m.group(1)
            # a module filling a table of its own plugs nothing into another
            if setter not in self.where or (self.where[setter] == self.module and not self.through):
                continue
            owner = self.where[setter]
            close = matching(code, m.end() - 1)
            args = split_top(code[m.end() : close - 1])
            params = self.src.protos.get(setter, [])
            for idx, (off, arg) in enumerate(args):
                pos = m.end() + off
                name = arg.lstrip("&").strip()
                table = self._table_for_arg(name, pos)
                if table is not None:
                    tname = table[2] or table[0]
                    member = re.sub(r"\s", "", name).partition(".")[2]
                    for label, expr, epos in table[3]:
                        if member and not re.match(r"(\[\d+\]\.)?%s(\.|$)" % re.escape(member), label):
                            continue
                        if self.plugs_something(expr):
                            out.append(self._pair(epos, owner, tname + ("" if label.startswith("[") else ".") + label, expr))
                elif self.plugs_something(arg):
                    pname = params[idx] if idx < len(params) and params[idx] else "#%d" % (idx + 1)
                    out.append(self._pair(pos, owner, "%s(%s)" % (setter, pname), arg))
        for t in self.tables:
            if len(t) == 5:  # fields of another module's table set directly
                owner = self.data_where.get(t[0])
                if owner is None:
                    continue
                for label, expr, epos in t[3]:
                    out.append(self._pair(epos, owner, "%s.%s" % (t[0], label), expr))
        return out

    def _table_for_arg(self, name, pos):
        """The table an argument names: a variable, or a member of the
        variable of a range-for over a table (for (auto &c : table) Set(&c.ops))."""
        if IDENT.fullmatch(name):
            return self.table_named(name, pos)
        mm = re.fullmatch(r"(\w+)\s*\.\s*[\w.]+", name)
        if not mm:
            return None
        var = mm.group(1)
        loops = list(re.finditer(r"\bfor\s*\([^:;()]*\b%s\s*:\s*(\w+)\s*\)" % re.escape(var), self.code[:pos]))
        if loops:
            return self.table_named(loops[-1].group(1), pos)
        return None

    def _pair(self, pos, owner, hook, expr):
        return Pair(self.key, line_of(self.code, pos), owner, hook, expr.strip(), self.targets_of(expr))


# ---- The report ---------------------------------------------------------------

def summarize(title, pairs, out):
    kinds = defaultdict(int)
    per_areas = defaultdict(int)
    per_module_pair = defaultdict(int)
    for p in pairs:
        k = p.kind()
        kinds[k] += 1
        if k == "upward":
            per_areas[(area_of(p.owner), p.highest_area())] += 1
        if k == "same area":
            for m in p.targets:
                if m != p.owner and area_of(m) == area_of(p.owner):
                    per_module_pair[(p.owner, m)] += 1
    out.append("%s: %d" % (title, len(pairs)))
    out.append("  calling an area above the hook owner's:    %d" % kinds["upward"])
    out.append("  joining two modules of one area:            %d" % kinds["same area"])
    out.append("  calling down, or back into the owner:       %d" % (kinds["downward"] + kinds["own module"]))
    out.append("  calling no module (an adapter of ch_plug):  %d" % kinds["glue"])
    if per_areas:
        out.append("  upward, by owner's area -> highest area reached:")
        for (a, b), n in sorted(per_areas.items(), key=lambda kv: (LEVEL[kv[0][0]], LEVEL[kv[0][1]])):
            out.append("    %-7s -> %-8s %d" % (a, b, n))
    per_table = defaultdict(lambda: defaultdict(int))
    for p in pairs:
        table = re.split(r"[.(\[]", p.hook, 1)[0]
        per_table[(table, p.owner)][p.kind()] += 1
    if per_table:
        out.append("  by table or setter (owner): pairs, upward, within one area:")
        for (table, owner), kinds in sorted(per_table.items(), key=lambda kv: (-sum(kv[1].values()), kv[0])):
            out.append("    %-28s %-18s %3d %3d %3d" % (table, owner, sum(kinds.values()), kinds["upward"],
                                                    kinds["same area"]))
    if per_module_pair:
        out.append("  within one area, by pair of modules:")
        for (a, b), n in sorted(per_module_pair.items(), key=lambda kv: (-kv[1], kv[0])):
            out.append("    %-18s -> %-18s %d" % (a, b, n))


def circles(graph, title, out):
    comps = mvareas.strongly_connected(graph)
    comps.sort(key=len, reverse=True)
    crossing = [c for c in comps if len({area_of(m) for m in c}) > 1]
    largest = comps[0] if comps else []
    out.append("%s: %d circles; largest %d of %d modules%s; %d circle%s cross%s areas"
               % (title, len(comps), len(largest), len(graph),
                  " (areas: %s)" % ", ".join(sorted({area_of(m) for m in largest}, key=LEVEL.get)) if largest else "",
                  len(crossing), "" if len(crossing) == 1 else "s", "es" if len(crossing) == 1 else ""))
    return comps


def with_hooks(base, pairs):
    graph = defaultdict(set)
    for m, outs in base.items():
        graph[m] |= outs
    for p in pairs:
        graph[p.owner]
        for m in p.targets:
            if m != p.owner:
                graph[p.owner].add(m)
                graph[m]
    return graph


def forwarders(src, pairs):
    """Per hook owner, its functions that pass a call on through a hook of
    one of its tables (a body of at most two statements calling .field( or
    ->field( of a plugged field: a longer one is a function of its own that
    uses a hook on the way) or hand a table out (a header's Table *Name(...))."""
    fields, types = defaultdict(set), defaultdict(set)
    for p in pairs:
        m = re.match(r"(\w+)\.(?:.*\.)?(\w+)$", p.hook)
        if m:
            types[p.owner].add(m.group(1))
            fields[p.owner].add(m.group(2))
    found = defaultdict(set)
    for key in sorted(src.files):
        owner = src.module(key)
        if owner not in fields:
            continue
        code = src.code[key]
        if key.endswith(".cpp"):
            through = re.compile(r"(?:\.|->)\s*(?:%s)\s*\(" % "|".join(sorted(fields[owner])))
            for name, (static, start, end, _) in src.definitions(key).items():
                if not static and code.count(";", start, end) <= 2 and through.search(code, start, end):
                    found[owner].add(name)
        else:
            hands = re.compile(r"\b(?:%s)\s*\*\s*(\w+)\s*\(" % "|".join(sorted(types[owner])))
            found[owner] |= {m.group(1) for m in hands.finditer(code)}
    return found


def forwarded_calls(src, pairs, plug_keys, out):
    """The calls the other modules make through the owners' forwarding
    functions, counted where they are written; those from an area above the
    owner's go down into it only to be sent back up."""
    found = forwarders(src, pairs)
    if not any(found.values()):
        return
    out.append("calls through the hook owners' forwarding functions (call sites in the sources):")
    for owner in sorted(found, key=lambda m: (LEVEL[area_of(m)], m)):
        names = found[owner]
        if not names:
            continue
        call = re.compile(r"\b(?:%s)\s*\(" % "|".join(sorted(names)))
        per_module = defaultdict(int)
        for key in sorted(src.files):
            if key in plug_keys or src.module(key) == owner or area_of(key) is None:
                continue
            n = len(call.findall(src.code[key]))
            if n:
                per_module[src.module(key)] += n
        above = {m: n for m, n in per_module.items() if LEVEL[area_of(m)] > LEVEL[area_of(owner)]}
        out.append("  %-18s %3d functions; %4d calls from %3d modules; from above %s: %d%s" % (
            owner, len(names), sum(per_module.values()), len(per_module), area_of(owner), sum(above.values()),
            " (" + ", ".join("%s %d" % (m, n) for m, n in sorted(above.items(), key=lambda kv: (-kv[1], kv[0]))[:6])
            + ")" if above else ""))


def report(args):
    repo = os.path.abspath(args.root)
    src = Sources(repo)
    if args.build:
        paths = mvareas.core_objects(args.build)
        if not paths:
            sys.exit("hook_graph: no object files of the core under " + args.build)
        objects = mvareas.Objects(paths, src.files, args.build)
        where = objects.function_modules()
        data_where = objects.function_modules(data=True)
        base = objects.call_graph()
        edges = "calls between the core's object files (nm)"
    else:
        where = src.function_modules()
        data_where = {}
        base = mvareas.include_graph(src.files)
        edges = "includes (give --build DIR for the calls)"
    # data tables another module exports (for Table.field = function set directly)
    for key, code in src.code.items():
        if key.endswith(".h"):
            for m in re.finditer(r"\bextern\s+(?:const\s+)?\w+\s*\*?\s*(\w+)\s*;", code):
                data_where.setdefault(m.group(1), src.module(key))

    plug_keys = []
    for p in args.plug:
        key = os.path.relpath(os.path.abspath(p), os.path.join(repo, "c")).replace(os.sep, "/")
        if key not in src.files:
            sys.exit("hook_graph: %s is not a source of c/" % p)
        plug_keys.append(key)
    plugged = []
    for key in plug_keys:
        plugged += PlugReader(src, where, data_where, key, True).pairs()
    elsewhere = []
    for key in sorted(src.files):
        if key in plug_keys or not key.endswith(".cpp") or area_of(key) is None:
            continue
        if not SETTER.search(src.code[key]):
            continue
        elsewhere += PlugReader(src, where, data_where, key, False).pairs()

    out = ["area order: " + mvareas.ORDER_TEXT, ""]
    summarize("hook/function pairs plugged in " + ", ".join("c/" + k for k in plug_keys), plugged, out)
    out.append("")
    summarize("pairs a module registers itself elsewhere (usages, options, freeing, ...)", elsewhere, out)
    out.append("")
    out.append("modules: %d; edges between them from %s" % (len(base), edges))
    circles(base, "without hooks", out)
    main_comps = circles(with_hooks(base, plugged), "with the hooks of " + ", ".join(plug_keys), out)
    all_graph = with_hooks(base, plugged + elsewhere)
    all_comps = circles(all_graph, "with every hook and registration", out)
    for label, comps in (("with the plugged hooks", main_comps), ("with every hook", all_comps)):
        if comps:
            big = comps[0]
            per_area = defaultdict(int)
            for m in big:
                per_area[area_of(m)] += 1
            out.append("largest circle %s, by area: %s" % (label, ", ".join(
                "%s %d" % (a, per_area[a]) for a in sorted(per_area, key=LEVEL.get))))
    # the upward pairs that close a circle: their target reaches back to their owner
    comp_of = {}
    for i, c in enumerate(main_comps):
        for m in c:
            comp_of[m] = i
    closing = [p for p in plugged if p.kind() == "upward"
               and any(comp_of.get(m, -1) == comp_of.get(p.owner, -2) for m in p.targets)]
    out.append("upward plugged pairs whose target reaches back to the owner: %d" % len(closing))
    out.append("")
    forwarded_calls(src, plugged + elsewhere, plug_keys, out)
    if args.list:
        for title, pairs in (("Plugged pairs", plugged), ("Registered elsewhere", elsewhere)):
            out.append("")
            out.append(title + " (file:line  owner  hook = function -> modules reached):")
            for p in sorted(pairs, key=lambda p: (p.key, p.line)):
                reach = "; ".join("%s (%s)" % (m, ", ".join(f)) for m, f in sorted(p.targets.items())) or "-"
                out.append("  %s:%d  %-10s %s %s = %s -> %s" % (mvareas.source_path(p.key), p.line, p.kind(),
                           p.owner, p.hook, p.function if len(p.function) < 40 else p.function[:37] + "...", reach))
        if main_comps:
            out.append("")
            out.append("Largest circle with the plugged hooks:")
            out.append("  " + " ".join(main_comps[0]))
    print("\n".join(out))


def check(args):
    # CMake passes a target's objects as one argument, separated by ";"
    paths = [p for arg in args.objects or [] for p in arg.split(";") if p]
    if args.build:
        paths += mvareas.core_objects(args.build)
    if not paths:
        sys.exit("hook_graph: no object files to check (give --build DIR or --objects)")
    missing = [p for p in paths if not os.path.exists(p)]
    if missing:
        sys.exit("hook_graph: no object file %s (build the core first)" % missing[0])
    repo = os.path.abspath(args.root)
    objects = mvareas.Objects(paths, None, args.build)
    if not objects.paths:
        sys.exit("hook_graph: none of the object files lies in an area")
    refs = list(objects.references())
    if not refs:
        sys.exit("hook_graph: the objects use no name of each other; nm read nothing")
    wrong = []
    for obj, name, owner in refs:
        if not may_use(objects.area[obj], objects.area[owner]):
            wrong.append((obj, name, owner))
    if wrong:
        objects.demangle(name for _, name, _ in wrong)
        print("hook_graph: %d name%s used above the area that defines %s (order: %s):"
              % (len(wrong), "" if len(wrong) == 1 else "s", "it" if len(wrong) == 1 else "them",
                 mvareas.ORDER_TEXT))
        # one line for each object and the object it reaches up to
        grouped = defaultdict(list)
        for obj, name, owner in wrong:
            grouped[(obj, owner)].append(objects.plain_name(name))
        for (obj, owner), names in grouped.items():
            print("  %s: %s (%s) uses %s, defined in %s (%s)" % (
                mvareas.first_line_naming(repo, objects.key[obj], names[0]), objects.key[obj].split("/")[-1],
                objects.area[obj], ", ".join(names), mvareas.source_path(objects.key[owner]), objects.area[owner]))
        sys.exit(1)
    print("hook_graph: %d objects, %d uses of each other's names, none upward" % (len(objects.paths), len(refs)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--root", default=os.path.join(here, ".."), help="the source tree (default: this checkout)")
    ap.add_argument("--build", help="a build folder: read the core's object files there with nm")
    ap.add_argument("--plug", nargs="+", help="the files that plug the hooks (default: c/app/ch_plug.cpp)")
    ap.add_argument("--list", action="store_true", help="list every pair and the largest circle")
    ap.add_argument("--check", action="store_true",
                    help="check that no object uses a name defined in an area above its own; exit 1 if one does")
    ap.add_argument("--objects", nargs="+", help="with --check: the object files to check")
    args = ap.parse_args()
    if args.plug is None:
        args.plug = [os.path.join(args.root, "c", "app", "ch_plug.cpp")]
    if args.check:
        check(args)
    else:
        report(args)


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quietly, when read through head
    main()
