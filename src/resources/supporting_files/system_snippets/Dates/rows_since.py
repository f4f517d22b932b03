"""Rows since
Keep the rows whose date column lies at or after a moment.

:param column: The date column
:type column: column
:label column: Date column
:param since: The first moment to keep
:type since: datetime
:label since: Since
:param inclusive: Keep rows at exactly that moment
:type inclusive: bool
:label inclusive: Inclusive
"""
import decimal

import pandas as pd


def rows_since(df, column, since="2024-01-01 00:00:00", inclusive=True):
    if df[column].map(lambda v: isinstance(v, decimal.Decimal)).any():
        raise ValueError("Column '%s' holds exact decimals, not dates: choose a date column" % column)
    dates = pd.to_datetime(df[column])
    start = pd.Timestamp(since)
    return df[dates >= start] if inclusive else df[dates > start]
