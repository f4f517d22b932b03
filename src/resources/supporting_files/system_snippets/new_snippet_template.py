"""My snippet
What the snippet does, in one sentence.

Any further lines up to the first directive form the long description.

:param column: The column to work on
:type column: column
:label column: Column
:param times: How often to repeat the rows
:type times: int
:label times: Times
"""
import pandas as pd


def my_snippet(df, column, times=1):
    # `df` holds the worksheet's data; return the new data.
    return pd.concat([df] * times, ignore_index=True)
