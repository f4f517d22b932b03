"""The files a build writes beside its model: the checksum, the notebook and the spreadsheet model's definition."""

import json


def sha256_of(path):
    import hashlib

    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


NOTEBOOK_ROWS = 5
METRICS = {"classification": "accuracy", "regression": "mean absolute error",
           "time_series": "mean absolute error", "clustering": "silhouette"}


def notebook_rows(df, columns, last=False):
    """The first (for a series the last) rows of the columns as JSON records: dates as ISO text, missing as null."""
    import pandas as pd

    part = df[columns].tail(NOTEBOOK_ROWS) if last else df[columns].head(NOTEBOOK_ROWS)
    records = []
    for _, r in part.iterrows():
        rec = {}
        for c in columns:
            v = r[c]
            if v is None or (not isinstance(v, str) and pd.isna(v)):
                rec[c] = None
            elif isinstance(v, pd.Timestamp):
                rec[c] = v.isoformat()
            elif hasattr(v, "item"):
                rec[c] = v.item()
            elif isinstance(v, (bool, int, float)):
                rec[c] = v
            else:
                rec[c] = str(v)
        records.append(rec)
    return records


def score_lines(ptype, state):
    """The build's scores as the notebook states them."""
    lines = []
    metric = METRICS.get(ptype)
    if metric and state.get("score") is not None:
        lines.append("Score (%s): %r" % (metric, state["score"]))
    if state.get("excel_score") is not None:
        lines.append("Spreadsheet model's score (%s): %r" % (metric, state["excel_score"]))
    if state.get("score_note"):
        lines.append(state["score_note"])
    return lines or ["No score: this kind of model is not scored"]


def write_notebook(path, cfg, model_obj, state=None, rows=None, source=""):
    """The model's notebook: it checks and loads the model, states the build's score, and predicts rows of the
    worksheet the model was built on as the worker does (source: the worker's preparation and prediction)."""
    state = state or {}
    ptype = model_obj["problem_type"]
    target = model_obj.get("target") or ""
    lines = score_lines(ptype, state)
    column = {"anomaly": "anomaly", "clustering": "segment"}.get(ptype, "predicted " + target if target else
                                                                "prediction")
    predict = ("rows = pd.DataFrame(json.loads(%r))\n" % json.dumps(rows or [])) + (
        "values, forecast = predict_frame(model, rows, 12)\n"
        "rows[%r] = values\n" % column)
    if ptype == "anomaly":
        predict += "rows['anomaly score'] = anomaly_scores(model, rows)\n"
    predict += "print(rows.to_string())\n"
    if ptype == "time_series":
        predict += ("print(pd.DataFrame({'time': forecast[0], 'forecast': forecast[1]}).to_string())\n")
    cells = [
        ("markdown", "# %s\n\nA %s model built by Tavrix (%s).\n\n%s" % (
            cfg.get("model_name", ""), ptype, model_obj["algo"], "\n\n".join(lines))),
        ("code", "import hashlib, json, pickle\nimport pandas as pd\n\n"
                 "conf = json.load(open('model.json'))\n"
                 "data = open('model.pkl', 'rb').read()\n"
                 "assert hashlib.sha256(data).hexdigest() == conf['model_pkl_sha256'], "
                 "'The model file does not match its definition'\n"
                 "model = pickle.loads(data)\n"
                 "print('Model:', %r)\n%s" % (model_obj["algo"], "".join("print(%r)\n" % l for l in lines))),
        ("code", "# How the worker prepares the input columns and predicts: predict_frame(model, rows, horizon)\n"
                 "# gives the predictions (and, for a time series, the forecast); the pipeline alone does not\n"
                 "# take the columns as they are.\n" + source),
        ("code", "# The input columns the model expects%s\nprint(conf['input_columns'])\n"
                 "# Rows the model was built on, predicted\n%s" % (
                     "; the target is '%s'" % target if target else "", predict)),
    ]
    nb = {"nbformat": 4, "nbformat_minor": 5, "metadata": {"kernelspec": {
        "name": "python3", "display_name": "Python 3", "language": "python"}}, "cells": []}
    for i, (kind, src) in enumerate(cells):
        cell = {"cell_type": kind, "id": "cell-%d" % i, "metadata": {}, "source": src.splitlines(True)}
        if kind == "code":
            cell["outputs"] = []
            cell["execution_count"] = None
        nb["cells"].append(cell)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(nb, f, indent=1)


def linear_excel_spec(pipe, ptype, features, spec, x_rows, raw_rows, pred):
    """What a spreadsheet needs to compute the linear or logistic pipeline with formulas."""
    import numpy as np

    prep = pipe.named_steps["prepare"]
    keep = None
    if "select" in pipe.named_steps:
        keep = pipe.named_steps["select"].get_support()
    est = pipe.named_steps["model"]
    terms = []  # one per transformed feature, in the transformer's order
    for name, trans, cols in prep.transformers_:
        if name == "num":
            med = trans.named_steps["impute"].statistics_
            sc = trans.named_steps["scale"]
            for j, c in enumerate(cols):
                terms.append({"kind": "num", "feature": c, "median": float(med[j]), "mean": float(sc.mean_[j]),
                              "scale": float(sc.scale_[j])})
        elif name == "text":
            enc = trans.named_steps["onehot"]
            names = list(enc.get_feature_names_out(cols))
            at = 0
            for j, c in enumerate(cols):
                infreq = enc.infrequent_categories_[j] if enc.infrequent_categories_ else None
                infreq = set(str(v) for v in infreq) if infreq is not None else set()
                frequent = [str(v) for v in enc.categories_[j] if str(v) not in infreq]
                n = len(frequent) + (1 if infreq else 0) - (1 if enc.drop_idx_ is not None and
                                                            enc.drop_idx_[j] is not None else 0)
                for out_name in names[at:at + n]:
                    value = out_name[len(str(c)) + 1:]
                    if infreq and value == "infrequent_sklearn":
                        terms.append({"kind": "other", "feature": c, "values": frequent})
                    else:
                        terms.append({"kind": "eq", "feature": c, "value": value})
                at += n
    coefs = np.atleast_2d(est.coef_)
    intercepts = np.atleast_1d(est.intercept_)
    if keep is not None:
        full = np.zeros((coefs.shape[0], len(keep)))
        full[:, keep] = coefs
        coefs = full
    return {"problem_type": ptype, "spec": spec, "terms": terms, "coef": coefs.tolist(),
            "intercept": [float(v) for v in intercepts],
            "classes": [c.item() if hasattr(c, "item") else c for c in getattr(est, "classes_", [])],
            "rows": raw_rows, "pred": [p.item() if hasattr(p, "item") else p for p in pred]}


def raw_excel_rows(df, spec):
    import pandas as pd

    rows = []
    for _, r in df.iterrows():
        row = []
        for name, kind in spec:
            v = r[name]
            if v is None or (not isinstance(v, str) and pd.isna(v)):
                row.append(None)
            elif kind == "date":
                row.append({"datetime": pd.Timestamp(v).isoformat()})
            elif kind == "bool":
                row.append(bool(v))
            elif kind == "num":
                row.append(float(v))
            else:
                row.append(str(v))
        rows.append(row)
    return rows
