"""Scale a column
Multiply the numbers of a column by a factor, into a new column or in place.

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


def scale_column(df, column, factor, new_column=""):
    df[new_column or column] = df[column] * factor
    return df
