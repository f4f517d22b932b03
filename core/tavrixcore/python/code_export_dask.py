# The Dask forms of the steps that need every row in their order.


def meta_of(columns):
    """An empty frame of the column kinds [(name, kind)]: what a step gives dask before it runs."""
    return pd.DataFrame({name: pd.Series(dtype=_DTYPE.get(kind, "string")) for name, kind in columns})


def whole(ddf, rule, columns):
    """rule (a pandas step) over every row in order: the partitions joined into one, which keeps their order."""
    return ddf.repartition(npartitions=1).map_partitions(lambda part: cast(rule(part), columns),
                                                         meta=meta_of(columns))


def partitions(ddf, rule, columns):
    """rule (a pandas step of rows alone) over each partition."""
    return ddf.map_partitions(lambda part: cast(rule(part), columns), meta=meta_of(columns))


def dask_distinct(ddf, column):
    """The column's distinct values present over every partition, in order."""
    found = ddf[[column]].map_partitions(lambda part: pd.DataFrame({"v": pd.Series(distinct_values(part, column),
                                                                                    dtype=object)}),
                                         meta={"v": object}).compute()
    return sorted(set(found["v"].tolist()))


def dask_split_count(ddf, column, kind, sep, n):
    counts = ddf[[column]].map_partitions(lambda part: pd.Series([split_count(part, column, kind, sep, n)]),
                                          meta=(None, "int64")).compute()
    return int(counts.max()) if len(counts) else 0
