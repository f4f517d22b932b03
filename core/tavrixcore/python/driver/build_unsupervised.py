"""The build stages of anomaly detection and clustering: every algorithm fit on all rows (nothing is held
out), clusterings compared by silhouette, anomaly detection taking the first algorithm."""

from .model_setup import MODEL_ALGO_NAMES, BuildFailed, feature_transformer, new_estimator, prepare_features
from .training import BuildRun


def inputs(tr, job):
    """The features of the input columns. Raises BuildFailed when there are none."""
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
    """The chosen entry: the clustering of the best silhouette (the build's score), or the first detector."""
    if job.ptype == "clustering":
        silhouette, entry = max(results, key=lambda r: r[0])
        tr.state["score"] = silhouette
        return entry
    return results[0][1]


def refit(tr, job, run, parts, entry):
    """The chosen entry, already fit on every row, becomes the model."""
    job.model.update(entry)
    tr.state["final_model"] = entry["algo"]
    tr.log("Chosen model: %s (%s)" % (MODEL_ALGO_NAMES[(job.ptype, entry["algo"])], entry["algo"]))


def final_note(job):
    """What was left out of the inputs (nothing is scored on held-out rows)."""
    return ". ".join(job.left_out)
