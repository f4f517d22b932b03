"""Drop empty rows
Drop the rows in which the chosen columns are empty.

With no columns chosen every column is looked at.

:param columns: The columns to look at
:type columns: list[column]
:label columns: Columns
:param how: Drop a row when any of the columns is empty, or only when all of them are
:type how: str
:enum how: any, all
:label how: Drop when
"""


def drop_empty_rows(df, columns=None, how="all"):
    return df.dropna(subset=columns or None, how=how)
