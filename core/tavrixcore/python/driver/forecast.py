"""Time series: the frequency of the dates, calendar terms and the forecasters' fit, forecast and fitted values."""

from .model_setup import BuildFailed


def ts_series(df, time_col, target, freq):
    import pandas as pd

    d = pd.DataFrame({"t": pd.to_datetime(df[time_col], errors="coerce"),
                      "y": pd.to_numeric(df[target], errors="coerce")}).dropna()
    d = d.sort_values("t", kind="stable")
    return d["t"].reset_index(drop=True), d["y"].astype("float64").reset_index(drop=True)


def undated_note(model, df):
    """The note on the rows a series leaves out for want of a date; None when every row has one."""
    import pandas as pd

    tcol = model["time_col"]
    if tcol not in df.columns:
        return None
    n = int(pd.to_datetime(df[tcol], errors="coerce").isna().sum())
    if not n:
        return None
    return "%s row%s without a date in '%s' %s left out of the series" % (
        "{:,}".format(n), "" if n == 1 else "s", tcol, "is" if n == 1 else "are")


# The calendar terms a frequency can carry, each used only when the history covers each of its values twice.
TS_FREQ_TERMS = {"H": ("hour", "weekday"), "D": ("weekday", "month"), "B": ("weekday", "month"), "W": ("month",),
                 "M": ("month",), "MS": ("month",), "Q": ("quarter",), "QS": ("quarter",)}
TS_FREQ_NAMES = {"H": "hourly", "D": "daily", "B": "business-day", "W": "weekly", "M": "monthly (month ends)",
                 "MS": "monthly", "Q": "quarterly (quarter ends)", "QS": "quarterly", "Y": "yearly (year ends)",
                 "YS": "yearly"}


def ts_freq_key(freq):
    f = (freq or "D").upper()
    f = {"A": "Y", "AS": "YS", "ME": "M", "QE": "Q", "YE": "Y", "BD": "B"}.get(f, f)
    return f.split("-")[0] if f.startswith("W-") else f


def ts_infer_freq(times):
    """The step of the dates: H, D, B (weekdays only), W, M or MS (month ends or starts), Q or QS, Y or YS; None
    when the dates follow none of them."""
    import numpy as np
    import pandas as pd

    t = pd.DatetimeIndex(pd.to_datetime(list(times))).dropna().unique().sort_values()
    if len(t) < 2:
        return None
    days = np.diff(t.asi8) / 86400e9
    med = float(np.median(days))
    ends = bool(t.is_month_end.all())
    starts = bool((t.day == 1).all())
    if abs(med * 24 - 1) < 0.01:
        return "H"
    if abs(med - 1) < 0.01:
        weekdays_only = bool((t.dayofweek < 5).all())
        return "B" if weekdays_only and bool((days > 1.5).any()) else "D"
    if abs(med - 7) < 0.01:
        return "W"
    if 27.5 <= med <= 31.5:
        return "M" if ends and not starts else "MS"
    if 88.5 <= med <= 92.5:
        return "Q" if ends and not starts else "QS"
    if 364.5 <= med <= 366.5:
        return "Y" if ends and not starts else "YS"
    return None


def ts_frequency(given, times):
    """The series' frequency and how it was found: a Time Sample step's, or the one the dates follow."""
    if given:
        return given, "%s frequency (of the Time Sample step)" % TS_FREQ_NAMES.get(ts_freq_key(given), given)
    freq = ts_infer_freq(times)
    if freq is None:
        raise BuildFailed("The dates of the time column follow no regular step (hourly, daily, business days, "
                          "weekly, monthly, quarterly or yearly): add a Time Sample step to choose one")
    return freq, "%s frequency (inferred from the dates)" % TS_FREQ_NAMES[freq]


def ts_next_times(last, freq, h):
    """The h times after last at the frequency's step; month, quarter and year ends stay ends."""
    import pandas as pd

    last = pd.Timestamp(last)
    f = ts_freq_key(freq)
    months = {"M": 1, "MS": 1, "Q": 3, "QS": 3, "Y": 12, "YS": 12}.get(f)
    if months and f in ("M", "Q", "Y"):
        base = last if last.is_month_end else last + pd.offsets.MonthEnd(0)
        return [base + pd.offsets.MonthEnd(months * k) for k in range(1, h + 1)]
    if months:
        return [last + pd.DateOffset(months=months * k) for k in range(1, h + 1)]
    if f == "B":
        return [last + pd.offsets.BDay(k) for k in range(1, h + 1)]
    step = {"H": pd.Timedelta(hours=1), "D": pd.Timedelta(days=1), "W": pd.Timedelta(days=7)}.get(f)
    if step is not None:
        return [last + step * k for k in range(1, h + 1)]
    times = list(pd.date_range(start=last, periods=h + 1, freq=freq))
    return times[1:] if times and times[0] == last else times[:h]


def ts_periods_until(last, end, freq):
    """How many of the frequency's steps after last fall on or before end."""
    import pandas as pd

    last, end = pd.Timestamp(last), pd.Timestamp(end)
    if pd.isna(last) or pd.isna(end) or end <= last:
        return 0
    n = 64
    while True:
        times = ts_next_times(last, freq, n)
        k = sum(1 for x in times if x <= end)
        if k < n:
            return k
        n *= 4


def ts_term_values(t, term):
    """A term's value at each time and the cycle it belongs to (the day of an hour, the week of a weekday...)."""
    import numpy as np
    import pandas as pd

    if term == "hour":
        return np.asarray(t.hour), np.asarray(t.normalize().asi8)
    if term == "weekday":
        return np.asarray(t.dayofweek), np.asarray((t.normalize() - pd.to_timedelta(t.dayofweek, unit="D")).asi8)
    if term == "month":
        return np.asarray(t.month - 1), np.asarray(t.year)
    return np.asarray(t.quarter - 1), np.asarray(t.year)


def ts_terms(times, freq):
    """The calendar terms of the frequency whose every value the times cover in two cycles or more, each with
    the values seen (the first is the reference)."""
    import pandas as pd

    t = pd.DatetimeIndex(pd.to_datetime(list(times)))
    out = []
    for term in TS_FREQ_TERMS.get(ts_freq_key(freq), ()):
        values, cycles = ts_term_values(t, term)
        seen = {}
        for v, c in zip(values.tolist(), cycles.tolist()):
            seen.setdefault(v, set()).add(c)
        if len(seen) >= 2 and min(len(c) for c in seen.values()) >= 2:
            out.append([term, sorted(seen)])
    return out


def ts_calendar(times, terms):
    """The calendar columns of the times: one 0/1 column for each value of each term but its first."""
    import numpy as np
    import pandas as pd

    t = pd.DatetimeIndex(pd.to_datetime(list(times)))
    cols = []
    for term, levels in terms or []:
        values, _ = ts_term_values(t, term)
        cols += [(values == k).astype("float64") for k in levels[1:]]
    return np.column_stack(cols) if cols else np.zeros((len(t), 0))


def ts_reg_row(i, cal_row, history, lags):
    import numpy as np

    return np.concatenate([[1.0, float(i)], cal_row, [history[i - k] for k in range(1, lags + 1)]])


def ts_fit(code, y, season, t=None, freq=None, lags=None):
    import numpy as np

    model = {"code": code, "season": season, "last": [float(v) for v in y.values[-max(season, 1):]],
             "n": int(len(y)), "freq": freq}
    if code == "trend":
        tt = np.arange(len(y), dtype="float64")
        b, a = np.polyfit(tt, y.values, 1) if len(y) > 1 else (0.0, float(y.values[0]))
        model["a"], model["b"] = float(a), float(b)
    elif code == "reg":
        # Least squares on trend, the calendar terms the history covers twice and (without them) recent lags.
        vals = [float(v) for v in y.values]
        terms = ts_terms(t if t is not None else [], freq)
        if lags is None:
            lags = 0 if terms else max(1, min(max(season, 1), len(vals) // 5))
        cal = ts_calendar(t if t is not None else [], terms)
        rows = [ts_reg_row(i, cal[i], vals, lags) for i in range(lags, len(vals))]
        x = np.array(rows) if rows else np.zeros((0, 2 + cal.shape[1] + lags))
        target = np.array(vals[lags:])
        penalty = np.eye(x.shape[1]) * 1e-3
        penalty[0, 0] = 0.0
        coef = np.linalg.solve(x.T @ x + penalty, x.T @ target) if len(rows) else np.zeros(x.shape[1])
        model.update(coef=[float(c) for c in coef], lags=lags, last=vals[-max(lags, 1):], terms=terms)
    return model


def ts_forecast(model, h, times=None):
    import numpy as np

    code, season, last = model["code"], max(model["season"], 1), model["last"]
    if code == "naive":
        return [last[-1]] * h
    if code == "snaive":
        base = last[-season:] if len(last) >= season else last
        return [base[i % len(base)] for i in range(h)]
    n = model["n"]
    if code == "reg":
        lags, coef = model["lags"], np.array(model["coef"])
        cal = ts_calendar(times if times is not None else [], model.get("terms"))
        width = len(coef) - 2 - lags
        history = {n - len(last) + j: v for j, v in enumerate(last)}
        out = []
        for k in range(h):
            row = ts_reg_row(n + k, cal[k] if k < len(cal) else np.zeros(width), history, lags)
            v = float(row @ coef)
            history[n + k] = v
            out.append(v)
        return out
    return [model["a"] + model["b"] * (n + i) for i in range(h)]


def ts_fitted(model, y, t=None):
    import numpy as np

    code = model["code"]
    if code == "trend":
        return model["a"] + model["b"] * np.arange(len(y), dtype="float64")
    if code == "reg":
        lags, coef = model["lags"], np.array(model["coef"])
        vals = [float(v) for v in y.values]
        cal = ts_calendar(t if t is not None else [], model.get("terms"))
        return np.array([vals[i] if i < lags else float(ts_reg_row(i, cal[i], vals, lags) @ coef)
                         for i in range(len(vals))])
    lag = 1 if code == "naive" else max(model["season"], 1)
    v = y.shift(lag)
    return v.fillna(y.iloc[0] if len(y) else np.nan).values
