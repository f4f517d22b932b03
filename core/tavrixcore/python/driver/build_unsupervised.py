"""The build stages of anomaly detection and clustering: every algorithm fit on all rows (nothing is held
out), clusterings compared by silhouette, anomaly detection taking the first algorithm."""

import json

from .model_setup import (MODEL_ALGO_NAMES, BuildFailed, column_kind, feature_transformer, new_estimator,
                          prepare_features, signature_type)
from .training import BuildRun, counted


def identifier_like(s, kind):
    """A column that names rows rather than describes them: every value present and distinct, and either text
    or whole numbers running in row order or without gaps (1..n, a database key). `kind` is the column's kind
    (column_kind): a number of any storage, an exact decimal too, is a measure unless its values run so."""
    import pandas as pd

    n = len(s)
    if n < 2 or kind in ("bool", "date") or s.isna().any() or s.nunique() != n:
        return False
    if kind == "num":
        v = pd.to_numeric(s, errors="coerce").astype("float64")
        if v.isna().any() or not (v % 1 == 0).all():
            return False
        return bool(v.is_monotonic_increasing or v.is_monotonic_decreasing or v.max() - v.min() == n - 1)
    return True


def leave_out_identifiers(tr, job):
    """Identifier columns mark each row as unusual and separate rows by their position: they are left out of
    the inputs, named in the log and the result."""
    kinds = dict(job.spec)
    ids = [c for c in job.inputs_cols if identifier_like(job.df[c], kinds.get(c) or column_kind(job.df[c]))]
    if not ids:
        return
    job.inputs_cols = [c for c in job.inputs_cols if c not in ids]
    job.spec = [(c, kind) for c, kind in job.spec if c not in ids]
    job.model["spec"] = job.spec
    job.left_out.append("Left out of the inputs (identifiers, a distinct value in every row): %s" % ", ".join(ids))
    tr.log(job.left_out[-1])
    tr.state["input_columns"] = list(job.inputs_cols)
    tr.state["model_signature_json"] = json.dumps({"inputs": json.dumps(
        [{"name": c, "type": signature_type(job.df[c])} for c in job.inputs_cols])})


def inputs(tr, job):
    """The features of the input columns, identifiers left out. Raises BuildFailed when there are none."""
    leave_out_identifiers(tr, job)
    job.features = prepare_features(job.df, job.spec)
    if not len(job.features.columns):
        raise BuildFailed("No input columns to build the model on")


def runs(job):
    return [BuildRun(job.codes, job.params)]


def split(job, run):
    """Every row trains every algorithm: no part is held out."""
    return None


def choose(tr, job, run, parts):
    """Each algorithm fit on the prepared rows, as [(silhouette or None, model entry)] in the order of the
    codes; an entry holds the preparation and the estimator (anomaly) or the segments' centres (clustering)."""
    import time

    import numpy as np

    ptype, features = job.ptype, job.features
    results = []
    for i, code in enumerate(run.codes):
        t1 = time.time()
        prep = feature_transformer(features)
        x = prep.fit_transform(features)
        est = new_estimator(ptype, code, n_clusters=job.n_clusters)
        est.set_params(**run.params.get(code, {}))
        entry = {"algo": code, "prep": prep}
        silhouette = None
        if ptype == "anomaly":
            est.fit(x)
            entry["estimator"] = est
            tr.log("%s (%s): fitted" % (MODEL_ALGO_NAMES[(ptype, code)], code))
        else:
            from sklearn.metrics import silhouette_score

            labels = est.fit_predict(x)
            k = len(set(labels))
            centres = np.array([x[labels == c].mean(axis=0) for c in sorted(set(labels))])
            entry["centres"] = centres
            entry["segments"] = [int(c) for c in sorted(set(labels))]
            silhouette = float(silhouette_score(x, labels, sample_size=min(len(x), 5000), random_state=42)) \
                if 1 < k < len(x) else -1.0
            tr.log("%s (%s): silhouette %.4f" % (MODEL_ALGO_NAMES[(ptype, code)], code, silhouette))
        tr.timing["fit"] = tr.timing.get("fit", 0) + time.time() - t1
        results.append((silhouette, entry))
        tr.percent(10 + 75.0 * (i + 1) / len(run.codes))
    return results


def score(tr, job, run, parts, results):
    """The chosen entry: the clustering of the best silhouette (the build's score), or the first detector,
    with the count of rows it flags and the share it was set to flag."""
    if job.ptype == "clustering":
        silhouette, entry = max(results, key=lambda r: r[0])
        tr.state["score"] = silhouette
        return entry
    entry = results[0][1]
    est = entry["estimator"]
    flagged = int((est.predict(entry["prep"].transform(job.features)) == -1).sum())
    share = est.get_params().get("contamination")
    share_text = "%g %%" % (float(share) * 100) if isinstance(share, (int, float)) else str(share)
    job.notes.append("%s of %s rows flagged (flagged share %s; the setup parameter contamination changes it)" % (
        counted(flagged), counted(len(job.features)), share_text))
    tr.log(job.notes[-1])
    return entry


def refit(tr, job, run, parts, entry):
    """The chosen entry, already fit on every row, becomes the model."""
    job.model.update(entry)
    tr.state["final_model"] = entry["algo"]
    tr.log("Chosen model: %s (%s)" % (MODEL_ALGO_NAMES[(job.ptype, entry["algo"])], entry["algo"]))


def final_note(job):
    """The rows flagged and what was left out of the inputs (nothing is scored on held-out rows)."""
    return ". ".join(job.notes + job.left_out)
