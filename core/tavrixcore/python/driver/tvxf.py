"""TVXF frames: a pandas frame read from and written to the application's column file."""

import decimal
import json
import math
import os
import pickle
import struct

MAGIC = b"TVXF"

# The exact decimal columns read in this run, by name: their Decimal values and the buffers they were read from,
# so that a column returned unchanged is written from those buffers again (forget_read ends the run's).
_read_decimals = {}

# A float column's value NaN is read as a NaN of its own bits (a payload no computation makes), and its missing
# values as pandas' own NaN: the mark travels with the value whatever the code does to the rows (sorts, filters, a
# new index, arithmetic passes a NaN operand's bits on), and every other NaN is missing, as pandas holds it. The sign
# is not part of the mark (a negation flips it).
NAN_MARK_F64 = 0x7FF8_5456_A000_0000
NAN_MARK_F32 = 0x7FC2_A2B5
# float64 NAN_MARK_F64 made float32 is NAN_MARK_F32 and back again (the payload lies in the bits both keep)
assert NAN_MARK_F64 == 0x7FF8_0000_0000_0000 | ((NAN_MARK_F32 & 0x3F_FFFF) << 29)


def _nan_marks(vals):
    """Where the float array `vals` holds a marked NaN (the value NaN)."""
    import numpy as np

    if vals.dtype == np.float32:
        return (vals.view(np.uint32) & 0x7FFF_FFFF) == NAN_MARK_F32
    return (vals.view(np.uint64) & 0x7FFF_FFFF_FFFF_FFFF) == NAN_MARK_F64


def _mark_nans(vals):
    """The NaN of float array `vals` (writable) marked as the value NaN, in place."""
    import numpy as np

    nan = np.isnan(vals)
    if nan.any():
        if vals.dtype == np.float32:
            vals.view(np.uint32)[nan] = NAN_MARK_F32
        else:
            vals.view(np.uint64)[nan] = NAN_MARK_F64


# Frames of at most this many columns are read column by column (see read_tvxf).
FRAME_OWN_COLUMNS = 16

# Rows of an exact decimal column made into Decimal values at a time (see read_tvxf).
DECIMAL_BLOCK = 8192


def forget_read():
    _read_decimals.clear()


def _texts_read(name, values):
    """The column entries a decimal column named `name` was read from ("offsets", "data", "validity": buffers or
    None, "ended", "scaled", "wide") when `values` holds the very same objects, else None."""
    for objs, texts in _read_decimals.get(name, ()):
        if _same_objects(values, objs):
            return texts
    return None


def _same_objects(a, blocks):
    """True when the object array a holds the very objects of the arrays `blocks`, one after another, in the same
    places: the blocks keep them alive, so equal addresses mean the same objects, compared a block at a time."""
    import ctypes
    import itertools
    import operator

    import numpy as np

    if len(a) != sum(map(len, blocks)):
        return False
    if not len(a):
        return True
    if not all(isinstance(x, np.ndarray) and x.dtype == object and x.ndim == 1 and x.flags.c_contiguous for x in [a] + blocks):
        return all(map(operator.is_, a, itertools.chain.from_iterable(blocks)))
    slots = ctypes.POINTER(ctypes.c_uint64)

    def addresses(x):
        return np.ctypeslib.as_array(ctypes.cast(x.ctypes.data, slots), shape=(len(x),))

    at = 0
    for b in blocks:
        if len(b) and not np.array_equal(addresses(a[at : at + len(b)]), addresses(b)):
            return False
        at += len(b)
    return True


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
        out = text_list(spec, valid)
        arr = np.empty(n, dtype=object)
        arr[:] = out
        return arr

    def text_list(spec, valid):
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
        return missing_as_none(out, valid)

    def decimals(spec, valid):
        """The Decimal values of a column, and the blocks of rows they were made in (arrays of the same objects).
        Ended texts (each followed by a NUL, none inside one: the digits of exact decimals, so ASCII) are split a
        block of rows at a time, each block's texts freed before the next: the memory of one block's texts serves
        them all."""
        if not spec.get("ended"):
            made = made_decimals(text_list(spec, None), valid)
            return made, [made.copy()]
        b = bufs[spec["data"]]
        data = memoryview(raw)[b["offset"] : b["offset"] + b["length"]]
        starts = buf(spec["offsets"], "<i8", n + 1)[::DECIMAL_BLOCK].tolist() + [len(data)]
        out, blocks = np.empty(n, dtype=object), []
        for k in range(len(starts) - 1):
            lo, hi = k * DECIMAL_BLOCK, min(n, (k + 1) * DECIMAL_BLOCK)
            if lo >= hi:
                break
            if starts[k] and data[starts[k] - 1] != 0:
                raise ValueError("TVXF column %r: its offsets do not start its texts" % spec.get("name"))
            part = data[starts[k] : starts[k + 1]]
            try:
                texts = str(part, "ascii").split("\0")
            except UnicodeDecodeError:
                texts = str(part, "utf-8", "replace").split("\0")
            if len(texts) != hi - lo + 1 or texts.pop():
                raise ValueError("TVXF column %r: its texts are not each followed by one end mark" % spec.get("name"))
            blocks.append(made_decimals(texts, None if valid is None else valid[lo:hi]))
            out[lo:hi] = blocks[-1]
        return out, blocks

    def scaled_decimals(spec, valid):
        """The Decimal values of 64-bit integers (128-bit ones, low half first, with spec["wide"]) with
        spec["scaled"] digits after the point: each integer times 10**-scaled, exact (at most 38 digits in a context
        of 38), made a block of rows at a time; and those blocks."""
        scale = spec["scaled"]
        if type(scale) is not int or not 0 <= scale <= 38:
            raise ValueError("TVXF column %r: its decimal scale %r is out of range" % (spec.get("name"), scale))
        wide = bool(spec.get("wide"))
        if wide:
            octets = buf(spec["data"], "u1", 16 * n)
            # A block's integers made in one call: each value's 16 bytes (little-endian two's complement, as a
            # LONG1 record of a pickle holds an integer) behind the record's opcode and length.
            records = np.empty((min(n, DECIMAL_BLOCK), 18), dtype=np.uint8)
            records[:, 0] = pickle.LONG1[0]
            records[:, 1] = 16
        else:
            ints = buf(spec["data"], "<i8", n)
        unit = decimal.Decimal((0, (1,), -scale))
        out, blocks = np.empty(n, dtype=object), []
        values = np.empty(min(n, DECIMAL_BLOCK), dtype=object)
        with decimal.localcontext(decimal.Context(prec=38, traps=[])):
            for lo in range(0, n, DECIMAL_BLOCK):
                hi = min(n, lo + DECIMAL_BLOCK)
                # The block's Python integers, then their Decimal values made by one ufunc call over them.
                if wide:
                    records[: hi - lo, 2:] = octets[16 * lo : 16 * hi].reshape(hi - lo, 16)
                    values[: hi - lo] = pickle.loads(b"".join((pickle.PROTO, b"\x02", pickle.EMPTY_LIST, pickle.MARK, records[: hi - lo].tobytes(), pickle.APPENDS, pickle.STOP)))
                else:
                    values[: hi - lo] = ints[lo:hi].astype(object)
                made = np.multiply(unit, values[: hi - lo])
                if valid is not None:
                    made[~valid[lo:hi]] = None
                out[lo:hi] = made
                blocks.append(made)
        return out, blocks

    def made_decimals(texts, valid):
        """The Decimal values of texts, None where `valid` marks a value missing."""
        dec = decimal.Decimal
        if valid is None or valid.all():
            made = map(dec, texts)
        else:
            missing_as_none(texts, valid)
            made = (None if v is None else dec(v) for v in texts)
        # fromiter: assigning a list of Decimals to an object array probes each one as a sequence
        return np.fromiter(made, dtype=object, count=len(texts))

    def missing_as_none(out, valid):
        if valid is not None:
            for i in np.flatnonzero(~valid).tolist():
                out[i] = None
        return out

    arrays = []
    for c in head["columns"]:
        dt = c["dtype"]
        vb = c.get("validity")
        valid = buf(vb, "u1", n).astype(bool) if vb is not None else None
        if dt in ("object", "category"):
            if c.get("decimal"):  # an exact decimal, as pandas holds such numbers
                b = bufs[c["data"]]
                kept = {"data": memoryview(raw)[b["offset"] : b["offset"] + b["length"]], "validity": buf(vb, "u1", n), "ended": bool(c.get("ended")), "scaled": c.get("scaled"), "wide": bool(c.get("wide"))}
                if c.get("scaled") is not None:
                    vals, blocks = scaled_decimals(c, valid)
                    kept["offsets"] = None
                else:
                    vals, blocks = decimals(c, valid)
                    kept["offsets"] = buf(c["offsets"], "<i8", n + 1)
                # The blocks, not the frame's array: the frame may hold this very array, which the code can change
                # in place.
                _read_decimals.setdefault(c["name"], []).append((blocks, kept))
                # Arithmetic keeps the engine's 38 digits (the default context rounds to 28).
                ctx = decimal.getcontext()
                ctx.prec = max(ctx.prec, 38)
            else:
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
            _mark_nans(vals)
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
    # A narrow frame keeps each column as read, not copied into blocks of one type; a wide one is joined, so that
    # the columns the user's code adds do not leave pandas warning of a fragmented frame.
    narrow = len(arrays) <= FRAME_OWN_COLUMNS
    df = pd.DataFrame({i: a for i, a in enumerate(arrays)}, index=index, copy=not narrow)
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


def _decimal_texts(values):
    """The digits of decimal.Decimal values (missing ones None), or None when a value is another kind or infinite."""
    import pandas as pd

    dec = decimal.Decimal
    if set(map(type, values)) <= {dec, type(None), float, type(pd.NA)}:
        # The others are missing (values infer_dtype finds decimal). str gives plain digits but for an exponent,
        # an infinity or a NaN (letters E, I, N): then every row again one by one.
        out = [str(v) if type(v) is dec else None for v in values]
        joined = "".join(filter(None, out))
        if "E" not in joined and "I" not in joined and "N" not in joined:
            return out
    out = []
    for v in values:
        if isinstance(v, decimal.Decimal):
            if v.is_infinite():
                return None
            # Plain digits, never an exponent, so that the engine reads them as a decimal again.
            out.append(None if v.is_nan() else format(v, "f"))
        elif _text_of(v) is None:
            out.append(None)
        else:
            return None
    return out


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
            # (na_value would write pandas' own NaN over every NaN, its marks among them)
            vals = s.to_numpy(dtype=npdt) if isinstance(dt, np.dtype) else s.to_numpy(dtype=npdt, na_value=np.nan)
            mask = np.isnan(vals)
            if mask.any():
                mask &= ~_nan_marks(vals)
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
            # Inferred on the array: a list is copied into one first, slowly for objects like Decimal.
            objs = s.to_numpy(dtype=object)
            # The very Decimal objects read need no look at their kind.
            same = _texts_read(name, objs)
            kind = "decimal" if same is not None else pt.infer_dtype(objs, skipna=True)
            if same is not None:
                col.update(dtype="object", data=add(same["data"]), validity=add(same["validity"]), decimal=True)
                if same["offsets"] is not None:
                    col["offsets"] = add(same["offsets"])
                if same["ended"]:
                    col["ended"] = True
                if same["scaled"] is not None:
                    col["scaled"] = same["scaled"]
                if same["wide"]:
                    col["wide"] = True
                columns.append(col)
                continue
            values = s.tolist()
            exact = _decimal_texts(values) if kind == "decimal" else None
            if kind == "string" and not s.isna().any():
                texts = values
            elif kind == "string":
                texts = [v if isinstance(v, str) else None for v in values]
            elif exact is not None:
                texts = exact
            else:
                texts = [_text_of(v) for v in values]
            offs, data, valid = _encode_texts(texts)
            col.update(dtype="object", offsets=add(offs), data=add(data), validity=add(valid))
            if exact is not None:
                col["decimal"] = True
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
