# Python helpers of the filter and formula languages' pandas (and Dask) code, emitted once at the top of
# generated code. Each "# section: NAME" line starts a group of helpers; the generated code takes the base
# group and the groups it uses, in this order.

# section: base
import datetime as _tvx_datetime
import math as _tvx_math
import re as _tvx_re
import warnings as _tvx_warnings

import numpy as np
import pandas as pd

_TVX_DTYPE = {"int": "Int64", "float": "Float64", "bool": "boolean", "text": "string",
              "datetime": "datetime64[ns]", "timedelta": "timedelta64[ns]", "null": "object", "any": "object"}


def _tvx_isna(v):
    return v is None or v is pd.NA or v is pd.NaT or (isinstance(v, float) and v != v)


def _tvx_py(s):
    """Plain Python values of a Series, None for every kind of missing value."""
    return [None if _tvx_isna(v) else v for v in s.tolist()]


def _tvx_series(values, kind, index):
    if kind == "datetime":
        return pd.Series(pd.to_datetime(pd.Series(values, dtype=object)).values, index=index, dtype="datetime64[ns]")
    if kind == "timedelta":
        return pd.Series(pd.to_timedelta(pd.Series(values, dtype=object)).values, index=index)
    if kind in ("null", "any"):
        return pd.Series([None if _tvx_isna(v) else v for v in values], index=index, dtype=object)
    if kind == "float":
        values = [None if _tvx_isna(v) else float(v) for v in values]
    return pd.Series(pd.array(values, dtype=_TVX_DTYPE[kind]), index=index)


def _tvx_k(df, value, kind):
    """A constant as a Series over df's rows."""
    n, index = len(df), df.index
    if kind in ("null", "any"):
        return pd.Series([value] * n, index=index, dtype=object)
    empty = _tvx_isna(value)
    mask = np.full(n, empty, dtype=bool)
    if kind == "int":
        return pd.Series(pd.arrays.IntegerArray(np.full(n, 0 if empty else int(value), dtype="int64"), mask), index=index)
    if kind == "float":
        return pd.Series(pd.arrays.FloatingArray(np.full(n, 0.0 if empty else float(value)), mask), index=index)
    if kind == "bool":
        return pd.Series(pd.arrays.BooleanArray(np.full(n, False if empty else bool(value)), mask), index=index)
    if kind == "text":
        return pd.Series(pd.NA if empty else value, index=index, dtype="string")
    if kind == "datetime":
        return pd.Series(pd.NaT if empty else pd.Timestamp(value), index=index, dtype="datetime64[ns]")
    return _tvx_series([value] * n, kind, index)


def _tvx_rows(fn, kind, *cols):
    """fn over the rows' plain values; empty when any argument is empty."""
    index = cols[0].index
    full = ~np.logical_or.reduce([c.isna().to_numpy() for c in cols])
    out = np.full(len(index), None, dtype=object)
    if full.any():
        done = np.empty(int(full.sum()), dtype=object)
        done[:] = list(map(fn, *[c[full].tolist() for c in cols]))
        out[full] = done
    return _tvx_series(out, kind, index)


def _tvx_rows_na(fn, kind, *cols):
    """fn over the rows' plain values, None standing for an empty one."""
    lists = [_tvx_py(c) for c in cols]
    return _tvx_series([fn(*row) for row in zip(*lists)], kind, cols[0].index)


def _tvx_bool_of(v):
    if isinstance(v, (bool, np.bool_)):
        return bool(v)
    if isinstance(v, (int, float, np.integer, np.floating)):
        return bool(v)
    t = str(v).strip().lower()
    if t in ("true", "t", "yes", "y", "1"):
        return True
    if t in ("false", "f", "no", "n", "0"):
        return False
    return None


def _tvx_col(df, name, kind):
    """A column read as the languages see it: nullable types, NaN as missing."""
    s = df[name]
    if kind in ("int", "float"):
        if s.dtype == object or pd.api.types.is_string_dtype(s):
            s = pd.to_numeric(s, errors="coerce")
        if pd.api.types.is_bool_dtype(s) or str(s.dtype) == "boolean":
            s = s.astype("Int64")
        if kind == "int":
            return s.astype("Int64")
        return s.astype("float64").astype("Float64") if s.dtype != "Float64" else s.mask(s.isna())
    if kind == "bool":
        if s.dtype == bool or str(s.dtype) == "boolean":
            return s.astype("boolean")
        return _tvx_rows(_tvx_bool_of, "bool", s)
    if kind == "text":
        if str(s.dtype) == "string":
            return s
        return s.astype("string")
    if kind == "datetime":
        if pd.api.types.is_datetime64_any_dtype(s):
            if getattr(s.dt, "tz", None) is not None:
                s = s.dt.tz_convert("UTC").dt.tz_localize(None)
            return s.astype("datetime64[ns]")
        return pd.to_datetime(s, errors="coerce")
    if kind == "timedelta":
        return pd.to_timedelta(s, errors="coerce")
    return s


def _tvx_as(s, kind):
    """s converted to the family `kind` (numbers widened, an empty value kept empty)."""
    if kind in ("null", "any"):
        return s
    if s.dtype == object and s.isna().all():
        return _tvx_series([None] * len(s), kind, s.index)
    if kind == "float":
        return s.astype("Float64")
    if kind == "int":
        return s.astype("Int64")
    if kind == "text":
        return s if str(s.dtype) == "string" else s.astype("string")
    return s


def _tvx_nan_kept(values, missing, index):
    """Floats with only the missing cells missing: a NaN the engine computes stays NaN."""
    v = np.asarray(values, dtype="float64").copy()
    return pd.Series(pd.arrays.FloatingArray(v, np.asarray(missing, dtype=bool).copy()), index=index)


def _tvx_pred(s):
    """A condition as the engine reads it: empty counts as false."""
    if s.dtype == bool:
        return s
    if s.dtype == object:
        return pd.Series([False if _tvx_isna(v) else bool(v) for v in s.tolist()], index=s.index, dtype=bool)
    return s.fillna(False).astype(bool)


def _tvx_cmp(a, b, op, keep_missing=False):
    """== and != are never empty (an empty side gives False, or True for !=) unless keep_missing (a formula's); an
    order comparison with an empty side is empty."""
    order = op in ("<", "<=", ">", ">=") or keep_missing
    if order and str(a.dtype) == "boolean" and str(b.dtype) == "boolean":
        a, b = a.astype("Int64"), b.astype("Int64")
    if a.dtype == object and a.isna().all() or b.dtype == object and b.isna().all():
        if order:
            return pd.Series(pd.NA, index=a.index, dtype="boolean")
        return pd.Series(op == "!=", index=a.index, dtype=bool)
    with np.errstate(all="ignore"):
        r = {"==": lambda: a == b, "!=": lambda: a != b, "<": lambda: a < b, "<=": lambda: a <= b,
             ">": lambda: a > b, ">=": lambda: a >= b}[op]()
    if order:
        return r.astype("boolean").mask(a.isna() | b.isna())
    if op == "!=":
        r = r.mask(a.isna() | b.isna(), True) if r.dtype != bool else (r | a.isna() | b.isna())
        return r.fillna(True).astype(bool)
    if r.dtype == bool:
        return r & ~(a.isna() | b.isna())
    return r.fillna(False).astype(bool)


def _tvx_missing(s, kind):
    """The blank test: empty, NaN and, for text, the empty text."""
    if kind == "text":
        return (s.isna() | (s.fillna("x") == "")).astype(bool)
    return s.isna().astype(bool)


def _tvx_float_text(v):
    if v != v:
        return "nan"
    if v in (float("inf"), float("-inf")):
        return "inf" if v > 0 else "-inf"
    return repr(float(v))


def _tvx_dt_text(v):
    v = pd.Timestamp(v)
    return v.strftime("%Y-%m-%d %H:%M:%S" if v.microsecond == 0 else "%Y-%m-%d %H:%M:%S.%f")


def _tvx_td_text(v):
    us = int(pd.Timedelta(v).value // 1000)
    sign = "-" if us < 0 else ""
    us = abs(us)
    days, rest = divmod(us, 86400 * 10**6)
    secs, frac = divmod(rest, 10**6)
    h, m, s = secs // 3600, secs // 60 % 60, secs % 60
    parts = []
    if days:
        parts.append("%s%d day%s" % (sign, days, "" if days == 1 else "s"))
    if rest or not days:
        t = "%s%02d:%02d:%02d" % (sign, h, m, s)
        if frac:
            t += (".%06d" % frac).rstrip("0")
        parts.append(t)
    return " ".join(parts)


def _tvx_text(s, kind):
    """A value's text form: True/False, 3.0, 2024-01-31 10:00:00."""
    if kind == "text":
        return s
    if kind in ("null", "any") and s.isna().all():
        return _tvx_series([None] * len(s), "text", s.index)
    if kind == "float":  # numpy writes the shortest form, as repr does
        full = s.notna().to_numpy()
        out = np.full(len(s), None, dtype=object)
        out[full] = s.to_numpy(dtype="float64", na_value=np.nan)[full].astype(str)
        return _tvx_series(out, "text", s.index)
    fn = {"bool": lambda v: "True" if v else "False", "float": _tvx_float_text, "int": lambda v: str(int(v)),
          "datetime": _tvx_dt_text, "timedelta": _tvx_td_text}.get(kind, str)
    return _tvx_rows(fn, "text", s)


# section: _tvx_arith
def _tvx_nz(b):
    """b with 0 read as empty (a division by zero is empty)."""
    return b.mask((b == 0).fillna(False))


def _tvx_div(a, b):
    with np.errstate(all="ignore"):
        return a.astype("Float64") / _tvx_nz(b.astype("Float64"))


def _tvx_floordiv(a, b, ints):
    with np.errstate(all="ignore"):
        if ints:
            return (a.astype("Int64") // _tvx_nz(b.astype("Int64"))).astype("Int64")
        return np.floor(a.astype("Float64") / _tvx_nz(b.astype("Float64")))


def _tvx_mod(a, b, ints):
    with np.errstate(all="ignore"):
        if ints:
            return (a.astype("Int64") % _tvx_nz(b.astype("Int64"))).astype("Int64")
        a, b = a.astype("Float64"), b.astype("Float64")
        return a - b * np.floor(a / _tvx_nz(b))


def _tvx_pow(a, b):
    a, b = a.astype("Float64"), b.astype("Float64")
    with np.errstate(all="ignore"):
        r = a ** b
    return r.mask(a.isna() | b.isna())


# section: _tvx_math
def _tvx_floats(x):
    return x.astype("Float64").to_numpy(dtype="float64", na_value=np.nan)


def _tvx_from_floats(values, index):
    return pd.Series(values, index=index, dtype="float64").astype("Float64")


def _tvx_pct_change_of(f, prev, missing, index):
    """f / prev - 1 as the engine computes it: missing where either is missing (`missing`) or prev is 0; NaN where
    either is NaN or the division gives it (inf / inf), as IEEE arithmetic carries it."""
    missing = missing | (prev == 0)
    with np.errstate(all="ignore"):
        r = f / np.where(missing, 1.0, prev) - 1
    return _tvx_nan_kept(r, missing, index)


def _tvx_ufunc(fn, guard, *xs):
    """A numpy function over float arguments; empty where an argument is empty or the guard fails."""
    fs = [_tvx_floats(x) for x in xs]
    with np.errstate(all="ignore"):
        r = np.asarray(fn(*fs), dtype="float64")
        bad = np.zeros(len(r), dtype=bool)
        for f in fs:
            bad |= np.isnan(f)
        if guard is not None:
            bad |= ~guard(*fs)
    r = r.copy()
    r[bad] = np.nan
    return _tvx_from_floats(r, xs[0].index)


def _tvx_half_away(v):
    t = np.trunc(v)
    return np.where(np.abs(v - t) >= 0.5, t + np.sign(v), t)


def _tvx_pow10(p):
    """10 ** p by the C library's pow, as the engine computes it (numpy's own may differ in the last bit)."""
    p = np.nan_to_num(np.asarray(p, dtype="float64"), nan=0.0)
    u, inv = np.unique(p, return_inverse=True)
    return np.array([_tvx_math.pow(10.0, v) for v in u], dtype="float64")[inv].reshape(p.shape)


def _tvx_round_away(f, p):
    """round(x, n): halves away from zero at n digits (n < 0: tens, hundreds, ...)."""
    with np.errstate(all="ignore"):
        m = _tvx_pow10(np.abs(p))
        r = np.where(p < 0, _tvx_half_away(f / m) * m, _tvx_half_away(f * m) / m)
    return np.where(np.isfinite(r), r, f)


def _tvx_round(x, d, ints, exact=False):
    """Halves to even at d digits, the engine's way: a 5 in the next digit of |x| * 10^(d+1) is a half; an exact
    decimal's halves away from zero."""
    f = _tvx_floats(x)
    p = _tvx_floats(d) if d is not None else np.zeros(len(f))
    missing = x.isna().to_numpy(dtype=bool) | np.isnan(p)
    with np.errstate(all="ignore"):
        tie = np.fmod(np.abs(f) * _tvx_pow10(p + 1), 10) == 5
        if exact:
            m = _tvx_pow10(np.abs(p))
            up = np.where(p < 0, (np.trunc(np.abs(f) / m) + 1) * m, (np.trunc(np.abs(f) * m) + 1) / m)
            r = np.where(tie, np.sign(f) * up, _tvx_round_away(f, p))
        else:
            r = np.where(tie, _tvx_round_away(f / 2, p) * 2, _tvx_round_away(f, p))
    r[np.isnan(p) | np.isnan(f)] = np.nan
    if ints:
        return _tvx_from_floats(r, x.index).astype("Int64")
    return _tvx_nan_kept(r, missing, x.index)  # NaN rounds to NaN


def _tvx_sign(x):
    return _tvx_ufunc(np.sign, None, x).astype("Int64")


def _tvx_clip(x, lo, hi, kind):
    r = _tvx_as(x, kind)
    if lo is not None:
        lo = _tvx_as(lo, kind)
        r = r.mask((r < lo).fillna(False), lo)
    if hi is not None:
        hi = _tvx_as(hi, kind)
        r = r.mask((r > hi).fillna(False), hi)
    return r


# section: _tvx_text_fns
def _tvx_left(s, n):
    return s[:n]


def _tvx_right(s, n):
    return s[max(len(s) - n, 0):] if n >= 0 else s[-n:]


def _tvx_mid(s, offset, length):
    """substring(s, offset, length): offset 1 is the first character, 0 the place before it, -1 the last."""
    size = len(s)
    start = offset - 1 if offset > 0 else (-1 if offset == 0 else size + offset)
    end = start + length
    if length < 0:
        start, end = end, start
    start, end = min(max(start, 0), size), min(max(end, 0), size)
    return s[start:end] if start < end else ""


def _tvx_proper(s):
    return " ".join(w[:1].upper() + w[1:] for w in s.lower().split(" "))


def _tvx_replace(s, old, new):
    return s if old == "" else s.replace(old, new)


def _tvx_split_part(s, sep, i):
    parts = list(s) if sep == "" else s.split(sep)
    if 0 < i <= len(parts):
        return parts[i - 1]
    if i < 0 and -i <= len(parts):
        return parts[i]
    return ""


def _tvx_repeat(s, n):
    if n > 1000000:
        raise ValueError("REPEAT: count above 1,000,000")
    return s * n if n > 0 else ""


def _tvx_pad_left(s, width, fill):
    if s is None or width is None:
        return None
    if len(s) >= width:
        return s
    if width > 1000000:
        raise ValueError("PAD_LEFT: width above 1,000,000")
    fill = fill if fill else " "
    return (fill * width)[:width - len(s)] + s


_TVX_NUMBER = _tvx_re.compile(r"[+-]?(\d+(_\d+)*\.?(\d+(_\d+)*)?|\.\d+(_\d+)*)([eE][+-]?\d+)?|[+-]?(inf|infinity|nan)",
                              _tvx_re.I)


def _tvx_char_case(c, upper):
    """One character's simple (one to one) case mapping: the character itself when the full one gives more."""
    m = c.upper() if upper else c.lower()
    if len(m) == 1:
        return m
    return {"\u00df": "\u1e9e", "\u0130": "i"}.get(c, c)


def _tvx_case(s, upper):
    """UPPER and LOWER character by character, never changing the text's length (straße: STRAẞE)."""
    m = s.str.upper() if upper else s.str.lower()
    changed = (m.str.len() != s.str.len()).fillna(False).to_numpy()
    if changed.any():
        out = m.to_numpy(dtype=object)
        for i in np.flatnonzero(changed):
            out[i] = "".join(_tvx_char_case(c, upper) for c in s.iat[i])
        m = pd.Series(pd.array(out, dtype="string"), index=s.index)
    return m


def _tvx_number(s):
    t = s.strip(" ")
    return float(t) if _TVX_NUMBER.fullmatch(t) else None


# section: _tvx_stats
def _tvx_stack(cols):
    return np.vstack([_tvx_floats(c) for c in cols]) if cols else np.zeros((0, 0))


def _tvx_row_sum(kind, *cols):
    acc = _tvx_as(cols[0], kind).fillna(0)
    for c in cols[1:]:
        acc = acc + _tvx_as(c, kind).fillna(0)
    return acc


def _tvx_row_stat(fn, kind, *cols):
    m = _tvx_stack(cols)
    with np.errstate(all="ignore"), _tvx_warnings.catch_warnings():
        _tvx_warnings.simplefilter("ignore")
        r = fn(m, axis=0)
    s = _tvx_from_floats(r, cols[0].index)
    return s.astype("Int64") if kind == "int" else s


def _tvx_row_count(*cols):
    acc = cols[0].notna().astype("int64")
    for c in cols[1:]:
        acc = acc + c.notna().astype("int64")
    return acc.astype("Int64")


def _tvx_col_stat(x, stat, kind):
    """A whole-column statistic on every row."""
    if stat == "count":
        return _tvx_k(x, int(x.notna().sum()), "int")
    if kind == "int" and stat in ("sum", "min", "max"):
        v = {"sum": lambda: x.astype("Int64").sum(min_count=1), "min": lambda: x.astype("Int64").min(),
             "max": lambda: x.astype("Int64").max()}[stat]()
        return _tvx_k(x, None if _tvx_isna(v) else int(v), "int")
    f = pd.Series(_tvx_floats(x))
    v = {"sum": lambda: f.sum(min_count=1), "mean": f.mean, "median": f.median, "min": f.min, "max": f.max,
         "std": lambda: f.std(ddof=1)}[stat]()
    return _tvx_k(x, None if _tvx_isna(v) else float(v), "float")


def _tvx_zscore_with(x, mean, sd, infinite=None):
    """As the engine's: the column's figures leave NaN out, a NaN row is NaN, a column holding an infinity
    (`infinite`; where not told, its mean not finite) is NaN, and a column of no deviation gives missing cells."""
    f = _tvx_floats(x)
    na = x.isna().to_numpy(dtype=bool)
    nan = np.isnan(f) & ~na
    if infinite is None:
        infinite = not np.isfinite(mean) and not np.isnan(f[~na]).all()
    if infinite:
        return _tvx_nan_kept(np.full(len(f), np.nan), na, x.index)
    with np.errstate(all="ignore"):
        r = (f - mean) / (sd if sd != 0 else np.nan)
    return _tvx_nan_kept(r, na | (np.isnan(r) & ~nan), x.index)


def _tvx_deviation(f):
    """The sample deviation as the engine's: of values from 1e144 on, summed scaled by 2^-600 (the squares then
    stay within a float's range)."""
    f = f[np.isfinite(f)]
    if len(f) and f.abs().max() >= 1e144:
        return (f * 2.0 ** -600).std(ddof=1) * 2.0 ** 600
    return f.std(ddof=1)


def _tvx_zscore(x):
    f = pd.Series(_tvx_floats(x))
    return _tvx_zscore_with(x, f.mean(), _tvx_deviation(f), bool(np.isinf(f).any()))


def _tvx_rank(x, ascending):
    r = pd.Series(_tvx_floats(x)).rank(method="min", ascending=ascending)
    return _tvx_from_floats(r.to_numpy(), x.index).astype("Int64")


def _tvx_percent_rank(x):
    f = pd.Series(_tvx_floats(x))
    n = f.notna().sum()
    r = f.rank(method="min")
    r = (r - 1) / (n - 1) if n > 1 else r * 0.0
    return _tvx_from_floats(r.to_numpy(), x.index)


def _tvx_cumsum(x, kind):
    na = x.isna().to_numpy()
    if kind == "int":
        v = x.astype("Int64").fillna(0).to_numpy(dtype="int64").cumsum()
        return pd.Series(pd.arrays.IntegerArray(v, na.copy()), index=x.index)
    # As the engine's running sum: a missing cell adds nothing and stays missing, a NaN of the column adds nothing
    # and is NaN on its row; an infinity carries on, and inf + -inf is NaN from there.
    f = _tvx_floats(x)
    nan = np.isnan(f) & ~na
    with np.errstate(all="ignore"):
        v = np.where(na | nan, 0.0, f).cumsum()
    v[nan] = np.nan
    return _tvx_nan_kept(v, na, x.index)


def _tvx_pct_change(x):
    f = _tvx_floats(x)
    na = x.isna().to_numpy(dtype=bool)
    prev = np.concatenate([[np.nan], f[:-1]]) if len(f) else f
    prev_na = np.concatenate([[True], na[:-1]]) if len(f) else na
    return _tvx_pct_change_of(f, prev, na | prev_na, x.index)


def _tvx_rolling_parts(x):
    """What a moving mean counts of each row: a value (a NaN among them), a NaN, inf, -inf, and the finite value."""
    f = _tvx_floats(x)
    nan = np.isnan(f) & ~x.isna().to_numpy(dtype=bool)
    return pd.DataFrame({"p": (~x.isna().to_numpy(dtype=bool)).astype("float64"), "n": nan.astype("float64"),
                         "pi": (f == np.inf).astype("float64"), "ni": (f == -np.inf).astype("float64"),
                         "f": np.where(np.isfinite(f), f, 0.0)}, index=x.index)


def _tvx_rolling_mean_of(sums, k, index):
    """The moving mean from the window sums of _tvx_rolling_parts, as the engine's: missing until k values are
    there, NaN where the window holds a NaN or both infinities, an infinity where it holds one."""
    p, n, pi, ni = (sums[c].to_numpy(dtype="float64") for c in ("p", "n", "pi", "ni"))
    with np.errstate(all="ignore"):
        v = sums["f"].to_numpy(dtype="float64") / k
    v = np.where(pi > 0, np.inf, v)
    v = np.where(ni > 0, -np.inf, v)
    v = np.where((n > 0) | ((pi > 0) & (ni > 0)), np.nan, v)
    return _tvx_nan_kept(v, ~(p >= k), index)


def _tvx_rolling_mean(x, k):
    return _tvx_rolling_mean_of(_tvx_rolling_parts(x).rolling(k, min_periods=k).sum(), k, x.index)


# section: _tvx_dask
def _tvx_float_series(s):
    return pd.Series(_tvx_floats(s), index=s.index)


def _tvx_int_filled(s):
    return pd.Series(s.astype("Int64").fillna(0).to_numpy(dtype="int64"), index=s.index)


def _tvx_notna(s):
    return s.notna()


def _tvx_present(s):
    """1.0 where the column holds a value (NaN among them), 0.0 where it is missing; shifted, NaN for none."""
    return pd.Series(s.notna().to_numpy(dtype="float64"), index=s.index)


def _tvx_missing_as_zero(s):
    """Floats with a missing cell and a NaN as 0: what a running sum adds."""
    return pd.Series(np.nan_to_num(_tvx_floats(s), nan=0.0, posinf=np.inf, neginf=-np.inf), index=s.index)


def _tvx_shifted(values, present, kind, index):
    """A shifted column (values: its objects shifted; present: its _tvx_present shifted)."""
    missing = present.to_numpy(dtype="float64") != 1.0
    if kind == "float":
        v = pd.Series(values.to_numpy(dtype=object)).where(~missing, 0.0).to_numpy(dtype="float64")
        return _tvx_nan_kept(v, missing, index)
    vals = values.to_numpy(dtype=object)
    return _tvx_series([None if m else v for v, m in zip(vals, missing)], kind, index)


def _tvx_objects(s):
    return pd.Series(s.to_numpy(dtype=object), index=s.index, dtype=object)


def _tvx_cumsum_with(x, total, kind):
    na = x.isna().to_numpy()
    if kind == "int":
        return pd.Series(pd.arrays.IntegerArray(total.to_numpy(dtype="int64"), na.copy()), index=x.index)
    v = total.to_numpy(dtype="float64").copy()
    v[np.isnan(_tvx_floats(x)) & ~na] = np.nan
    return _tvx_nan_kept(v, na, x.index)


def _tvx_pct_change_with(x, prev, prev_present):
    """prev: the previous row's floats; prev_present: its _tvx_present."""
    missing = x.isna().to_numpy(dtype=bool) | (prev_present.to_numpy(dtype="float64") != 1.0)
    return _tvx_pct_change_of(_tvx_floats(x), prev.to_numpy(dtype="float64"), missing, x.index)


# section: _tvx_dates
def _tvx_date(y, m, d):
    try:
        return pd.Timestamp(_tvx_datetime.datetime(int(y), int(m), int(d)))
    except (ValueError, OverflowError, pd.errors.OutOfBoundsDatetime):
        return None


def _tvx_strptime(s, fmt):
    try:
        return pd.Timestamp(_tvx_datetime.datetime.strptime(s, fmt))
    except (ValueError, OverflowError, pd.errors.OutOfBoundsDatetime):
        return None


_TVX_ISO = _tvx_re.compile(r"(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?"
                           r"\s*(Z|[+-]\d{2}(?::?\d{2})?)?")
_TVX_GROUPS = [[b + " %H:%M:%S", b + " %H:%M", b] for b in ("%d/%m/%Y", "%m/%d/%Y", "%Y/%m/%d", "%d-%m-%Y", "%d.%m.%Y")]


def _tvx_to_date_any(s):
    """The Date Time text forms: ISO 8601 (a zone offset taken to UTC), then the day/month orders."""
    t = s.strip(" ")
    m = _TVX_ISO.fullmatch(t)
    if m:
        y, mo, d, h, mi, sec, frac, z = m.groups()
        try:
            v = _tvx_datetime.datetime(int(y), int(mo), int(d), int(h or 0), int(mi or 0), int(sec or 0),
                                       int((frac or "0")[:6].ljust(6, "0")))
            if z and z != "Z":
                digits = z[1:].replace(":", "")
                off = int(digits[:2]) * 3600 + (int(digits[2:4]) * 60 if len(digits) > 2 else 0)
                v -= _tvx_datetime.timedelta(seconds=off if z[0] == "+" else -off)
            return pd.Timestamp(v)
        except (ValueError, OverflowError, pd.errors.OutOfBoundsDatetime):
            pass
    for group in _TVX_GROUPS:
        for fmt in group:
            v = _tvx_strptime(t, fmt)
            if v is not None:
                return v
    return None


def _tvx_part(d, part):
    if part == "week":
        return d.dt.isocalendar().week.astype("Int64")
    return getattr(d.dt, part).astype("Int64")


_TVX_UNIT = {"second": "s", "minute": "min", "hour": "h", "day": "D", "week": "W"}


def _tvx_date_add(d, n, unit):
    if unit in _TVX_UNIT:
        amount = n.astype("Float64").to_numpy(dtype="float64", na_value=np.nan)
        return d + pd.to_timedelta(amount, unit=_TVX_UNIT[unit])
    months = {"month": 1, "quarter": 3, "year": 12}[unit]
    return _tvx_rows(lambda v, k: v + pd.DateOffset(months=int(k) * months), "datetime", d, n)


def _tvx_cdiv(a, b):
    return np.fix(a / b)


def _tvx_date_diff(unit, a, b):
    """Unit boundaries crossed from a to b."""
    ya, yb = a.dt.year.astype("float64"), b.dt.year.astype("float64")
    ma, mb = a.dt.month.astype("float64"), b.dt.month.astype("float64")
    if unit == "year":
        r = yb - ya
    elif unit == "quarter":
        r = (yb * 4 + (mb - 1) // 3) - (ya * 4 + (ma - 1) // 3)
    elif unit == "month":
        r = (yb * 12 + mb) - (ya * 12 + ma)
    else:
        day = np.timedelta64(1, "D")
        da = (a.dt.normalize() - pd.Timestamp(0)) / day
        db = (b.dt.normalize() - pd.Timestamp(0)) / day
        if unit == "day":
            r = db - da
        elif unit == "week":
            r = _tvx_cdiv(db - da, 7)
        else:
            per = {"hour": 3600, "minute": 60, "second": 1}[unit]
            sa = (a - pd.Timestamp(0)) // pd.Timedelta(seconds=1)
            sb = (b - pd.Timestamp(0)) // pd.Timedelta(seconds=1)
            r = _tvx_cdiv(sb, per) - _tvx_cdiv(sa, per)
    return pd.Series(np.asarray(r, dtype="float64"), index=a.index).astype("Float64").astype("Int64")


def _tvx_start_of(d, unit):
    if unit in ("second", "minute", "hour", "day"):
        return d.dt.floor(_TVX_UNIT[unit])
    if unit == "week":
        return d.dt.normalize() - pd.to_timedelta(d.dt.weekday, unit="D")
    p = d.dt.to_period({"month": "M", "quarter": "Q", "year": "Y"}[unit])
    return p.dt.to_timestamp().astype("datetime64[ns]")
