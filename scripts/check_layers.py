#!/usr/bin/env python3
"""Checks that every #include of core/ and src/ points to the same or a lower layer.

The layers, the allowed exceptions and the public core headers (the only core headers src/ may include) are
the tables of LAYERS.md. Exit status 0 when every include keeps the order and src/ includes only public core
headers, 1 when one does not (each reported as "file:line: ..."), 2 when the table itself is wrong.

  check_layers.py [--root DIR] [--layers FILE]   check the tree
  check_layers.py --graph [--root DIR]           list folder -> folder include edges and cycles
"""

import argparse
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


class LayerError(Exception):
    pass


def read_layers(path, with_public=False):
    """Returns ({root: [folder, ...] lowest first}, {(file, target_root, target_folder): reason}), and with
    with_public also [(line, pattern of a public core header relative to the core's source folder), ...]."""
    layers = {name: [] for name, _, _ in ROOTS}
    exceptions = {}
    public = None
    section = None
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except OSError as e:
        raise LayerError(f"cannot read the layer table {path}: {e.strerror}")
    for no, line in enumerate(lines, 1):
        heading = re.match(r"^##\s+(.*?)\s*$", line)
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
    return problems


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
    print("layers: every include keeps the order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
