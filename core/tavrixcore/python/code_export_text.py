# The text the worksheet's reader read from a delimited file, where it is not the file's own UTF-8 as pandas reads it:
# the file decoded by the encoding the record names (by the reader's rules for bytes the encoding leaves undefined),
# zero bytes dropped, mixed line ends as LF, the spaces before a quote that opens a field dropped, and the lines left
# out by the record's rules (titles, comments, the repeated header) or rewritten where the file holds the line the
# worksheet read.


def _stray_handler(codec):
    """A decoding error handler that reads the bytes UTF-8 does not in `codec`, Windows-1252's five bytes of no
    character as the worksheet's reader reads them (see _as_read_handler)."""
    import codecs
    name = "tavrix_stray_" + codec
    errors = _as_read_handler(codec) if codecs.lookup(codec).name == "cp1252" else "replace"
    try:
        codecs.lookup_error(name)
    except LookupError:
        codecs.register_error(name, lambda e: (e.object[e.start:e.end].decode(codec, errors=errors), e.end))
    return name


def _with_strays(data, stray):
    """UTF-8 text whose bytes that are no UTF-8 are read in `stray`; "cp932 lines": each line that is no UTF-8 is read
    whole as Shift-JIS (Windows' code page 932)."""
    if stray != "cp932 lines":
        return data.decode("utf-8", errors=_stray_handler(stray))
    lines = []
    for line in data.split(b"\n"):
        try:
            lines.append(line.decode("utf-8"))
        except UnicodeDecodeError:
            lines.append(line.decode("cp932"))
    return "\n".join(lines)


def _as_read_handler(codec):
    """The decoding error handler of the worksheet's reader for `codec`: Windows-1252's five bytes of no character
    keep their Latin-1 code points, and a UTF-16 or UTF-32 text's last unit cut short at the file's end is left
    out."""
    import codecs
    name = "tavrix_as_read_" + codec
    cp1252 = codecs.lookup(codec).name == "cp1252"
    try:
        codecs.lookup_error(name)
    except LookupError:
        def handler(e):
            if not isinstance(e, UnicodeDecodeError):
                raise e
            bad = e.object[e.start:e.end]
            if cp1252 and all(b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) for b in bad):
                return "".join(chr(b) for b in bad), e.end
            if e.end == len(e.object) and "truncated" in e.reason:
                return "", e.end
            raise e
        codecs.register_error(name, handler)
    return name


def _lf_outside_quotes(text, q):
    """CRLF and a lone CR as LF, but inside quote marks."""
    parts = text.split(q) if q else [text]
    for k in range(0, len(parts), 2):
        parts[k] = parts[k].replace("\r\n", "\n").replace("\r", "\n")
    return q.join(parts) if q else parts[0]


def _line_rules(dialect):
    """Whether the worksheet's reader left lines below the header out by a rule (comments, a repeated header) or
    rewrote some: the text is then read through _by_line_rules."""
    return bool(dialect.get("comment_lines") or dialect.get("repeated_header") or dialect.get("repaired") or
                dialect.get("footer") or dialect.get("quote_fields") or dialect.get("escaped_line_ends") or
                dialect.get("bare_nulls") or dialect.get("empty_rows_at_end"))


def _titled(dialect):
    """Whether the record names the header line it read (below the lines above it), which a file is checked
    against."""
    return bool(dialect.get("header", True) and dialect.get("header_line") is not None)


def _title_lines(lines, path, dialect):
    """The number of lines above the header among the first lines (without their line ends): the record's number, or
    with comment titles every line that begins with the mark; the line below them is the header the worksheet read,
    else the file is refused, naming the line."""
    skip = dialect.get("skip", 0)
    if dialect.get("title_comments"):
        skip = 0
        while skip < len(lines) - 1 and lines[skip].startswith("#"):
            skip += 1
    head = dialect.get("header_line")
    if _titled(dialect) and (skip >= len(lines) or lines[skip] != head):
        raise StepError("Line %d of %s is not the header the worksheet read%s (%s): the file is not of the shape "
                        "this code reads" % (skip + 1, path, " below its title lines" if dialect.get("skip", 0) or
                                             dialect.get("title_comments") else "", head[:80]))
    return skip


def _file_title_lines(path, dialect):
    """_title_lines of the UTF-8 file at path, which is read as it is."""
    lines = []
    with open(path, encoding="utf-8-sig", errors="replace", newline="") as f:
        for line in f:
            lines.append(line.rstrip("\r\n"))
            if len(lines) > dialect.get("skip", 0) and not (dialect.get("title_comments") and line.startswith("#")):
                break
    return _title_lines(lines, path, dialect)


def _by_line_rules(text, path, dialect):
    """The text without the lines above the header (see _title_lines), and below it the comment lines and repeated
    headers left out (empty, as the worksheet's reader leaves them). A line the reader rewrote by no rule is
    rewritten only where it is the line the worksheet read; its number says nothing of another file."""
    if dialect.get("escaped_line_ends"):
        text = _escaped_line_ends_joined(text, dialect.get("sep", ","), dialect.get("quote") == "'")
    if dialect.get("quote_fields"):
        text = _repair_quotes(text, path, dialect)
    lines = text.split("\n")

    def bare(k):
        return lines[k][:-1] if lines[k].endswith("\r") else lines[k]

    header = dialect.get("header", True)
    above = dialect.get("skip", 0)
    if dialect.get("title_comments"):
        above = 0
        while above < len(lines) and bare(above).startswith("#"):
            above += 1
    skip = _title_lines([bare(k) for k in range(min(len(lines), above + 1))], path, dialect)
    repaired = {n: v for n, v in dialect.get("repaired", {}).items() if isinstance(v, tuple)}
    mark = dialect.get("comment_lines") or None
    repeated = dialect.get("header_line") if dialect.get("repeated_header") else None
    first = skip + (1 if header else 0)
    if dialect.get("empty_rows_at_end"):
        for k in _empty_rows_at_end([bare(k) for k in range(len(lines))], first, dialect.get("sep", ",")):
            lines[k] = ""
    if dialect.get("footer"):
        left_out = {n - 1 for n, v in repaired.items() if v[1] == "" and n - 1 < len(lines) and bare(n - 1) == v[0]}
        # Comment lines are no rows of the table, nor a blank line above its footer.
        left_out |= {k for k in range(first, len(lines)) if mark and lines[k].startswith(mark)}
        for k in _footer_lines([bare(k) for k in range(len(lines))], first, dialect.get("sep", ","),
                               dialect.get("quote", _QUOTE), dialect["footer"], left_out):
            lines[k] = ""
    for k in range(len(lines)):
        was = repaired.get(k + 1)
        if was is not None and bare(k) == was[0]:
            lines[k] = was[1] + ("\r" if lines[k].endswith("\r") else "")
        elif k >= first and ((mark and lines[k].startswith(mark)) or (repeated is not None and bare(k) == repeated)):
            lines[k] = ""
    return "\n".join(lines[skip:])


def _spaces_before_quotes(text, sep, q):
    """The text without the spaces between a separator (or a line's start) and a quote that opens a field, which the
    worksheet's reader takes for the field's quoting."""
    parts = text.split(q)
    for k in range(0, len(parts) - 1, 2):  # outside quote marks, before one that opens
        part = parts[k]
        bare = part.rstrip(" ")
        if len(bare) < len(part) and (bare == "" and k == 0 or bare.endswith(sep) or bare.endswith("\n")):
            parts[k] = bare
    return q.join(parts)


def _has_space_before_quote(path, dialect):
    """Whether a quote follows a separator and a space in the file (a quick look, which a quoted text may match)."""
    sep, q = dialect.get("sep", ","), dialect.get("quote", _QUOTE)
    if len(sep) != 1 or not q or dialect.get("escape", q) not in ("", q):  # an escaped quote opens no field
        return False
    marks = ((sep + " " + q).encode(), ("\n " + q).encode())
    tail = b""
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 22), b""):
            block = tail + block
            if any(m in block for m in marks):
                return True
            tail = block[-3:]
    return False


def _as_read(path, dialect):
    """The text the worksheet's reader read, when it is not the file's own UTF-8: the file in its encoding, without
    zero bytes, mixed line ends as LF, the lines it left out by its rules and those it rewrote (see _by_line_rules),
    without the lines above the header. None when the file is read as it is."""
    # pandas takes CR, LF and CRLF for line ends alike: mixed ones matter only to the numbers of rewritten lines.
    spaced = _has_space_before_quote(path, dialect)
    # Words missing where bare (R's NA beside quoted texts) are emptied as a dump's escaped ones are.
    escaped_nulls = _escaped_null_words(dialect) + list(dialect.get("bare_nulls", ()))
    if not (dialect.get("encoding", "utf-8") != "utf-8" or dialect.get("stray") or _line_rules(dialect) or spaced or
            escaped_nulls or _scan(path, "")[1]):
        return None
    with open(path, "rb") as f:
        data = f.read()
    stray = dialect.get("stray")
    text = _with_strays(data, stray) if stray else data.decode(dialect.get("encoding",
                                                                                                     "utf-8"),
                                                                                         errors=_as_read_handler(dialect.get("encoding", "utf-8")))
    if text.startswith("\ufeff"):
        text = text[1:]
    text = text.replace("\0", "")
    if dialect.get("lf"):
        text = _lf_outside_quotes(text, dialect.get("quote", _QUOTE))
    if spaced:
        text = _spaces_before_quotes(text, dialect["sep"], dialect.get("quote", _QUOTE))
    if _line_rules(dialect) or _titled(dialect):
        text = _by_line_rules(text, path, dialect)
    if dialect.get("padded"):
        text = _unpadded(text, dialect.get("sep", "|"))
    if escaped_nulls:
        text = _bare_words_emptied(text, dialect, escaped_nulls)
    return text


def _escaped_null_words(dialect):
    """The words for a missing value that hold the escape (a dump's \\N beside a backslash escape): pandas takes the
    escape out of them as of any other text, so the worksheet's reader's bare such fields are made empty first."""
    quote, escape = dialect.get("quote", _QUOTE), dialect.get("escape", "")
    if not quote or not escape or escape == quote:
        return []
    return [w for w in dialect.get("nulls", ()) if escape in w]


def _bare_words_emptied(text, dialect, words):
    """The text with every unquoted field that is one of words emptied; quoted values (their escapes followed) are
    kept as written."""
    sep, quote, escape = dialect.get("sep", ","), dialect.get("quote", _QUOTE), dialect.get("escape", "")
    q, e, s = re.escape(quote), re.escape(escape), re.escape(sep)
    bare = "|".join(re.escape(w) for w in words)
    # Inside quotes: the escape before any character, or a doubled quote where the quote is its own escape.
    inner = "[^%s]|%s%s" % (q, q, q) if escape in ("", quote) else "[^%s%s]|%s[\\s\\S]" % (q, e, e)
    pattern = re.compile("(?:^|(?<=%s))%s(?:%s)*%s|(?:^|(?<=%s))(?:%s)(?=%s|\\r?$)" % (s, q, inner, q, s, bare, s),
                         re.M)
    return pattern.sub(lambda m: m.group(0) if m.group(0).startswith(quote) else "", text)


# The worksheet's reader's repair of a quote that opens a field no quote closes (a stray quote): the line costs its
# own row, its fields read by the lenient split, or by the first other reading of the broken quote that gives the
# record its fields.

def _sep_at(line, i, sep):
    return bool(sep) and line.startswith(sep, i)


def _split_fields(line, sep, q, unclosed_as_text=False):
    """(fields, whether the line follows the quoting): a quote at a field's start opens it and one before a
    separator or the line's end closes it; with unclosed_as_text a quote no quote closes, over a separator, is
    text."""
    fields, ok, i, n, start = [""], True, 0, len(line), True
    while i < n:
        if start and q and line[i] == q:
            opened, crossed, stray, closed = i, False, False, False
            i += 1
            while i < n:
                if line[i] == q:
                    if i + 1 < n and line[i + 1] == q:
                        fields[-1] += q
                        i += 2
                        if stray and (i == n or _sep_at(line, i, sep)):
                            closed = True
                            break
                    elif i + 1 == n or _sep_at(line, i + 1, sep):
                        i += 1
                        closed = True
                        break
                    else:
                        fields[-1] += q
                        ok, stray = False, True
                        i += 1
                else:
                    crossed = crossed or _sep_at(line, i, sep)
                    fields[-1] += line[i]
                    i += 1
            start = False
            if not closed:
                ok = False
                if unclosed_as_text and crossed:
                    fields[-1] = ""
                    i = opened
                    # Read from the quote on as unquoted text.
                    while i < n and not _sep_at(line, i, sep):
                        fields[-1] += line[i]
                        i += 1
            continue
        if _sep_at(line, i, sep):
            fields.append("")
            i += len(sep)
            start = True
            continue
        if q and line[i] == q:
            ok = False
        fields[-1] += line[i]
        start = False
        i += 1
    return fields, ok


def _quote_feed(state, text, sep, q):
    """(quoted, at a field's start) after the text, from `state`, as the worksheet's reader reads a record: a quote at
    a field's start opens a quoted field, a doubled quote inside is one quote and any other quote inside closes it."""
    quoted, start = state
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if quoted:
            if c == q:
                if i + 1 < n and text[i + 1] == q:
                    i += 1
                else:
                    quoted = False
        elif start and c == q:
            quoted, start = True, False
        elif _sep_at(text, i, sep):
            start = True
            i += len(sep) - 1
        else:
            start = False
        i += 1
    return quoted, start


def _open_at_end(text, sep, q):
    """Whether the text ends inside a quoted field as the worksheet's reader reads it."""
    return _quote_feed((False, True), text, sep, q)[0]


def _raw_fields(line, sep, q, i=0):
    """[(begin, end, quoted)] of the line from i on: a quoted field closed before a separator or the line's end, or
    text to the next separator."""
    out, n = [], len(line)
    while True:
        f = None
        if i < n and line[i] == q:
            j = i + 1
            while j < n:
                if line[j] == q:
                    if j + 1 < n and line[j + 1] == q:
                        j += 1
                    elif j + 1 == n or _sep_at(line, j + 1, sep):
                        f = (i, j + 1, True)
                        break
                j += 1
        if f is None:
            at = line.find(sep, i)
            f = (i, n if at < 0 else at, False)
        out.append(f)
        if f[1] >= n:
            return out
        i = f[1] + len(sep)


def _raw_values(line, fields, q):
    return [line[b + 1:e - 1].replace(q + q, q) if quoted else line[b:e] for b, e, quoted in fields]


def _absorbed_split(line, sep, q, width):
    fields = _raw_fields(line, sep, q)
    surplus = len(fields) - width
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


def _missing_separator_split(line, sep, q):
    fields = _raw_fields(line, sep, q)
    for k, (b, e, quoted) in enumerate(fields):
        if quoted:
            continue
        opened = line.find(q, b + 1)
        if opened < 0 or opened >= e:
            continue
        rest = _raw_fields(line, sep, q, opened)
        if not rest or not rest[0][2]:
            continue
        return _raw_values(line, fields[:k], q) + [line[b:opened]] + _raw_values(line, rest, q)
    return None


def _inner_quote_split(line, sep, q):
    out, i = [""], 0
    while i < len(line):
        if line.startswith(sep, i):
            out.append("")
            i += len(sep)
        elif line[i] == q and out[-1]:
            close = line.find(q, i + 1)
            if close < 0:
                return None
            out[-1] += line[i:close + 1]
            i = close + 1
        else:
            out[-1] += line[i]
            i += 1
    return out


def _stray_open_split(line, sep, q, width):
    fields = _raw_fields(line, sep, q)
    for k, (b, _, _) in enumerate(fields):
        if b >= len(line) or line[b] != q:
            continue
        end = line.find(sep, b + 1)
        if end < 0:
            return None
        rest = _raw_fields(line, sep, q, end + len(sep))
        if k + 1 + len(rest) != width:
            continue
        return _raw_values(line, fields[:k], q) + [line[b:end]] + _raw_values(line, rest, q)
    return None


def _repaired_fields(line, sep, q, width):
    # An apostrophe opening a field that none closes is the word's ("'90s hits", "'tis"): the field as written.
    if q == "'":
        raw = _raw_fields(line, sep, q)
        if width < 1 or len(raw) == width:
            return _raw_values(line, raw, q)
    lenient, clean = _split_fields(line, sep, q, True)
    if len(lenient) == width:
        if clean or not any(q in f for f in lenient):
            return lenient
        other = _missing_separator_split(line, sep, q)
        if other is not None and len(other) == width and not any(q in f for f in other):
            return other
        return lenient
    for other in (_absorbed_split(line, sep, q, width), _missing_separator_split(line, sep, q),
                  _inner_quote_split(line, sep, q), _stray_open_split(line, sep, q, width),
                  _split_fields(line, sep, q)[0]):
        if other is not None and len(other) == width:
            return other
    return lenient


def _requoted(fields, sep, q):
    return sep.join(q + f.replace(q, q + q) + q for f in fields)


def _repair_quotes(text, path, dialect):
    """The text with each line that opens a quoted field its record never closes rewritten as the worksheet's reader
    rewrites it (a record a later line closes into one that follows the quoting is a value's line break and is
    kept); a line no reading gives the record's fields is refused, naming it."""
    sep, q, width = dialect.get("sep", ","), dialect.get("quote", _QUOTE), dialect["quote_fields"]
    if not q or q not in text:
        return text
    lines = text.split("\n")
    out, broken, k, most = [], [], 0, 64 << 20
    while k < len(lines):
        line = lines[k]
        body = line[:-1] if line.endswith("\r") else line
        state = _quote_feed((False, True), body, sep, q) if q in body else (False, True)
        if not state[0]:
            out.append(line)
            k += 1
            continue
        # The field may go on over the next lines.
        parts, size, end, closed = [body], len(body), k + 1, False
        while size < most and end < len(lines):
            nxt = lines[end][:-1] if lines[end].endswith("\r") else lines[end]
            parts.append(nxt)
            size += len(nxt) + 1
            end += 1
            state = _quote_feed(state, "\n" + nxt, sep, q)
            if not state[0]:
                closed = True
                break
        record = "\n".join(parts)
        if closed and _split_fields(record, sep, q)[1]:
            out.extend(lines[k:end])
            k = end
            continue
        ending = "\r" if line.endswith("\r") else ""
        # A value's line break whose closing quote was lost: the next line, without a quote and short of the record's
        # fields on its own, ends the record.
        if end - k >= 2:
            nxt = lines[k + 1]
            nxt_body = nxt[:-1] if nxt.endswith("\r") else nxt
            if q not in nxt_body and len(_split_fields(nxt_body, sep, q)[0]) < width:
                fields = _absorbed_split(body + ending + "\n" + nxt_body, sep, q, width)
                if fields is not None and len(fields) == width:
                    out.append(_requoted(fields, sep, q) + ("\r" if nxt.endswith("\r") else ""))
                    k += 2
                    continue
        out.append(_requoted(_repaired_fields(body, sep, q, width), sep, q) + ending)
        broken.append(k + 1)
        k += 1
    # Most lines breaking the quoting: the worksheet's reader takes the file for one that does not use it.
    if len(broken) * 2 > len(lines) - len(broken):
        raise StepError("Line %d of %s opens a quote that no quote closes, as do most of its lines: the file is not of "
                        "the shape this code reads" % (broken[0], path))
    return "\n".join(out)


def _holds_letter(v):
    return any(c.isascii() and c.isalpha() or ord(c) >= 0x80 for c in v)


def _field_number(v):
    """The number a field holds as the worksheet's reader reads it: with a decimal point, else with a decimal comma and
    dots between groups of three digits before it; None for any other text."""
    t = v.strip(" \t\r\n")
    for mark in ".,":
        group = "." if mark == "," else None
        i, sign = 0, ""
        if t[:1] in ("+", "-") and t:
            sign, i = t[0], 1
        if t[i:].lower() in ("inf", "infinity", "nan"):
            return float(sign + t[i:])
        whole, frac, point, run, ok = "", "", False, -1, True
        while i < len(t) and t[i] not in "eE":
            c = t[i]
            if "0" <= c <= "9":
                if point:
                    frac += c
                else:
                    whole += c
                    run = run + 1 if run >= 0 else run
            elif c == mark and not point:
                if run >= 0 and run != 3:
                    ok = False
                    break
                point = True
            elif group and c == group and not point:
                if (not 1 <= len(whole) <= 3) if run < 0 else run != 3:
                    ok = False
                    break
                run = 0
            else:
                ok = False
                break
            i += 1
        if not ok or not (whole or frac) or (run >= 0 and not point and run != 3):
            continue
        exp = "0"
        if i < len(t):
            i += 1
            e = t[i:]
            digits = e[1:] if e[:1] in ("+", "-") else e
            if not digits or not all("0" <= c <= "9" for c in digits):
                continue
            exp = e
        return float(sign + (whole or "0") + "." + (frac or "0") + "e" + exp)
    return None


def _looks_numeric(v):
    return _field_number(v) is not None


def _number_of(v):
    n = _field_number(v)
    return 0.0 if n is None else n


def _rows_affected(line):
    """Whether a line counts the rows above it: sqlcmd's "(2 rows affected)" or "(1 row affected)", psql's "(2 rows)"
    or "(1 row)"."""
    for tail in (" rows affected)", " row affected)", " rows)", " row)"):
        if line.startswith("(") and line.endswith(tail):
            count = line[1:-len(tail)]
            return count.isascii() and count.isdigit()
    return False


def _lines_of_width(lines, sep, q, width):
    """The lines of `width` fields."""
    return sum(1 for line in lines if line.count(sep) >= width - 1 and
               len(_split_fields(line.replace("\r", ""), sep, q)[0]) == width)


def _total_beside_numbers(lines, values, above, first, sep, q, width, left_out):
    """Whether a line named by its first field leaves empty a column of `width` in which the table's rows from line
    `above` up (at most 2,000) each hold a number."""
    if not _holds_letter(values[0]):
        return False
    for c in range(1, min(width, len(values))):
        if values[c].strip():
            continue
        numbers, other, i = 0, False, above
        while i >= first and numbers < 2000 and not other:
            if i in left_out:
                i -= 1
                continue
            row = _split_fields(lines[i].replace("\r", ""), sep, q)[0]
            other = len(row) != width or not _looks_numeric(row[c])
            numbers += not other
            i -= 1
        if numbers > 0 and not other:
            return True
    return False


# _MISSING_WORDS and _TOTAL_WORDS, the words of a missing value and of a report's total, are the worksheet's reader's
# own lists, written ahead of this text when the code is made.


def _missing_value(v):
    """Whether a field is blanks alone or a word for a missing value."""
    w = v.strip(" \t\r\n\v\f").lower()
    return not w or w in _MISSING_WORDS


def _total_word(v):
    """Whether a first field names a total ("Total", "Grand total:", "SUM", "Summe", "Total général")."""
    w = v.strip(" \t\r\n\v\f").lower()
    w = w[:-1] if w.endswith(":") else w
    return w in _TOTAL_WORDS


def _empty_row(line, sep):
    """Whether a line is blank or holds separators alone, unquoted, with blanks at most beside them (`,,`, `;;`: the
    empty row a worksheet writes)."""
    return not (line.replace(sep, "") if sep else line).strip(" \t\r\n\v\f")


def _empty_rows_at_end(lines, first, sep):
    """The indexes of the lines of separators alone at the end (a worksheet's empty rows below its table), below line
    index `first`, blank lines among them passed over, as the worksheet's reader leaves them out."""
    out = []
    for i in range(len(lines) - 1, first - 1, -1):
        if not _empty_row(lines[i], sep):
            break
        if sep and sep in lines[i]:
            out.append(i)
    return out


def _footer_lines(lines, first, sep, q, width, left_out=frozenset()):
    """The indexes of the lines of a footer below the table, as the worksheet's reader tells them: the lines below
    its last blank line (at most five) that are unlike its last rows (up to three; text where they hold numbers,
    another number of fields), or one line alone below it that reads as a total or is named one; or, with no blank
    line, a last line of another number of fields whose first field holds a letter where the rows' hold none, the one
    line of its width that leaves empty a column of numbers (`Total,,60` under `r1,3`), or a last line of the rows'
    width named a total that leaves one empty or holds in each a number no smaller than any above it. The lines the
    reader left out (`left_out`, indexes) are no rows and no blank line. A line of separators alone above the footer
    is among the indexes, as the reader leaves it out with it. [] where the file has none."""
    last = len(lines) - 1
    while last >= 0 and not lines[last].strip():
        last -= 1
    # A line of separators alone (`,,`) is the empty row a worksheet writes: a blank line here, left out with the
    # footer (the reader may have left it out already).
    blank = next((i for i in range(last, max(first - 1, last - 6), -1)
                  if _empty_row(lines[i], sep) and (i not in left_out or lines[i])), -1)
    if blank < 0:
        # sqlcmd's or psql's count under a result: its one or two rows are all the rows there are to see.
        affected = last >= 1 and _rows_affected(lines[last].strip())
        rows = [i for i in range(last - 1, first - 1, -1) if i not in left_out][:3]
        if not rows or (len(rows) < 3 and not affected):
            return []
        if q and any(lines[i].count(q) % 2 for i in rows + [last]):
            return []
        total = _split_fields(lines[last].replace("\r", ""), sep, q)[0]
        if not _holds_letter(total[0]):
            return []
        named = False
        for i in rows:
            row = _split_fields(lines[i].replace("\r", ""), sep, q)[0]
            if len(row) != width:
                return []
            named = named or _holds_letter(row[0])

        def totals_of_rows():
            found = False
            for c in range(1, width):
                if not all(_looks_numeric(_split_fields(lines[i].replace("\r", ""), sep, q)[0][c]) for i in rows):
                    continue
                if not _looks_numeric(total[c]):
                    return False
                found = True
                most = _number_of(total[c])
                i = last - 1
                while i >= first and i >= last - 2000:
                    if i in left_out:
                        i -= 1
                        continue
                    row = _split_fields(lines[i].replace("\r", ""), sep, q)[0]
                    if len(row) != width or not _looks_numeric(row[c]):
                        break
                    if _number_of(row[c]) > most:
                        return False
                    i -= 1
            return found

        if len(total) == width:
            # A last row named a total that leaves a column of numbers empty or holds a total in each.
            if not _total_word(total[0]) or not (
                    _total_beside_numbers(lines, total, last - 1, first, sep, q, width, left_out) or totals_of_rows()):
                return []
        # Rows named by text as the total is: the one line of its width that leaves empty a column of numbers. A count
        # of the rows is a footer whatever the rows hold.
        elif named and not affected and not (
                _lines_of_width(lines, sep, q, len(total)) == 1 and
                _total_beside_numbers(lines, total, last - 1, first, sep, q, width, left_out)):
            return []
        return [last]
    if blank < 1:
        return []
    rows, i = [], blank - 1
    while i >= first and len(rows) < 3:
        if i not in left_out:
            rows.append(i)
        i -= 1
    if not rows:
        return []
    # A column of numbers may hold a missing value (a blank field, "NA") among them.
    numbers, seen = [True] * width, [False] * width
    for i in rows:
        values = _split_fields(lines[i], sep, q)[0]
        if len(values) != width:
            return []
        for c in range(width):
            number = _looks_numeric(values[c])
            seen[c] = seen[c] or number
            numbers[c] = numbers[c] and (number or _missing_value(values[c]))
    numbers = [n and s for n, s in zip(numbers, seen)]
    if not any(numbers):
        return []

    def total_line(values):
        if len(values) != width or not _holds_letter(values[0]):
            return False
        found = False
        for c in range(1, width):
            if not numbers[c] or not _looks_numeric(values[c]):
                continue
            found = True
            total = _number_of(values[c])
            for i in range(blank - 1, max(-1, blank - 2001), -1):
                if i < first or i in left_out:
                    continue
                row = _split_fields(lines[i], sep, q)[0]
                if len(row) == width and _missing_value(row[c]):
                    continue
                if len(row) != width or not _looks_numeric(row[c]):
                    break
                if _number_of(row[c]) > total:
                    return False
        return found

    below = [i for i in range(blank + 1, last + 1) if i not in left_out]
    if not below:
        return []
    footer = []
    for i in below:
        values = _split_fields(lines[i], sep, q)[0]
        unlike = len(values) != width or (len(below) == 1 and (total_line(values) or _total_word(values[0])))
        for c in range(min(width, len(values))):
            unlike = unlike or (numbers[c] and values[c].strip() != "" and not _looks_numeric(values[c]))
        if not unlike:
            return []
        footer.append(i)
    return footer + ([blank] if lines[blank] else [])
