# The Dask forms of the steps: a delimited file read in blocks of whole records, one partition each; the steps
# that need every row in their order over one partition of every row; the result written partition by partition.

BLOCK_BYTES = 1 << 24  # the bytes of a delimited file in one partition


def dask_compute(*things):
    """dask.compute on the scheduler set up (dask.config, a distributed Client), else partition after partition in
    this thread: the steps' Python holds the interpreter's lock, so threads gain little time and each holds a
    partition more in memory."""
    import dask
    if dask.config.get("scheduler", None) is None:
        return dask.compute(*things, scheduler="synchronous")
    return dask.compute(*things)


def meta_of(columns):
    """An empty frame of the column kinds [(name, kind)]: what a step gives dask before it runs."""
    return pd.DataFrame({name: pd.Series(dtype=_DTYPE.get(kind, "string")) for name, kind in columns})


def whole(ddf, rule, columns):
    """rule (a pandas step) over every row in order: the partitions joined into one, which keeps their order (the
    blocks' own row labels renumbered)."""
    return ddf.repartition(npartitions=1).map_partitions(lambda part: cast(rule(part.reset_index(drop=True)), columns),
                                                         meta=meta_of(columns))


def partitions(ddf, rule, columns):
    """rule (a pandas step of rows alone) over each partition."""
    return ddf.map_partitions(lambda part: cast(rule(part), columns), meta=meta_of(columns))


def _plain_blocks(f, pos, size, block_bytes):
    """Byte ranges from pos, each ended at the line end after block_bytes (a file without quote marks)."""
    out = []
    while pos < size:
        f.seek(pos + block_bytes)
        f.readline()
        end = min(f.tell(), size)
        out.append((pos, end))
        pos = end
    return out


def _quoted_blocks(f, sep, quote, header, block_bytes):
    """Byte ranges of whole records by the csv module's strict parse (a quoted value may hold line breaks); None
    where a record breaks the quoting or the text is not UTF-8."""
    import csv
    at = [0]

    def lines():
        for k, raw in enumerate(f):
            at[0] += len(raw)
            yield raw.decode("utf-8-sig" if k == 0 else "utf-8")

    out = []
    try:
        records = csv.reader(lines(), delimiter=sep, quotechar=quote, strict=True)
        if header:
            next(records, None)
        start = at[0]
        for _ in records:  # the reader takes no line past the record's end
            if at[0] - start >= block_bytes:
                out.append((start, at[0]))
                start = at[0]
    except (csv.Error, UnicodeDecodeError):
        return None
    if at[0] > start:
        out.append((start, at[0]))
    return out


def _csv_blocks(path, dialect, block_bytes):
    """[(start, end)]: byte ranges of whole records below the header, about block_bytes each; None where the file is
    read whole (not delimited, lines above the header, rows to repair, zero bytes)."""
    ext = path.rsplit(".", 1)[-1].lower() if "." in path else ""
    sep = dialect.get("sep", "\t" if ext == "tsv" else ",")
    quote = dialect.get("quote", _QUOTE)
    if ext in _JSON_EXTS + ("parquet", "xlsx", "xls") or dialect.get("skip", 0) or not os.path.isfile(path):
        return None
    # A text the worksheet's reader changed before reading it is read whole, as read_data makes it.
    if (dialect.get("encoding", "utf-8") != "utf-8" or dialect.get("stray") or _line_rules(dialect) or _has_space_before_quote(path, dialect) or
            dialect.get("comment") or dialect.get("escape", quote) not in ("", quote)):
        return None
    has_quote, nul = _scan(path, quote)
    if nul or (has_quote and len(sep) != 1):
        return None
    header = dialect.get("header", True)
    with open(path, "rb") as f:
        if has_quote:
            return _quoted_blocks(f, sep, quote, header, block_bytes)
        return _plain_blocks(f, len(f.readline()) if header else 0, os.path.getsize(path), block_bytes)


def _read_block(path, start, end, columns, formats, dialect, opts):
    """One block of records read as read_data reads the file; where the block does not read, the file read whole
    gives the message (its row numbers are the file's)."""
    with open(path, "rb") as f:
        f.seek(start)
        data = f.read(end - start)
    columns, uuids = _uuid_kinds(columns)
    try:
        return _uuids_as_read(_read_csv_file(data, path, columns, formats, opts, dialect), uuids)
    except (ValueError, UnicodeDecodeError):
        read_data(path, columns, formats, dialect)
        raise


def dask_read(path, columns, formats=None, dialect=None, block_bytes=None):
    """The source as dask partitions: a delimited file's blocks of records (block_bytes, else BLOCK_BYTES, each)
    read each as read_data reads the file; any other file, or one whose rows need a repair, read whole first."""
    import dask
    dialect = dialect or {}
    blocks = _csv_blocks(path, dialect, block_bytes or BLOCK_BYTES)
    if blocks and _titled(dialect):
        _file_title_lines(path, dialect)  # the header the worksheet read, else the file is refused
    if not blocks:
        return dd.from_pandas(read_data(path, columns, formats, dialect), chunksize=250000, sort=False)
    ext = path.rsplit(".", 1)[-1].lower() if "." in path else ""
    opts = dict(_csv_options(dialect, ext), skiprows=0)
    parts = [dask.delayed(_read_block)(path, a, b, columns, formats, dialect, opts) for a, b in blocks]
    return dd.from_delayed(parts, meta=meta_of(columns), verify_meta=False)


def _csv_frame(df, columns):
    kinds = dict(columns)
    df = cast(df, columns)
    return pd.DataFrame({c: _csv_column(df[c], kinds.get(c)) for c in df.columns}, columns=list(df.columns))


def write_partitions(ddf, path, columns):
    """The result written partition by partition in order (a delimited file; another format whole), into a file
    beside path that takes its place once whole: one partition at a time, or on a scheduler set up as many at once as
    it has workers."""
    ext = path.rsplit(".", 1)[-1].lower() if "." in path else ""
    if ext in _JSON_EXTS + ("parquet",):
        write_data(cast(dask_compute(ddf)[0], columns), path, columns)
        return
    import dask
    from dask.system import CPU_COUNT
    texts = ddf.map_partitions(_csv_frame, columns, meta=_csv_frame(meta_of(columns), columns)).to_delayed()
    at_once = 1 if dask.config.get("scheduler", None) is None else max(1, dask.config.get("num_workers", None) or
                                                                         CPU_COUNT)

    def write(name):
        with open(name, "w", encoding="utf-8", newline="") as f:
            header = True
            for i in range(0, len(texts), at_once):
                for part in dask_compute(*texts[i:i + at_once]):
                    write_csv_part(part, f, header, "\t" if ext == "tsv" else ",")
                    header = False
            if header:  # no partition at all
                write_csv_part(_csv_frame(meta_of(columns), columns), f, True, "\t" if ext == "tsv" else ",")

    _write_whole(path, write)


def dask_distinct(ddf, column):
    """The column's distinct values present over every partition, in order."""
    found = ddf[[column]].map_partitions(lambda part: pd.DataFrame({"v": pd.Series(distinct_values(part, column),
                                                                                    dtype=object)}),
                                         meta={"v": object})
    found = dask_compute(found)[0]
    return sorted(set(found["v"].tolist()))


def dask_split_count(ddf, column, kind, sep, n):
    counts = ddf[[column]].map_partitions(lambda part: pd.Series([split_count(part, column, kind, sep, n)]),
                                          meta=(None, "int64"))
    counts = dask_compute(counts)[0]
    return int(counts.max()) if len(counts) else 0


def _exact_terms(values):
    """Floats whose sum is exactly that of values: the partition's part of an average that math.fsum rounds once
    over every partition, as over the whole column."""
    import itertools
    terms = [math.fsum(values)]
    while math.isfinite(terms[-1]):
        rest = math.fsum(itertools.chain(values, (-t for t in terms)))
        if rest == 0:
            break
        terms.append(rest)
    return terms


def dask_fills(ddf, technique, columns, kinds):
    """The fill of each numeric column of a missing values step by average, minimum or maximum, over every
    partition: {column: value}; a column without a value in any partition is left out."""
    listed = [c for c in (list(columns) if columns else list(ddf.columns))
              if kinds[c] in ("int", "float", "uint8", "decimal")]

    def part_fills(part):
        row = {}
        for c in listed:
            s = part[c]
            present = s[~_missing_mask(s)]
            if technique == "average" and kinds[c] == "decimal":
                row[c] = ([exact_sum(present.tolist())] if len(present) else [], len(present))
            elif technique == "average":
                row[c] = (_exact_terms(present.to_numpy(dtype="float64")), len(present))
            elif len(present):
                row[c] = present.min() if technique == "minimum" else present.max()
        return pd.Series([row])

    fills = {}
    for row in dask_compute(ddf.map_partitions(part_fills, meta=(None, object)))[0].tolist():
        for c, v in row.items():
            if technique == "average":
                terms, n = fills.get(c, ([], 0))
                fills[c] = (terms + v[0], n + v[1])
            elif c not in fills or (v < fills[c] if technique == "minimum" else v > fills[c]):
                fills[c] = v
    if technique == "average":
        fills = {c: exact_mean(exact_sum(t), n) if kinds[c] == "decimal" else math.fsum(t) / n
                 for c, (t, n) in fills.items() if n}
    return fills
