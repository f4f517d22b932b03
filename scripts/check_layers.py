#!/usr/bin/env python3
"""Checks that every #include of core/ and src/ points to the same or a lower layer, and that the project's
Python keeps its module order and size.

The layers, the allowed exceptions, the public core headers (the only core headers src/ may include) and the
Python modules' layers are the tables of LAYERS.md. Every import between project Python modules points to a
module of the same or a lower layer, with no cycle, and no C++ or Python file has more than FILE_LINE_LIMIT lines.
Exit status 0 when all of that holds, 1 when something does not (each reported as "file:line: ..."), 2 when
the table itself is wrong.

  check_layers.py [--root DIR] [--layers FILE]   check the tree
  check_layers.py --graph [--root DIR]           list folder -> folder include edges, module import edges and
                                                 cycles
"""

import argparse
import ast
import fnmatch
import os
import re
import sys
from collections import defaultdict

# Source roots: (name used in LAYERS.md, folder below the root, include prefix that reaches it).
ROOTS = [("core", "core/tavrixcore", "tavrixcore/"), ("src", "src", "")]
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".cxx")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
UI_HEADER_RE = re.compile(r"^ui_(\w+)\.h$")
# Folders of the project's Python below the root; files under PY_DATA are resources for the user, held to the
# size limit only.
PY_ROOTS = ("core", "src", "app", "scripts")
PY_DATA = ("src/resources/",)
FILE_LINE_LIMIT = 780


class LayerError(Exception):
    pass


def table_lines(path):
    """The lines of the layer table as (number, line, the match of a "## " heading or None)."""
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except OSError as e:
        raise LayerError(f"cannot read the layer table {path}: {e.strerror}")
    return [(no, line, re.match(r"^##\s+(.*?)\s*$", line)) for no, line in enumerate(lines, 1)]


def read_layers(path, with_public=False):
    """Returns ({root: [folder, ...] lowest first}, {(file, target_root, target_folder): reason}), and with
    with_public also [(line, pattern of a public core header relative to the core's source folder), ...]."""
    layers = {name: [] for name, _, _ in ROOTS}
    exceptions = {}
    public = None
    section = None
    for no, line, heading in table_lines(path):
        if heading:
            title = heading.group(1).strip("`").lower()
            section = None
            for name, folder, _ in ROOTS:
                if title in (name, folder, folder + "/"):
                    section = name
            if title.startswith("allowed exceptions"):
                section = "exceptions"
            if title.startswith("public core headers"):
                section = "public"
                public = public or []
            continue
        if section is None or not line.startswith("|") or re.match(r"^\|[\s:|-]+\|?$", line):
            continue
        cells = [c.strip().strip("`") for c in line.strip().strip("|").split("|")]
        if section == "public":
            if cells[0].lower() == "folder":
                continue
            names = [n.strip().strip("`") for n in cells[1].split(",")] if len(cells) > 1 else []
            if not cells[0] or not all(names) or not names:
                raise LayerError(f"{path}:{no}: a public header row needs a folder and its headers like a.h, b_*.h")
            public.extend((no, f"{cells[0].strip('/')}/{n}") for n in names)
            continue
        if section == "exceptions":
            if cells[0].lower() == "file":
                continue
            if len(cells) < 2 or "/" not in cells[1]:
                raise LayerError(f"{path}:{no}: an exception row needs a file and a target like src/widgets")
            root, _, folder = cells[1].partition("/")
            if root not in layers:
                raise LayerError(f"{path}:{no}: unknown root '{root}' in '{cells[1]}'")
            exceptions[(cells[0], root, folder.strip("/"))] = cells[2] if len(cells) > 2 else ""
        else:
            if cells[0].lower() in ("layer", "folder", "#"):
                continue
            folder = cells[1] if len(cells) > 1 and cells[0].isdigit() else cells[0]
            folder = folder.strip("/")
            if folder in layers[section]:
                raise LayerError(f"{path}:{no}: folder '{folder}' is listed twice")
            layers[section].append(folder)
    for name, _, _ in ROOTS:
        if not layers[name]:
            raise LayerError(f"{path}: no layer table for '{name}'")
    if not with_public:
        return layers, exceptions
    if public is None:
        raise LayerError(f"{path}: no list of public core headers")
    return layers, exceptions, public


def source_files(root_dir, sub):
    base = os.path.join(root_dir, sub)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames.sort()
        for f in sorted(filenames):
            if f.endswith(SOURCE_EXT):
                full = os.path.join(dirpath, f)
                yield full, os.path.relpath(full, base).replace(os.sep, "/")


def resolve(root_dir, file_path, target, folders):
    """Maps an include to (root name, folder, path below the root's source folder), or None for a file outside
    core/ and src/ (Qt, std, duckdb)."""
    local = os.path.normpath(os.path.join(os.path.dirname(file_path), target))
    for name, sub, prefix in ROOTS:
        base = os.path.normpath(os.path.join(root_dir, sub))
        if os.path.exists(local) and local.startswith(base + os.sep):
            rel = os.path.relpath(local, base).replace(os.sep, "/")
            return (name, rel.split("/")[0], rel) if "/" in rel else None
    for name, sub, prefix in ROOTS:
        if prefix and target.startswith(prefix):
            rest = target[len(prefix):]
            return (name, rest.split("/")[0], rest) if "/" in rest else None
        if not prefix and "/" in target and target.split("/")[0] in folders[name]:
            return name, target.split("/")[0], target
    ui = UI_HEADER_RE.match(os.path.basename(target))
    if ui and os.path.exists(os.path.join(root_dir, "src", "forms", ui.group(1) + ".ui")):
        return "src", "forms", "forms/" + os.path.basename(target)
    return None


def includes(root_dir, folders):
    """Yields (file relative to root_dir, line, text, (root, folder) of the file, (root, folder) of the target,
    path of the target below its root's source folder)."""
    for name, sub, _ in ROOTS:
        for full, rel in source_files(root_dir, sub):
            if "/" not in rel:
                continue
            here = (name, rel.split("/")[0])
            with open(full, encoding="utf-8", errors="replace") as fh:
                for no, line in enumerate(fh, 1):
                    m = INCLUDE_RE.match(line)
                    if not m:
                        continue
                    there = resolve(root_dir, full, m.group(1), folders)
                    if there and there[:2] != here:
                        yield f"{sub}/{rel}", no, m.group(1), here, there[:2], there[2]


def root_rank(name):
    return [n for n, _, _ in ROOTS].index(name)


def check(root_dir, layers_path):
    layers, exceptions, public = read_layers(layers_path, with_public=True)
    table = os.path.basename(layers_path)
    problems = []
    core_base = os.path.join(root_dir, next(sub for name, sub, _ in ROOTS if name == "core"))
    core_headers = sorted(rel for _, rel in source_files(core_base, "") if rel.endswith((".h", ".hpp")))
    for no, pattern in public:
        if not any(fnmatch.fnmatchcase(h, pattern) for h in core_headers):
            problems.append(f"{table}:{no}: public core header {pattern} does not exist: remove it")
    for name, sub, _ in ROOTS:
        base = os.path.join(root_dir, sub)
        if not os.path.isdir(base):
            continue
        for entry in sorted(os.listdir(base)):
            if os.path.isdir(os.path.join(base, entry)) and entry not in layers[name]:
                if any(True for _ in source_files(base, entry)):
                    problems.append(f"{sub}/{entry}: folder has no layer: add it to {os.path.basename(layers_path)}")
    used = set()
    for rel, no, text, here, there, header in includes(root_dir, layers):
        if here[0] == "src" and there[0] == "core" and not any(fnmatch.fnmatchcase(header, p) for _, p in public):
            problems.append(f'{rel}:{no}: include of a core internal "{text}": src may include only the public '
                            f"core headers (see {table})")
        if there[1] not in layers[there[0]] or here[1] not in layers[here[0]]:
            continue  # reported above as a folder without a layer
        lower = (root_rank(there[0]), layers[there[0]].index(there[1])) < (
            root_rank(here[0]), layers[here[0]].index(here[1]))
        if lower:
            continue
        key = (rel, there[0], there[1])
        if key in exceptions:
            used.add(key)
            continue
        problems.append(f'{rel}:{no}: upward include "{text}": {here[0]}/{here[1]} may not include '
                        f"{there[0]}/{there[1]} (see {os.path.basename(layers_path)})")
    for key in sorted(set(exceptions) - used):
        problems.append(f"{os.path.basename(layers_path)}: exception {key[0]} -> {key[1]}/{key[2]} is no longer "
                        "needed: remove it")
    return problems + oversized_cpp(root_dir) + check_python(root_dir, layers_path)[0]


def read_python_layers(path):
    """Returns {module path below the root: (layer, line of its row)} from the "Python" table (none without it)."""
    modules = {}
    section = False
    for no, line, heading in table_lines(path):
        if heading:
            section = heading.group(1).strip("`").lower() == "python"
            continue
        if not section or not line.startswith("|") or re.match(r"^\|[\s:|-]+\|?$", line):
            continue
        cells = [c.strip().strip("`") for c in line.strip().strip("|").split("|")]
        if cells[0].lower() in ("layer", "#"):
            continue
        if len(cells) < 2 or not cells[0].isdigit() or not cells[1].endswith(".py"):
            raise LayerError(f"{path}:{no}: a Python row needs a layer number and a module like scripts/a.py")
        if cells[1] in modules:
            raise LayerError(f"{path}:{no}: module '{cells[1]}' is listed twice")
        modules[cells[1]] = (int(cells[0]), no)
    return modules


def python_files(root_dir):
    """Yields the project's Python files as paths below root_dir, sorted."""
    for top in PY_ROOTS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root_dir, top)):
            dirnames[:] = sorted(d for d in dirnames if d != "__pycache__")
            for f in sorted(filenames):
                if f.endswith(".py"):
                    yield os.path.relpath(os.path.join(dirpath, f), root_dir).replace(os.sep, "/")


def module_file(root_dir, base, dotted):
    """The project file of a dotted module name below the folder base (a path below root_dir), or None."""
    path = "/".join([base] + dotted.split(".")) if base else dotted.replace(".", "/")
    for candidate in (path + ".py", path + "/__init__.py"):
        if os.path.isfile(os.path.join(root_dir, candidate)):
            return candidate
    return None


def python_imports(root_dir, rel):
    """Yields (line, statement text, imported project file) for each import of a project module by rel; the
    folder of the file is where its plain imports are found (as for a script), relative imports climb from it.
    Raises SyntaxError for a file Python cannot read."""
    with open(os.path.join(root_dir, rel), encoding="utf-8", errors="replace") as fh:
        text = fh.read()
    here = os.path.dirname(rel)
    for node in ast.walk(ast.parse(text, rel)):
        if isinstance(node, ast.Import):
            for alias in node.names:
                parts = alias.name.split(".")
                for i in range(1, len(parts) + 1):
                    target = module_file(root_dir, here, ".".join(parts[:i]))
                    if target:
                        yield node.lineno, f"import {alias.name}", target
        elif isinstance(node, ast.ImportFrom):
            base = here
            for _ in range(max(0, node.level - 1)):
                base = os.path.dirname(base)
            shown = "from " + "." * node.level + (node.module or "") + " import "
            if node.module:
                target = module_file(root_dir, base, node.module)
                if target:
                    yield node.lineno, shown + ", ".join(a.name for a in node.names), target
                base = "/".join([base] + node.module.split(".")) if base else node.module.replace(".", "/")
                if not target:
                    continue
            for alias in node.names:
                # A submodule of the package; with "from . import name", else a name of the package itself.
                target = module_file(root_dir, base, alias.name)
                if target is None and not node.module:
                    target = module_file(root_dir, os.path.dirname(base), os.path.basename(base)) if base else None
                if target:
                    yield node.lineno, shown + alias.name, target


def too_long(rel, count):
    return f"{rel}:{FILE_LINE_LIMIT + 1}: {count} lines, more than the {FILE_LINE_LIMIT}-line limit: split the file by meaning"


def oversized_cpp(root_dir):
    """The C++ files of core/, src/ and app/ over the size limit."""
    problems = []
    for top in ("core", "src", "app"):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root_dir, top)):
            dirnames.sort()
            for f in sorted(filenames):
                if not f.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, f)
                with open(path, encoding="utf-8", errors="replace") as fh:
                    count = sum(1 for _ in fh)
                if count > FILE_LINE_LIMIT:
                    problems.append(too_long(os.path.relpath(path, root_dir), count))
    return problems


def check_python(root_dir, layers_path):
    """The Python problems of the tree: files over the size limit, modules without a row or rows without a
    module, imports that point upward, import cycles."""
    table = os.path.basename(layers_path)
    layers = read_python_layers(layers_path)
    problems = []
    files = list(python_files(root_dir))
    for module, (_, no) in sorted(layers.items()):
        if not os.path.isfile(os.path.join(root_dir, module)):
            problems.append(f"{table}:{no}: Python module {module} does not exist: remove it")
    edges = defaultdict(list)
    for rel in files:
        with open(os.path.join(root_dir, rel), encoding="utf-8", errors="replace") as fh:
            count = sum(1 for _ in fh)
        if count > FILE_LINE_LIMIT:
            problems.append(too_long(rel, count))
        data = rel.startswith(PY_DATA)
        if rel not in layers and not data:
            problems.append(f"{rel}: Python module has no layer: add it to {table}")
        try:
            imports = list(python_imports(root_dir, rel))
        except SyntaxError as e:
            problems.append(f"{rel}:{e.lineno or 1}: cannot read the imports: {e.msg}")
            continue
        for no, text, target in imports:
            edges[(rel, target)].append(no)
            if rel not in layers or target not in layers:
                continue  # a module without a row is reported above
            if layers[target][0] > layers[rel][0]:
                problems.append(f'{rel}:{no}: upward import "{text}": {rel} (layer {layers[rel][0]}) may not '
                                f"import {target} (layer {layers[target][0]}) (see {table})")
    adj = defaultdict(set)
    for a, b in edges:
        adj[a].add(b)
    for comp in strongly_connected(adj):
        # A cycle through layers has an upward import, reported above.
        if (len(comp) > 1 or comp[0] in adj[comp[0]]) and len({layers[m][0] for m in comp if m in layers}) <= 1:
            first = min(comp)
            path = cycle_path(adj, set(comp), first)
            no = edges[(path[0], path[1])][0]
            problems.append(f"{first}:{no}: import cycle: {' -> '.join(path)}")
    return problems, edges


def cycle_path(adj, comp, start):
    """A shortest import path from start back to itself inside one strongly connected group."""
    prev, queue = {}, [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(adj[v]):
            if w not in comp or w in prev:
                continue
            prev[w] = v
            if w == start:
                path = [start]
                while path[-1] != start or len(path) == 1:
                    path.append(prev[path[-1]])
                return list(reversed(path))
            queue.append(w)
    return [start, start]


def graph(root_dir, layers_path):
    try:
        layers, _ = read_layers(layers_path)
    except LayerError:
        layers = {name: sorted(os.listdir(os.path.join(root_dir, sub))) for name, sub, _ in ROOTS}
    edges = defaultdict(list)
    for rel, no, _, here, there, _ in includes(root_dir, layers):
        edges[("/".join(here), "/".join(there))].append(f"{rel}:{no}")
    adj = defaultdict(set)
    for a, b in edges:
        adj[a].add(b)
    for (a, b), where in sorted(edges.items()):
        print(f"{a} -> {b} ({len(where)}): {' '.join(where[:4])}{' ...' if len(where) > 4 else ''}")
    for comp in strongly_connected(adj):
        if len(comp) > 1:
            print("cycle: " + " ".join(sorted(comp)))
    try:
        _, imports = check_python(root_dir, layers_path)
    except LayerError:
        return
    adj = defaultdict(set)
    for (a, b), lines in sorted(imports.items()):
        adj[a].add(b)
        print(f"{a} -> {b} ({len(lines)}): {' '.join(f'{a}:{no}' for no in lines)}")
    for comp in strongly_connected(adj):
        if len(comp) > 1 or comp[0] in adj[comp[0]]:
            print("cycle: " + " ".join(sorted(comp)))


def strongly_connected(adj):
    index, low, stack, on, out = {}, {}, [], set(), []
    nodes = sorted(set(adj) | {b for v in adj.values() for b in v})

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(adj[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            out.append(comp)

    for v in nodes:
        if v not in index:
            visit(v)
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(here), help="repository root")
    parser.add_argument("--layers", help="layer table (default: ROOT/LAYERS.md)")
    parser.add_argument("--graph", action="store_true", help="list folder include edges and cycles")
    args = parser.parse_args()
    layers_path = args.layers or os.path.join(args.root, "LAYERS.md")
    if args.graph:
        graph(args.root, layers_path)
        return 0
    try:
        problems = check(args.root, layers_path)
    except LayerError as e:
        print(e, file=sys.stderr)
        return 2
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layer problem(s)", file=sys.stderr)
        return 1
    print(f"layers: every include and import keeps the order; no C++ or Python file has more than {FILE_LINE_LIMIT} "
          "lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
