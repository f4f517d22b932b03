"""Round numbers
Round the numbers of the chosen columns to a number of decimals.

:param columns: The numeric columns to round
:type columns: list[column]
:label columns: Columns
:param decimals: How many decimals to keep
:type decimals: int
:label decimals: Decimals
"""


def round_numbers(df, columns, decimals=2):
    for name in columns:
        df[name] = df[name].round(decimals)
    return df
