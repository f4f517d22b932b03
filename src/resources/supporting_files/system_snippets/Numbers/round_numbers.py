"""Round numbers
Round the numbers of the chosen columns to a number of decimals. Exact decimal columns are rounded exactly,
halves away from zero as the formula ROUND does.

:param columns: The numeric columns to round
:type columns: list[column]
:label columns: Columns
:param decimals: How many decimals to keep
:type decimals: int
:label decimals: Decimals
"""


import decimal


def round_numbers(df, columns, decimals=2):
    step = decimal.Decimal(1).scaleb(-int(decimals))
    for name in columns:
        values = df[name]
        if values.map(lambda v: isinstance(v, decimal.Decimal)).any():
            with decimal.localcontext() as ctx:
                ctx.prec = 100
                df[name] = values.map(
                    lambda v: v.quantize(step, rounding=decimal.ROUND_HALF_UP) if isinstance(v, decimal.Decimal) else v)
        else:
            df[name] = values.round(decimals)
    return df
