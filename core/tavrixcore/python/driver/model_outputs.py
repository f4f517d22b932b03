"""The files a build writes beside its model: the checksum, the notebook and the spreadsheet model's definition."""

import json


def sha256_of(path):
    import hashlib

    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def write_notebook(path, cfg, model_obj):
    target = model_obj.get("target") or ""
    cells = [
        ("markdown", "# %s\n\nA %s model built by Tavrix (%s)." % (
            cfg.get("model_name", ""), model_obj["problem_type"], model_obj["algo"])),
        ("code", "import hashlib, json, pickle\nimport pandas as pd\n\n"
                 "conf = json.load(open('model.json'))\n"
                 "data = open('model.pkl', 'rb').read()\n"
                 "assert hashlib.sha256(data).hexdigest() == conf['model_pkl_sha256'], "
                 "'The model file does not match its definition'\n"
                 "model = pickle.loads(data)\nprint(conf['final_model'], conf.get('score'))"),
        ("code", "# The input columns the model expects\nprint(conf['input_columns'])\n"
                 "# model['pipeline'] predicts from the prepared columns%s" % (
                     "; the target is '%s'" % target if target else "")),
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
