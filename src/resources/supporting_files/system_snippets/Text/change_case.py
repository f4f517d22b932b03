"""Change case
Write the text of a column in upper, lower or title case.

:param column: The text column to change
:type column: column
:label column: Column
:param case: The case to write the text in
:type case: str
:enum case: upper, lower, title
:label case: Case
"""


def change_case(df, column, case="upper"):
    df[column] = df[column].map(lambda v: getattr(v, case)() if isinstance(v, str) else v)
    return df
