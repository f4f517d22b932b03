"""Scale a column
Multiply the numbers of a column by a factor, into a new column or in place. An exact decimal column is
multiplied exactly, by the factor as written.

:param column: The numeric column to scale
:type column: column
:label column: Column
:param factor: The factor to multiply by, for example 0.001 for thousands (see <a href="https://pandas.pydata.org/docs/reference/api/pandas.Series.mul.html">Series.mul</a>)
:type factor: float
:label factor: Factor
:param new_column: Name of the new column (leave empty to change the column in place)
:type new_column: str
:label new_column: New column
"""


import decimal


def scale_column(df, column, factor, new_column=""):
    values = df[column]
    if values.map(lambda v: isinstance(v, decimal.Decimal)).any():
        # Exact decimals (decimal.Decimal values) times the factor's own digits, with room for every digit.
        exact = decimal.Decimal(str(factor))
        with decimal.localcontext() as ctx:
            ctx.prec = 100
            df[new_column or column] = values.map(lambda v: v * exact if isinstance(v, decimal.Decimal) else v)
    else:
        df[new_column or column] = values * factor
    return df
