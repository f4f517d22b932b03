# The steps of exported worksheet code, with the engine's rules (after the reading and writing helpers).


def _texts(s, kind):
    return [text_of(v, kind) for v in s.astype(object)]


def _values(s):
    return [None if _missing(v) else v for v in s.astype(object)]


def _missing_mask(s, kind=None):
    """Missing cells as numpy booleans: null, NaN (a float column may hold it unmasked), and for text the empty
    text when kind is "text"."""
    m = s.isna().to_numpy(dtype=bool)
    if str(s.dtype) in ("Float64", "float64", "float32"):
        m = m | np.isnan(s.to_numpy(dtype="float64", na_value=np.nan))
    if kind == "text":
        m = m | (s.astype(object) == "").to_numpy(dtype=bool)
    return m


def unique_name(wanted, taken):
    wanted = wanted if wanted else "(blank)"
    while wanted.startswith("__tvx_"):
        wanted = wanted[1:]
    name = wanted
    k = 1
    while name in taken:
        name = "%s.%d" % (wanted, k)
        k += 1
    taken.add(name)
    return name


def sort(df, columns, ascending):
    """Stable, missing values last, NaN missing."""
    if not columns:
        return df
    nan = [c for c in columns if str(df[c].dtype) == "Float64" and _missing_mask(df[c]).sum() != df[c].isna().sum()]
    return df.sort_values(by=list(columns), ascending=list(ascending), kind="mergesort", na_position="last",
                          key=(lambda s: s.mask(_missing_mask(s)) if s.name in nan else s) if nan else None)


def nan_as_missing(df):
    """The frame with a float column's NaN missing, as a filter reads it."""
    out = None
    for c in df.columns:
        s = df[c]
        if str(s.dtype) == "Float64":
            nan = _missing_mask(s)
            if nan.sum() != s.isna().sum():
                if out is None:
                    out = df.copy(deep=False)
                out[c] = s.mask(nan)
    return df if out is None else out


def keep(df, mask):
    if isinstance(mask, (bool, np.bool_)):
        return df if mask else df.iloc[0:0]
    return df[pd.Series(mask, index=df.index).fillna(False).astype(bool)]


def with_column(df, name, value):
    out = df.copy(deep=False)
    out[name] = value
    return out


_ISO_TIME = re.compile(r"(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?"
                       r"\s*(Z|[+-]\d{2}(?::?\d{2})?)?")
_TIME_GROUPS = [[b + " %H:%M:%S", b + " %H:%M", b] for b in ("%d/%m/%Y", "%m/%d/%Y", "%Y/%m/%d", "%d-%m-%Y", "%d.%m.%Y")]


def _iso_time(t):
    m = _ISO_TIME.fullmatch(t)
    if not m:
        return None
    y, mo, d, h, mi, sec, frac, z = m.groups()
    try:
        v = pd.Timestamp(int(y), int(mo), int(d), int(h or 0), int(mi or 0), int(sec or 0),
                         int((frac or "0")[:6].ljust(6, "0")))
    except (ValueError, OverflowError):
        return None
    if z and z != "Z":
        digits = z[1:].replace(":", "")
        off = int(digits[:2]) * 3600 + (int(digits[2:4]) * 60 if len(digits) > 2 else 0)
        v -= pd.Timedelta(seconds=off if z[0] == "+" else -off)
    return v


def _group_time(t, group):
    import datetime
    for fmt in group:
        try:
            return pd.Timestamp(datetime.datetime.strptime(t, fmt))
        except (ValueError, OverflowError):
            continue
    return None


def _text_times(column, texts):
    """Texts read as dates and times as the engine reads a column: the first of ISO 8601 and the day/month orders
    that reads every non-empty text, for all of them."""
    present = [t.strip(" ") for t in texts if t is not None and t.strip(" ")]
    readers = [_iso_time] + [lambda t, g=g: _group_time(t, g) for g in _TIME_GROUPS]
    for read in readers:
        if all(read(t) is not None for t in present):
            return [read(t.strip(" ")) if t is not None and t.strip(" ") else None for t in texts]
    bad = next(t for t in present if all(read(t) is None for read in readers))
    raise StepError("Value '%s' in column '%s' is not a Date Time" % (bad, column))


def _fast_change(s, kind_from, kind_to):
    """The common changes of type done on whole arrays; None where a value needs the cell by cell rules (a text
    read, a float beyond the integers)."""
    if kind_from in ("int", "float", "bool") and kind_to == "float":
        v = s.astype("float64" if kind_from != "bool" else "Float64").to_numpy(dtype="float64", na_value=np.nan)
        return pd.Series(pd.arrays.FloatingArray(v, np.isnan(v)), index=s.index)
    if kind_from in ("int", "bool") and kind_to == "int":
        return s.astype("Int64")
    if kind_from == "float" and kind_to == "int":
        v = s.to_numpy(dtype="float64", na_value=np.nan)
        missing = np.isnan(v)
        with np.errstate(invalid="ignore"):
            if not (np.isfinite(v[~missing]) & (np.abs(v[~missing]) < 9.2e18)).all():
                return None
            return pd.Series(pd.arrays.IntegerArray(np.where(missing, 0, np.trunc(v)).astype("int64"), missing),
                             index=s.index)
    if kind_from in ("int", "bool") and kind_to == "text":
        return _text_series(s, kind_from)
    return None


def change_type(df, column, kind_from, kind_to):
    out = df.copy(deep=False)
    fast = _fast_change(out[column], kind_from, kind_to)
    if fast is not None:
        out[column] = fast
        return out
    vals = out[column].astype(object).tolist()
    if kind_from == "text" and kind_to == "datetime":
        texts = [None if _missing(v) else v for v in vals]
        out[column] = pd.Series(_to_kind(_text_times(column, texts), "datetime", column), index=out.index)
        return out
    conv = []
    for v in vals:
        if _missing(v) or (kind_from == "text" and v == ""):
            conv.append(None)
            continue
        r = None
        if kind_to == "text":
            r = text_of(v, kind_from)
        elif kind_to == "int":
            if kind_from == "float":
                r = int(math.trunc(v)) if math.isfinite(v) and abs(v) < 9.2e18 else None
            elif kind_from == "text":
                r = int(v.strip()) if re.fullmatch(r"\s*[+-]?\d+\s*", v) else None
            else:
                r = int(v)
        elif kind_to == "float":
            if kind_from == "text":
                try:
                    r = float(v.strip())
                except ValueError:
                    r = None
            else:
                r = float(v)
        elif kind_to == "datetime":
            try:
                r = pd.Timestamp(v) if kind_from != "text" or v.strip() else None
            except (ValueError, TypeError):
                r = None
        elif kind_to == "bool":
            r = _parse_bool(v) if kind_from == "text" else (v != 0 if kind_from in ("int", "float", "decimal") else v)
        if r is None:
            an = "n" if kind_to == "int" else ""
            raise StepError("Value '%s' in column '%s' is not a%s %s" % (text_of(v, kind_from), column, an,
                                                                      _KIND_NAME[kind_to]))
        conv.append(r)
    out[column] = pd.Series(_to_kind(conv, kind_to, column), index=out.index)
    return out


_KIND_NAME = {"text": "Text", "int": "Integer", "float": "Decimal", "datetime": "Date Time", "bool": "Boolean"}


def _matches(s, kind, old):
    """The cells equal to `old` read in the column's type, as numpy booleans."""
    if old is None:
        return _missing_mask(s)
    if kind == "text":
        return (s.astype(object) == old).to_numpy(dtype=bool)
    if kind == "decimal":
        want = dec(old)
        return np.array([v is not None and v == want for v in _values(s)], dtype=bool)
    if kind in ("int", "float", "bool"):
        return (s.astype("Float64") == float(old)).fillna(False).to_numpy(dtype=bool)
    return (pd.to_datetime(s) == pd.Timestamp(old)).fillna(False).to_numpy(dtype=bool)


def update_values(df, column, kind, old, new, out_kind):
    """Cells equal to `old` (read in the column's type) become `new`; `out_kind` is the column's type after."""
    if out_kind == kind or out_kind == "text":
        s = df[column]
        base = s if out_kind == kind else _text_series(s, kind)
        out = df.copy(deep=False)
        out[column] = base.mask(pd.Series(_matches(s, kind, old), index=s.index), new)
        if out_kind == "decimal":  # every value with the most digits after the point of the old ones and the new
            out[column] = pd.Series(pd.array(_decimals([dec(v) for v in out[column]]), dtype=object), index=s.index)
        return out
    out = df.copy()
    vals = _values(out[column])
    if old is None:
        match = [_missing(v) for v in vals]
    elif kind == "text":
        match = [v == old for v in vals]
    elif kind == "decimal":
        match = [not _missing(v) and v == dec(old) for v in vals]
    elif kind in ("int", "float", "bool"):
        match = [not _missing(v) and float(v) == float(old) for v in vals]
    else:
        ts = pd.Timestamp(old)
        match = [not _missing(v) and pd.Timestamp(v) == ts for v in vals]
    res = []
    for v, m in zip(vals, match):
        if m:
            res.append(new)
        elif out_kind == "text" and kind != "text":
            res.append(text_of(v, kind))
        else:
            res.append(v)
    out[column] = pd.Series(_to_kind(res, out_kind, column), index=out.index)
    return out


def _split_parts(texts, sep, n):
    parts = []
    for t in texts:
        if t is None:
            parts.append([])
        elif n == 0:
            parts.append([t])
        elif sep == "":
            parts.append(t.strip().split(None, n) if n > 0 else t.split())
        else:
            parts.append(t.split(sep, n) if n > 0 else t.split(sep))
    return parts


def _split_texts(s, kind):
    """A text column's texts as they are (None where missing); other kinds as their texts."""
    return s.to_numpy(dtype=object, na_value=None) if str(s.dtype) == "string" else _texts(s, kind)


def split_count(df, column, kind, sep, n):
    """How many columns the split makes: the most parts of a row."""
    return max([len(p) for p in _split_parts(_split_texts(df[column], kind), sep, n)] + [0])


def split_column(df, column, kind, sep, n, count=None):
    """count: the columns to make (the most parts of any row of the whole frame); by default this frame's."""
    parts = _split_parts(_split_texts(df[column], kind), sep, n)
    if count is None:
        count = max([len(p) for p in parts] + [0])
    out = df.copy(deep=False)
    taken = set(out.columns)
    for i in range(count):
        name = unique_name("%s_%d" % (column, i), taken)
        out[name] = pd.array([p[i] if i < len(p) else None for p in parts], dtype="string")
    return out


def distinct_values(df, column):
    """The column's distinct values present, in order."""
    return sorted(set(v for v in _values(pd.Series(pd.unique(df[column].dropna()))) if v is not None))


def _text_series(s, kind):
    """The column's values as the worksheet's texts (text_of), missing ones missing."""
    dt = str(s.dtype)
    if dt == "string":
        return s
    if dt in ("Int64", "UInt8", "int64", "uint8"):
        return s.astype("string")
    if dt in ("boolean", "bool"):
        return s.map({True: "True", False: "False"}).astype("string")
    if dt.startswith("datetime64"):
        return _time_texts(s, kind).astype("string")
    return pd.Series(pd.array(_texts(s, kind), dtype="string"), index=s.index)


def one_hot(df, column, kind, prefix, distinct=None):
    """distinct: the values to make columns of (the whole frame's); by default this frame's."""
    if distinct is None:
        distinct = distinct_values(df, column)
    s = df[column]
    # Booleans, integers and texts equal as values where their texts are equal; others are matched by text.
    by_value = str(s.dtype) in ("boolean", "Int64", "string") and kind in ("bool", "int", "text")
    codes, uniques = pd.factorize(s if by_value else _text_series(s, kind))
    code_of = {u: i for i, u in enumerate(uniques)}
    out = df.copy(deep=False)
    taken = set(out.columns)
    full = np.zeros(len(codes), dtype=bool)
    for v in distinct:
        t = text_of(v, kind)
        name = unique_name(prefix + "_" + t if prefix else t, taken)
        out[name] = pd.arrays.IntegerArray((codes == code_of.get(v if by_value else t, -2)).astype("uint8"),
                                           full.copy())
    return out


def categorical_map(df, column, suffix, distinct=None):
    if distinct is None:
        distinct = distinct_values(df, column)
    out = df.copy(deep=False)
    name = unique_name(column + "_" + suffix, set(out.columns))
    s = df[column]
    codes = None
    if str(s.dtype) in ("string", "Int64", "boolean"):  # each value's rank among the distinct ones, -1 if missing
        codes = pd.Categorical(s.astype(object).where(s.notna(), None), categories=distinct).codes.astype("int64")
    if codes is None or ((codes < 0) != _missing_mask(s)).any():
        rank = {v: i for i, v in enumerate(distinct)}
        codes = np.array([-1 if v is None else rank[v] for v in _values(s)], dtype="int64")
    out[name] = pd.arrays.IntegerArray(codes, np.zeros(len(codes), dtype=bool))
    return out


def _agg(values, code, kind):
    """One aggregate over the non-missing values of a group, as the engine computes it."""
    xs = [v for v in values if not _missing(v)]
    if code == "count":
        return len(xs)
    if code in ("min", "max"):
        return (min(xs) if code == "min" else max(xs)) if xs else None
    if code == "sum" and kind == "decimal":
        return exact_sum(xs) if xs else None
    if code == "median" and kind in ("datetime", "date"):
        if not xs:
            return None
        return pd.Series(xs).median()
    nums = [float(v) for v in xs]
    n = len(nums)
    if code == "sum":
        if not n:
            return None
        return sum(int(v) for v in xs) if kind in ("int", "bool") else math.fsum(nums)
    if code == "prod":
        if not n:
            return None
        if any(v == 0 for v in nums):  # 0 whatever the others' product, overflowed or negative
            return 0 if kind in ("int", "bool") else 0.0
        if kind in ("int", "bool"):
            p = 1
            for v in xs:
                p *= int(v)
            return p
        return float(np.prod(nums))
    if not n:
        return None
    mean = math.fsum(nums) / n
    if code == "mean":
        return mean
    if code == "median":
        return float(np.median(nums))
    if code == "mad":
        return math.fsum(abs(v - mean) for v in nums) / n
    if code in ("std", "var"):
        if n < 2:
            return None
        var = math.fsum((v - mean) ** 2 for v in nums) / (n - 1)
        return math.sqrt(var) if code == "std" else var
    if code == "skew":
        if n < 3:
            return None
        m2 = math.fsum((v - mean) ** 2 for v in nums) / n
        m3 = math.fsum((v - mean) ** 3 for v in nums) / n
        if m2 == 0:
            return None
        return math.sqrt(n * (n - 1)) / (n - 2) * m3 / m2 ** 1.5
    raise StepError("Unknown aggregation '%s'" % code)


_GROUP_CODES = ("count", "sum", "mean", "min", "max", "std", "var", "median", "skew", "mad")


def _group_agg(values, ordinal, code, kind):
    """One aggregate of every group (numbered by ordinal) by pandas, as the engine computes it; None where pandas'
    result would differ."""
    dt = str(values.dtype)
    numeric = dt in ("Int64", "Float64", "UInt8", "boolean", "int64", "float64", "bool")
    if dt == "Float64":  # a NaN the sheet shows is missing to its aggregates
        values = values.mask(_missing_mask(values))
    g = values.groupby(ordinal, sort=True)
    if code == "count":
        return g.count()
    if code in ("min", "max") and (numeric or dt.startswith("datetime")):
        return g.min() if code == "min" else g.max()
    if not numeric or code not in _GROUP_CODES:
        return None
    if code == "sum" and kind in ("int", "bool", "uint8"):
        ints = values.astype("Int64")
        # pandas' sum wraps past the 64-bit range: such sums are made exactly, value by value.
        wide = ints.astype("Float64").abs().groupby(ordinal, sort=True).sum(min_count=1).max()
        if not _missing(wide) and wide >= 2.0 ** 62:
            return None
        return ints.groupby(ordinal, sort=True).sum(min_count=1)
    f = values.astype("Float64")
    fg = f.groupby(ordinal, sort=True)
    if code == "sum":
        return fg.sum(min_count=1)
    if code == "mean":
        return fg.mean()
    if code == "median":
        return fg.median()
    if code in ("std", "var"):
        return fg.std(ddof=1) if code == "std" else fg.var(ddof=1)
    if code == "mad":
        dev = (f - fg.transform("mean")).abs()
        return dev.groupby(ordinal, sort=True).mean()
    if code == "skew":
        flat = (fg.var(ddof=0) == 0).fillna(False).to_numpy()
        return fg.skew().astype("Float64").mask(flat)
    return None


def group_by(df, keys, aggregations):
    """aggregations: [(column, kind, [codes])]. Groups of rows whose keys are all present, ordered by the keys."""
    keys = list(keys)
    if keys:
        present = ~np.logical_or.reduce([df[k].isna().to_numpy() for k in keys])
        part = df if present.all() else df[present]
        grouped = part.groupby(keys, sort=True, dropna=True)
        labels = grouped.size().index.to_frame(index=False)
        ordinal = grouped.ngroup().to_numpy()
    else:
        part, labels, ordinal = df.iloc[0:0], pd.DataFrame(), np.zeros(0, dtype="int64")
    n = len(labels)
    data = {k: [None if _missing(v) else v for v in labels[k].astype(object).tolist()] for k in keys}
    for column, kind, codes in aggregations:
        values = part[column]
        for code in codes:
            try:
                res = _group_agg(values, ordinal, code, kind)
            except (TypeError, ValueError, NotImplementedError):
                res = None
            if res is not None:
                res = res.reindex(range(n)).astype(object)
                # NaN stays (a sum of inf and -inf), apart from a group without a value.
                data["%s_%s" % (column, code)] = [None if v is None or v is pd.NA else v for v in res.tolist()]
                continue
            vals = _values(values)
            groups = [[] for _ in range(n)]
            for i, o in enumerate(ordinal):
                groups[o].append(vals[i])
            data["%s_%s" % (column, code)] = [_agg(gv, code, kind) for gv in groups]
    return pd.DataFrame({k: pd.Series(v, dtype=object) for k, v in data.items()}, columns=list(data))


_EMPTY = {"count": 0, "sum": 0, "prod": 1}
_FIXED = {"N": "ns", "U": "us", "L": "ms", "S": "s", "T": "min", "H": "h", "D": "D"}


def _tdiv(a, b):
    """Integer division truncated toward zero, as the engine's SQL divides."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def _tmod(a, b):
    return a - b * _tdiv(a, b)


_MONDAY = pd.Timestamp("1970-01-05")


def _first_bday(d):
    return d + pd.Timedelta(days={5: 2, 6: 1}.get(d.weekday(), 0))


def _last_bday(d):
    return d - pd.Timedelta(days={5: 1, 6: 2}.get(d.weekday(), 0))


def _month_first(m):
    return pd.Timestamp(year=_tdiv(m, 12), month=_tmod(m, 12) + 1, day=1)


def _month_last(first):
    return first + pd.offsets.MonthEnd(0)


def _calendar_label(o, unit):
    """The timestamp that names period `o`."""
    if unit == "BH":
        day = _MONDAY + pd.Timedelta(days=_tdiv(o, 40) * 7 + _tdiv(_tmod(o, 40), 8))
        return day + pd.Timedelta(hours=9 + _tmod(o, 8))
    if unit == "B":
        return _MONDAY + pd.Timedelta(days=_tdiv(o, 5) * 7 + _tmod(o, 5))
    if unit == "W":
        return _MONDAY + pd.Timedelta(days=o * 7 + 6)
    if unit in ("M", "MS", "BM", "BMS"):
        first = _month_first(o)
        return {"M": _month_last(first), "MS": first, "BM": _last_bday(_month_last(first)),
                "BMS": _first_bday(first)}[unit]
    if unit in ("SM", "SMS"):
        first = _month_first(_tdiv(o, 2))
        second = _tmod(o, 2) == 1
        if unit == "SM":
            return _month_last(first) if second else first + pd.Timedelta(days=14)
        return first + pd.Timedelta(days=14) if second else first
    if "Q" in unit:
        first = _month_first(o * 3)
        last = _month_last(first + pd.DateOffset(months=2))
        return {"Q": last, "QS": first, "BQ": _last_bday(last), "BQS": _first_bday(first)}[unit]
    first, last = pd.Timestamp(year=o, month=1, day=1), pd.Timestamp(year=o, month=12, day=31)
    return {"Y": last, "YS": first, "BY": _last_bday(last), "BYS": _first_bday(first)}[unit]


def _calendar_ordinals(ts, unit):
    """The period numbers of a Series of timestamps (none missing): periods since a fixed epoch."""
    days = (ts.dt.normalize() - _MONDAY).dt.days.to_numpy(dtype="int64")
    week, dow = np.floor_divide(days, 7), np.mod(days, 7)
    year, mon = ts.dt.year.to_numpy(dtype="int64"), ts.dt.month.to_numpy(dtype="int64")
    month = year * 12 + mon - 1
    if unit == "BH":
        hour = ts.dt.hour.to_numpy(dtype="int64")
        return np.select([dow >= 5, hour < 9, hour >= 17],
                         [(week + 1) * 40, week * 40 + dow * 8, week * 40 + (dow + 1) * 8],
                         week * 40 + dow * 8 + hour - 9)
    if unit == "B":
        return week * 5 + np.minimum(dow, 4)
    if unit == "W":
        return week
    if unit in ("M", "MS", "BM", "BMS"):
        return month
    if unit in ("SM", "SMS"):
        day = ts.dt.day.to_numpy(dtype="int64")
        return month * 2 + ((day > 15) if unit == "SM" else (day >= 15)).astype("int64")
    if "Q" in unit:
        return year * 4 + (mon - 1) // 3
    return year


def _bucket_aggs(values, buckets, n, code, kind):
    """The aggregate of each bucket 0..n-1 of values (buckets: each value's), an empty bucket's as the engine
    gives it."""
    try:
        res = _group_agg(values, buckets, code, kind)
    except (TypeError, ValueError, NotImplementedError):
        res = None
    if res is not None:
        res = res.reindex(range(n)).astype(object).tolist()
    else:
        vals = _values(values)
        groups = [[] for _ in range(n)]
        for i, o in enumerate(buckets):
            groups[o].append(vals[i])
        res = [_agg(g, code, kind) for g in groups]
    return [_EMPTY.get(code) if _missing(a) else a for a in res]


def _sample_frame(date_column, summary_column, labels, aggs):
    return pd.DataFrame({date_column: pd.to_datetime(pd.Series(labels)), summary_column: pd.Series(aggs, dtype=object)})


def time_sample(df, date_column, summary_column, kind, code, unit, multiple):
    """Fixed-size buckets of `multiple` units from midnight of the first day, every bucket up to the last one.
    Calendar units number their periods; `multiple` periods make a bucket, from the first period present."""
    ts = pd.to_datetime(df[date_column])
    present = ts.notna().to_numpy()
    if not present.any():
        return pd.DataFrame({date_column: pd.Series([], dtype="datetime64[ns]"),
                             summary_column: pd.Series([], dtype=object)})
    ts, values = ts[present], df[summary_column][present]
    if unit not in _FIXED:
        return _calendar_sample(ts, values, date_column, summary_column, kind, code, unit, multiple)
    step = pd.Timedelta(multiple, unit=_FIXED[unit])
    origin = ts.min().normalize()
    b = np.floor_divide((ts - origin).to_numpy().astype("int64"), step.value)
    lo, hi = int(b.min()), int(b.max())
    labels = [origin + k * step for k in range(lo, hi + 1)]
    return _sample_frame(date_column, summary_column, labels, _bucket_aggs(values, b - lo, hi - lo + 1, code, kind))


def _calendar_sample(ts, values, date_column, summary_column, kind, code, unit, multiple):
    o = _calendar_ordinals(ts, unit)
    origin, hi = int(o.min()), int(o.max())
    if (hi - origin) // multiple > 10000000:
        raise StepError("Time sample: more than 10,000,000 time buckets")
    n = (hi - origin) // multiple + 1
    labels = [_calendar_label(origin + k * multiple, unit) for k in range(n)]
    aggs = _bucket_aggs(values, np.floor_divide(o - origin, multiple), n, code, kind)
    return _sample_frame(date_column, summary_column, labels, aggs)


def _custom_value(text, kind, column):
    try:
        if kind == "int":
            return int(text.strip())
        if kind == "float":
            return float(text.strip())
        if kind == "decimal":
            return decimal.Decimal(text.strip())
        if kind == "bool":
            v = _parse_bool(text)
            if v is None:
                raise ValueError(text)
            return v
        if kind in ("datetime", "date"):
            return pd.Timestamp(text)
        return text
    except (ValueError, decimal.InvalidOperation):
        raise StepError("Value '%s' does not fit column '%s'" % (text, column))


def handle_missing(df, technique, columns, kinds, custom=None, fills=None):
    """kinds: {column: kind} of every column. Missing: null, NaN, and the empty text. fills: each column's average,
    minimum or maximum over the whole data where df is a part of it."""
    listed = list(columns) if columns else list(df.columns)
    if technique == "delete":
        drop = np.zeros(len(df), dtype=bool)
        for c in listed:
            drop |= _missing_mask(df[c], kinds[c])
        return df[~drop]
    out = df.copy(deep=False)
    numeric = ("int", "float", "uint8", "decimal")
    for c in listed:
        kind, s = kinds[c], df[c]
        if technique in ("average", "minimum", "maximum"):
            if kind not in numeric:
                if not columns:
                    continue
                raise StepError("Column '%s' is not numeric; %s needs numbers" % (c, technique))
            missing = _missing_mask(s)
            if missing.all() if fills is None else c not in fills:
                continue
            if kind == "uint8":  # the rare case of a one-hot column: the cell by cell rule
                xs = [v for v in _values(s) if v is not None]
                fill = fills[c] if fills is not None else math.fsum(float(v) for v in xs) / len(xs) if (
                    technique == "average") else (min(xs) if technique == "minimum" else max(xs))
                out[c] = pd.Series(_to_kind([fill if v is None else v for v in _values(s)], kind, c), index=s.index)
                continue
            if kind == "decimal":  # exact: the mean rounded to the column's digits after the point
                xs = [v for v in _values(s) if v is not None]
                fill = fills[c] if fills is not None else exact_mean(exact_sum(xs), len(xs)) if (
                    technique == "average") else min(xs) if technique == "minimum" else max(xs)
                out[c] = pd.Series(pd.array(_decimals(_values(s.mask(missing, fill))), dtype=object), index=s.index)
                continue
            present = s[~missing]
            if fills is not None:
                fill = fills[c]
            elif technique == "average":
                fill = math.fsum(present.to_numpy(dtype="float64")) / len(present)
            else:
                fill = present.min() if technique == "minimum" else present.max()
            if technique != "average":
                fill = int(fill) if kind == "int" else fill if kind == "decimal" else float(fill)
            if kind == "int" and technique == "average" and fill != math.trunc(fill):
                out[c] = s.astype("Float64").mask(missing, fill)
            else:
                out[c] = s.mask(missing, int(fill) if kind == "int" else fill)
        elif technique == "custom":
            out[c] = s.mask(_missing_mask(s, kind), _custom_value(str(custom), kind, c))
            if kind == "decimal":  # widened to the value's digits
                out[c] = pd.Series(pd.array(_decimals(_values(out[c])), dtype=object), index=s.index)
        elif technique == "polynomial":
            if kind not in numeric:
                if not columns:
                    continue
                raise StepError("Column '%s' is not numeric; polynomial needs numbers" % c)
            f = s.astype("float64").interpolate(method="polynomial", order=2)
            out[c] = pd.array([None if math.isnan(v) else float(v) for v in f], dtype="Float64")
        else:
            raise StepError("Unknown technique '%s' for missing values" % technique)
    return out


def _take(s, positions):
    """The column's values at positions (-1: none, missing there), in the column's own type where it has one."""
    arr = s.array
    if isinstance(s.dtype, np.dtype) and s.dtype.kind not in "fMm":
        arr = pd.array(s.to_numpy(dtype=object), dtype=object)
    return arr.take(positions, allow_fill=True)


def _join_pairs(left, right, left_key, right_key, how, key_kind):
    """The row pairs of a join (-1 where a side has no row): in the left rows' order, each left row's matches in
    the right rows' order, then the right rows no left row met; a missing key meets nothing."""
    nl, nr = len(left), len(right)
    if how == "cross":
        return np.repeat(np.arange(nl), nr), np.tile(np.arange(nr), nl)

    def keys(s):
        s = s.reset_index(drop=True)
        return s.astype("Float64") if key_kind == "number" else s

    lk, rk = keys(left[left_key]), keys(right[right_key])
    lf = pd.DataFrame({"k": lk, "i": np.arange(nl)})[lk.notna().to_numpy()]
    rf = pd.DataFrame({"k": rk, "j": np.arange(nr)})[rk.notna().to_numpy()]
    m = lf.merge(rf, on="k", how="inner")
    li, rj = m["i"].to_numpy(dtype="int64"), m["j"].to_numpy(dtype="int64")
    if how in ("left", "outer"):
        alone = np.setdiff1d(np.arange(nl), li)
        li, rj = np.concatenate([li, alone]), np.concatenate([rj, np.full(len(alone), -1)])
    order = np.lexsort((rj, li))
    li, rj = li[order], rj[order]
    if how in ("right", "outer"):
        alone = np.setdiff1d(np.arange(nr), rj)
        li, rj = np.concatenate([li, np.full(len(alone), -1)]), np.concatenate([rj, alone])
    return li, rj


def join(left, right, left_key, right_key, how, suffix, summary, key_kind):
    """Rows in the left rows' order, then the right rows'; a missing key meets nothing."""
    lpos, rpos = _join_pairs(left, right, left_key, right_key, how, key_kind)
    same_key = how != "cross" and left_key == right_key
    # Each left row once, in order (a lookup of at most one right row each): the left columns as they are.
    in_order = len(lpos) == len(left) and bool((lpos == np.arange(len(left))).all())
    data = {}
    taken = set(left.columns)
    for c in left.columns:
        vals = left[c].array if in_order else _take(left[c], lpos)
        if same_key and c == left_key and how in ("right", "outer"):
            rv = _take(right[right_key], rpos)
            vals = np.where(lpos >= 0, np.asarray(vals, dtype=object), np.asarray(rv, dtype=object))
        data[c] = vals
    for c in right.columns:
        if same_key and c == right_key:
            continue
        name = c + suffix if c in taken else c
        if name in taken:
            raise StepError("Join: column '%s' of the right data still clashes as '%s'" % (c, name))
        taken.add(name)
        data[name] = _take(right[c], rpos)
    if summary:
        data["_merge"] = pd.array(np.where(lpos < 0, "right_only", np.where(rpos < 0, "left_only", "both")),
                                  dtype="string")
    return pd.DataFrame({k: pd.Series(v) for k, v in data.items()})


def plain(df):
    """The frame as user code sees it in the worksheet: numpy types where no value is missing; integers with a
    missing value as floats, unless a float would not hold one of them exactly."""
    out = df.copy(deep=False)
    for c in out.columns:
        s = out[c]
        dt = str(s.dtype)
        if dt in ("Int64", "UInt8", "boolean"):
            if not s.isna().any():
                out[c] = s.astype(dt.lower() if dt != "boolean" else "bool")
            elif dt == "boolean":
                out[c] = s.astype(object)
            elif s.abs().max() < 2 ** 53:
                out[c] = s.astype("float64")
        elif dt == "Float64":
            out[c] = s.astype("float64")
        elif dt == "string":
            out[c] = s.astype(object).where(s.notna(), None)
    return out


def run_code(df, code, entry, kwargs=None):
    scope = {"pd": pd, "np": np, "__name__": "__tvx_step__"}
    exec(compile(code, "<step>", "exec"), scope)
    result = scope[entry](plain(df), **(kwargs or {}))
    if isinstance(result, pd.Series):
        result = result.to_frame(name=result.name if result.name is not None else "value")
    if not isinstance(result, pd.DataFrame):
        raise StepError("The step's code did not return a DataFrame")
    return result
