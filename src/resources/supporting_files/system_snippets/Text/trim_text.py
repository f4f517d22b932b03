"""Trim text
Remove leading and trailing blanks from text columns.

Values that are not text are left as they are.

:param columns: The text columns to trim
:type columns: list[column]
:label columns: Columns
:param side: Which side to trim: both ends, only the left or only the right
:type side: str
:enum side: both, left, right
:label side: Side
"""


def trim_text(df, columns, side="both"):
    strip = {"both": "strip", "left": "lstrip", "right": "rstrip"}[side]
    for name in columns:
        df[name] = df[name].map(lambda v: getattr(v, strip)() if isinstance(v, str) else v)
    return df
