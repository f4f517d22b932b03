# The text the worksheet's reader read from a delimited file, where it is not the file's own UTF-8 as pandas reads it:
# the file decoded by the encoding the record names (by the reader's rules for bytes the encoding leaves undefined),
# zero bytes dropped, mixed line ends as LF, the spaces before a quote that opens a field dropped, and the lines left
# out by the record's rules (titles, comments, the repeated header) or rewritten where the file holds the line the
# worksheet read.


def _stray_handler(codec):
    """A decoding error handler that reads the bytes UTF-8 does not in `codec`."""
    import codecs
    name = "tavrix_stray_" + codec
    try:
        codecs.lookup_error(name)
    except LookupError:
        codecs.register_error(name, lambda e: (e.object[e.start:e.end].decode(codec, errors="replace"), e.end))
    return name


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
    return bool(dialect.get("comment_lines") or dialect.get("repeated_header") or dialect.get("repaired"))


def _titled(dialect):
    """Whether the record names lines above the header, checked against the header it read."""
    return bool(dialect.get("header", True) and dialect.get("header_line") is not None and
                (dialect.get("skip", 0) or dialect.get("title_comments")))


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
        raise StepError("Line %d of %s is not the header the worksheet read below its title lines (%s): the file is "
                        "not of the shape this code reads" % (skip + 1, path, head[:80]))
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
    if not (dialect.get("encoding", "utf-8") != "utf-8" or dialect.get("stray") or _line_rules(dialect) or spaced or
            _scan(path, "")[1]):
        return None
    with open(path, "rb") as f:
        data = f.read()
    stray = dialect.get("stray")
    text = data.decode("utf-8", errors=_stray_handler(stray)) if stray else data.decode(dialect.get("encoding",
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
    return text
