# Trim leading and trailing blanks from every text column.

for name in df.select_dtypes(include="object").columns:
    df[name] = df[name].str.strip()
