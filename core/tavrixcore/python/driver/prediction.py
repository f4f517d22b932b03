"""Prediction with a built model: its checked file, the predictions and forecast of rows, the prediction ops."""

import json
import os
import re

from .forecast import ts_fit, ts_fitted, ts_forecast, ts_next_times, ts_periods_until, undated_note
from .model_setup import need_sklearn, prepare_features
from .tvxf import write_tvxf
from .user_code import UserError


def load_model(path, sha):
    """The pickled model, only after its bytes match the SHA-256 of its definition."""
    import hashlib
    import pickle

    with open(path, "rb") as f:
        data = f.read()
    if not sha or hashlib.sha256(data).hexdigest() != sha:
        raise UserError({"type": "ValueError", "message": "The model file does not match its definition",
                         "line": None, "traceback": ""})
    return pickle.loads(data)


def series_predict(model, df, horizon):
    """The fitted values of a series' rows and its forecast after the sheet's last date. The fit is redone on the
    rows with a value, and its periods count from the last of them: rows after it (an earlier forecast's) take
    the forecast of their dates, and the new periods continue from there."""
    import numpy as np
    import pandas as pd

    tcol, target = model["time_col"], model["target"]
    t_all = pd.to_datetime(df[tcol], errors="coerce")
    # A row without a date has no place in the series: it takes no part in the fit and gets no fitted value.
    t = t_all[t_all.notna()]
    m = dict(model["ts"])
    anchor = pd.Timestamp(model["last_time"]) if model.get("last_time") else pd.NaT
    ys = None
    if target in df.columns:
        y = pd.to_numeric(df[target], errors="coerce").astype("float64").loc[t.index]
        order = t.sort_values(kind="stable").index
        ys = y.loc[order].reset_index(drop=True)
        valid = ys.dropna().reset_index(drop=True)
        ts_sorted = t.loc[order].reset_index(drop=True)
        if len(valid):
            valid_times = ts_sorted[ys.notna()].reset_index(drop=True)
            m = ts_fit(m["code"], valid, m["season"], valid_times, model.get("freq"))
            if valid_times.notna().any():
                anchor = valid_times.max()
    if pd.isna(anchor):
        anchor = t.max()
    end = max(t.max(), anchor) if t.notna().any() else anchor
    gap = ts_periods_until(anchor, end, model["freq"])
    times = ts_next_times(anchor, model["freq"], gap + horizon)
    values = ts_forecast(m, gap + horizon, times)
    if ys is not None and len(ys):
        fitted_sorted = np.asarray(ts_fitted(m, ys.ffill().fillna(0.0), ts_sorted), dtype="float64")
        ahead = dict(zip(pd.DatetimeIndex(times[:gap]).asi8.tolist(), values[:gap]))
        for i in np.flatnonzero(ys.isna().values & (ts_sorted > anchor).values):
            fitted_sorted[i] = ahead.get(ts_sorted.iloc[i].value, fitted_sorted[i])
        fitted = pd.Series(fitted_sorted, index=order).reindex(df.index).values
    else:
        fitted = np.full(len(df), np.nan)
    return fitted, (times[gap:], values[gap:])


def predict_frame(model, df, horizon):
    """Predictions for the rows of df; for time series also the forecast (times, values)."""
    import numpy as np
    import pandas as pd

    ptype = model["problem_type"]
    if ptype == "time_series":
        return series_predict(model, df, horizon)
    feats = prepare_features(df, model["spec"])
    if ptype in ("classification", "regression"):
        return model["pipeline"].predict(feats), None
    x = model["prep"].transform(feats)
    if ptype == "anomaly":
        return (model["estimator"].predict(x) == -1).astype("int64"), None
    d = ((x[:, None, :] - model["centres"][None, :, :]) ** 2).sum(axis=2)
    segs = np.array(model["segments"], dtype="int64")
    return segs[d.argmin(axis=1)], None


def anomaly_scores(model, df):
    """How unusual each row is to an anomaly detector: above 0 for the rows it flags, higher the more unusual."""
    x = model["prep"].transform(prepare_features(df, model["spec"]))
    return -model["estimator"].decision_function(x)


NUMBER_TEXT = re.compile(r"^\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*$", re.ASCII)


# The largest magnitude a model input takes: scikit-learn's trees read their inputs as 32-bit floats, and a
# linear model's output of a larger one may pass a double's range.
MODEL_NUMBER_LIMIT = 3.4028234663852886e38


def number_problem(v):
    """Why a posted value is no number a model input takes, or None. ASCII digits only ("１２" and "١٢" are
    refused), and within a float's range: "1e400" and "1e-400" would become an infinity or zero; past the
    largest a model takes ("1e308") it is refused too."""
    import math

    if v is None:
        return None
    if isinstance(v, bool):
        return "is not a number"
    if isinstance(v, (int, float)):
        f = float(v)
    else:
        text = str(v)
        m = NUMBER_TEXT.match(text)
        if not m:
            return "is not a number"
        f = float(text)
        if math.isinf(f) or (f == 0 and any(c in "123456789" for c in m.group(1))):
            return "is beyond the range of a number"
    if math.isnan(f):
        return None
    if math.isinf(f):
        return "is beyond the range of a number"
    if abs(f) > MODEL_NUMBER_LIMIT:
        return "is beyond the range of a number a model takes (3.4e38 either way)"
    return None


# The texts the worksheet's reader takes for true and false (any case, blanks around them).
TRUE_TEXTS = ("true", "yes", "t", "y", "1")
FALSE_TEXTS = ("false", "no", "f", "n", "0")


def bool_value(v):
    """A posted value of a true/false input as True, False or None (missing); ValueError for one the worksheet
    reads as neither."""
    import math

    if v is None or (isinstance(v, float) and math.isnan(v)):
        return None
    if isinstance(v, bool):
        return v
    if isinstance(v, (int, float)) and v in (0, 1):
        return bool(v)
    if isinstance(v, str):
        t = v.strip().lower()
        if t in TRUE_TEXTS:
            return True
        if t in FALSE_TEXTS:
            return False
    raise ValueError(v)


def date_value(v, formats):
    """A posted value of a date input as a Timestamp or None (missing): a text in one of the formats the model's
    source was read with (strptime codes), or in ISO 8601 ("2023-05-06", "2023-05-06 10:30:00"); ValueError
    for any other value (a number, a word, a day and month in another order than the source's)."""
    import datetime
    import math

    import pandas as pd

    if v is None or (isinstance(v, float) and math.isnan(v)):
        return None
    if isinstance(v, pd.Timestamp):
        return v
    if not isinstance(v, str):
        raise ValueError(v)
    t = v.strip()
    for fmt in formats:
        try:
            return pd.Timestamp(datetime.datetime.strptime(t, fmt))
        except ValueError:
            pass
    if ISO_DATE.match(t):
        return pd.Timestamp(datetime.datetime.fromisoformat(t.replace("Z", "+00:00")))
    raise ValueError(v)


ISO_DATE = re.compile(r"^[0-9]{4}-[0-9]{2}-[0-9]{2}([T ][0-9]{2}:[0-9]{2}(:[0-9]{2}(\.[0-9]{1,6})?)?"
                      r"(Z|[+-][0-9]{2}:[0-9]{2})?)?$", re.ASCII)


def model_date_formats(model):
    """The strptime formats the model's source read its dates with (the date's, then the timestamp's)."""
    fmts = model.get("time_formats") or {}
    return [f for f in (fmts.get("date"), fmts.get("timestamp")) if f]


def checked_numbers(model, sub):
    """The posted records with the model's inputs read as the worksheet reads them, each kind by one rule:
    a number input takes a number, a missing value or a text that reads wholly as a number in ASCII digits
    within a model's range ("12", "-0.5", "1e3"); a true/false input true, false, 1, 0 or a text the worksheet
    reads as one ("True", "yes", "n"); a date input a text in the format the model's source was read with or in
    ISO 8601. Anything else ("abc", "1e400", "maybe", "not a date", 12 for a date) is refused naming the record
    (from 1) and the column."""
    import numpy as np
    import pandas as pd

    out = sub
    formats = model_date_formats(model)
    for name, kind in model.get("spec") or []:
        if name not in sub.columns:
            continue
        s = sub[name]
        obj = s.astype(object)
        if kind == "num":
            problems = [None if pd.isna(v) and not isinstance(v, str) else number_problem(v) for v in obj.values]
            for i, why in enumerate(problems):
                if why:
                    raise bad_input("%s of record %d %s" % (name, i + 1, why))
            if pd.api.types.is_bool_dtype(s) or not pd.api.types.is_numeric_dtype(s):
                out = out.assign(**{name: pd.to_numeric(obj.map(lambda v: None if v is None else str(v).strip()),
                                                        errors="coerce").astype("float64")})
        elif kind in ("bool", "date"):
            read = bool_value if kind == "bool" else (lambda v: date_value(v, formats))
            values = []
            for i, v in enumerate(obj.values):
                try:
                    values.append(read(v))
                except (ValueError, TypeError, OverflowError):
                    raise bad_input("%s of record %d is not %s" % (
                        name, i + 1, "true or false" if kind == "bool" else date_shapes(formats)))
            if kind == "bool":
                out = out.assign(**{name: pd.array(values, dtype="boolean")})
            else:
                times = [None if t is None else (t.tz_convert(None) if t.tzinfo else t) for t in values]
                out = out.assign(**{name: pd.Series([np.datetime64("NaT") if t is None else t for t in times],
                                                    index=sub.index, dtype="datetime64[ns]")})
    return out


def date_shapes(formats):
    """The dates a date input takes, for a refusal: 'a date (as 31/12/2023 or 2023-12-31)'."""
    import datetime

    example = datetime.datetime(2023, 12, 31, 13, 45, 0)
    shapes = [example.strftime(f) for f in formats] + ["2023-12-31"]
    return "a date (as %s)" % " or ".join(dict.fromkeys(shapes))


def bad_input(msg):
    return UserError({"type": "ValueError", "message": msg, "line": None, "traceback": ""})


def model_inputs(model):
    if model["problem_type"] == "time_series":
        return [model["time_col"]]
    return [name for name, _ in model["spec"]]


def step_result(model, df, values, forecast, args):
    """The worksheet's rows with the prediction column (replacing one of that name in place) and, for a time
    series, the forecast rows with labels continuing after the largest one."""
    import pandas as pd

    name = args.get("new_column") or "prediction"
    out = df.copy()
    out[name] = values
    if forecast is None or not len(forecast[0]):
        return out
    for c in out.columns:
        if pd.api.types.is_bool_dtype(out[c]):
            out[c] = out[c].astype("boolean")
        elif pd.api.types.is_integer_dtype(out[c]) and not pd.api.types.is_extension_array_dtype(out[c]):
            out[c] = out[c].astype("Int64")
    if pd.api.types.is_integer_dtype(out.index) and len(out.index):
        start = int(out.index.max()) + 1
    else:
        start = len(out.index)
    rows = pd.DataFrame(index=pd.RangeIndex(start, start + len(forecast[0])), columns=out.columns)
    for c in out.columns:
        rows[c] = pd.Series([None] * len(rows), index=rows.index, dtype=out[c].dtype if out[c].dtype != object else object)
    time_col = args.get("time_column_in_data") or model["time_col"]
    rows[time_col] = pd.to_datetime(pd.Series(forecast[0], index=rows.index))
    rows[name] = pd.Series(forecast[1], index=rows.index, dtype="float64")
    return pd.concat([out, rows])


def model_predict(args, df):
    """(model, rows, forecast): in "step" mode the rows are the worksheet's with the prediction column (and the
    forecast rows), otherwise the predictions alone. The exported code of a prediction step calls this too."""
    need_sklearn()
    import pandas as pd

    model = load_model(args["model_path"], args.get("sha256"))
    horizon = int(args.get("horizon") or 12)
    cols = list(args.get("columns") or [])
    model_cols = list(args.get("model_columns") or [])
    for c in cols:
        if c not in df.columns:
            raise bad_input("Column '%s' does not exist" % c)
    if model_cols and len(model_cols) != len(cols):
        raise bad_input("MODEL_COLUMN_LIST names %d columns for %d chosen columns" % (len(model_cols), len(cols)))
    sub = df[cols] if cols else df
    renames = dict(zip(cols, model_cols)) if model_cols else {}
    sub = sub.rename(columns=renames)
    for c in model_inputs(model):
        if c not in sub.columns:
            raise bad_input("The model needs the column '%s', which is missing" % c)
    target = model.get("target")
    if model["problem_type"] == "time_series" and target and target not in sub.columns and target in df.columns:
        sub = sub.assign(**{target: df[target]})
    if args.get("checked_numbers"):
        sub = checked_numbers(model, sub)
    values, forecast = predict_frame(model, sub, horizon)
    scores = anomaly_scores(model, sub) if model["problem_type"] == "anomaly" else None
    if args.get("mode") == "step":
        back = {v: k for k, v in renames.items()}
        if model["problem_type"] == "time_series":
            args = dict(args, time_column_in_data=back.get(model["time_col"], model["time_col"]))
        out = step_result(model, df, values, forecast, args)
        if scores is not None:
            out[(args.get("new_column") or "prediction") + " score"] = scores
    else:
        out = pd.DataFrame({"prediction": values})
        if scores is not None:
            out["score"] = scores
    return model, out, forecast


def op_model_predict(args, inputs, folder, frames):
    import pandas as pd

    model, out, forecast = model_predict(args, inputs[0])
    write_tvxf(out, os.path.join(folder, "out_0.tvxf"))
    frames.append("out_0.tvxf")
    if forecast is not None and args.get("mode") != "step":
        fc = pd.DataFrame({"time": pd.to_datetime(pd.Series(forecast[0], dtype="object")),
                           "prediction": pd.Series(forecast[1], dtype="float64")})
        write_tvxf(fc, os.path.join(folder, "out_1.tvxf"))
        frames.append("out_1.tvxf")
    meta = {"problem_type": model["problem_type"], "time_col": model.get("time_col")}
    if model["problem_type"] == "time_series":
        note = undated_note(model, inputs[0].rename(columns=dict(zip(args.get("columns") or [],
                                                                      args.get("model_columns") or []))))
        if note:
            meta["notes"] = [note]
    return {"kind": "frame", "value_text": json.dumps(meta)}


def op_model_meta(args, inputs, folder, frames):
    """A model folder's definition, read as text (nothing is unpickled)."""
    with open(args["model_json_path"], encoding="utf-8") as f:
        conf = json.load(f)
    return {"kind": "none", "value_text": json.dumps(conf)}
