# New snippet
# `df` holds the worksheet's data; leave the result in `df`.

df = df
