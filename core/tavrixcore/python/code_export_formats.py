# The readers of files other than delimited ones, by the record of the worksheet's read: a JSON file's values as
# written, in the kind the worksheet read each key in, and a workbook's whole days as dates.


def _json_text(v):
    """A JSON value in a text column as the file writes it (true, 7, 1.5, a list's JSON)."""
    if isinstance(v, (bool, np.bool_)):
        return "true" if v else "false"
    return text_of(v)


def _json_value(v, kind):
    """A JSON value in a column of `kind` as the worksheet read it: a string that is no value of the kind is one of
    the words the worksheet read as missing there (a column of such strings beside values would be text)."""
    if _missing(v) or not isinstance(v, str) or kind in ("text", "decimal"):
        return None if _missing(v) else (_json_text(v) if kind == "text" else v)
    t = v.strip()
    if kind in ("int", "uint8", "float"):
        return v if _TVX_NUMBER_TEXT.fullmatch(t) else None
    if kind == "bool":
        return v if _parse_bool(t) is not None else None
    if kind == "time":
        return v if _clock_text(t) is not None else None
    if kind in ("date", "datetime"):
        return v if _ISO_DAY.match(t) else None
    return v


_TVX_NUMBER_TEXT = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
_ISO_DAY = re.compile(r"\d{4}-\d{2}-\d{2}")


def _json_frame(path):
    """pandas' frame of a JSON file's values as written, read as the worksheet reads the file: past a byte-order mark,
    and records one per line as records."""
    import io
    with open(path, encoding="utf-8-sig") as f:
        text = f.read()
    opts = dict(precise_float=True, dtype=False, convert_dates=False)
    try:
        return pd.read_json(io.StringIO(text), **opts)
    except ValueError:
        if not text.lstrip().startswith("{"):
            raise
        return pd.read_json(io.StringIO(text), lines=True, **opts)


def read_json_values(path, columns):
    """A JSON file's keys with their values as written (no kind guessed again), each in the kind the worksheet read
    the key in; the file's digits as the shortest float that reads back to them."""
    df = _json_frame(path)
    kinds = dict(columns)
    out = {}
    for name in df.columns:
        kind = kinds.get(name)
        if kind is None:
            out[name] = df[name]
            continue
        out[name] = pd.Series([_json_value(v, kind) for v in df[name].to_numpy(dtype=object)], index=df.index,
                              dtype=object)
    return pd.DataFrame(out, index=df.index)


def _day_format(code):
    """Whether a cell format shows a date without a time of day: no hour nor second among its letters (quoted text,
    brackets and escaped characters aside), as the worksheet's reader tells."""
    letters, k, quote, bracket = "", 0, False, False
    while k < len(code):
        c = code[k]
        if quote:
            quote = c != '"'
        elif bracket:
            bracket = c != "]"
        elif c == '"':
            quote = True
        elif c == "[":
            bracket = True
        elif c in "\\_*":
            k += 1
        elif c in "dmyhsDMYHS":
            letters += c.lower()
        k += 1
    return bool(letters) and "h" not in letters and "s" not in letters


def _workbook_days(path, df, columns):
    """A workbook's text columns with their date cells as the worksheet's reader writes them: a whole day in a
    format without a time of day as its date alone (pandas gives every date cell a time)."""
    import datetime
    texts = [j for j, (name, kind) in enumerate(columns) if kind == "text" and j < df.shape[1] and
             any(isinstance(v, datetime.datetime) for v in df.iloc[:, j])]
    if not texts:
        return df
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    try:
        rows = [row for row in book.worksheets[0].iter_rows(min_row=2)]
    finally:
        book.close()
    while rows and all(c.value is None for c in rows[-1]):
        rows.pop()
    if len(rows) != len(df):
        return df
    df = df.copy()
    for j in texts:
        values = df.iloc[:, j].tolist()
        for i, row in enumerate(rows):
            cell = row[j] if j < len(row) else None
            v = getattr(cell, "value", None)
            if isinstance(v, datetime.datetime) and v.time() == datetime.time() and \
                    _day_format(cell.number_format or ""):
                values[i] = v.strftime("%Y-%m-%d")
        df[df.columns[j]] = pd.Series(values, index=df.index, dtype=object)
    return df
