"""The user's code: compiled under its own file name, run in a fresh namespace, its errors as records."""

import ast
import builtins
import linecache
import os
import traceback

from .tvxf import write_tvxf
from .wire import tag

USER_FILE = "<string>"


def user_line(tb):
    line = None
    for frame, lineno in traceback.walk_tb(tb):
        if frame.f_code.co_filename == USER_FILE:
            line = lineno
    return line


def user_traceback(e):
    """The traceback from the first frame of the user's code: the driver's own frames are left out."""
    tb = e.__traceback__
    while tb is not None and tb.tb_frame.f_code.co_filename != USER_FILE:
        tb = tb.tb_next
    if tb is None and not (isinstance(e, SyntaxError) and e.filename == USER_FILE):
        tb = e.__traceback__  # raised by the driver itself: its frames say where
    return "".join(traceback.format_exception(type(e), e, tb))


def error_record(e):
    """The exception as the application reports it: class, message with the user's line, traceback."""
    name = type(e).__name__
    if isinstance(e, MemoryError):
        name = "MemoryError"  # numpy raises a subclass of its own
    text = user_traceback(e)
    if isinstance(e, SyntaxError) and e.filename == USER_FILE:
        return {"type": name, "message": str(e), "line": e.lineno, "traceback": text}
    line = user_line(e.__traceback__)
    msg = str(e)
    if isinstance(e, KeyError) and len(e.args) == 1:
        msg = repr(e.args[0])
    if line is not None:
        msg = "%s (line %d)" % (msg, line)
    return {"type": name, "message": msg, "line": line, "traceback": text}


def compile_user(code):
    linecache.cache[USER_FILE] = (len(code), None, code.splitlines(True), USER_FILE)
    return compile(code, USER_FILE, "exec")


def fresh_namespace():
    import numpy as np
    import pandas as pd

    return {"__name__": "__tvx_user__", "__builtins__": builtins, "pd": pd, "np": np}


def last_function(code):
    names = [n.name for n in ast.parse(code).body if isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef))]
    return names[-1] if names else None


class UserError(Exception):
    def __init__(self, record):
        super().__init__(record["message"])
        self.record = record


def call_user(fn, *args, **kwargs):
    try:
        return fn(*args, **kwargs)
    except BaseException as e:  # noqa: B902 - the user's exit and interrupts are reported too
        raise UserError(error_record(e))


def exec_user(code, ns):
    try:
        exec(compile_user(code), ns)
    except BaseException as e:  # noqa: B902
        raise UserError(error_record(e))


def result_of(value, frames, folder):
    import pandas as pd

    if isinstance(value, pd.Series):
        value = value.to_frame(name=value.name if value.name is not None else "value")
    if isinstance(value, pd.DataFrame):
        write_tvxf(value, os.path.join(folder, "out_0.tvxf"))
        frames.append("out_0.tvxf")
        return {"kind": "frame"}
    if value is None:
        return {"kind": "none"}
    return {"kind": "value", "value_text": str(value)}


def parse_python(code):
    """Top-level names of a text, read with ast.parse and never executed."""
    try:
        tree = ast.parse(code, USER_FILE)
    except SyntaxError as e:
        return {"ok": False, "error": {"type": type(e).__name__, "message": e.msg, "line": e.lineno, "col": e.offset}}
    names = []
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            names.append({"kind": "def", "name": node.name, "line": node.lineno, "col": node.col_offset})
        elif isinstance(node, ast.Assign) and len(node.targets) == 1 and isinstance(node.targets[0], ast.Name):
            entry = {"kind": "assign", "name": node.targets[0].id, "line": node.lineno, "col": node.col_offset}
            v = node.value
            literal = isinstance(v, ast.Constant) and (v.value is None or isinstance(v.value, (bool, int, float, str)))
            entry["literal"] = literal
            entry["value"] = tag(v.value) if literal else None
            if isinstance(v, ast.Constant) and (v.value is Ellipsis or isinstance(v.value, (bytes, complex))):
                entry["unstorable"] = "ellipsis" if v.value is Ellipsis else type(v.value).__name__
            names.append(entry)
    return {"ok": True, "names": names}
