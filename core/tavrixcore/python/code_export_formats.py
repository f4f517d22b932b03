# The readers of files other than delimited ones, by the record of the worksheet's read: a JSON file's values as
# written, in the kind the worksheet read each key in, a UUID in its lower case, a workbook's whole days as dates and
# its number cells by the digits their XML holds.
import json


def _uuid_kinds(columns):
    """The columns with a UUID column (kind "uuid") read as text, and the names of the UUID columns."""
    uuids = [name for name, kind in columns if kind == "uuid"]
    return ([(name, "text" if kind == "uuid" else kind) for name, kind in columns] if uuids else columns), uuids


def _uuids_as_read(df, uuids):
    """The UUID columns in the worksheet's text of a UUID: lower case."""
    if not uuids:
        return df
    df = df.copy(deep=False)
    for name in uuids:
        if name in df.columns:
            df[name] = df[name].str.lower()
    return df


class _JsonNumber:
    """A JSON number as the file writes it (NaN and the infinities among them), read by no float nor integer."""
    __slots__ = ("text",)

    def __init__(self, text):
        self.text = text


class _JsonObject(dict):
    """A JSON object: its keys' last values, and its pairs as written (a key twice among them) for its text."""
    __slots__ = ("pairs",)

    def __init__(self, pairs):
        super().__init__(pairs)
        self.pairs = pairs


def _json_dump(v):
    """A JSON list's or object's text as the worksheet shows it: the file's own, with no blanks, every number as
    written, every key as written."""
    if isinstance(v, _JsonNumber):
        return v.text
    if isinstance(v, list):
        return "[" + ",".join(_json_dump(x) for x in v) + "]"
    if isinstance(v, dict):
        pairs = getattr(v, "pairs", None) or v.items()
        return "{" + ",".join(json.dumps(k, ensure_ascii=False) + ":" + _json_dump(x) for k, x in pairs) + "}"
    return json.dumps(v, ensure_ascii=False)


def _json_loads(text):
    return json.loads(text, parse_int=_JsonNumber, parse_float=_JsonNumber, parse_constant=_JsonNumber,
                      object_pairs_hook=_JsonObject)


_JSON_FLOAT_WORDS = {"nan": "nan", "+nan": "nan", "-nan": "nan", "inf": "inf", "+inf": "inf", "-inf": "-inf",
                     "infinity": "inf", "+infinity": "inf", "-infinity": "-inf"}


def _json_value(v, kind, nested=False):
    """A JSON value in a column of `kind` as the worksheet read it: a number by its text as written, and a string
    that is no value of the kind one of the words the worksheet read as missing there (a column of such strings
    beside values would be text). In a column of lists or objects (nested), a string written like one shows as its
    JSON text, quote marks and all."""
    if v is None:
        return None
    if isinstance(v, _JsonNumber):
        return v.text if kind in ("text", "int", "uint8", "float", "decimal") else None
    if isinstance(v, (list, dict)):
        return _json_dump(v) if kind == "text" else None
    if isinstance(v, (bool, np.bool_)):
        return ("true" if v else "false") if kind == "text" else bool(v)
    if not isinstance(v, str):
        return v
    if v == "\\N":  # a dump's mark, missing in every key
        return None
    if nested and v[:1] in ("[", "{"):
        return _json_dump(v)
    if kind == "text":
        return v
    t = v.strip()
    if kind in ("int", "uint8", "decimal"):
        return t if _TVX_NUMBER_TEXT.fullmatch(t) else None
    if kind == "float":
        return t if _TVX_NUMBER_TEXT.fullmatch(t) or t.lower() in _JSON_FLOAT_WORDS else None
    if kind == "bool":
        return v if _parse_bool(t) is not None else None
    if kind == "time":
        return v if _clock_text(t) is not None else None
    if kind in ("date", "datetime"):
        return v if _ISO_DAY.match(t) else None
    return v


_TVX_NUMBER_TEXT = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
_ISO_DAY = re.compile(r"\d{4}-\d{2}-\d{2}")


def _json_records(text):
    """A JSON file's records as the worksheet reads the file: an array of records, one object of arrays (the
    shorter ones ending in missing values) or records one per line; None for another shape."""
    try:
        data = _json_loads(text)
    except ValueError:
        data = None
        if text.lstrip().startswith("{"):
            try:
                data = [_json_loads(line) for line in text.splitlines() if line.strip()]
            except ValueError:
                return None
    if isinstance(data, dict) and data and all(isinstance(v, list) for v in data.values()):
        n = max(len(v) for v in data.values())
        return [{k: (v[i] if i < len(v) else None) for k, v in data.items()} for i in range(n)]
    if isinstance(data, list) and all(isinstance(r, dict) for r in data):
        return data
    return None


def _json_names(keys):
    """The worksheet's column of each of the records' keys: a key that differs from an earlier one only in letter case
    takes its first name of "_1", "_2", ... after it that no other key nor column has."""
    lower = {k.lower() for k in keys}
    used, out = set(), {}
    for key in keys:
        name, i = key, 1
        while name.lower() in used or (name != key and name.lower() in lower):
            name, i = f"{key}_{i}", i + 1
        used.add(name.lower())
        out[key] = name
    return out


def _json_frame(path):
    """pandas' frame of a JSON file's values as written, read as the worksheet reads the file: past a byte-order mark,
    records one per line as records, each number as the text the file writes."""
    import io
    with open(path, encoding="utf-8-sig") as f:
        text = f.read()
    records = _json_records(text)
    if records is not None:
        keys = {}
        for r in records:
            for k in r:
                keys.setdefault(k, None)
        names = _json_names(list(keys))
        return pd.DataFrame({names[k]: pd.Series([r.get(k) for r in records], dtype=object) for k in keys},
                            index=pd.RangeIndex(len(records)))
    # Another shape, as pandas reads it: its numbers by their shortest text.
    df = pd.read_json(io.StringIO(text), precise_float=True, dtype=False, convert_dates=False).astype(object)
    return df.applymap(lambda v: None if _missing(v) else _JsonNumber(text_of(v)) if isinstance(
        v, (int, float, np.integer, np.floating)) and not isinstance(v, (bool, np.bool_)) else v)


def _json_int_column(texts):
    """A JSON integer column's values: Int64 where they fit, else UInt64 where they fit that, else Python's
    integers (None for missing)."""
    values = [None if t is None else int(decimal.Decimal(t)) for t in texts]
    present = [v for v in values if v is not None]
    missing = np.array([v is None for v in values], dtype=bool)
    for dtype, low, high in (("int64", -2 ** 63, 2 ** 63), ("uint64", 0, 2 ** 64)):
        if all(low <= v < high for v in present):
            return pd.arrays.IntegerArray(np.array([0 if v is None else v for v in values], dtype=dtype), missing)
    return pd.array(values, dtype=object)


def _json_decimal_column(texts):
    """A JSON exact decimal column's values, each with as many decimals as the most the column's values write."""
    values = [None if t is None else decimal.Decimal(t) for t in texts]
    places = max([-v.as_tuple().exponent for v in values if v is not None and v.is_finite()] + [0])
    unit = decimal.Decimal(1).scaleb(-places)
    return pd.array([None if v is None else v.quantize(unit, context=EXACT) for v in values], dtype=object)


def _json_float_column(texts):
    """A JSON float column's values, NaN and the infinities kept apart from a missing value."""
    v = np.array([np.nan if t is None else float(_JSON_FLOAT_WORDS.get(t.lower(), t)) for t in texts],
                 dtype="float64")
    return pd.arrays.FloatingArray(v, np.array([t is None for t in texts], dtype=bool))


def _wide_int(s):
    """Whether s is an integer column beyond a 64-bit integer: UInt64, or Python's integers."""
    if str(s.dtype) == "UInt64":
        return True
    return s.dtype == object and pd.api.types.infer_dtype(s, skipna=True) == "integer" and \
        any(not -2 ** 63 <= int(v) < 2 ** 63 for v in s.dropna())


_JSON_COLUMN = {"int": _json_int_column, "decimal": _json_decimal_column, "float": _json_float_column}


# The names of the files the worksheet reads as JSON: records in an array, or one a line.
_JSON_EXTS = ("json", "jsonl", "ndjson")


def read_json_values(path, columns, formats=None):
    """A JSON file's keys with their values as written (no kind guessed again), each in the kind the worksheet read
    the key in: an integer, exact decimal or float by the digits the file writes, a text number as written, dates
    and times in the format the worksheet read the key's strings with (formats: by key, "%d/%m/%Y",
    "%m/%d/%Y %H:%M")."""
    df = _json_frame(path)
    kinds = dict(columns)
    out = {}
    for name in df.columns:
        kind = kinds.get(name)
        if kind is None:
            out[name] = df[name]
            continue
        column = df[name].to_numpy(dtype=object)
        day_format = (formats or {}).get(name) if kind in ("date", "datetime") else None
        if day_format:
            out[name] = pd.Series(pd.to_datetime([_json_day(v, day_format) for v in column]), index=df.index)
            continue
        nested = any(isinstance(v, (list, dict)) for v in column)
        values = [_json_value(v, kind, nested) for v in column]
        if kind in _JSON_COLUMN:
            out[name] = pd.Series(_JSON_COLUMN[kind](values), index=df.index)
        else:
            out[name] = pd.Series(values, index=df.index, dtype=object)
    return cast(pd.DataFrame(out, index=df.index), [(n, k) for n, k in columns if k not in _JSON_COLUMN])


def _json_day(v, fmt):
    """A JSON string's date (or date and time) in the format `fmt`, a date alone at midnight where `fmt` has a time of
    day (the key's dates beside its dates and times); None for any other value, which the worksheet read as
    missing."""
    import datetime
    if not isinstance(v, str) or v == "\\N":
        return None
    day = fmt[: fmt.find("%Y") + 2] if "%H" in fmt and "%Y" in fmt else None
    for f in (fmt, day) if day else (fmt,):
        try:
            return datetime.datetime.strptime(v.strip(), f)
        except ValueError:
            pass
    return None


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


def _date1904(path):
    """Whether a workbook counts its days in the 1904 date system (its workbook part's date1904)."""
    import zipfile
    try:
        with zipfile.ZipFile(path) as z:
            xml = z.read("xl/workbook.xml")
    except (KeyError, OSError, zipfile.BadZipFile):
        return False
    m = re.search(rb"<(?:\w+:)?workbookPr\b[^>]*\bdate1904=\"(\w+)\"", xml)
    return m is not None and m.group(1).lower() in (b"1", b"true")


def _workbook_1904(path, df, columns):
    """A 1904 workbook's date and timestamp columns with the cells of its first day as dates: openpyxl gives a date
    cell below 1 as a time of day, which the 1904 system counts from 1904-01-01."""
    import datetime
    kinds = dict(columns)
    dated = [name for name in df.columns if kinds.get(name) in ("date", "datetime") and
             any(isinstance(v, datetime.time) for v in df[name])]
    if not dated or not _date1904(path):
        return df
    df = df.copy()
    first = datetime.date(1904, 1, 1)
    for name in dated:
        df[name] = pd.Series([datetime.datetime.combine(first, v) if isinstance(v, datetime.time) else v
                              for v in df[name]], index=df.index, dtype=object)
    return df


# A workbook's number cells as the worksheet's reader reads them: by the digits their XML holds, where a float may
# not give them back (more than 15 characters, below a normal float, beyond a float's range).
_XML_CELL = re.compile(rb"<(?:\w+:)?c\b([^>]*?)(?:/>|>(.*?)</(?:\w+:)?c>)", re.S)
_XML_VALUE = re.compile(rb"<(?:\w+:)?v>([^<]*)</(?:\w+:)?v>")
_XML_REF = re.compile(rb"\br=\"([A-Z]+)(\d+)\"")
_XML_TYPE = re.compile(rb"\bt=\"(\w+)\"")
# A <v> text a float may not give back.
_XML_LONG_VALUE = re.compile(rb"<(?:\w+:)?v>(?:[^<]{16,}|[^<]*[eE][^<]*)</(?:\w+:)?v>")
_TINY = 2.2250738585072014e-308


def _first_sheet(z):
    """The part of a workbook's first sheet."""
    import xml.etree.ElementTree as ET
    try:
        sheet = ET.fromstring(z.read("xl/workbook.xml")).find(".//{*}sheets/{*}sheet")
        rid = next(v for k, v in sheet.attrib.items() if k.endswith("}id"))
        for rel in ET.fromstring(z.read("xl/_rels/workbook.xml.rels")):
            if rel.get("Id") == rid:
                target = rel.get("Target", "")
                return target.lstrip("/") if target.startswith("/") else "xl/" + target
    except (KeyError, StopIteration, AttributeError, ET.ParseError):
        pass
    return "xl/worksheets/sheet1.xml"


def _workbook_number_texts(path):
    """The <v> texts of the first sheet's number cells a float may not give back, by (row, column) from 0 below the
    header on its first row; none where the sheet does not begin on row 1."""
    import zipfile
    with zipfile.ZipFile(path) as z:
        xml = z.read(_first_sheet(z))
    if not _XML_LONG_VALUE.search(xml):
        return {}
    out, first = {}, None
    for m in _XML_CELL.finditer(xml):
        attrs, inner = m.group(1), m.group(2) or b""
        ref = _XML_REF.search(attrs)
        if ref is None:
            return {}
        row = int(ref.group(2))
        if first is None:
            first = row
            if first != 1:
                return {}
        t = _XML_TYPE.search(attrs)
        v = _XML_VALUE.search(inner)
        if v is None or (t is not None and t.group(1) != b"n"):
            continue
        text = v.group(1).decode("ascii", "replace").strip()
        col = 0
        for ch in ref.group(1):
            col = col * 26 + ch - 64
        if len(text) > 15 or not _short_float(text):
            out[(row - 2, col - 1)] = text
    return out


def _short_float(text):
    """Whether a number text is one whose float the reader takes for it: finite, and zero or a normal float."""
    try:
        d = float(text)
    except ValueError:
        return False
    return math.isfinite(d) and (d == 0 or abs(d) >= _TINY)


def _given_back(d, digits):
    """Whether the float d, written with as many significant digits as the text's `digits`, gives them back."""
    n = len(digits)
    mantissa = format(abs(d), ".%de" % (n - 1)).split("e")[0].replace(".", "")
    return mantissa == "".join(map(str, digits))


def _number_cell_text(text):
    """A number cell's text in a text column, as the worksheet's reader writes it: its float's text where the float
    gives back the XML digits, else the digits in positional form (up to 38), else the XML text as written."""
    d = float(text)
    whole = math.isfinite(d) and d == math.floor(d) and abs(d) < 9.2e18
    n = decimal.Decimal(text)
    sig = n.as_tuple().digits
    while len(sig) > 1 and sig[0] == 0:
        sig = sig[1:]
    beyond = not math.isfinite(d) or (d == 0 and n != 0)
    if not beyond and _given_back(d, sig):
        if not whole:
            return _float_text(d)
        digits = _positional(n)
        return digits if digits and "." not in digits else text
    return _positional(n) or text


def _positional(n):
    """An exact number's positional digits ("-1.5e3" -> "-1500", a whole number without its point), "" beyond 38
    digits."""
    exp = n.as_tuple().exponent
    size = len(n.as_tuple().digits)
    if max(0, size + exp) + max(0, -exp) > 38:
        return ""
    digits = format(n, "f")
    if "." in digits and digits.split(".")[1].strip("0") == "":
        digits = digits.split(".")[0]
    return digits


def _cell_number(text, kind):
    """A number cell's value in a column of `kind` by its XML text; None where pandas' own read stands."""
    if kind == "text":
        return _number_cell_text(text)
    n = decimal.Decimal(text)
    if kind == "decimal":
        return n if n.is_finite() else None
    if kind in ("int", "uint8") and n.is_finite() and n == n.to_integral_value() and abs(n) < 2 ** 63:
        return int(n)
    return None


def _without_dump_nulls(df):
    """Text cells "\\N", a dump's mark, missing in every column, as the worksheet read them."""
    marks = df.isin(["\\N"])
    return df.mask(marks).infer_objects() if marks.to_numpy().any() else df


def _read_workbook(path):
    """A workbook's first sheet as pandas reads it; where pandas stops on a number cell beyond a float's range, as
    openpyxl reads the cells (the number cells' XML texts then read by _workbook_numbers)."""
    try:
        return _without_dump_nulls(pd.read_excel(path))
    except OverflowError:
        pass
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True, data_only=True)
    try:
        rows = [list(r) for r in book.worksheets[0].iter_rows(values_only=True)]
    finally:
        book.close()
    while rows and all(v is None for v in rows[-1]):
        rows.pop()
    if not rows:
        return pd.DataFrame()
    width = max(len(r) for r in rows)
    rows = [r + [None] * (width - len(r)) for r in rows]
    whole = [[int(v) if isinstance(v, float) and v.is_integer() else v for v in r] for r in rows[1:]]
    names = [("Unnamed: %d" % j) if v is None else str(v) for j, v in enumerate(rows[0])]
    df = pd.DataFrame(whole, columns=names, dtype=object)
    return _without_dump_nulls(df.infer_objects())


def _workbook_numbers(path, df, columns):
    """The frame with the number cells of its text, integer and exact decimal columns read by their XML digits,
    where a float may not give those back."""
    kinds = dict(columns)
    wanted = {j: kinds.get(name) for j, name in enumerate(df.columns)
              if kinds.get(name) in ("text", "int", "uint8", "decimal")}
    if not wanted:
        return df
    texts = _workbook_number_texts(path)
    by_column = {}
    for (i, j), text in texts.items():
        if j in wanted and 0 <= i < len(df):
            by_column.setdefault(j, []).append((i, text))
    if not by_column:
        return df
    df = df.copy()
    for j, cells in by_column.items():
        values = df.iloc[:, j].astype(object).tolist()
        for i, text in cells:
            v = values[i]
            if isinstance(v, (bool, np.bool_)) or not isinstance(v, (int, float, np.integer, np.floating)):
                continue  # a date, a text or a true/false cell
            got = _cell_number(text, wanted[j])
            if got is not None:
                values[i] = got
        df[df.columns[j]] = pd.Series(values, index=df.index, dtype=object)
    return df


# A dump's backslash escapes: a line end or a separator a backslash escapes is text in its value.
def _escaped_end(line):
    """Whether a line (without its line end) ends in a backslash that escapes the line end: an odd number of them."""
    return (len(line) - len(line.rstrip("\\"))) % 2 == 1


def _escaped_at(line, at):
    """Whether a backslash escapes the character at `at`: an odd number of them right before it."""
    return (at - len(line[:at].rstrip("\\"))) % 2 == 1


def _escaped_sep(line, sep):
    """Whether a separator in the line is escaped so."""
    return any(_escaped_at(line, k) for k in range(len(line)) if line[k] == sep)


def _dump_fields(record, sep, wrap=""):
    """A dump's record split into fields: a separator a backslash escapes is text in its value, without the
    backslash. A value `wrap` opens and closes (right before a separator or the record's end) keeps its separators
    as written."""
    fields, field, start, inside = [], "", 0, -1
    for k in range(len(record)):
        if record[k] != sep or k < inside:
            continue
        if wrap and not field and start < len(record) and record[start] == wrap:
            close = start + 1
            while 0 <= (close := record.find(wrap, close)) and close + 1 < len(record) and record[close + 1] != sep:
                close += 1
            if close > k:
                inside = close + 1
                continue
        if _escaped_at(record, k):
            field += record[start:k - 1] + sep
        else:
            fields.append(field + record[start:k])
            field = ""
        start = k + 1
    return fields + [field + record[start:]]


def _escaped_line_ends_joined(text, sep, apostrophes=False):
    """The text as the worksheet's reader reads a dump's line breaks and separators in values: each line whose end a
    backslash escapes joined to the next into one record (the backslash dropped), a separator a backslash escapes
    kept in its value, and in a record so read or holding a quote mark, every field with a line break, a separator or
    a quote mark quoted; the other lines as written. In a file quoted with `apostrophes`, a separator inside a value
    they wrap is text."""
    lines = text.split("\n")
    last = len(lines) - (1 if lines and lines[-1] == "" else 0)
    out, k = [], 0
    while k < len(lines):
        line = lines[k]
        k += 1
        cr = line.endswith("\r")
        record = line[:-1] if cr else line
        if k > last or not (_escaped_end(record) or '"' in record or (len(sep) == 1 and _escaped_sep(record, sep))):
            out.append(line)
            continue
        while _escaped_end(record) and k < last:
            nxt = lines[k]
            k += 1
            cr = nxt.endswith("\r")
            record = record[:-1] + "\n" + (nxt[:-1] if cr else nxt)
        split = _dump_fields(record, sep, "'" if apostrophes else "") if len(sep) == 1 else record.split(sep)
        # One apostrophes wrap stays so: the file's own quote holds it.
        fields = [
            ('"' + f.replace('"', '""') + '"')
            if ("\n" in f or '"' in f or sep in f) and not (len(f) >= 2 and f[0] == f[-1] == "'" and '"' not in f)
            else f
            for f in split
        ]
        out.append(sep.join(fields) + ("\r" if cr else ""))
    return "\n".join(out)


def _unpadded(text, sep):
    """The text without the blanks around each field, which pad a table's columns (psql's aligned table)."""
    lines = text.split("\n")
    for k, line in enumerate(lines):
        end = "\r" if line.endswith("\r") else ""
        lines[k] = sep.join(f.strip(" ") for f in (line[:-1] if end else line).split(sep)) + end
    return "\n".join(lines)
