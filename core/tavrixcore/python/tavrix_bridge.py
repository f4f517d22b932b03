"""Tavrix Python bridge: the TVXF frame format, the one-shot operations and the persistent session.

Modes:
  probe              print the versions of Python and its data packages
  run <folder>       run <folder>/request.json on <folder>/in_*.tvxf, write result.json and out_*.tvxf
  session            answer requests "TVX1 <json>" read from standard input, one per line
Replies that the application reads are lines beginning with the record separator and "TVX1 ".
"""

import ast
import contextlib
import io
import json
import linecache
import math
import os
import struct
import sys
import traceback
import warnings

RS = "\x1eTVX1 "
MAGIC = b"TVXF"
USER_FILE = "<string>"
OUTPUT_CAP = 1 << 20

_real_stdout = sys.stdout


def reply(obj):
    _real_stdout.write(RS + json.dumps(obj, ensure_ascii=True) + "\n")
    _real_stdout.flush()


# ---- packages


class NotConfigured(Exception):
    pass


def need(module, package, feature):
    try:
        return __import__(module)
    except ImportError:
        raise NotConfigured("%s need %s: install %s" % (feature, module, package))


def version_of(module):
    try:
        return getattr(__import__(module), "__version__", "")
    except Exception:
        return None


def probe():
    return {
        "python": "%d.%d.%d" % sys.version_info[:3],
        "pandas": version_of("pandas"),
        "numpy": version_of("numpy"),
        "scipy": version_of("scipy"),
        "sklearn": version_of("sklearn"),
    }


# ---- tagged values


def tag(v):
    import numpy as np

    if v is None:
        return None
    if isinstance(v, (bool, np.bool_)):
        return {"bool": bool(v)}
    if isinstance(v, (int, np.integer)):
        return {"int": str(int(v))}
    if isinstance(v, (float, np.floating)):
        f = float(v)
        if math.isnan(f):
            return None
        return {"float": repr(f)}
    if isinstance(v, str):
        return {"str": v}
    if isinstance(v, (list, tuple)):
        return {"list": [tag(x) for x in v]}
    try:
        import pandas as pd

        if v is pd.NaT or v is pd.NA:
            return None
        if isinstance(v, pd.Timestamp):
            return {"datetime": v.isoformat()}
    except ImportError:
        pass
    return {"str": str(v)}


def untag(t):
    if t is None:
        return None
    if "bool" in t:
        return bool(t["bool"])
    if "int" in t:
        return int(t["int"])
    if "float" in t:
        return float(t["float"])
    if "str" in t:
        return t["str"]
    if "list" in t:
        return [untag(x) for x in t["list"]]
    if "datetime" in t:
        import pandas as pd

        return pd.Timestamp(t["datetime"])
    raise ValueError("Unknown value tag %r" % (t,))


# ---- TVXF


def _align8(n):
    return (n + 7) & ~7


def read_tvxf(path):
    import numpy as np
    import pandas as pd

    with open(path, "rb") as f:
        raw = f.read()
    if raw[:4] != MAGIC:
        raise ValueError("%s is not a TVXF frame" % path)
    version, _flags, hlen = struct.unpack_from("<HHI", raw, 4)
    if version != 1:
        raise ValueError("TVXF version %d is not supported" % version)
    head = json.loads(raw[12 : 12 + hlen].decode("utf-8"))
    bufs = head["buffers"]
    n = head["nrows"]

    def buf(i, dtype, count):
        if i is None:
            return None
        b = bufs[i]
        return np.frombuffer(raw, dtype=dtype, count=count, offset=b["offset"])

    def texts(spec, valid):
        offs = buf(spec["offsets"], "<i8", n + 1)
        b = bufs[spec["data"]]
        data = raw[b["offset"] : b["offset"] + b["length"]]
        s = data.decode("utf-8", "replace")
        src = s if len(s) == len(data) else None
        o = offs.tolist()
        if src is not None:
            out = [src[o[i] : o[i + 1]] for i in range(n)]
        else:
            out = [data[o[i] : o[i + 1]].decode("utf-8", "replace") for i in range(n)]
        if valid is not None:
            for i in np.flatnonzero(~valid).tolist():
                out[i] = None
        arr = np.empty(n, dtype=object)
        arr[:] = out
        return arr

    arrays = []
    for c in head["columns"]:
        dt = c["dtype"]
        vb = c.get("validity")
        valid = buf(vb, "u1", n).astype(bool) if vb is not None else None
        if dt in ("object", "category"):
            vals = texts(c, valid)
            arrays.append(pd.Categorical(vals) if dt == "category" else vals)
        elif dt == "bool":
            vals = buf(c["data"], "u1", n).astype(bool)
            arrays.append(vals if valid is None else pd.arrays.BooleanArray(vals, ~valid))
        elif dt.startswith("int") or dt.startswith("uint"):
            npdt = np.dtype(dt).newbyteorder("<")
            vals = buf(c["data"], npdt, n).astype(np.dtype(dt), copy=True)
            arrays.append(vals if valid is None else pd.arrays.IntegerArray(vals, ~valid))
        elif dt in ("float32", "float64"):
            vals = buf(c["data"], np.dtype(dt).newbyteorder("<"), n).astype(np.dtype(dt), copy=True)
            if valid is not None:
                vals[~valid] = np.nan
            arrays.append(vals)
        elif dt in ("datetime64[ns]", "timedelta64[ns]"):
            vals = buf(c["data"], "<i8", n).astype(np.int64, copy=True)
            if valid is not None:
                vals[~valid] = np.iinfo(np.int64).min
            vals = vals.view(dt)
            tz = c.get("tz") or ""
            if tz and dt.startswith("datetime"):
                vals = pd.DatetimeIndex(vals).tz_localize("UTC").tz_convert(tz).array
            arrays.append(vals)
        else:
            raise ValueError("Unknown TVXF column type %r" % dt)

    ix = head["index"]
    if ix["kind"] == "range":
        index = pd.RangeIndex(n)
    elif ix["kind"] == "int64":
        index = pd.Index(buf(ix["data"], "<i8", n).astype(np.int64), dtype="int64")
    else:
        index = pd.Index(texts(ix, None), dtype=object)
    df = pd.DataFrame({i: a for i, a in enumerate(arrays)}, index=index)
    df.columns = [c["name"] for c in head["columns"]]
    return df


def _text_of(v):
    import pandas as pd

    if v is None:
        return None
    if isinstance(v, str):
        return v
    if isinstance(v, float) and math.isnan(v):
        return None
    if isinstance(v, (bytes, bytearray)):
        return bytes(v).decode("utf-8", "replace")
    if isinstance(v, (list, dict)):
        return json.dumps(v, ensure_ascii=False, default=str)
    try:
        if pd.isna(v):
            return None
    except (TypeError, ValueError):
        pass
    return str(v)


def _encode_texts(values):
    """values: a list of str or None -> (offsets int64 array, data bytes, validity or None)."""
    import numpy as np

    n = len(values)
    valid = np.fromiter((v is not None for v in values), dtype=np.uint8, count=n)
    present = values if valid.all() else ["" if v is None else v for v in values]
    joined = "".join(present)
    try:
        data = joined.encode("utf-8")
    except UnicodeEncodeError:
        data = None
    if data is not None and len(data) == len(joined):
        # ASCII only: character lengths are byte lengths
        offs = np.zeros(n + 1, dtype=np.int64)
        np.cumsum(np.fromiter(map(len, present), dtype=np.int64, count=n), out=offs[1:])
        return offs, data, (None if valid.all() else valid)
    enc = [v.encode("utf-8", "replace") for v in present]
    lens = np.fromiter((len(b) for b in enc), dtype=np.int64, count=n)
    offs = np.zeros(n + 1, dtype=np.int64)
    np.cumsum(lens, out=offs[1:])
    return offs, b"".join(enc), (None if valid.all() else valid)


def _prepare_index(df):
    import pandas as pd

    idx = df.index
    if isinstance(idx, pd.MultiIndex) or any(name is not None for name in idx.names):
        df = df.reset_index()
        idx = df.index
    return df, idx


def frame_parts(df):
    """The header entries and buffers of a frame (the index rules first)."""
    import numpy as np
    import pandas as pd
    from pandas.api import types as pt

    df, idx = _prepare_index(df)
    names = [str(c) for c in df.columns]
    seen = set()
    for name in names:
        if name in seen:
            raise ValueError("Duplicate column name '%s' in the result" % name)
        seen.add(name)
    n = len(df)
    buffers = []

    def add(b):
        if b is None:
            return None
        if isinstance(b, np.ndarray):
            b = np.ascontiguousarray(b)
        buffers.append(b)
        return len(buffers) - 1

    if isinstance(idx, pd.RangeIndex) and idx.start == 0 and idx.step == 1:
        index = {"kind": "range"}
    elif pt.is_integer_dtype(idx.dtype):
        index = {"kind": "int64", "data": add(idx.to_numpy().astype("<i8"))}
    else:
        offs, data, _ = _encode_texts(["" if v is None else str(v) for v in idx.tolist()])
        index = {"kind": "text", "offsets": add(offs), "data": add(data)}

    columns = []
    for j, name in enumerate(names):
        s = df.iloc[:, j]
        dt = s.dtype
        col = {"name": name}
        if isinstance(dt, pd.CategoricalDtype):
            texts = [_text_of(v) for v in s.astype(object).tolist()]
            offs, data, valid = _encode_texts(texts)
            col.update(dtype="category", offsets=add(offs), data=add(data), validity=add(valid))
        elif pt.is_bool_dtype(dt):
            if isinstance(dt, np.dtype):
                col.update(dtype="bool", data=add(s.to_numpy().astype(np.uint8)), validity=None)
            else:
                mask = s.isna().to_numpy()
                vals = s.to_numpy(dtype=bool, na_value=False).astype(np.uint8)
                col.update(dtype="bool", data=add(vals), validity=add(None if not mask.any() else (~mask).astype(np.uint8)))
        elif pt.is_integer_dtype(dt):
            npdt = np.dtype(str(dt).lower())
            if isinstance(dt, np.dtype):
                col.update(dtype=str(npdt), data=add(s.to_numpy().astype(npdt.newbyteorder("<"))), validity=None)
            else:
                mask = s.isna().to_numpy()
                vals = s.to_numpy(dtype=npdt, na_value=0).astype(npdt.newbyteorder("<"))
                col.update(dtype=str(npdt), data=add(vals), validity=add(None if not mask.any() else (~mask).astype(np.uint8)))
        elif pt.is_float_dtype(dt):
            npdt = np.dtype("float32") if str(dt).lower() == "float32" else np.dtype("float64")
            vals = s.to_numpy(dtype=npdt, na_value=np.nan)
            mask = np.isnan(vals)
            if mask.any():
                vals = np.where(mask, 0, vals).astype(npdt)
            col.update(dtype=str(npdt), data=add(vals.astype(npdt.newbyteorder("<"))), validity=add(None if not mask.any() else (~mask).astype(np.uint8)))
        elif pt.is_datetime64_any_dtype(dt) or pt.is_timedelta64_dtype(dt):
            tz = ""
            if pt.is_datetime64tz_dtype(dt):
                tz = str(dt.tz)
                s = s.dt.tz_convert("UTC").dt.tz_localize(None)
            kind = "timedelta64[ns]" if pt.is_timedelta64_dtype(dt) else "datetime64[ns]"
            vals = s.to_numpy().astype(kind).view(np.int64)
            mask = s.isna().to_numpy()
            if mask.any():
                vals = np.where(mask, 0, vals)
            col.update(dtype=kind, data=add(vals.astype("<i8")), validity=add(None if not mask.any() else (~mask).astype(np.uint8)))
            if kind.startswith("datetime"):
                col["tz"] = tz
        else:
            values = s.tolist()
            kind = pt.infer_dtype(values, skipna=True)
            if kind == "string":
                texts = [v if isinstance(v, str) else None for v in values]
            else:
                texts = [_text_of(v) for v in values]
            offs, data, valid = _encode_texts(texts)
            col.update(dtype="object", offsets=add(offs), data=add(data), validity=add(valid))
        columns.append(col)
    return n, index, columns, buffers


def write_tvxf(df, path):
    n, index, columns, buffers = frame_parts(df)
    sizes = [b.nbytes if hasattr(b, "nbytes") else len(b) for b in buffers]

    def header(base):
        offsets, at = [], base
        for size in sizes:
            offsets.append({"offset": at, "length": size})
            at = _align8(at + size)
        return json.dumps({"nrows": n, "index": index, "columns": columns, "buffers": offsets}).encode("utf-8")

    base = 0
    while True:
        h = header(base)
        start = _align8(12 + len(h))
        if start == base:
            break
        base = start
    with open(path, "wb") as f:
        f.write(MAGIC + struct.pack("<HHI", 1, 0, len(h)) + h)
        f.write(b"\0" * (base - 12 - len(h)))
        for b, size in zip(buffers, sizes):
            f.write(b.tobytes() if hasattr(b, "tobytes") else b)
            f.write(b"\0" * (_align8(size) - size))


# ---- user code


def user_line(tb):
    line = None
    for frame, lineno in traceback.walk_tb(tb):
        if frame.f_code.co_filename == USER_FILE:
            line = lineno
    return line


def error_record(e):
    """The exception as the application reports it: class, message with the user's line, traceback."""
    name = type(e).__name__
    text = "".join(traceback.format_exception(type(e), e, e.__traceback__))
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

    return {"__name__": "__tvx_user__", "__builtins__": __builtins__, "pd": pd, "np": np}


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


def op_run_code(args, inputs, folder, frames):
    need("pandas", "python3-pandas", "Python code steps")
    ns = fresh_namespace()
    exec_user(args["code"], ns)
    entry = args.get("entry") or ""
    fn = ns.get(entry)
    if not callable(fn):
        raise UserError({"type": "NameError", "message": "The code defines no function '%s'" % entry, "line": None, "traceback": ""})
    return result_of(call_user(fn, inputs[0]), frames, folder)


def op_run_snippet(args, inputs, folder, frames):
    need("pandas", "python3-pandas", "Python code steps")
    code = args["code"]
    ns = fresh_namespace()
    exec_user(code, ns)
    name = last_function(code)
    if name is None:
        raise UserError({"type": "NameError", "message": "The snippet defines no function", "line": None, "traceback": ""})
    params = {p[0]: untag(p[1]) for p in args.get("params", [])}
    return result_of(call_user(ns[name], df=inputs[0], **params), frames, folder)


def udf_values(ns, function, df, warnings_as_errors):
    fn = ns.get(function)
    if not callable(fn):
        raise UserError({"type": "NameError", "message": "name '%s' is not defined" % function, "line": None, "traceback": ""})
    import pandas as pd

    cols = []
    for j in range(df.shape[1]):
        s = df.iloc[:, j].astype(object)
        cols.append([None if (v is None or v is pd.NaT or v is pd.NA or (isinstance(v, float) and math.isnan(v))) else v for v in s.tolist()])
    labels = df.index.tolist()
    out = []
    with warnings.catch_warnings():
        if warnings_as_errors:
            warnings.simplefilter("error")
        for i in range(len(df)):
            try:
                out.append(fn(*[c[i] for c in cols]))
            except BaseException as e:  # noqa: B902
                rec = error_record(e)
                rec["message"] = "%s at row label %s" % (rec["message"], labels[i])
                raise UserError(rec)
    return out


def infer_column(values, index):
    """A column of Python values typed by what it holds; integers and booleans stay so next to None."""
    import numpy as np
    import pandas as pd

    present = [v for v in values if v is not None and not (isinstance(v, float) and math.isnan(v))]
    kinds = {type(v) for v in present}
    if present and all(issubclass(k, (bool, np.bool_)) for k in kinds):
        return pd.Series(pd.array(values, dtype="boolean"), index=index)
    if present and all(issubclass(k, (int, np.integer)) and not issubclass(k, (bool, np.bool_)) for k in kinds):
        return pd.Series(pd.array(values, dtype="Int64"), index=index)
    return pd.Series(values, dtype=object, index=index).infer_objects()


def op_udf_column(args, inputs, folder, frames):
    pd = need("pandas", "python3-pandas", "User-defined functions")
    ns = fresh_namespace()
    for src in args.get("sources", []):
        exec_user(src, ns)
    values = udf_values(ns, args["function"], inputs[0], args.get("warnings_as_errors", False))
    result = pd.DataFrame({"result": infer_column(values, inputs[0].index)})
    write_tvxf(result, os.path.join(folder, "out_0.tvxf"))
    frames.append("out_0.tvxf")
    return {"kind": "frame"}


def op_interpolate(args, inputs, folder, frames):
    need("pandas", "python3-pandas", "Interpolation")
    method = args.get("method", "polynomial")
    if method in ("polynomial", "spline"):
        need("scipy", "python3-scipy", "Polynomial interpolation")
    df = inputs[0].copy()
    cols = args.get("columns") or []
    for c in cols:
        s = df[c]
        if s.dtype.kind not in "iuf":
            s = s.astype("float64")
        df[c] = s.astype("float64").interpolate(method=method, order=args.get("order", 2))
    write_tvxf(df, os.path.join(folder, "out_0.tvxf"))
    frames.append("out_0.tvxf")
    return {"kind": "frame"}


def op_not_supported(args, inputs, folder, frames):
    raise UserError({"type": "NOT_SUPPORTED", "message": "Building and using models is not available yet", "line": None, "traceback": ""})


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


FEATURES = {
    "run_code": "Python code steps",
    "run_snippet": "Python code steps",
    "udf_column": "User-defined functions",
    "interpolate": "Interpolation",
}

OPS = {
    "run_code": op_run_code,
    "run_snippet": op_run_snippet,
    "udf_column": op_udf_column,
    "interpolate": op_interpolate,
    "model_build": op_not_supported,
    "model_predict": op_not_supported,
    "model_meta": op_not_supported,
}


def run_folder(folder):
    with open(os.path.join(folder, "request.json"), encoding="utf-8") as f:
        req = json.load(f)
    result = {"status": "ok", "frames": [], "warnings": []}
    try:
        op = req["op"]
        if op == "parse_python":
            result.update(parse_python(req["args"]["code"]))
        else:
            fn = OPS.get(op)
            if fn is None:
                raise UserError({"type": "ValueError", "message": "Unknown operation '%s'" % op, "line": None, "traceback": ""})
            need("pandas", "python3-pandas", FEATURES.get(op, "Python code"))
            inputs = []
            i = 0
            while os.path.exists(os.path.join(folder, "in_%d.tvxf" % i)):
                inputs.append(read_tvxf(os.path.join(folder, "in_%d.tvxf" % i)))
                i += 1
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("default")
                result.update(fn(req.get("args", {}), inputs, folder, result["frames"]))
            result["warnings"] = [str(w.message) for w in caught]
    except NotConfigured as e:
        result = {"status": "error", "frames": [], "error": {"type": "NOT_CONFIGURED", "message": str(e), "traceback": "", "line": None}}
    except UserError as e:
        result = {"status": "error", "frames": [], "error": e.record}
    except BaseException as e:  # noqa: B902 - the driver's own failures are reported, never lost
        result = {"status": "error", "frames": [], "error": error_record(e)}
    sys.stdout.flush()
    sys.stderr.flush()
    with open(os.path.join(folder, "result.json"), "w", encoding="utf-8") as f:
        json.dump(result, f)


# ---- persistent session


class Session:
    def __init__(self):
        self.ns = None

    def namespace(self):
        if self.ns is None:
            need("pandas", "python3-pandas", "Python code")
            self.ns = fresh_namespace()
        return self.ns

    def handle(self, req):
        op = req.get("op")
        if op == "ping":
            return {"ok": True}
        if op == "parse":
            return parse_python(req["code"])
        out, err = io.StringIO(), io.StringIO()
        try:
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                if op == "warm":
                    self.namespace()
                    res = {"ok": True}
                elif op == "exec":
                    exec_user(req["code"], self.namespace())
                    res = {"ok": True}
                elif op == "eval":
                    ns = self.namespace()
                    try:
                        code = compile(req["expression"], USER_FILE, "eval")
                        value = eval(code, ns)
                    except BaseException as e:  # noqa: B902
                        raise UserError(error_record(e))
                    res = {"ok": True, "text": str(value)}
                elif op == "udf_eval":
                    ns = self.namespace()
                    for src in req.get("sources", []):
                        exec_user(src, ns)
                    fn = ns.get(req["function"])
                    if not callable(fn):
                        raise UserError({"type": "NameError", "message": "name '%s' is not defined" % req["function"], "line": None, "traceback": ""})
                    args = [untag(a) for a in req.get("args", [])]
                    with warnings.catch_warnings():
                        if req.get("warnings_as_errors", True):
                            warnings.simplefilter("error")
                        res = {"ok": True, "value": tag(call_user(fn, *args))}
                else:
                    res = {"ok": False, "error": {"type": "ValueError", "message": "Unknown request '%s'" % op}}
        except NotConfigured as e:
            res = {"ok": False, "error": {"type": "NOT_CONFIGURED", "message": str(e), "traceback": "", "line": None}}
        except UserError as e:
            res = {"ok": False, "error": e.record}
        res["stdout"] = out.getvalue()[:OUTPUT_CAP]
        res["stderr"] = err.getvalue()[:OUTPUT_CAP]
        return res

    def loop(self):
        reply({"ready": True})
        for line in sys.stdin:
            if not line.startswith("TVX1 "):
                continue
            try:
                req = json.loads(line[5:])
            except ValueError:
                continue
            try:
                res = self.handle(req)
            except BaseException as e:  # noqa: B902 - the loop answers every request
                res = {"ok": False, "error": error_record(e)}
            res["id"] = req.get("id")
            reply(res)


def main(argv):
    mode = argv[1] if len(argv) > 1 else ""
    if mode == "probe":
        reply(probe())
        return 0
    if mode == "run" and len(argv) > 2:
        run_folder(argv[2])
        return 0
    if mode == "session":
        Session().loop()
        return 0
    sys.stderr.write("usage: tavrix_bridge.py probe | run <folder> | session\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
