"""Tavrix Python bridge: the TVXF frame format, the one-shot operations and the persistent session.

Modes:
  probe              print the versions of Python and its data packages
  run <folder>       run <folder>/request.json on <folder>/in_*.tvxf, write result.json and out_*.tvxf
  spare <kind>       import the packages of a kind ("frame": pandas; "model": pandas and scikit-learn), then
                     read one folder name from standard input and run it as "run" does; ends after that run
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

    # A writable buffer: the columns are views of it where their type allows, not copies.
    raw = bytearray(os.path.getsize(path))
    with open(path, "rb") as f:
        f.readinto(raw)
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
        data = memoryview(raw)[b["offset"] : b["offset"] + b["length"]]
        s = str(data, "utf-8", "replace")
        if len(s) == len(data) and "\0" not in s and n > 0:
            # ASCII: a NUL after every row, then one split
            marked = np.zeros(len(data) + n, dtype=np.uint8)
            keep = np.ones(len(marked), dtype=bool)
            keep[offs[1:] + np.arange(n)] = False
            marked[keep] = np.frombuffer(data, dtype=np.uint8)
            out = marked.tobytes().decode("ascii").split("\0")
            out.pop()
        elif len(s) == len(data):
            o = offs.tolist()
            out = [s[o[i] : o[i + 1]] for i in range(n)]
        else:
            o = offs.tolist()
            out = [str(data[o[i] : o[i + 1]], "utf-8", "replace") for i in range(n)]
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
            vals = buf(c["data"], npdt, n).astype(np.dtype(dt), copy=False)
            arrays.append(vals if valid is None else pd.arrays.IntegerArray(vals, ~valid))
        elif dt in ("float32", "float64"):
            vals = buf(c["data"], np.dtype(dt).newbyteorder("<"), n).astype(np.dtype(dt), copy=False)
            if valid is not None:
                vals[~valid] = np.nan
            arrays.append(vals)
        elif dt in ("datetime64[ns]", "timedelta64[ns]"):
            vals = buf(c["data"], "<i8", n).astype(np.int64, copy=False)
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
    if None in values:
        valid = np.fromiter((v is not None for v in values), dtype=np.uint8, count=n)
        present = ["" if v is None else v for v in values]
    else:
        valid = np.ones(n, dtype=np.uint8)
        present = values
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
                col.update(dtype=str(npdt), data=add(s.to_numpy().astype(npdt.newbyteorder("<"), copy=False)), validity=None)
            else:
                mask = s.isna().to_numpy()
                vals = s.to_numpy(dtype=npdt, na_value=0).astype(npdt.newbyteorder("<"), copy=False)
                col.update(dtype=str(npdt), data=add(vals), validity=add(None if not mask.any() else (~mask).astype(np.uint8)))
        elif pt.is_float_dtype(dt):
            npdt = np.dtype("float32") if str(dt).lower() == "float32" else np.dtype("float64")
            vals = s.to_numpy(dtype=npdt, na_value=np.nan)
            mask = np.isnan(vals)
            if mask.any():
                vals = np.where(mask, 0, vals).astype(npdt)
            col.update(dtype=str(npdt), data=add(vals.astype(npdt.newbyteorder("<"), copy=False)), validity=add(None if not mask.any() else (~mask).astype(np.uint8)))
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
            if kind == "string" and not s.isna().any():
                texts = values
            elif kind == "string":
                texts = [v if isinstance(v, str) else None for v in values]
            else:
                texts = [_text_of(v) for v in values]
            offs, data, valid = _encode_texts(texts)
            col.update(dtype="object", offsets=add(offs), data=add(data), validity=add(valid))
        columns.append(col)
    return n, index, columns, buffers


def write_tvxf(df, path):
    import numpy as np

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
            f.write(memoryview(b).cast("B") if isinstance(b, np.ndarray) else b)
            f.write(b"\0" * (_align8(size) - size))


# ---- user code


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


# ---- models (the simulated trainer: scikit-learn)

MODEL_ALGOS = {
    "classification": ["lr", "rf", "dt", "knn", "nb"],
    "regression": ["lr", "ridge", "rf", "dt", "knn"],
    "time_series": ["naive", "snaive", "trend", "reg"],
    "anomaly": ["iforest", "lof"],
    "clustering": ["kmeans", "agglo"],
}
MODEL_ALGO_NAMES = {
    ("classification", "lr"): "Logistic Regression", ("classification", "rf"): "Random Forest Classifier",
    ("classification", "dt"): "Decision Tree Classifier", ("classification", "knn"): "K Neighbors Classifier",
    ("classification", "nb"): "Gaussian Naive Bayes", ("regression", "lr"): "Linear Regression",
    ("regression", "ridge"): "Ridge Regression", ("regression", "rf"): "Random Forest Regressor",
    ("regression", "dt"): "Decision Tree Regressor", ("regression", "knn"): "K Neighbors Regressor",
    ("time_series", "naive"): "Naive Forecaster", ("time_series", "snaive"): "Seasonal Naive Forecaster",
    ("time_series", "trend"): "Linear Trend Forecaster",
    ("time_series", "reg"): "Regression Forecaster (trend, calendar, lags)", ("anomaly", "iforest"): "Isolation Forest",
    ("anomaly", "lof"): "Local Outlier Factor", ("clustering", "kmeans"): "K-Means Clustering",
    ("clustering", "agglo"): "Agglomerative Clustering",
}
SEASONS = {"H": 24, "D": 7, "B": 5, "W": 52, "M": 12, "MS": 12, "Q": 4, "QS": 4, "Y": 1, "YS": 1}
TOP_CATEGORIES = 50
MODEL_FORMAT = 1


class BuildFailed(Exception):
    pass


def need_sklearn():
    try:
        import sklearn  # noqa: F401
    except ImportError:
        raise NotConfigured("Model building needs scikit-learn: install python3-sklearn")


def problem_type_of(text):
    t = (text or "").strip().lower()
    aliases = {"timeseries": "time_series", "time series": "time_series", "anomaly_detection": "anomaly"}
    t = aliases.get(t, t)
    if t not in MODEL_ALGOS:
        raise BuildFailed("Unknown problem type '%s'" % text)
    return t


def chosen_algos(ptype, limit):
    allowed = MODEL_ALGOS[ptype]
    if not limit or not str(limit).strip():
        return list(allowed)
    out = []
    for code in str(limit).split(","):
        code = code.strip().split(" -")[0].strip().lower()
        if not code:
            continue
        if code not in allowed:
            raise BuildFailed("limit_to_models: '%s' is not a %s algorithm (%s)" % (code, ptype, ", ".join(allowed)))
        if code not in out:
            out.append(code)
    if not out:
        raise BuildFailed("limit_to_models names no algorithm")
    return out


def new_estimator(ptype, code, seed=42, n_clusters=4):
    from sklearn import ensemble, linear_model, naive_bayes, neighbors, tree, cluster

    if ptype == "classification":
        return {"lr": lambda: linear_model.LogisticRegression(max_iter=1000),
                "rf": lambda: ensemble.RandomForestClassifier(n_estimators=100, random_state=seed, n_jobs=-1),
                "dt": lambda: tree.DecisionTreeClassifier(random_state=seed),
                "knn": lambda: neighbors.KNeighborsClassifier(),
                "nb": lambda: naive_bayes.GaussianNB()}[code]()
    if ptype == "regression":
        return {"lr": lambda: linear_model.LinearRegression(),
                "ridge": lambda: linear_model.Ridge(),
                "rf": lambda: ensemble.RandomForestRegressor(n_estimators=100, random_state=seed, n_jobs=-1),
                "dt": lambda: tree.DecisionTreeRegressor(random_state=seed),
                "knn": lambda: neighbors.KNeighborsRegressor()}[code]()
    if ptype == "anomaly":
        return {"iforest": lambda: ensemble.IsolationForest(random_state=seed),
                "lof": lambda: neighbors.LocalOutlierFactor(novelty=True)}[code]()
    if ptype == "clustering":
        return {"kmeans": lambda: cluster.KMeans(n_clusters=n_clusters, n_init=10, random_state=seed),
                "agglo": lambda: cluster.AgglomerativeClustering(n_clusters=n_clusters)}[code]()
    return None


def param_value(v):
    # Parameters are data: JSON values, lists for tuples and sets, text for complex numbers and bytes.
    if isinstance(v, dict):
        raise BuildFailed("A parameter value cannot be a mapping")
    if isinstance(v, list):
        return [param_value(x) for x in v]
    return v


def split_params(params, ptype, codes):
    """Flat keys apply to every estimator; a key that is an algorithm code holds that algorithm's own keys."""
    shared, own = {}, {}
    for k, v in (params or {}).items():
        if isinstance(v, dict) and k in MODEL_ALGOS[ptype]:
            own[k] = {kk: param_value(vv) for kk, vv in v.items()}
        else:
            shared[k] = param_value(v)
    return shared, own


def estimator_params(cfg, ptype, codes, n_clusters):
    """The keyword arguments of every chosen estimator, each key checked against the estimator's parameters."""
    out = {}
    for field in ("setup_params", "tune_params"):
        shared, own = split_params(cfg.get(field), ptype, codes)
        for code in codes:
            est = new_estimator(ptype, code, n_clusters=n_clusters)
            known = set(est.get_params().keys()) if est is not None else set()
            kw = dict(shared)
            kw.update(own.get(code, {}))
            for k in kw:
                if not isinstance(k, str) or k not in known:
                    raise BuildFailed("%s: '%s' is not a parameter of %s (%s)" % (
                        field, k, MODEL_ALGO_NAMES[(ptype, code)], code))
            out.setdefault(code, {}).update(kw)
    return out


def column_kind(s):
    import pandas as pd

    if pd.api.types.is_bool_dtype(s):
        return "bool"
    if pd.api.types.is_datetime64_any_dtype(s):
        return "date"
    if pd.api.types.is_numeric_dtype(s):
        return "num"
    return "text"


def signature_type(s):
    import pandas as pd

    if pd.api.types.is_bool_dtype(s):
        return "boolean"
    if pd.api.types.is_datetime64_any_dtype(s):
        return "datetime"
    if pd.api.types.is_integer_dtype(s):
        return "long"
    if pd.api.types.is_float_dtype(s):
        return "double"
    return "string"


def prepare_features(df, spec):
    """The input columns as model features: booleans 0/1, dates as year, month, day, weekday and hour."""
    import pandas as pd
    import numpy as np

    out = {}
    for name, kind in spec:
        s = df[name]
        if kind == "bool":
            out[name] = s.astype("float64") if not hasattr(s, "array") else pd.Series(
                np.where(s.isna(), np.nan, s.astype(object) == True), index=s.index).astype("float64")  # noqa: E712
        elif kind == "date":
            d = pd.to_datetime(s, errors="coerce")
            if getattr(d.dt, "tz", None) is not None:
                d = d.dt.tz_convert(None)
            for part in ("year", "month", "day", "weekday", "hour"):
                out["%s__%s" % (name, part)] = getattr(d.dt, part).astype("float64")
        elif kind == "num":
            out[name] = pd.to_numeric(s, errors="coerce").astype("float64")
        else:
            out[name] = s.astype(object).where(s.notna(), None).map(lambda v: None if v is None else str(v))
    return pd.DataFrame(out, index=df.index)


def feature_transformer(features):
    from sklearn.compose import ColumnTransformer
    from sklearn.impute import SimpleImputer
    from sklearn.pipeline import Pipeline
    from sklearn.preprocessing import OneHotEncoder, StandardScaler

    nums = [c for c in features.columns if features[c].dtype != object]
    texts = [c for c in features.columns if features[c].dtype == object]
    parts = []
    if nums:
        parts.append(("num", Pipeline([("impute", SimpleImputer(strategy="median")), ("scale", StandardScaler())]), nums))
    if texts:
        parts.append(("text", Pipeline([
            ("impute", SimpleImputer(strategy="constant", fill_value="missing", missing_values=None)),
            # The first category dropped: linear models stay identifiable (no huge cancelling coefficients).
            ("onehot", OneHotEncoder(handle_unknown="infrequent_if_exist", max_categories=TOP_CATEGORIES + 1,
                                     sparse_output=False, drop="first"))]), texts))
    return ColumnTransformer(parts, remainder="drop", sparse_threshold=0)


class Trainer:
    def __init__(self, cfg, out_dir):
        self.cfg = cfg
        self.out_dir = out_dir
        self.exp_dir = os.path.join(out_dir, "experiment")
        os.makedirs(self.exp_dir, exist_ok=True)
        self.log_path = os.path.join(self.exp_dir, "build.log")
        self.progress_path = os.path.join(out_dir, "progress.json")
        self.state = {"state": "running", "percent_complete": 0, "summary": "", "errors": "", "excel_errors": "",
                      "score": None, "excel_score": None, "score_note": "", "final_model": "", "input_columns": [],
                      "model_signature_json": ""}
        self.timing = {}

    def log(self, msg, summary=True):
        import time

        line = "%s - %s" % (time.strftime("%H:%M:%S"), msg)
        with open(self.log_path, "a", encoding="utf-8") as f:
            f.write(line + "\n")
        if summary:
            self.state["summary"] = (self.state["summary"] + "\n" if self.state["summary"] else "") + line
        self.save()

    def save(self):
        tmp = self.progress_path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(dict(self.state, timing=self.timing), f)
        os.replace(tmp, self.progress_path)

    def percent(self, p):
        self.state["percent_complete"] = round(float(p), 1)
        self.save()


MIN_MODEL_ROWS = 10  # a training part for the model search and a held-out test part
SMALL_TEST_ROWS = 30  # fewer held-out rows make an uncertain score
CV_MAX_ROWS = 5000  # up to this many training rows the search cross-validates; above, one validation split


def counted(n):
    """A row (or period) count as the notes show it: thousands grouped, as in "12,000"."""
    return "{:,}".format(int(n))


def derived_from_objective(df, col, target):
    """An earlier prediction of the objective ("predicted <objective>", numbered or not) or a plain copy of it."""
    name = str(col).strip().lower()
    if name == "predicted " + str(target).strip().lower() or name.startswith(
            "predicted " + str(target).strip().lower() + " "):
        return True
    try:
        return bool(df[col].astype(str).equals(df[target].astype(str)))
    except Exception:
        return False


def agreement_with(df, col, target):
    """The share of rows where a column holds the objective's value (as text), 0 when it is not comparable."""
    try:
        a, b = df[col].astype(str), df[target].astype(str)
        return float((a == b).mean()) if len(a) else 0.0
    except Exception:
        return 0.0


def write_protocol(tr, protocol):
    with open(os.path.join(tr.exp_dir, "score_protocol.json"), "w", encoding="utf-8") as f:
        json.dump(protocol, f)


def split_xy(features, y, stratify, test_size=0.2, seed=42):
    from sklearn.model_selection import train_test_split

    strat = None
    if stratify:
        counts = y.value_counts()
        if len(counts) > 1 and counts.min() >= 2 and len(y) * test_size >= len(counts):
            strat = y
    return train_test_split(features, y, test_size=test_size, random_state=seed, stratify=strat)


def new_pipeline(ptype, code, params, features, pct):
    from sklearn.feature_selection import SelectPercentile, f_classif, f_regression
    from sklearn.pipeline import Pipeline

    steps = [("prepare", feature_transformer(features))]
    if pct is not None and 0 < float(pct) < 100:
        steps.append(("select", SelectPercentile(f_classif if ptype == "classification" else f_regression,
                                                 percentile=float(pct))))
    est = new_estimator(ptype, code)
    est.set_params(**params.get(code, {}))
    steps.append(("model", est))
    return Pipeline(steps)


def score_of(ptype, y_true, pred):
    from sklearn.metrics import accuracy_score, mean_absolute_error

    return float(accuracy_score(y_true, pred)) if ptype == "classification" else float(
        mean_absolute_error(y_true, pred))


def quiet_fit(pipe, x, y):
    import warnings as _w

    with _w.catch_warnings():
        _w.simplefilter("ignore")
        return pipe.fit(x, y)


def quiet_predict(pipe, x):
    import warnings as _w

    with _w.catch_warnings():
        _w.simplefilter("ignore")
        return pipe.predict(x)


def fit_supervised(tr, ptype, codes, params, features, y, refit=True):
    """The model search on the training part (cross-validation, or one validation split for many rows), the
    chosen pipeline's score on a held-out test part that played no part in the choice, then the chosen pipeline
    refit on all rows. Returns (code, test score, saved pipeline, test-part pipeline), the split and the
    protocol."""
    import time

    cfg = tr.cfg
    metric = "accuracy" if ptype == "classification" else "mean absolute error"
    x_train, x_test, y_train, y_test = split_xy(features, y, ptype == "classification")
    pct = cfg.get("feature_selection_percent")
    use_cv = len(x_train) <= CV_MAX_ROWS
    fitted_rows = len(x_train)
    if use_cv:
        from sklearn.model_selection import KFold, StratifiedKFold

        folds = max(2, min(5, len(x_train) // 2))
        if ptype == "classification":
            least = int(y_train.value_counts().min())
            folds = max(2, min(folds, least)) if least >= 2 else folds
            splitter = StratifiedKFold(folds, shuffle=True, random_state=42) if least >= folds else KFold(
                folds, shuffle=True, random_state=42)
        else:
            splitter = KFold(folds, shuffle=True, random_state=42)
        parts = list(splitter.split(x_train, y_train))
        selection = "%d-fold cross-validation on %s training rows" % (folds, counted(len(x_train)))
    else:
        x_fit, x_val, y_fit, y_val = split_xy(x_train, y_train, ptype == "classification", 0.2, 7)
        selection = "a validation split of %s of %s training rows" % (counted(len(x_val)), counted(len(x_train)))
        fitted_rows = len(x_fit)
    smallest = min(len(fit_at) for fit_at, _ in parts) if use_cv else len(x_fit)
    ranked, skipped = [], []
    for i, code in enumerate(codes):
        t0 = time.time()
        why = cannot_fit(ptype, code, params, smallest)
        if why is None:
            try:
                if use_cv:
                    scores = []
                    for fit_at, val_at in parts:
                        pipe = quiet_fit(new_pipeline(ptype, code, params, features, pct), x_train.iloc[fit_at],
                                         y_train.iloc[fit_at])
                        scores.append(score_of(ptype, y_train.iloc[val_at],
                                               quiet_predict(pipe, x_train.iloc[val_at])))
                    sel = sum(scores) / len(scores)
                    held = None
                else:
                    held = quiet_fit(new_pipeline(ptype, code, params, features, pct), x_fit, y_fit)
                    sel = score_of(ptype, y_val, quiet_predict(held, x_val))
            except Exception as e:  # an estimator that cannot learn these rows is left out of the choice
                why = first_line(e)
        tr.timing["fit"] = tr.timing.get("fit", 0) + time.time() - t0
        if why is not None:
            skipped.append("%s skipped: %s" % (MODEL_ALGO_NAMES[(ptype, code)], why))
            tr.log(skipped[-1])
        else:
            tr.log("%s (%s): %s %.4f (model search)" % (MODEL_ALGO_NAMES[(ptype, code)], code, metric, sel))
            ranked.append((code, sel, held))
        tr.percent(10 + 65.0 * (i + 1) / len(codes))
    ranked.sort(key=lambda r: -r[1] if ptype == "classification" else r[1])
    t0 = time.time()
    chosen = None
    for code, sel, held in ranked:
        try:
            # The test part scores a pipeline that never saw it; with cross-validation it is fit on the
            # training part.
            if held is None:
                held = quiet_fit(new_pipeline(ptype, code, params, features, pct), x_train, y_train)
            score = score_of(ptype, y_test, quiet_predict(held, x_test))
            saved = quiet_fit(new_pipeline(ptype, code, params, features, pct), features, y) if refit else held
            chosen = (code, score, saved, held)
            break
        except Exception as e:
            skipped.append("%s skipped: %s" % (MODEL_ALGO_NAMES[(ptype, code)], first_line(e)))
            tr.log(skipped[-1])
    if chosen is None:
        raise BuildFailed("None of the algorithms could learn from these %s rows: %s" % (
            counted(len(features)), "; ".join(skipped)))
    code, score, saved, held = chosen
    tr.timing["fit"] = tr.timing.get("fit", 0) + time.time() - t0
    tr.percent(85)
    protocol = {"selection": selection, "metric": metric, "test_rows": int(len(x_test)),
                "training_rows": int(len(x_train)), "scored_fit_rows": int(fitted_rows),
                "refit_rows": int(len(features)) if refit else int(len(x_train)),
                "test_labels": [str(v) for v in x_test.index.tolist()],
                "training_labels": [str(v) for v in x_train.index.tolist()], "skipped": skipped}
    return (code, score, saved, held), (x_train, x_test, y_train, y_test), protocol


def first_line(e):
    text = str(e).strip() or type(e).__name__
    return text.splitlines()[0]


def cannot_fit(ptype, code, params, rows):
    """Why an algorithm cannot learn from a training part of that many rows, or None."""
    if code == "knn":
        k = int(params.get(code, {}).get("n_neighbors", 5))
        if k > rows:
            return "too few rows (it looks for %d neighbours; the smallest training part has %d rows)" % (k, rows)
    return None


def score_note(protocol, sample_note=None):
    note = "%s on %s held-out rows; model chosen by %s" % (
        protocol["metric"].capitalize(), counted(protocol["test_rows"]), protocol["selection"])
    fitted = protocol.get("scored_fit_rows", protocol["training_rows"])
    if fitted < protocol["training_rows"]:
        note += "; the scored model was fitted on the other %s training rows" % counted(fitted)
    note += ", then refit on all %s rows" % counted(protocol["refit_rows"])
    if protocol["test_rows"] < SMALL_TEST_ROWS:
        note += ". Only %s rows were held out: the score is uncertain" % counted(protocol["test_rows"])
    if protocol.get("skipped"):
        note += ". " + ". ".join(protocol["skipped"])
    return note


def explain_model(tr, pipe, ptype, x_test, y_test):
    from sklearn.inspection import permutation_importance

    scoring = "accuracy" if ptype == "classification" else "neg_mean_absolute_error"
    n = min(len(x_test), 2000)
    imp = permutation_importance(pipe, x_test.iloc[:n], y_test.iloc[:n], scoring=scoring, n_repeats=3,
                                 random_state=42)
    pairs = sorted(zip(x_test.columns, imp.importances_mean), key=lambda p: -p[1])
    tr.log("Feature importances: " + ", ".join("%s %.4f" % (c, v) for c, v in pairs[:10]))


def group_scores(tr, pipe, ptype, df_test, x_test, y_test, sensitive):
    from sklearn.metrics import accuracy_score, mean_absolute_error

    pred = pipe.predict(x_test)
    for col in sensitive:
        parts = []
        groups = df_test[col].astype(object).where(df_test[col].notna(), "(missing)").astype(str)
        for g in groups.value_counts().index[:10]:
            m = (groups == g).values
            s = accuracy_score(y_test[m], pred[m]) if ptype == "classification" else mean_absolute_error(
                y_test[m], pred[m])
            parts.append("%s=%.4f" % (g, s))
        tr.log("Scores by %s: %s" % (col, ", ".join(parts)))


def ts_series(df, time_col, target, freq):
    import pandas as pd

    d = pd.DataFrame({"t": pd.to_datetime(df[time_col], errors="coerce"),
                      "y": pd.to_numeric(df[target], errors="coerce")}).dropna()
    d = d.sort_values("t", kind="stable")
    return d["t"].reset_index(drop=True), d["y"].astype("float64").reset_index(drop=True)


# The calendar terms a frequency can carry, each used only when the history covers each of its values twice.
TS_FREQ_TERMS = {"H": ("hour", "weekday"), "D": ("weekday", "month"), "B": ("weekday", "month"), "W": ("month",),
                 "M": ("month",), "MS": ("month",), "Q": ("quarter",), "QS": ("quarter",)}
TS_FREQ_NAMES = {"H": "hourly", "D": "daily", "B": "business-day", "W": "weekly", "M": "monthly (month ends)",
                 "MS": "monthly", "Q": "quarterly (quarter ends)", "QS": "quarterly", "Y": "yearly (year ends)",
                 "YS": "yearly"}


def ts_freq_key(freq):
    f = (freq or "D").upper()
    f = {"A": "Y", "AS": "YS", "ME": "M", "QE": "Q", "YE": "Y", "BD": "B"}.get(f, f)
    return f.split("-")[0] if f.startswith("W-") else f


def ts_infer_freq(times):
    """The step of the dates: H, D, B (weekdays only), W, M or MS (month ends or starts), Q or QS, Y or YS; None
    when the dates follow none of them."""
    import numpy as np
    import pandas as pd

    t = pd.DatetimeIndex(pd.to_datetime(list(times))).dropna().unique().sort_values()
    if len(t) < 2:
        return None
    days = np.diff(t.asi8) / 86400e9
    med = float(np.median(days))
    ends = bool(t.is_month_end.all())
    starts = bool((t.day == 1).all())
    if abs(med * 24 - 1) < 0.01:
        return "H"
    if abs(med - 1) < 0.01:
        weekdays_only = bool((t.dayofweek < 5).all())
        return "B" if weekdays_only and bool((days > 1.5).any()) else "D"
    if abs(med - 7) < 0.01:
        return "W"
    if 27.5 <= med <= 31.5:
        return "M" if ends and not starts else "MS"
    if 88.5 <= med <= 92.5:
        return "Q" if ends and not starts else "QS"
    if 364.5 <= med <= 366.5:
        return "Y" if ends and not starts else "YS"
    return None


def ts_frequency(given, times):
    """The series' frequency and how it was found: a Time Sample step's, or the one the dates follow."""
    if given:
        return given, "%s frequency (of the Time Sample step)" % TS_FREQ_NAMES.get(ts_freq_key(given), given)
    freq = ts_infer_freq(times)
    if freq is None:
        raise BuildFailed("The dates of the time column follow no regular step (hourly, daily, business days, "
                          "weekly, monthly, quarterly or yearly): add a Time Sample step to choose one")
    return freq, "%s frequency (inferred from the dates)" % TS_FREQ_NAMES[freq]


def ts_next_times(last, freq, h):
    """The h times after last at the frequency's step; month, quarter and year ends stay ends."""
    import pandas as pd

    last = pd.Timestamp(last)
    f = ts_freq_key(freq)
    months = {"M": 1, "MS": 1, "Q": 3, "QS": 3, "Y": 12, "YS": 12}.get(f)
    if months and f in ("M", "Q", "Y"):
        base = last if last.is_month_end else last + pd.offsets.MonthEnd(0)
        return [base + pd.offsets.MonthEnd(months * k) for k in range(1, h + 1)]
    if months:
        return [last + pd.DateOffset(months=months * k) for k in range(1, h + 1)]
    if f == "B":
        return [last + pd.offsets.BDay(k) for k in range(1, h + 1)]
    step = {"H": pd.Timedelta(hours=1), "D": pd.Timedelta(days=1), "W": pd.Timedelta(days=7)}.get(f)
    if step is not None:
        return [last + step * k for k in range(1, h + 1)]
    times = list(pd.date_range(start=last, periods=h + 1, freq=freq))
    return times[1:] if times and times[0] == last else times[:h]


def ts_term_values(t, term):
    """A term's value at each time and the cycle it belongs to (the day of an hour, the week of a weekday...)."""
    import numpy as np
    import pandas as pd

    if term == "hour":
        return np.asarray(t.hour), np.asarray(t.normalize().asi8)
    if term == "weekday":
        return np.asarray(t.dayofweek), np.asarray((t.normalize() - pd.to_timedelta(t.dayofweek, unit="D")).asi8)
    if term == "month":
        return np.asarray(t.month - 1), np.asarray(t.year)
    return np.asarray(t.quarter - 1), np.asarray(t.year)


def ts_terms(times, freq):
    """The calendar terms of the frequency whose every value the times cover in two cycles or more, each with
    the values seen (the first is the reference)."""
    import pandas as pd

    t = pd.DatetimeIndex(pd.to_datetime(list(times)))
    out = []
    for term in TS_FREQ_TERMS.get(ts_freq_key(freq), ()):
        values, cycles = ts_term_values(t, term)
        seen = {}
        for v, c in zip(values.tolist(), cycles.tolist()):
            seen.setdefault(v, set()).add(c)
        if len(seen) >= 2 and min(len(c) for c in seen.values()) >= 2:
            out.append([term, sorted(seen)])
    return out


def ts_calendar(times, terms):
    """The calendar columns of the times: one 0/1 column for each value of each term but its first."""
    import numpy as np
    import pandas as pd

    t = pd.DatetimeIndex(pd.to_datetime(list(times)))
    cols = []
    for term, levels in terms or []:
        values, _ = ts_term_values(t, term)
        cols += [(values == k).astype("float64") for k in levels[1:]]
    return np.column_stack(cols) if cols else np.zeros((len(t), 0))


def ts_reg_row(i, cal_row, history, lags):
    import numpy as np

    return np.concatenate([[1.0, float(i)], cal_row, [history[i - k] for k in range(1, lags + 1)]])


def ts_fit(code, y, season, t=None, freq=None, lags=None):
    import numpy as np

    model = {"code": code, "season": season, "last": [float(v) for v in y.values[-max(season, 1):]],
             "n": int(len(y)), "freq": freq}
    if code == "trend":
        tt = np.arange(len(y), dtype="float64")
        b, a = np.polyfit(tt, y.values, 1) if len(y) > 1 else (0.0, float(y.values[0]))
        model["a"], model["b"] = float(a), float(b)
    elif code == "reg":
        # Least squares on trend, the calendar terms the history covers twice and (without them) recent lags.
        vals = [float(v) for v in y.values]
        terms = ts_terms(t if t is not None else [], freq)
        if lags is None:
            lags = 0 if terms else max(1, min(max(season, 1), len(vals) // 5))
        cal = ts_calendar(t if t is not None else [], terms)
        rows = [ts_reg_row(i, cal[i], vals, lags) for i in range(lags, len(vals))]
        x = np.array(rows) if rows else np.zeros((0, 2 + cal.shape[1] + lags))
        target = np.array(vals[lags:])
        penalty = np.eye(x.shape[1]) * 1e-3
        penalty[0, 0] = 0.0
        coef = np.linalg.solve(x.T @ x + penalty, x.T @ target) if len(rows) else np.zeros(x.shape[1])
        model.update(coef=[float(c) for c in coef], lags=lags, last=vals[-max(lags, 1):], terms=terms)
    return model


def ts_forecast(model, h, times=None):
    import numpy as np

    code, season, last = model["code"], max(model["season"], 1), model["last"]
    if code == "naive":
        return [last[-1]] * h
    if code == "snaive":
        base = last[-season:] if len(last) >= season else last
        return [base[i % len(base)] for i in range(h)]
    n = model["n"]
    if code == "reg":
        lags, coef = model["lags"], np.array(model["coef"])
        cal = ts_calendar(times if times is not None else [], model.get("terms"))
        width = len(coef) - 2 - lags
        history = {n - len(last) + j: v for j, v in enumerate(last)}
        out = []
        for k in range(h):
            row = ts_reg_row(n + k, cal[k] if k < len(cal) else np.zeros(width), history, lags)
            v = float(row @ coef)
            history[n + k] = v
            out.append(v)
        return out
    return [model["a"] + model["b"] * (n + i) for i in range(h)]


def ts_fitted(model, y, t=None):
    import numpy as np

    code = model["code"]
    if code == "trend":
        return model["a"] + model["b"] * np.arange(len(y), dtype="float64")
    if code == "reg":
        lags, coef = model["lags"], np.array(model["coef"])
        vals = [float(v) for v in y.values]
        cal = ts_calendar(t if t is not None else [], model.get("terms"))
        return np.array([vals[i] if i < lags else float(ts_reg_row(i, cal[i], vals, lags) @ coef)
                         for i in range(len(vals))])
    lag = 1 if code == "naive" else max(model["season"], 1)
    v = y.shift(lag)
    return v.fillna(y.iloc[0] if len(y) else np.nan).values


def sha256_of(path):
    import hashlib

    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def write_notebook(path, cfg, model_obj):
    target = model_obj.get("target") or ""
    cells = [
        ("markdown", "# %s\n\nA %s model built by Tavrix (%s)." % (
            cfg.get("model_name", ""), model_obj["problem_type"], model_obj["algo"])),
        ("code", "import hashlib, json, pickle\nimport pandas as pd\n\n"
                 "conf = json.load(open('model.json'))\n"
                 "data = open('model.pkl', 'rb').read()\n"
                 "assert hashlib.sha256(data).hexdigest() == conf['model_pkl_sha256'], "
                 "'The model file does not match its definition'\n"
                 "model = pickle.loads(data)\nprint(conf['final_model'], conf.get('score'))"),
        ("code", "# The input columns the model expects\nprint(conf['input_columns'])\n"
                 "# model['pipeline'] predicts from the prepared columns%s" % (
                     "; the target is '%s'" % target if target else "")),
    ]
    nb = {"nbformat": 4, "nbformat_minor": 5, "metadata": {"kernelspec": {
        "name": "python3", "display_name": "Python 3", "language": "python"}}, "cells": []}
    for i, (kind, src) in enumerate(cells):
        cell = {"cell_type": kind, "id": "cell-%d" % i, "metadata": {}, "source": src.splitlines(True)}
        if kind == "code":
            cell["outputs"] = []
            cell["execution_count"] = None
        nb["cells"].append(cell)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(nb, f, indent=1)


def linear_excel_spec(pipe, ptype, features, spec, x_rows, raw_rows, pred):
    """What a spreadsheet needs to compute the linear or logistic pipeline with formulas."""
    import numpy as np

    prep = pipe.named_steps["prepare"]
    keep = None
    if "select" in pipe.named_steps:
        keep = pipe.named_steps["select"].get_support()
    est = pipe.named_steps["model"]
    terms = []  # one per transformed feature, in the transformer's order
    for name, trans, cols in prep.transformers_:
        if name == "num":
            med = trans.named_steps["impute"].statistics_
            sc = trans.named_steps["scale"]
            for j, c in enumerate(cols):
                terms.append({"kind": "num", "feature": c, "median": float(med[j]), "mean": float(sc.mean_[j]),
                              "scale": float(sc.scale_[j])})
        elif name == "text":
            enc = trans.named_steps["onehot"]
            names = list(enc.get_feature_names_out(cols))
            at = 0
            for j, c in enumerate(cols):
                infreq = enc.infrequent_categories_[j] if enc.infrequent_categories_ else None
                infreq = set(str(v) for v in infreq) if infreq is not None else set()
                frequent = [str(v) for v in enc.categories_[j] if str(v) not in infreq]
                n = len(frequent) + (1 if infreq else 0) - (1 if enc.drop_idx_ is not None and
                                                            enc.drop_idx_[j] is not None else 0)
                for out_name in names[at:at + n]:
                    value = out_name[len(str(c)) + 1:]
                    if infreq and value == "infrequent_sklearn":
                        terms.append({"kind": "other", "feature": c, "values": frequent})
                    else:
                        terms.append({"kind": "eq", "feature": c, "value": value})
                at += n
    coefs = np.atleast_2d(est.coef_)
    intercepts = np.atleast_1d(est.intercept_)
    if keep is not None:
        full = np.zeros((coefs.shape[0], len(keep)))
        full[:, keep] = coefs
        coefs = full
    return {"problem_type": ptype, "spec": spec, "terms": terms, "coef": coefs.tolist(),
            "intercept": [float(v) for v in intercepts],
            "classes": [c.item() if hasattr(c, "item") else c for c in getattr(est, "classes_", [])],
            "rows": raw_rows, "pred": [p.item() if hasattr(p, "item") else p for p in pred]}


def raw_excel_rows(df, spec):
    import pandas as pd

    rows = []
    for _, r in df.iterrows():
        row = []
        for name, kind in spec:
            v = r[name]
            if v is None or (not isinstance(v, str) and pd.isna(v)):
                row.append(None)
            elif kind == "date":
                row.append({"datetime": pd.Timestamp(v).isoformat()})
            elif kind == "bool":
                row.append(bool(v))
            elif kind == "num":
                row.append(float(v))
            else:
                row.append(str(v))
        rows.append(row)
    return rows


def op_model_build(args, inputs, folder, frames):
    import time

    need_sklearn()
    import pickle
    import numpy as np
    import pandas as pd

    cfg = args["config"]
    tr = Trainer(cfg, args["out_dir"])
    # From the worker's hand-over to here: the rows written and read, and what the process still had to import.
    if args.get("sent_at"):
        tr.timing["startup"] = max(0.0, time.time() - float(args["sent_at"]))
    try:
        ptype = problem_type_of(cfg.get("problem_type"))
        codes = chosen_algos(ptype, cfg.get("limit_to_models"))
        n_clusters = int(cfg.get("num_clusters") or 4)
        params = estimator_params(cfg, ptype, codes, n_clusters)
        t0 = time.time()
        df = inputs[0]
        size = cfg.get("re_sample_size")
        all_rows = len(df)
        if size and len(df) > int(size):
            df = df.sample(n=int(size), random_state=42).sort_index()
            tr.state["sample_note"] = "Trained on a random sample of %s of the worksheet's %s rows" % (
                counted(len(df)), counted(all_rows))
            tr.log(tr.state["sample_note"])
        tr.log("Preparing data: %d rows, %d columns" % (len(df), len(df.columns)))
        if cfg.get("use_gpu"):
            tr.log("No GPU available; building on CPU")
        target = cfg.get("target") or None
        time_col = cfg.get("time_feature") or None
        if ptype in ("classification", "regression", "time_series"):
            if not target or target not in df.columns:
                raise BuildFailed("The target column '%s' does not exist" % (target or ""))
            before = len(df)
            df = df[df[target].notna()]
            if len(df) < before:
                tr.log("Dropped %d rows without a target value" % (before - len(df)))
        if len(df) < MIN_MODEL_ROWS:
            raise BuildFailed("Too few rows to build a model: %d (at least %d rows with a value in the objective "
                              "column are needed)" % (len(df), MIN_MODEL_ROWS))
        sensitive = [c.strip() for c in (cfg.get("sensitive_features") or "").split(",") if c.strip()]
        excluded = {target, time_col} if ptype == "time_series" else {target}
        inputs_cols = [c for c in df.columns if c not in excluded and not str(c).startswith("__tvx")]
        left_out = []
        if ptype != "time_series":
            # Columns a prediction step added came from a model that saw the rows held out here.
            predicted = [c for c in args.get("prediction_columns") or [] if c in inputs_cols]
            if predicted:
                inputs_cols = [c for c in inputs_cols if c not in predicted]
                left_out.append("Left out of the inputs (columns added by prediction steps): %s" % ", ".join(
                    predicted))
        if target and ptype in ("classification", "regression"):
            derived = [c for c in inputs_cols if derived_from_objective(df, c, target)]
            if derived:
                inputs_cols = [c for c in inputs_cols if c not in derived]
                left_out.append("Left out of the inputs (predictions or copies of %s): %s" % (
                    target, ", ".join(derived)))
            for c in inputs_cols:
                share = agreement_with(df, c, target)
                if share >= 0.95:
                    left_out.append("'%s' agrees with the objective in %.1f %% of the rows: check that it is not "
                                    "derived from %s" % (c, share * 100, target))
        for line in left_out:
            tr.log(line)
        if ptype == "time_series":
            inputs_cols = [time_col] if time_col else []
        spec = [(c, column_kind(df[c])) for c in inputs_cols]
        tr.state["input_columns"] = list(inputs_cols)
        tr.state["model_signature_json"] = json.dumps({"inputs": json.dumps(
            [{"name": c, "type": signature_type(df[c])} for c in inputs_cols])})
        tr.percent(10)
        tr.timing["prepare"] = time.time() - t0
        model_obj = {"format": MODEL_FORMAT, "problem_type": ptype, "spec": spec, "target": target}
        excel = None
        if ptype in ("classification", "regression"):
            features = prepare_features(df, spec)
            y = df[target]
            if ptype == "regression":
                y = pd.to_numeric(y, errors="coerce")
                if y.isna().any():
                    raise BuildFailed("The target column '%s' is not numeric" % target)
            elif pd.api.types.is_float_dtype(y) and (y.dropna() % 1 == 0).all():
                y = y.astype("int64")
            full = cfg.get("build_full_fledged", True)
            want_excel = bool(cfg.get("build_for_excel"))
            run_codes = codes if full or not want_excel else []
            split = None
            missing = [c for c in sensitive if c not in df.columns]
            if missing:
                raise BuildFailed("sensitive_features: column '%s' does not exist" % missing[0])
            notes = []
            if run_codes:
                (code, score, pipe, held), split, protocol = fit_supervised(tr, ptype, run_codes, params, features, y)
                tr.state["score"] = score
                tr.state["final_model"] = code
                model_obj.update(algo=code, pipeline=pipe)
                tr.log("Best model: %s (%s): %s %.4f on %d held-out rows" % (
                    MODEL_ALGO_NAMES[(ptype, code)], code, protocol["metric"], score, protocol["test_rows"]))
                notes.append(score_note(protocol))
                write_protocol(tr, protocol)
                if cfg.get("explain"):
                    explain_model(tr, held, ptype, split[1], split[3])
                if sensitive:
                    group_scores(tr, held, ptype, df.loc[split[1].index], split[1], split[3], sensitive)
            if want_excel:
                (code, score, pipe, held), split, protocol = fit_supervised(tr, ptype, ["lr"], {"lr": {}}, features, y)
                tr.state["excel_score"] = score
                notes.append("Excel model: " + score_note(protocol))
                if not run_codes:
                    write_protocol(tr, protocol)
                if sensitive and not run_codes:
                    group_scores(tr, held, ptype, df.loc[split[1].index], split[1], split[3], sensitive)
                    notes.append("Fairness check run on the Excel model's held-out rows (scores by %s in the "
                                 "build log)" % ", ".join(sensitive))
                rows = int(cfg.get("excel_rows_to_export") or 100)
                sample = df.iloc[:rows]
                xr = features.loc[sample.index]
                excel = linear_excel_spec(pipe, ptype, features, spec, xr, raw_excel_rows(sample, spec),
                                          pipe.predict(xr))
                excel["headers"] = inputs_cols
                excel["target"] = target
                if not run_codes:
                    tr.state["final_model"] = "lr"
                    model_obj.update(algo="lr", pipeline=pipe)
                tr.log("Spreadsheet model (lr): %s %.4f" % (
                    "accuracy" if ptype == "classification" else "mean absolute error", score))
            if sensitive and run_codes:
                notes.append("Fairness check: scores by %s in the build log" % ", ".join(sensitive))
            tr.state["score_note"] = ". ".join(notes + left_out)
        elif ptype == "time_series":
            if not time_col or time_col not in df.columns:
                raise BuildFailed("The time column '%s' does not exist" % (time_col or ""))
            t, y = ts_series(df, time_col, target, None)
            if len(y) < 5:
                raise BuildFailed("Too few dated rows to build a time series model: %d" % len(y))
            freq, freq_note = ts_frequency(cfg.get("time_frequency"), t)
            tr.log("Frequency: %s" % freq_note)
            season = SEASONS.get(ts_freq_key(freq), 1)
            # The held-out tail scores the chosen forecaster only; the choice is made on a validation tail of
            # the training part, each forecaster fit on the periods before it.
            cut = max(2, int(round(len(y) * 0.8)))
            fit_end = max(2, cut - max(1, int(round(cut * 0.2))))
            val = cut - fit_end
            results = []
            for i, code in enumerate(codes):
                m = ts_fit(code, y.iloc[:fit_end], season, t.iloc[:fit_end], freq)
                fc = ts_forecast(m, val, t.iloc[fit_end:cut])
                mae = float(np.mean(np.abs(np.array(fc) - y.iloc[fit_end:cut].values)))
                results.append((code, mae))
                tr.log("%s (%s): mean absolute error %.4f on the %d validation periods (model search)" % (
                    MODEL_ALGO_NAMES[(ptype, code)], code, mae, val))
                tr.percent(10 + 75.0 * (i + 1) / len(codes))
            code, _ = min(results, key=lambda r: r[1])
            held = len(y) - cut
            m = ts_fit(code, y.iloc[:cut], season, t.iloc[:cut], freq)
            fc = ts_forecast(m, held, t.iloc[cut:])
            score = float(np.mean(np.abs(np.array(fc) - y.iloc[cut:].values))) if held else 0.0
            tr.state["score"] = score
            tr.state["final_model"] = code
            if m.get("terms"):
                tr.log("Calendar terms: %s" % ", ".join(term for term, _ in m["terms"]))
            tr.log("Best model: %s (%s): mean absolute error %.4f on the last %d periods held out" % (
                MODEL_ALGO_NAMES[(ptype, code)], code, score, held))
            tr.state["score_note"] = (
                "Mean absolute error of a %s-period forecast on the last %s periods held out (%s to %s); the "
                "forecaster chosen among %d on the %s periods before them, each fit on the %s periods before "
                "those; refit on all %s periods. %s" % (
                    counted(held), counted(held), t.iloc[cut].date().isoformat() if held else "",
                    t.iloc[-1].date().isoformat(), len(codes), counted(val), counted(fit_end), counted(len(y)),
                    freq_note[0].upper() + freq_note[1:]))
            if held < SMALL_TEST_ROWS:
                tr.state["score_note"] += ". Only %s periods were held out: the score is uncertain" % counted(held)
            model_obj.update(algo=code, ts=ts_fit(code, y, season, t, freq), freq=freq, time_col=time_col,
                             last_time=t.iloc[-1].isoformat())
        else:
            features = prepare_features(df, spec)
            if not len(features.columns):
                raise BuildFailed("No input columns to build the model on")
            results = []
            for i, code in enumerate(codes):
                t1 = time.time()
                prep = feature_transformer(features)
                x = prep.fit_transform(features)
                est = new_estimator(ptype, code, n_clusters=n_clusters)
                est.set_params(**params.get(code, {}))
                entry = {"algo": code, "prep": prep}
                score = None
                if ptype == "anomaly":
                    est.fit(x)
                    entry["estimator"] = est
                    tr.log("%s (%s): fitted" % (MODEL_ALGO_NAMES[(ptype, code)], code))
                else:
                    from sklearn.metrics import silhouette_score

                    labels = est.fit_predict(x)
                    k = len(set(labels))
                    centres = np.array([x[labels == c].mean(axis=0) for c in sorted(set(labels))])
                    entry["centres"] = centres
                    entry["segments"] = [int(c) for c in sorted(set(labels))]
                    score = float(silhouette_score(x, labels, sample_size=min(len(x), 5000), random_state=42)) \
                        if 1 < k < len(x) else -1.0
                    tr.log("%s (%s): silhouette %.4f" % (MODEL_ALGO_NAMES[(ptype, code)], code, score))
                tr.timing["fit"] = tr.timing.get("fit", 0) + time.time() - t1
                results.append((score, entry))
                tr.percent(10 + 75.0 * (i + 1) / len(codes))
            if ptype == "clustering":
                score, entry = max(results, key=lambda r: r[0])
                tr.state["score"] = score
            else:
                entry = results[0][1]
            model_obj.update(entry)
            tr.state["final_model"] = entry["algo"]
            tr.log("Chosen model: %s (%s)" % (MODEL_ALGO_NAMES[(ptype, entry["algo"])], entry["algo"]))
        t2 = time.time()
        pkl = os.path.join(tr.out_dir, "model.pkl")
        with open(pkl + ".tmp", "wb") as f:
            pickle.dump(model_obj, f, protocol=4)
        os.replace(pkl + ".tmp", pkl)
        write_notebook(os.path.join(tr.out_dir, "model.ipynb"), cfg, model_obj)
        if excel is not None:
            with open(os.path.join(tr.out_dir, "excel_spec.json"), "w", encoding="utf-8") as f:
                json.dump(excel, f)
        elif cfg.get("build_for_excel"):
            tr.state["excel_errors"] = "Spreadsheet models are available for linear and logistic models only"
        if left_out and ptype in ("anomaly", "clustering"):
            tr.state["score_note"] = ". ".join(n for n in [tr.state.get("score_note")] + left_out if n)
        if tr.state.get("sample_note"):
            tr.state["score_note"] = ". ".join(n for n in (tr.state.get("score_note"), tr.state["sample_note"]) if n)
        tr.state["model_pkl_sha256"] = sha256_of(pkl)
        tr.timing["outputs"] = time.time() - t2
        tr.percent(95)
        tr.log("Model written")
        return {"kind": "none", "value_text": json.dumps(tr.state)}
    except BuildFailed as e:
        tr.state["state"] = "failed"
        tr.state["errors"] = str(e)
        tr.log("Failed: %s" % e)
        return {"kind": "none", "value_text": json.dumps(tr.state)}


def op_model_check(args, inputs, folder, frames):
    """The start checks that need scikit-learn: algorithm codes and parameter keys."""
    need_sklearn()
    cfg = args["config"]
    try:
        ptype = problem_type_of(cfg.get("problem_type"))
        codes = chosen_algos(ptype, cfg.get("limit_to_models"))
        estimator_params(cfg, ptype, codes, int(cfg.get("num_clusters") or 4))
    except BuildFailed as e:
        return {"kind": "none", "value_text": json.dumps({"ok": False, "error": str(e)})}
    return {"kind": "none", "value_text": json.dumps({"ok": True})}


def load_model(path, sha):
    """The pickled model, only after its bytes match the SHA-256 of its definition."""
    import hashlib
    import pickle

    with open(path, "rb") as f:
        data = f.read()
    if not sha or hashlib.sha256(data).hexdigest() != sha:
        raise UserError({"type": "ValueError", "message": "The model file does not match its definition",
                         "line": None, "traceback": ""})
    return pickle.loads(data)


def predict_frame(model, df, horizon):
    """Predictions for the rows of df; for time series also the forecast (times, values)."""
    import numpy as np
    import pandas as pd

    ptype = model["problem_type"]
    if ptype == "time_series":
        tcol, target = model["time_col"], model["target"]
        t = pd.to_datetime(df[tcol], errors="coerce")
        m = dict(model["ts"])
        ys = None
        if target in df.columns:
            y = pd.to_numeric(df[target], errors="coerce").astype("float64")
            order = t.sort_values(kind="stable").index
            ys = y.loc[order].reset_index(drop=True)
            valid = ys.dropna().reset_index(drop=True)
            ts_sorted = t.loc[order].reset_index(drop=True)
            if len(valid):
                m = ts_fit(m["code"], valid, m["season"], ts_sorted[ys.notna()].reset_index(drop=True),
                           model.get("freq"))
        if ys is not None and len(ys):
            fitted_sorted = ts_fitted(m, ys.ffill().fillna(0.0), ts_sorted)
            fitted = pd.Series(fitted_sorted, index=order).loc[df.index].values
        else:
            fitted = np.full(len(df), np.nan)
        last = t.max() if t.notna().any() else pd.Timestamp(model["last_time"])
        times = ts_next_times(last, model["freq"], horizon)
        return fitted, (times, ts_forecast(m, horizon, times))
    feats = prepare_features(df, model["spec"])
    if ptype in ("classification", "regression"):
        return model["pipeline"].predict(feats), None
    x = model["prep"].transform(feats)
    if ptype == "anomaly":
        return (model["estimator"].predict(x) == -1).astype("int64"), None
    d = ((x[:, None, :] - model["centres"][None, :, :]) ** 2).sum(axis=2)
    segs = np.array(model["segments"], dtype="int64")
    return segs[d.argmin(axis=1)], None


def bad_input(msg):
    return UserError({"type": "ValueError", "message": msg, "line": None, "traceback": ""})


def model_inputs(model):
    if model["problem_type"] == "time_series":
        return [model["time_col"]]
    return [name for name, _ in model["spec"]]


def step_result(model, df, values, forecast, args):
    """The worksheet's rows with the prediction column (replacing one of that name in place) and, for a time
    series, the forecast rows with labels continuing after the largest one."""
    import pandas as pd

    name = args.get("new_column") or "prediction"
    out = df.copy()
    out[name] = values
    if forecast is None or not len(forecast[0]):
        return out
    for c in out.columns:
        if pd.api.types.is_bool_dtype(out[c]):
            out[c] = out[c].astype("boolean")
        elif pd.api.types.is_integer_dtype(out[c]) and not pd.api.types.is_extension_array_dtype(out[c]):
            out[c] = out[c].astype("Int64")
    if pd.api.types.is_integer_dtype(out.index) and len(out.index):
        start = int(out.index.max()) + 1
    else:
        start = len(out.index)
    rows = pd.DataFrame(index=pd.RangeIndex(start, start + len(forecast[0])), columns=out.columns)
    for c in out.columns:
        rows[c] = pd.Series([None] * len(rows), index=rows.index, dtype=out[c].dtype if out[c].dtype != object else object)
    time_col = args.get("time_column_in_data") or model["time_col"]
    rows[time_col] = pd.to_datetime(pd.Series(forecast[0], index=rows.index))
    rows[name] = pd.Series(forecast[1], index=rows.index, dtype="float64")
    return pd.concat([out, rows])


def model_predict(args, df):
    """(model, rows, forecast): in "step" mode the rows are the worksheet's with the prediction column (and the
    forecast rows), otherwise the predictions alone. The exported code of a prediction step calls this too."""
    need_sklearn()
    import pandas as pd

    model = load_model(args["model_path"], args.get("sha256"))
    horizon = int(args.get("horizon") or 12)
    cols = list(args.get("columns") or [])
    model_cols = list(args.get("model_columns") or [])
    for c in cols:
        if c not in df.columns:
            raise bad_input("Column '%s' does not exist" % c)
    if model_cols and len(model_cols) != len(cols):
        raise bad_input("MODEL_COLUMN_LIST names %d columns for %d chosen columns" % (len(model_cols), len(cols)))
    sub = df[cols] if cols else df
    renames = dict(zip(cols, model_cols)) if model_cols else {}
    sub = sub.rename(columns=renames)
    for c in model_inputs(model):
        if c not in sub.columns:
            raise bad_input("The model needs the column '%s', which is missing" % c)
    target = model.get("target")
    if model["problem_type"] == "time_series" and target and target not in sub.columns and target in df.columns:
        sub = sub.assign(**{target: df[target]})
    values, forecast = predict_frame(model, sub, horizon)
    if args.get("mode") == "step":
        back = {v: k for k, v in renames.items()}
        if model["problem_type"] == "time_series":
            args = dict(args, time_column_in_data=back.get(model["time_col"], model["time_col"]))
        out = step_result(model, df, values, forecast, args)
    else:
        out = pd.DataFrame({"prediction": values})
    return model, out, forecast


def op_model_predict(args, inputs, folder, frames):
    import pandas as pd

    model, out, forecast = model_predict(args, inputs[0])
    write_tvxf(out, os.path.join(folder, "out_0.tvxf"))
    frames.append("out_0.tvxf")
    if forecast is not None and args.get("mode") != "step":
        fc = pd.DataFrame({"time": pd.to_datetime(pd.Series(forecast[0], dtype="object")),
                           "prediction": pd.Series(forecast[1], dtype="float64")})
        write_tvxf(fc, os.path.join(folder, "out_1.tvxf"))
        frames.append("out_1.tvxf")
    return {"kind": "frame", "value_text": json.dumps({"problem_type": model["problem_type"],
                                                       "time_col": model.get("time_col")})}


def op_model_meta(args, inputs, folder, frames):
    """A model folder's definition, read as text (nothing is unpickled)."""
    with open(args["model_json_path"], encoding="utf-8") as f:
        conf = json.load(f)
    return {"kind": "none", "value_text": json.dumps(conf)}


# Operations that run none of the user's code and end the process at once after their result.
QUICK_EXIT_OPS = ("model_build", "model_check")

FEATURES = {
    "run_code": "Python code steps",
    "run_snippet": "Python code steps",
    "udf_column": "User-defined functions",
    "interpolate": "Interpolation",
    "model_build": "Model building",
    "model_check": "Model building",
    "model_predict": "Model prediction",
}

OPS = {
    "run_code": op_run_code,
    "run_snippet": op_run_snippet,
    "udf_column": op_udf_column,
    "interpolate": op_interpolate,
    "model_build": op_model_build,
    "model_check": op_model_check,
    "model_predict": op_model_predict,
    "model_meta": op_model_meta,
}


_watching = False


def watch_parent():
    """Ends this process group when the process that started it is gone (a killed worker ends its builds)."""
    import signal
    import threading
    import time

    global _watching
    if _watching:
        return
    _watching = True
    parent = os.getppid()

    def loop():
        while True:
            time.sleep(0.5)
            if os.getppid() != parent:
                try:
                    os.killpg(0, signal.SIGKILL)
                finally:
                    os._exit(1)

    threading.Thread(target=loop, daemon=True).start()


def run_folder(folder):
    watch_parent()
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
    if req.get("op") in QUICK_EXIT_OPS:
        # No user code ran: the interpreter's own tear-down of scikit-learn and pandas (about half a second) is
        # skipped, the result being written and flushed.
        os._exit(0)


def spare(kind):
    """Waits, packages imported, for the folder of one run; an empty read (the application closed the pipe) ends it."""
    watch_parent()
    modules = ["numpy", "pandas"]
    if kind == "model":
        modules += ["sklearn.compose", "sklearn.ensemble", "sklearn.feature_selection", "sklearn.impute",
                    "sklearn.linear_model", "sklearn.metrics", "sklearn.model_selection", "sklearn.naive_bayes",
                    "sklearn.neighbors", "sklearn.pipeline", "sklearn.preprocessing", "sklearn.tree"]
    for m in modules:
        try:
            __import__(m)
        except Exception:  # noqa: B902 - a missing package is reported by the run that needs it
            pass
    folder = sys.stdin.readline().rstrip("\n")
    if not folder:
        return
    # The code reads no more than a one-shot run's code could.
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.close(null)
    run_folder(folder)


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
    if mode == "spare" and len(argv) > 2:
        spare(argv[2])
        return 0
    if mode == "session":
        Session().loop()
        return 0
    sys.stderr.write("usage: tavrix_bridge.py probe | run <folder> | spare <kind> | session\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
