"""Stamp rows with a date
Add a column holding a date for the rows whose chosen columns are filled.

Rows with an empty value in the chosen columns get no date.

:param columns: The columns that must be filled
:type columns: list[column]
:label columns: Columns
:param when: Stamp a row when all of the columns are filled, or when any of them is
:type when: str
:enum when: all, any
:label when: Filled
:param stamp: The date to write
:type stamp: date
:label stamp: Date
:param name: Name of the new column
:type name: str
:label name: New column
"""
import pandas as pd


def stamp_rows(df, columns, stamp, when="all", name="stamped_on"):
    filled = df[columns].notna()
    mask = filled.all(axis=1) if when == "all" else filled.any(axis=1)
    df[name] = pd.Series(pd.NaT, index=df.index, dtype="datetime64[ns]")
    df.loc[mask, name] = pd.Timestamp(stamp)
    return df
