# Helpers of exported worksheet code: each step of a worksheet as the engine runs it, over pandas frames of
# nullable types (Int64, Float64, boolean, string, datetime64[ns]).
#
# A delimited file is read by the record of the worksheet's read of it (its encoding, dialect, number forms and the
# lines the reader rewrote), with pandas' own parser and the column types the worksheet found. The engine's rules
# are kept where pandas' differ:
# - only an empty field is missing (pandas' default list of missing words is off); a float column's nan, NaN and
#   NAN are NaN, apart from a missing cell, and written as nan, as the sheet shows them (its filters and
#   aggregates take NaN as missing);
# - a boolean column takes true/false, yes/no, t/f, y/n and 1/0 in any letter case, around spaces;
# - dates and times are parsed by pandas with the format the engine found in the file, when it found one; a time
#   of day (kind "time") is text in the engine's form, 00:00 read as 00:00:00;
# - a value pandas cannot read (or reads where the engine refuses it) stops the read with the engine's message,
#   naming the value, the column and the row;
# - the result is written with the engine's texts: True/False, the shortest float text, times without
#   ".000000" and dates without a time;
# - an exact decimal column (kind "decimal") holds decimal.Decimal values, read from the file's digits, computed
#   exactly where the steps allow it and written with the sheet's digits.
import decimal
import math
import os
import re
import sys

import numpy as np
import pandas as pd

_TRUE = ("true", "yes", "t", "y", "1")
_FALSE = ("false", "no", "f", "n", "0")
_DTYPE = {"int": "Int64", "float": "Float64", "bool": "boolean", "text": "string",
          "datetime": "datetime64[ns]", "date": "datetime64[ns]", "uint8": "UInt8", "decimal": "object",
          "time": "string", "uuid": "string"}
_NAN_TEXTS = ["nan", "NaN", "NAN", "+nan", "-nan", "+NaN", "-NaN"]


class StepError(ValueError):
    pass


# Exact decimals: the sheet's hold at most 38 digits; sums and products of them stay exact within 80.
EXACT = decimal.Context(prec=80, rounding=decimal.ROUND_HALF_EVEN, traps=[decimal.InvalidOperation])


def dec(v):
    """A value as an exact decimal: a float by its shortest text, a text by its digits; None where missing."""
    if _missing(v):
        return None
    if isinstance(v, decimal.Decimal):
        return v
    if isinstance(v, (bool, np.bool_)):
        return decimal.Decimal(int(v))
    if isinstance(v, (int, np.integer)):
        return decimal.Decimal(int(v))
    if isinstance(v, (float, np.floating)):
        return decimal.Decimal(repr(float(v)))
    return decimal.Decimal(str(v).strip())


def exact_sum(xs):
    with decimal.localcontext(EXACT):
        return sum(xs[1:], xs[0])


def exact_mean(total, n):
    """The mean of an exact sum of n values, rounded half away from zero to the sum's digits after the point."""
    with decimal.localcontext(EXACT):
        return (total / n).quantize(decimal.Decimal((0, (1,), total.as_tuple().exponent)), rounding=decimal.ROUND_HALF_UP)


def exact_col(df, name):
    """A column of exact decimals or integers as Python values, pd.NA where missing: what a formula computes with
    in exact decimals."""
    s = df[name]
    return pd.Series(s.to_numpy(dtype=object, na_value=pd.NA), index=df.index, dtype=object)


def exact_k(df, value):
    return pd.Series([value] * len(df), index=df.index, dtype=object)


def exact_round(s, digits):
    """Exact decimals rounded half away from zero to `digits` after the point (below 0: tens, hundreds, ...), with
    as many digits after the point as were asked for (none below 0); zero without a sign, as the engine rounds."""
    unit = decimal.Decimal(1).scaleb(-max(digits, 0))
    out = []
    for v in s.to_numpy(dtype=object):
        if _missing(v):
            out.append(None)
            continue
        v = dec(v)
        if not v.is_finite():
            out.append(v)
            continue
        with decimal.localcontext(EXACT):
            r = v.quantize(decimal.Decimal(1).scaleb(-digits), rounding=decimal.ROUND_HALF_UP)
            r = r.quantize(unit) if digits < 0 else r
        out.append(r.copy_abs() if r == 0 else r)
    return pd.Series(out, index=s.index, dtype=object)


def exact_text(s):
    """The texts of exact decimals with their digits."""
    return pd.Series(pd.array([text_of(v) for v in s.to_numpy(dtype=object)], dtype="string"), index=s.index)


def _decimals(values):
    """Exact decimals of texts (None where missing), each with the most digits after the point any of them has, as
    the worksheet reads a column of them."""
    vals = [None if t is None else decimal.Decimal(t) for t in values]  # texts or Decimals
    exps = [v.as_tuple().exponent for v in vals if v is not None and v.is_finite()]
    if exps:
        unit = decimal.Decimal((0, (1,), min(exps)))
        vals = [v if v is None or not v.is_finite() or v.as_tuple().exponent == unit.as_tuple().exponent
                else v.quantize(unit, context=EXACT) for v in vals]
    return vals


def _missing(v):
    return v is None or v is pd.NA or v is pd.NaT or (isinstance(v, float) and math.isnan(v))


_CLOCK = re.compile(r"\s*(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?\s*\Z")


def _clock_text(v):
    """A time of day (a text or a datetime.time) in the engine's text: HH:MM:SS, a fraction of a second to the
    microsecond (further digits cut) without its trailing zeros; None where v is not one."""
    import datetime
    if isinstance(v, datetime.time):
        v = v.isoformat()
    m = _CLOCK.match(v) if isinstance(v, str) else None
    if not m:
        return None
    h, mi, sec, frac = m.groups()
    frac = (frac or "")[:6].rstrip("0")
    if int(mi) > 59 or int(sec or 0) > 59 or int(h) > 24 or (int(h) == 24 and (int(mi) or int(sec or 0) or frac)):
        return None  # the end of the day, 24:00:00, is a time too
    return "%02d:%s:%s" % (int(h), mi, sec or "00") + ("." + frac if frac else "")


def _clock_column(s):
    """A column of times of day as the engine's texts; None when a value is not one."""
    vals = []
    for v in s.to_numpy(dtype=object):
        if _missing(v):
            vals.append(None)
            continue
        t = _clock_text(v)
        if t is None:
            return None
        vals.append(t)
    return pd.Series(pd.array(vals, dtype="string"), index=s.index)


def _parse_bool(text):
    t = text.strip().lower()
    if t in _TRUE:
        return True
    if t in _FALSE:
        return False
    return None


def _to_kind(values, kind, column):
    """A column of Python values (None for missing) in a column kind."""
    if kind in ("int", "uint8"):
        return pd.array([None if _missing(v) else int(v) for v in values], dtype=_DTYPE[kind])
    if kind == "float":
        return pd.array([None if _missing(v) else float(v) for v in values], dtype="Float64")
    if kind == "bool":
        return pd.array([None if _missing(v) else bool(v) for v in values], dtype="boolean")
    if kind == "decimal":
        return pd.array([dec(v) for v in values], dtype=object)
    if kind in ("datetime", "date"):
        # The values alone, without an index of their own, which would realign them to the frame's.
        return pd.to_datetime(pd.Series([None if _missing(v) else v for v in values], dtype=object)).array
    return pd.array([None if _missing(v) else str(v) for v in values], dtype="string")


def _fast_kind(s, kind):
    """s in a column kind by pandas' own conversions, or None where they would not give the engine's values."""
    dt = str(s.dtype)
    try:
        if kind in ("int", "uint8"):
            if dt in ("int64", "int32", "uint8", "bool") and (kind == "int" or dt in ("uint8", "bool")):
                # numpy values, none missing: the array as it is, without pandas' check of each value
                v = s.to_numpy().astype("int64" if kind == "int" else "uint8", copy=False)
                mask = np.zeros(len(v), dtype=bool)
                arr = pd.arrays.IntegerArray(v, mask)
                return pd.Series(arr, index=s.index)
            if dt in ("Int64", "UInt8", "int64", "int32", "uint8", "boolean", "bool"):
                return s.astype(_DTYPE[kind])
            if dt == "object" and pd.api.types.infer_dtype(s, skipna=True) in ("integer", "empty"):
                return pd.Series(pd.array(s.to_numpy(dtype=object), dtype=_DTYPE[kind]), index=s.index)
        elif kind == "float":
            if dt in ("float64", "Float64", "Int64", "int64", "float32"):
                return pd.Series(pd.array(s.to_numpy(dtype="float64", na_value=np.nan), dtype="Float64"),
                                 index=s.index)
            if dt == "object" and pd.api.types.infer_dtype(s, skipna=True) in ("floating", "integer",
                                                                               "mixed-integer-float", "empty"):
                # A step's values (a group's sum of inf and -inf among them): a NaN apart from a missing value.
                v = s.to_numpy(dtype="float64", na_value=np.nan)
                missing = np.fromiter((x is None or x is pd.NA for x in s.to_numpy(dtype=object)), bool, len(v))
                return pd.Series(pd.arrays.FloatingArray(v, missing), index=s.index)
        elif kind == "bool":
            if dt == "bool":
                v = s.to_numpy()
                return pd.Series(pd.arrays.BooleanArray(v, np.zeros(len(v), dtype=bool)), index=s.index)
            if dt == "boolean" or (dt == "object" and pd.api.types.infer_dtype(s, skipna=True) in ("boolean", "empty")):
                return s.astype("boolean")
        elif kind == "text":
            if dt == "object" and pd.api.types.infer_dtype(s, skipna=True) in ("string", "empty"):
                return s.astype("string")
    except (TypeError, ValueError, OverflowError):
        return None
    return None


def cast(df, columns):
    """The frame with the column kinds the worksheet gave [(name, kind)]; other columns are left alone."""
    out = None
    for name, kind in columns:
        if name not in df.columns:
            continue
        s = df[name]
        want = _DTYPE.get(kind, "string")
        if str(s.dtype) == want and (kind != "decimal" or pd.api.types.infer_dtype(s, skipna=True) in ("decimal",
                                                                                                      "empty")):
            continue
        if kind == "int" and _wide_int(s):  # beyond a 64-bit integer, as the worksheet holds it
            continue
        if kind in ("datetime", "date"):
            try:
                conv = pd.to_datetime(s)
            except ValueError:  # times of several UTC offsets, as the worksheet holds them: in UTC
                conv = pd.to_datetime(s, utc=True)
        elif kind == "time":
            conv = pd.Series(pd.array([None if _missing(v) else (_clock_text(v) or text_of(v)) for v in s],
                                      dtype="string"), index=s.index)
        else:
            conv = _fast_kind(s, kind)
            if conv is None and kind == "text":
                conv = pd.Series(pd.array([None if _missing(v) else (v if isinstance(v, str) else text_of(v))
                                           for v in s], dtype="string"), index=s.index)
            elif conv is None:
                conv = pd.Series(_to_kind(list(s.astype(object)), kind, name), index=s.index)
        if out is None:
            out = df.copy(deep=False)
        out[name] = conv
    return df if out is None else out


def _src(source):
    """A file's path, the bytes of a block of its records or the text the worksheet read, as pandas reads it."""
    import io
    if isinstance(source, bytes):
        return io.BytesIO(source)
    if isinstance(source, _ReadText):
        return io.StringIO(source.text)
    return source


class _ReadText:
    """The text the worksheet read, in place of its file."""

    def __init__(self, text):
        self.text = text


def _number_text(t, name, dialect):
    """A field's text in a number's form, where the worksheet read a decimal comma or marks between thousands."""
    if name in dialect.get("decimal_comma", ()):
        return t.strip().replace(".", "").replace(",", ".")
    if name in dialect.get("thousands", ()):
        return t.strip().replace(".", "")
    if name in dialect.get("comma_thousands", ()):
        return t.strip().replace(",", "")
    return t


def _nulls(dialect):
    """The texts the worksheet read as missing in every column, as the field holds them."""
    return list(dialect.get("nulls", [""]))


def _column_nulls(name, dialect):
    """The words the worksheet read as missing in column `name` alone, as the field holds them."""
    return list(dialect.get("column_nulls", {}).get(name, ()))


def _time_nulls(name, dialect):
    """The words a date or time column of the worksheet read as missing, in lower case (any case, blanks around)."""
    return {w.lower() for w in dialect.get("time_nulls", {}).get(name, ())}


def _without_time_nulls(s, name, dialect):
    """s with the words the worksheet read as missing in its date or time column `name` missing; a word of blanks
    alone stands for every field of blanks alone, tabs among them."""
    words = _time_nulls(name, dialect)
    if any(not w.strip() for w in _column_nulls(name, dialect)):
        words = words | {""}
    if not words:
        return s
    mask = np.fromiter((isinstance(v, str) and v.strip().lower() in words for v in s.to_numpy(dtype=object)), bool,
                       len(s))
    if not mask.any():
        return s
    s = s.astype(object).copy()
    s[mask] = None
    return s


def _read_csv_cells(path, columns, opts, name, formats=None, dialect=None):
    """The read cell by cell with the engine's rules: the message names a value the engine does not read (and the
    file by `name`, where path is the text the worksheet read)."""
    raw = pd.read_csv(_src(path), dtype=str, keep_default_na=False, na_filter=False, **opts)
    path = name
    dialect = dialect or {}
    nulls = set(_nulls(dialect))
    out = {}
    for (name, kind), j in zip(columns, range(raw.shape[1])):
        texts = raw.iloc[:, j].tolist()
        words = _time_nulls(name, dialect) if kind in ("datetime", "date", "time") else ()
        own = set(_column_nulls(name, dialect))
        # A word of blanks alone stands for every field of blanks alone, tabs among them.
        blanks = any(not w.strip() for w in own)
        vals = []
        for i, t in enumerate(texts):
            if (t == "" or t in nulls or t in own or (blanks and not t.strip())
                    or (words and t.strip().lower() in words)):
                vals.append(None)
                continue
            t = _number_text(t, name, dialect)
            try:
                if kind in ("int", "uint8"):
                    vals.append(int(t.strip()))
                elif kind == "float":
                    vals.append(float(t.strip()))
                elif kind == "decimal":
                    vals.append(str(decimal.Decimal(t.strip())))
                elif kind == "bool":
                    b = _parse_bool(t)
                    if b is None:
                        raise ValueError(t)
                    vals.append(b)
                elif kind == "time":
                    c = _clock_text(t)
                    if c is None:
                        raise ValueError(t)
                    vals.append(c)
                else:
                    vals.append(t)
            except (ValueError, decimal.InvalidOperation):
                raise StepError("Value '%s' in column '%s' (row %d of %s) is not %s" % (t, name, i + 1, path, kind))
        if kind in ("datetime", "date"):
            out[name] = _times(pd.Series(vals, dtype=object), (formats or {}).get(name))
        elif kind == "decimal":
            out[name] = pd.Series(pd.array(_decimals(vals), dtype=object))
        elif kind == "float":
            out[name] = pd.Series(_floats(vals))
        else:
            out[name] = pd.Series(_to_kind(vals, kind, name))
    return pd.DataFrame(out, columns=[n for n, _ in columns])


def _floats(vals):
    """Floats (None for missing) as a float column whose NaN stays a value, apart from a missing cell."""
    return pd.arrays.FloatingArray(np.array([np.nan if v is None else v for v in vals], dtype="float64"),
                                   np.array([v is None for v in vals], dtype=bool))


def _bool_column(s):
    """A column read as categories in the engine's booleans; None when a category is not one."""
    cats = [_parse_bool(str(c)) for c in s.cat.categories]
    if any(c is None for c in cats):
        return None
    codes = s.cat.codes.to_numpy()
    lookup = np.array(cats + [False], dtype=bool)
    return pd.Series(pd.arrays.BooleanArray(lookup[codes], codes < 0), index=s.index)


def _int_column(s):
    """An integer column pandas read as int64, or as float64 where a field is empty and every number is exact in a
    float; None when it needs a read of its own."""
    v = s.to_numpy()
    if v.dtype == np.int64:
        return pd.Series(pd.arrays.IntegerArray(v, np.zeros(len(v), dtype=bool)), index=s.index)
    if v.dtype != np.float64:
        return None
    missing = np.isnan(v)
    full = v[~missing]
    if len(full) and (np.abs(full).max() >= 2.0 ** 53 or not np.array_equal(full, np.floor(full))):
        return None
    return pd.Series(pd.arrays.IntegerArray(np.where(missing, 0, v).astype(np.int64), missing), index=s.index)


def _times(s, fmt):
    """Dates and times in the format the worksheet read them with; where pandas cannot apply it, with its order of
    day and month."""
    if fmt:
        try:
            return pd.to_datetime(s, format=fmt)
        except (ValueError, TypeError):
            pass
        day, month = fmt.find("%d"), fmt.find("%m")
        return pd.to_datetime(s, dayfirst=0 <= day < month)
    return pd.to_datetime(s)


_QUOTE = '"'


def _scan(path, q):
    """Whether the file holds the quote mark, and a zero byte."""
    quote = nul = False
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 24), b""):
            quote = quote or (bool(q) and q.encode() in block)
            nul = nul or b"\0" in block
            if quote and nul:
                break
    return quote, nul


def _csv_options(dialect, ext="csv"):
    """pandas' options for the record of the worksheet's read. The names are the worksheet's: the header line is
    skipped, and rows with more fields than it fill the columns the worksheet added after it."""
    sep = dialect.get("sep", "\t" if ext == "tsv" else ",")
    quote = dialect.get("quote", _QUOTE)
    skip = dialect.get("skip", 0) + (1 if dialect.get("header", True) else 0)
    opts = {"sep": sep, "encoding": "utf-8-sig", "quoting": 0 if quote else 3, "quotechar": quote or _QUOTE,
            "skiprows": skip, "header": None}
    escape = dialect.get("escape", "")
    if quote and escape and escape != quote:
        opts["escapechar"] = escape
    if dialect.get("comment"):
        opts["comment"] = dialect["comment"]
    if len(sep) > 1 and sep[0] != " " and sep[1:].strip(" ") == "":
        # A mark followed by a space: pandas' own parser keeps quoted fields after it (a separator of several
        # characters would take their quotes for text).
        opts["sep"] = sep[0]
        opts["skipinitialspace"] = True
        sep = sep[0]
    if len(sep) > 1:
        opts["engine"] = "python"  # a separator of several characters
    else:
        opts["float_precision"] = "round_trip"
    return opts


def read_csv(path, columns, formats=None, dialect=None):
    """A delimited file read as the worksheet read it, by the record of that read (dialect): the text it read, the
    header's names, an empty field missing, each column in the type the worksheet found, decimal commas and dots
    between thousands where it read them. formats: {column: strptime format} of the dates and times."""
    dialect = dialect or {}
    ext = path.rsplit(".", 1)[-1].lower() if "." in path else ""
    opts = _csv_options(dialect, ext)
    try:
        text = _as_read(path, dialect)
    except (UnicodeDecodeError, LookupError) as e:
        raise StepError("%s is not %s text as the worksheet read it (%s)" % (path, dialect.get("encoding", "utf-8"), e))
    if text is not None:
        opts["encoding"] = None
        if _line_rules(dialect) or _titled(dialect):  # the text begins at the header
            opts["skiprows"] = 1 if dialect.get("header", True) else 0
    elif _titled(dialect):
        opts["skiprows"] = _file_title_lines(path, dialect) + 1
    source = path if text is None else _ReadText(text)
    opts["skiprows"] += _comments_above_header(source, dialect, opts["skiprows"])
    return _read_csv_file(source, path, columns, formats, opts, dialect)


def _comments_above_header(source, dialect, skip):
    """The comment lines above the header that the worksheet's read of comments left out (pandas' skiprows counts
    them as lines): those that begin with the comment mark where the record skips no line of its own."""
    mark = dialect.get("comment", "")
    if not mark or skip != 1 or dialect.get("skip", 0) or not dialect.get("header", True):
        return 0
    import io
    n = 0
    # A byte-order mark is no part of the first line, as pandas reads it.
    encoding = dialect.get("encoding", "utf-8")
    with (io.StringIO(source.text) if isinstance(source, _ReadText) else
          open(source, encoding="utf-8-sig" if encoding == "utf-8" else encoding, errors="replace", newline="")) as f:
        for line in f:
            if not line.lstrip(" \t").startswith(mark):
                break
            n += 1
    return n


def _has_nan_text(source):
    """Whether the text read may hold a NaN's text (a quick look for its letters, which other words may hold too)."""
    if isinstance(source, _ReadText):
        return any(t in source.text for t in ("nan", "NaN", "NAN"))
    if isinstance(source, bytes):
        return any(t in source for t in (b"nan", b"NaN", b"NAN"))
    tail = b""
    with open(source, "rb") as f:
        for block in iter(lambda: f.read(1 << 22), b""):
            block = tail + block
            if any(t in block for t in (b"nan", b"NaN", b"NAN")):
                return True
            tail = block[-2:]
    return False


def _read_csv_file(source, path, columns, formats, opts, dialect=None):
    dialect = dialect or {}
    nulls = _nulls(dialect)
    names = [n for n, _ in columns]
    number_texts = (set(dialect.get("decimal_comma", ())) | set(dialect.get("thousands", ()))
                    | set(dialect.get("comma_thousands", ())))
    try:
        head = pd.read_csv(_src(source), **dict(opts, nrows=1))
    except pd.errors.EmptyDataError:  # no row below the header
        return cast(pd.DataFrame({n: pd.Series([], dtype=object) for n in names}, columns=names), columns)
    if head.shape[1] > len(columns):
        raise StepError("%s has %d columns; the worksheet read %d" % (path, head.shape[1], len(columns)))
    dtypes, na = {}, {}
    for name, kind in columns:
        na[name] = nulls + _column_nulls(name, dialect)
        if name in number_texts or kind == "decimal":
            dtypes[name] = "string"
        elif kind in ("int", "uint8"):
            pass  # pandas' own integer parse; see _int_column
        elif kind == "float":
            dtypes[name] = "float64"
            na[name] = na[name] + _NAN_TEXTS
        elif kind == "bool":
            dtypes[name] = "category"
        elif kind in ("datetime", "date"):
            dtypes[name] = object
        else:
            dtypes[name] = "string"
    try:
        raw = pd.read_csv(_src(source), names=names, dtype=dtypes, keep_default_na=False, na_values=na, **opts)
    except (ValueError, OverflowError, TypeError):
        return _read_csv_cells(source, columns, opts, path, formats, dialect)
    out = {}
    for name, kind in columns:
        s = raw[name]
        if kind == "decimal":
            try:
                vals = _decimals([None if _missing(v) else _number_text(v, name, dialect).strip() for v in s])
            except decimal.InvalidOperation:
                return _read_csv_cells(source, columns, opts, path, formats, dialect)
            s = pd.Series(pd.array(vals, dtype=object), index=s.index)
        elif name in number_texts:
            try:
                vals = [None if _missing(v) else (float if kind == "float" else int)(_number_text(v, name, dialect))
                        for v in s]
            except ValueError:
                return _read_csv_cells(source, columns, opts, path, formats, dialect)
            s = pd.Series(_floats(vals) if kind == "float" else _to_kind(vals, kind, name), index=s.index)
        elif kind == "float":
            v = s.to_numpy(dtype="float64")
            missing = np.isnan(v)
            if missing.any() and _has_nan_text(source):
                # The sheet keeps a NaN text apart from an empty field: only the empty ones are missing.
                texts = pd.read_csv(_src(source), names=names, usecols=[name], dtype=str, keep_default_na=False,
                                    na_filter=False, **opts)[name]
                missing = ((texts.str.strip() == "") | texts.isin(nulls + _column_nulls(name, dialect))).to_numpy(
                    dtype=bool)
            s = pd.Series(pd.arrays.FloatingArray(v, missing), index=s.index)
        elif kind in ("int", "uint8"):
            s = _int_column(s)
            if s is None:
                # Through the texts: pandas' Int64 parse goes through floats where a field is empty.
                try:
                    texts = pd.read_csv(_src(source), names=names, usecols=[name], dtype=str, keep_default_na=False,
                                        na_filter=False, **opts)[name]
                    own = nulls + _column_nulls(name, dialect)
                    s = pd.Series(pd.array([None if t.strip() == "" or t in own else int(t) for t in texts],
                                           dtype="Int64"),
                                  index=raw.index)
                except (ValueError, OverflowError, TypeError):
                    return _read_csv_cells(source, columns, opts, path, formats, dialect)
            if kind == "uint8":
                s = s.astype("UInt8")
        elif kind == "bool":
            s = _bool_column(s)
            if s is None:
                return _read_csv_cells(source, columns, opts, path, formats, dialect)
        elif kind == "time":
            s = _clock_column(_without_time_nulls(s, name, dialect))
            if s is None:
                return _read_csv_cells(source, columns, opts, path, formats, dialect)
        elif kind in ("datetime", "date"):
            s = _times(_without_time_nulls(s, name, dialect), (formats or {}).get(name))
        out[name] = s
    # A frame of the columns in order (a dict with columns= would pass every column through Python objects).
    return pd.DataFrame(out) if names else pd.DataFrame(index=raw.index)


def read_data(path, columns, formats=None, dialect=None):
    """dialect: the record of how the worksheet read a delimited file (its text, dialect, number forms and the lines
    it rewrote; see read_csv)."""
    columns, uuids = _uuid_kinds(columns)
    return _uuids_as_read(_read_data(path, columns, formats, dialect), uuids)


def _read_data(path, columns, formats, dialect):
    dialect = dialect or {}
    ext = path.rsplit(".", 1)[-1].lower() if "." in path else ""
    if ext in _JSON_EXTS:
        return read_json_values(path, columns, formats)
    if ext == "parquet":
        return cast(pd.read_parquet(path), columns)
    if ext in ("xlsx", "xls"):
        if ext == "xls":
            return cast(pd.read_excel(path), columns)
        df = _workbook_1904(path, _workbook_numbers(path, _read_workbook(path), columns), columns)
        return cast(_workbook_days(path, df, columns), columns)
    return read_csv(path, columns, formats, dialect)


def _float_text(v):
    if math.isnan(v):
        return "nan"
    if math.isinf(v):
        return "inf" if v > 0 else "-inf"
    return repr(float(v))


def text_of(v, kind=None):
    """A value's text as the worksheet shows it."""
    if _missing(v):
        return None
    if isinstance(v, (bool, np.bool_)):
        return "True" if v else "False"
    if isinstance(v, (int, np.integer)):
        return str(int(v))
    if isinstance(v, (float, np.floating)):
        return _float_text(float(v))
    if isinstance(v, decimal.Decimal):
        return format(v, "f")
    if isinstance(v, (list, dict)):  # a JSON file's list or object, as the file's JSON text
        import json
        return json.dumps(v, ensure_ascii=False, separators=(",", ":"))
    if isinstance(v, (pd.Timestamp, np.datetime64)):
        t = pd.Timestamp(v)
        if kind == "date":
            return t.strftime("%Y-%m-%d")
        return t.strftime("%Y-%m-%d %H:%M:%S.%f" if t.microsecond else "%Y-%m-%d %H:%M:%S")
    return str(v)


def _time_texts(s, kind):
    """The engine's texts of a datetime column, None where missing; a column with a time zone in UTC, its offset
    written."""
    zoned = getattr(s.dtype, "tz", None) is not None
    if zoned:
        s = s.dt.tz_convert("UTC").dt.tz_localize(None)
    v = s.to_numpy(dtype="datetime64[ns]")
    missing = np.isnat(v)
    if kind == "date":
        texts = np.datetime_as_string(v, unit="D").astype(object)
    else:
        texts = np.datetime_as_string(v, unit="s").astype(object)
        frac = ~missing & (v != v.astype("datetime64[s]"))
        if frac.any():
            texts[frac] = np.datetime_as_string(v[frac], unit="us").astype(object)
        texts = pd.Series(texts, dtype=object).str.replace("T", " ", n=1, regex=False).to_numpy(dtype=object)
        if zoned:
            texts = (pd.Series(texts, dtype=object) + "+00:00").to_numpy(dtype=object)
    texts[missing] = None
    return pd.Series(texts, index=s.index, dtype=object)


def _csv_column(s, kind):
    """A column as the engine writes it: pandas' own text where it is the engine's."""
    dt = str(s.dtype)
    if dt.startswith("datetime64"):
        return _time_texts(s, kind)
    if dt in ("Int64", "UInt8", "int64", "uint8", "string", "boolean", "bool", "float64", "Float64"):
        if dt == "Float64":
            v = s.to_numpy(dtype="float64", na_value=np.nan)
            nan = np.isnan(v) & ~s.isna().to_numpy()
            if nan.any():  # NaN the sheet shows as nan, apart from a missing value
                texts = np.array([repr(x) for x in v.tolist()], dtype=object)
                texts[nan] = "nan"
                texts[s.isna().to_numpy()] = None
                return pd.Series(texts, index=s.index, dtype=object)
            return pd.Series(v, index=s.index)
        return s
    return pd.Series([text_of(v, kind) for v in s.astype(object)], index=s.index, dtype=object)


def _same_file(a, b):
    try:
        if os.path.exists(a) and os.path.exists(b):
            return os.path.samefile(a, b)
    except OSError:
        pass
    return os.path.normcase(os.path.abspath(a)) == os.path.normcase(os.path.abspath(b))


def default_output(path, reads):
    """The file a run without an output writes (path), which is never one the run reads."""
    for read in reads:
        if path and read and _same_file(path, read):
            raise StepError("%s is a file this code reads: give the run an output file" % path)
    return path


def given_output(path, reads):
    """The output a run was given (path), refused where it is a file the run reads (the same file by another path
    or a link among them), a folder, or in a folder that does not exist."""
    for read in reads:
        if read and _same_file(path, read):
            raise StepError("%s is a file this code reads (%s): give the run another output file" % (path, read))
    if os.path.isdir(path):
        raise StepError("%s is a folder: give the run an output file, not a folder" % path)
    folder = os.path.dirname(os.path.abspath(path))
    if not os.path.isdir(folder):
        raise StepError("%s cannot be written: its folder %s does not exist" % (path, folder))
    return path


def _write_whole(path, write):
    """write(file name) into a new file beside path, which takes path's place only once it is whole and on disk."""
    import tempfile
    fd, part = tempfile.mkstemp(prefix=".part_", dir=os.path.dirname(os.path.abspath(path)))
    os.close(fd)
    try:
        mask = os.umask(0)
        os.umask(mask)
        os.chmod(part, os.stat(path).st_mode & 0o7777 if os.path.exists(path) else 0o666 & ~mask)
        write(part)
        with open(part, "rb+") as f:
            os.fsync(f.fileno())
        os.replace(part, path)
    except BaseException:
        if os.path.exists(part):
            os.remove(part)
        raise


def write_data(df, path, columns=()):
    ext = path.rsplit(".", 1)[-1].lower() if "." in path else ""
    if ext in _JSON_EXTS:  # a record a line for .jsonl and .ndjson (JSON lines), as the worksheet reads them back
        _write_whole(path, lambda p: df.to_json(p, orient="records", lines=ext != "json"))
    elif ext == "parquet":
        _write_whole(path, lambda p: df.to_parquet(p))
    else:
        kinds = dict(columns)
        out = pd.DataFrame({c: _csv_column(df[c], kinds.get(c)) for c in df.columns}, columns=list(df.columns))

        def write(name):
            with open(name, "w", encoding="utf-8", newline="") as f:
                write_csv_part(out, f, True, "\t" if ext == "tsv" else ",")

        _write_whole(path, write)


_BARE_CRLF = re.compile(r'"(?:[^"]|"")*"|\r\n')


def write_csv_part(frame, f, header, sep):
    """A frame of the engine's texts into the open file f, every field that holds a CR or an LF quoted (the csv
    module quotes a field for the line end's characters only)."""
    texts = [c for c in frame.columns if frame[c].dtype == object or str(frame[c].dtype) == "string"]
    has_cr = any(frame[c].astype("string").str.contains("\r", regex=False).any() for c in texts)
    # The csv module quotes a row's one empty field: a missing value of one column is marked, then an empty line.
    na = _NA_MARK if len(frame.columns) == 1 else ""
    if na and texts:  # the engine writes an empty text there as an empty line too
        frame = frame.mask(frame.iloc[:, 0].astype("string").fillna("x") == "", axis=0)
    if not has_cr and not na:
        frame.to_csv(f, index=False, header=header, na_rep="", sep=sep, lineterminator="\n")
        return
    end = "\r\n" if has_cr else "\n"
    text = frame.to_csv(None, index=False, header=header, na_rep=na, sep=sep, lineterminator=end)
    if has_cr:
        text = _BARE_CRLF.sub(lambda m: "\n" if m.group(0) == "\r\n" else m.group(0), text)
    f.write(text.replace(na, "") if na else text)


# No NUL at its end: the float formatter's fixed-width strings drop trailing NULs.
_NA_MARK = "\x1ftavrix-missing\x1f"
