# Helpers of exported worksheet code: each step of a worksheet as the engine runs it, over pandas frames of
# nullable types (Int64, Float64, boolean, string, datetime64[ns]). NaN in a float column is missing.
#
# Files are read by pandas' own parser with the column types the worksheet found. The engine's rules are kept
# where pandas' differ:
# - only an empty field is missing (pandas' default list of missing words is off); in a number column the
#   texts nan, NaN and NAN are missing too, as the engine reads NaN;
# - a boolean column takes true/false, yes/no, t/f, y/n and 1/0 in any letter case, around spaces;
# - dates and times are parsed by pandas with the format the engine found in the file, when it found one;
# - a value pandas cannot read (or reads where the engine refuses it) stops the read with the engine's message,
#   naming the value, the column and the row;
# - the result is written with the engine's texts: True/False, the shortest float text, times without
#   ".000000" and dates without a time.
import math
import os
import re
import sys

import numpy as np
import pandas as pd

_TRUE = ("true", "yes", "t", "y", "1")
_FALSE = ("false", "no", "f", "n", "0")
_DTYPE = {"int": "Int64", "float": "Float64", "bool": "boolean", "text": "string",
          "datetime": "datetime64[ns]", "date": "datetime64[ns]", "uint8": "UInt8"}
_NAN_TEXTS = ["nan", "NaN", "NAN", "+nan", "-nan", "+NaN", "-NaN"]


class StepError(ValueError):
    pass


def _missing(v):
    return v is None or v is pd.NA or v is pd.NaT or (isinstance(v, float) and math.isnan(v))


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
                return pd.Series(pd.array(s.to_numpy(dtype="float64", na_value=np.nan), dtype="Float64"),
                                 index=s.index)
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
        if str(s.dtype) == want:
            continue
        if kind in ("datetime", "date"):
            conv = pd.to_datetime(s)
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
    """A file's path, or the bytes of a block of its records, as pandas reads it."""
    if isinstance(source, bytes):
        import io
        return io.BytesIO(source)
    return source


def _read_csv_cells(path, columns, opts, name):
    """The read cell by cell with the engine's rules: the message names a value the engine does not read (and the
    file by `name`, where path is a repaired copy)."""
    raw = pd.read_csv(_src(path), dtype=str, keep_default_na=False, na_filter=False, **opts)
    path = name
    out = {}
    for (name, kind), j in zip(columns, range(raw.shape[1])):
        texts = raw.iloc[:, j].tolist()
        vals = []
        for i, t in enumerate(texts):
            if t == "":
                vals.append(None)
                continue
            try:
                if kind in ("int", "uint8"):
                    vals.append(int(t.strip()))
                elif kind == "float":
                    vals.append(float(t.strip()))
                elif kind == "bool":
                    b = _parse_bool(t)
                    if b is None:
                        raise ValueError(t)
                    vals.append(b)
                else:
                    vals.append(t)
            except ValueError:
                raise StepError("Value '%s' in column '%s' (row %d of %s) is not %s" % (t, name, i + 1, path, kind))
        if kind in ("datetime", "date"):
            out[name] = pd.to_datetime(pd.Series(vals, dtype=object))
        else:
            out[name] = pd.Series(_to_kind(vals, kind, name))
    return pd.DataFrame(out, columns=[n for n, _ in columns])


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
    if len(full) and (np.abs(full).max() > 2.0 ** 53 or not np.array_equal(full, np.floor(full))):
        return None
    return pd.Series(pd.arrays.IntegerArray(np.where(missing, 0, v).astype(np.int64), missing), index=s.index)


def _times(s, fmt):
    if fmt:
        try:
            return pd.to_datetime(s, format=fmt)
        except (ValueError, TypeError):
            pass
    return pd.to_datetime(s)


# Rows that break the file's quoting (a stray quote, a quote left open, inner quotes not doubled) are read as
# the worksheet reads them: each such line with its fields split the lenient way, in a repaired copy of the file.
_QUOTE = '"'
_RECORD_LINES = 64  # the most lines a quoted line break may join into one record


def _split_fields(line, delim, q, unclosed_as_text=False):
    """(fields, clean): a quote opens a field only at its start and closes it only before a separator or the line's
    end; a doubled quote inside is one quote; any other quote is text and makes the line unclean."""
    fields, n, ok, i, start = [""], len(line), True, 0, True
    while i < n:
        if start and line[i] == q:
            opened, crossed, stray, closed, buf = i, False, False, False, []
            i += 1
            while i < n:
                c = line[i]
                if c == q:
                    if i + 1 < n and line[i + 1] == q:
                        buf.append(q)
                        i += 2
                        if stray and (i == n or line.startswith(delim, i)):
                            closed = True
                            break
                    elif i + 1 == n or line.startswith(delim, i + 1):
                        i += 1
                        closed = True
                        break
                    else:
                        buf.append(q)
                        ok, stray = False, True
                        i += 1
                else:
                    crossed = crossed or line.startswith(delim, i)
                    buf.append(c)
                    i += 1
            fields[-1] += "".join(buf)
            start = False
            if not closed:
                ok = False
                if unclosed_as_text and crossed:
                    fields[-1], i = "", opened
            continue
        if line.startswith(delim, i):
            fields.append("")
            i += len(delim)
            start = True
            continue
        if line[i] == q:
            ok = False
        fields[-1] += line[i]
        start = False
        i += 1
    return fields, ok


def _raw_fields(line, delim, q, start=0):
    """[(begin, end, quoted)]: a quote at a field's start opens it and one before a separator or the end closes it."""
    out, n, i = [], len(line), start
    while True:
        f = None
        if i < n and line[i] == q:
            j = i + 1
            while j < n:
                if line[j] == q:
                    if j + 1 < n and line[j + 1] == q:
                        j += 1
                    elif j + 1 == n or line.startswith(delim, j + 1):
                        f = (i, j + 1, True)
                        break
                j += 1
        if f is None:
            at = line.find(delim, i)
            f = (i, n if at < 0 else at, False)
        out.append(f)
        if f[1] >= n:
            return out
        i = f[1] + len(delim)


def _raw_values(line, fields, q):
    return [line[b + 1:e - 1].replace(q + q, q) if quoted else line[b:e] for b, e, quoted in fields]


def _absorbed_split(line, delim, q, record_fields):
    """More fields than the record's: a quote no quote closes takes in as many separators as the surplus."""
    fields = _raw_fields(line, delim, q)
    surplus = len(fields) - record_fields
    if surplus <= 0:
        return None
    for k in range(len(fields) - surplus):
        b, e, quoted = fields[k]
        if quoted or b >= e or line[b] != q:
            continue
        merged = line[b + 1:fields[k + surplus][1]]
        if merged.endswith(q):
            merged = merged[:-1]
        return _raw_values(line, fields[:k], q) + [merged] + _raw_values(line, fields[k + surplus + 1:], q)
    return None


def _missing_separator_split(line, delim, q):
    """A separator missing before a quoted value: the quote inside the field opens a value closed before a
    separator."""
    fields = _raw_fields(line, delim, q)
    for k, (b, e, quoted) in enumerate(fields):
        if quoted:
            continue
        opened = line.find(q, b + 1)
        if opened < 0 or opened >= e:
            continue
        rest = _raw_fields(line, delim, q, opened)
        if not rest or not rest[0][2]:
            continue
        return _raw_values(line, fields[:k], q) + [line[b:opened]] + _raw_values(line, rest, q)
    return None


def _requoted(line, delim, q, record_fields):
    """The line with its fields as the lenient split reads them, each quoted."""
    fields = _split_fields(line, delim, q, True)[0]
    if record_fields > 0 and len(fields) != record_fields:
        for other in (_absorbed_split(line, delim, q, record_fields), _missing_separator_split(line, delim, q),
                      _split_fields(line, delim, q, False)[0]):
            if other is not None and len(other) == record_fields:
                fields = other
                break
    return delim.join(q + f.replace(q, q + q) + q for f in fields)


def _ending(line):
    body = line.rstrip("\r\n")
    return body, line[len(body):]


def _quoting_pass(lines, delim, q, record_fields, emit):
    """Each line out through emit, a line that breaks the quoting rewritten (a quoted value that later lines close
    is a line break in it and kept); returns (lines rewritten, lines that follow the quoting)."""
    clean_re = re.compile(r'(?:{q}(?:[^{q}]|{q}{q})*{q}|[^{q}{d}]*)(?:{d}(?:{q}(?:[^{q}]|{q}{q})*{q}|[^{q}{d}]*))*'
                          .format(q=re.escape(q), d=re.escape(delim)), re.S)
    rewritten = clean = 0
    pending = []
    for at_end, line in _with_end(lines):
        if line is not None:
            if not pending and q not in line:
                emit(line)
                clean += 1
                continue
            pending.append(line)
        while pending:
            text = _ending("".join(pending))[0]
            if clean_re.fullmatch(text):
                for p in pending:
                    emit(p)
                clean += len(pending)
                pending = []
                break
            if text.count(q) % 2 == 1 and not at_end and len(pending) < _RECORD_LINES:
                break
            body, end = _ending(pending.pop(0))
            emit(_requoted(body, delim, q, record_fields) + end)
            rewritten += 1
    return rewritten, clean


def _with_end(lines):
    for line in lines:
        yield False, line
    yield True, None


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


def _follows_quoting(path, sep, quote, encoding):
    """Whether every record follows the quoting, by the csv module's strict parse (a quick look before the line by
    line one)."""
    if len(sep) != 1:
        return False
    import csv
    try:
        with open(path, encoding=encoding, newline="") as f:
            for _ in csv.reader(f, delimiter=sep, quotechar=quote, strict=True):
                pass
    except csv.Error:
        return False
    return True


def _without_nul(path):
    """A copy of the file without its zero bytes, which the worksheet removes from the values."""
    import tempfile
    fd, copy = tempfile.mkstemp(prefix="tvx_text_", suffix=".csv")
    with open(path, "rb") as f, os.fdopen(fd, "wb") as out:
        for block in iter(lambda: f.read(1 << 24), b""):
            out.write(block.replace(b"\0", b""))
    return copy


def _text_copy(path, sep, quote, encoding, record_fields):
    """(path to read, pandas quoting): the file itself, or a copy without zero bytes and with the rows that break
    the quoting repaired; quote marks are read as text where the file has none or most rows break it."""
    has_quote, nul = _scan(path, quote)
    source = _without_nul(path) if nul else path
    if not quote or not has_quote or _follows_quoting(source, sep, quote, encoding):
        return source, 0 if quote else 3  # 3: csv.QUOTE_NONE
    with open(source, encoding=encoding, newline="") as f:
        rewritten, clean = _quoting_pass(f, sep, quote, record_fields, lambda line: None)
    if not rewritten or rewritten > clean:
        return source, 0 if not rewritten else 3
    import tempfile
    fd, copy = tempfile.mkstemp(prefix="tvx_repaired_", suffix=".csv")
    with open(source, encoding=encoding, newline="") as f, os.fdopen(fd, "w", encoding="utf-8", newline="") as out:
        _quoting_pass(f, sep, quote, record_fields, out.write)
    if source != path:
        os.remove(source)
    return copy, 0


def _csv_options(sep, encoding, quoting, quote, skip):
    # The names are the worksheet's: the header line is skipped, and rows with more fields than it fill the
    # columns the worksheet added after it.
    opts = {"sep": sep, "encoding": encoding, "quoting": quoting, "quotechar": quote or _QUOTE, "skiprows": skip,
            "header": None}
    if len(sep) > 1:
        opts["engine"] = "python"  # a separator of several characters
    else:
        opts["float_precision"] = "round_trip"
    return opts


def read_csv(path, columns, sep=",", encoding="utf-8-sig", formats=None, quote=_QUOTE, skip=0, header=True):
    """A delimited file read as the worksheet read it: the header's names, an empty field missing, each column in
    the type the worksheet found, a row that breaks the quoting split as the worksheet splits it. formats: {column:
    strptime format} of the dates and times; skip: the lines above the header (or above the first row when the
    file has no header)."""
    source = path
    try:
        source, quoting = _text_copy(path, sep, quote, encoding, len(columns))
        return _read_csv_file(source, path, columns, formats,
                              _csv_options(sep, encoding, quoting, quote, skip + (1 if header else 0)))
    except UnicodeDecodeError as e:
        raise StepError("%s is not UTF-8 text (%s): the worksheet read it in another encoding; save it as UTF-8 for "
                        "this code" % (path, e.reason))
    finally:
        if source != path:
            os.remove(source)


def _read_csv_file(source, path, columns, formats, opts):
    names = [n for n, _ in columns]
    try:
        head = pd.read_csv(_src(source), **dict(opts, nrows=1))
    except pd.errors.EmptyDataError:  # no row below the header
        return cast(pd.DataFrame({n: pd.Series([], dtype=object) for n in names}, columns=names), columns)
    if head.shape[1] > len(columns):
        raise StepError("%s has %d columns; the worksheet read %d" % (path, head.shape[1], len(columns)))
    dtypes, na = {}, {}
    for name, kind in columns:
        na[name] = [""]
        if kind in ("int", "uint8"):
            pass  # pandas' own integer parse; see _int_column
        elif kind == "float":
            dtypes[name] = "float64"
            na[name] = [""] + _NAN_TEXTS
        elif kind == "bool":
            dtypes[name] = "category"
        elif kind in ("datetime", "date"):
            dtypes[name] = object
        else:
            dtypes[name] = "string"
    try:
        raw = pd.read_csv(_src(source), names=names, dtype=dtypes, keep_default_na=False, na_values=na, **opts)
    except (ValueError, OverflowError, TypeError):
        return _read_csv_cells(source, columns, opts, path)
    out = {}
    for name, kind in columns:
        s = raw[name]
        if kind == "float":
            v = s.to_numpy(dtype="float64")
            s = pd.Series(pd.arrays.FloatingArray(v, np.isnan(v)), index=s.index)
        elif kind in ("int", "uint8"):
            s = _int_column(s)
            if s is None:
                try:
                    s = pd.read_csv(_src(source), names=names, usecols=[name], dtype={name: "Int64"},
                                    keep_default_na=False, na_values=[""], **opts)[name]
                except (ValueError, OverflowError, TypeError):
                    return _read_csv_cells(source, columns, opts, path)
            if kind == "uint8":
                s = s.astype("UInt8")
        elif kind == "bool":
            s = _bool_column(s)
            if s is None:
                return _read_csv_cells(source, columns, opts, path)
        elif kind in ("datetime", "date"):
            s = _times(s, (formats or {}).get(name))
        out[name] = s
    # A frame of the columns in order (a dict with columns= would pass every column through Python objects).
    return pd.DataFrame(out) if names else pd.DataFrame(index=raw.index)


def read_data(path, columns, formats=None, dialect=None):
    """dialect: how the worksheet read a delimited file ({"sep", "quote", "skip", "header"}, each left out where it
    is a plain CSV's)."""
    dialect = dialect or {}
    ext = path.rsplit(".", 1)[-1].lower() if "." in path else ""
    if ext == "json":
        return cast(pd.read_json(path), columns)
    if ext == "parquet":
        return cast(pd.read_parquet(path), columns)
    if ext in ("xlsx", "xls"):
        return cast(pd.read_excel(path), columns)
    return read_csv(path, columns, sep=dialect.get("sep", "\t" if ext == "tsv" else ","), formats=formats,
                    quote=dialect.get("quote", _QUOTE), skip=dialect.get("skip", 0), header=dialect.get("header", True))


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
    if isinstance(v, (pd.Timestamp, np.datetime64)):
        t = pd.Timestamp(v)
        if kind == "date":
            return t.strftime("%Y-%m-%d")
        return t.strftime("%Y-%m-%d %H:%M:%S.%f" if t.microsecond else "%Y-%m-%d %H:%M:%S")
    return str(v)


def _time_texts(s, kind):
    """The engine's texts of a datetime column, None where missing."""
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
            return pd.Series(v, index=s.index)
        return s
    return pd.Series([text_of(v, kind) for v in s.astype(object)], index=s.index, dtype=object)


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
    if ext == "json":
        _write_whole(path, lambda p: df.to_json(p, orient="records"))
    elif ext == "parquet":
        _write_whole(path, lambda p: df.to_parquet(p))
    else:
        kinds = dict(columns)
        out = pd.DataFrame({c: _csv_column(df[c], kinds.get(c)) for c in df.columns}, columns=list(df.columns))
        _write_whole(path, lambda p: out.to_csv(p, index=False, sep="\t" if ext == "tsv" else ",", na_rep=""))
