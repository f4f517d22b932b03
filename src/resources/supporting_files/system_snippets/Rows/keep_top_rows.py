"""Keep top rows
Keep the first rows of the data, optionally after sorting by a column.

:param rows: How many rows to keep
:type rows: int
:label rows: Rows
:param sort_column: Sort by this column first (leave empty to keep the current order)
:type sort_column: column
:label sort_column: Sort by
:param descending: Sort from the largest value down
:type descending: bool
:label descending: Descending
"""


def keep_top_rows(df, rows=10, sort_column=None, descending=True):
    if sort_column:
        df = df.sort_values(sort_column, ascending=not descending)
    return df.head(rows)
