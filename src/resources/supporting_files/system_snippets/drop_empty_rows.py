# Drop rows in which every value is empty.

df = df.dropna(how="all")
