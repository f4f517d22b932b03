"""The supervised model search's parts: progress and log of a build, pipelines, scores and the notes on them."""

import json
import os

from .model_setup import feature_transformer, new_estimator


class BuildJob:
    """What the stages of a model build share. The inputs stage sets the rows (df), their columns, the model
    definition (model) and, by family, the features and target (y); a supervised build adds run_codes and
    want_excel, a time series t, freq, freq_note and season, and its score stage note. The stages fill model,
    excel (the spreadsheet model's definition, or None) and notes; the write stage saves them."""

    def __init__(self, cfg, args, ptype, codes, n_clusters, params):
        self.cfg, self.args = cfg, args
        self.ptype, self.codes, self.n_clusters, self.params = ptype, codes, n_clusters, params
        self.df = None
        self.target = self.time_col = None
        self.sensitive, self.inputs_cols, self.spec, self.left_out = [], [], [], []
        self.features = self.y = None  # supervised and unsupervised: prepared inputs; supervised: the target
        self.model = None
        self.excel = None
        self.notes = []  # parts of the score note, in order


class BuildRun:
    """One model search of a build: its algorithm codes and their parameters; excel marks the spreadsheet
    model's. skipped collects why algorithms were left out."""

    def __init__(self, codes, params, excel=False):
        self.codes, self.params, self.excel = codes, params, excel
        self.skipped = []


class Trainer:
    def __init__(self, cfg, out_dir):
        self.cfg = cfg
        self.out_dir = out_dir
        self.exp_dir = os.path.join(out_dir, "experiment")
        os.makedirs(self.exp_dir, exist_ok=True)
        self.log_path = os.path.join(self.exp_dir, "build.log")
        self.progress_path = os.path.join(out_dir, "progress.json")
        self.state = {"state": "running", "percent_complete": 0, "summary": "", "errors": "", "excel_errors": "",
                      "score": None, "excel_score": None, "score_note": "", "final_model": "", "input_columns": [],
                      "model_signature_json": ""}
        self.timing = {}

    def log(self, msg, summary=True):
        import time

        line = "%s - %s" % (time.strftime("%H:%M:%S"), msg)
        with open(self.log_path, "a", encoding="utf-8") as f:
            f.write(line + "\n")
        if summary:
            self.state["summary"] = (self.state["summary"] + "\n" if self.state["summary"] else "") + line
        self.save()

    def save(self):
        tmp = self.progress_path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(dict(self.state, timing=self.timing), f)
        os.replace(tmp, self.progress_path)

    def percent(self, p):
        self.state["percent_complete"] = round(float(p), 1)
        self.save()


MIN_MODEL_ROWS = 10  # a training part for the model search and a held-out test part
SMALL_TEST_ROWS = 30  # fewer held-out rows make an uncertain score
CV_MAX_ROWS = 5000  # up to this many training rows the search cross-validates; above, one validation split


def counted(n):
    """A row (or period) count as the notes show it: thousands grouped, as in "12,000"."""
    return "{:,}".format(int(n))


def derived_from_objective(df, col, target):
    """An earlier prediction of the objective ("predicted <objective>", numbered or not) or a plain copy of it."""
    name = str(col).strip().lower()
    if name == "predicted " + str(target).strip().lower() or name.startswith(
            "predicted " + str(target).strip().lower() + " "):
        return True
    try:
        return bool(df[col].astype(str).equals(df[target].astype(str)))
    except Exception:
        return False


def agreement_with(df, col, target):
    """The share of rows where a column holds the objective's value (as text), 0 when it is not comparable."""
    try:
        a, b = df[col].astype(str), df[target].astype(str)
        return float((a == b).mean()) if len(a) else 0.0
    except Exception:
        return 0.0


def write_protocol(tr, protocol):
    with open(os.path.join(tr.exp_dir, "score_protocol.json"), "w", encoding="utf-8") as f:
        json.dump(protocol, f)


def split_xy(features, y, stratify, test_size=0.2, seed=42):
    from sklearn.model_selection import train_test_split

    strat = None
    if stratify:
        counts = y.value_counts()
        if len(counts) > 1 and counts.min() >= 2 and len(y) * test_size >= len(counts):
            strat = y
    return train_test_split(features, y, test_size=test_size, random_state=seed, stratify=strat)


def new_pipeline(ptype, code, params, features, pct):
    from sklearn.feature_selection import SelectPercentile, f_classif, f_regression
    from sklearn.pipeline import Pipeline

    steps = [("prepare", feature_transformer(features))]
    # A share of one input column's features keeps none of them: with one column there is nothing to select.
    if pct is not None and 0 < float(pct) < 100 and features.shape[1] > 1:
        steps.append(("select", SelectPercentile(f_classif if ptype == "classification" else f_regression,
                                                 percentile=float(pct))))
    est = new_estimator(ptype, code)
    est.set_params(**params.get(code, {}))
    steps.append(("model", est))
    return Pipeline(steps)


def selection_left_out(pipe):
    """The input columns a fit pipeline's feature selection keeps nothing of, in input order."""
    select = pipe.named_steps.get("select")
    if select is None:
        return []
    kept = select.get_support()
    prep = pipe.named_steps["prepare"]
    out = []
    for name, trans, cols in prep.transformers_:
        if name == "remainder" or trans == "drop":
            continue
        at = prep.output_indices_[name].start
        if name == "num":
            widths = [1] * len(cols)
        else:
            enc = trans.named_steps["onehot"]
            names = list(enc.get_feature_names_out(cols))
            widths = [sum(1 for n in names if n.startswith(str(c) + "_")) for c in cols]
            # A name that fits two columns' prefixes is counted by the order of the encoder's output instead.
            if sum(widths) != len(names):
                widths = [len(enc.categories_[i]) - (enc.drop_idx_ is not None and enc.drop_idx_[i] is not None)
                          for i in range(len(cols))]
        for c, w in zip(cols, widths):
            if w and not kept[at:at + w].any():
                out.append(str(c))
            at += w
    return out


def score_of(ptype, y_true, pred):
    from sklearn.metrics import accuracy_score, mean_absolute_error

    return float(accuracy_score(y_true, pred)) if ptype == "classification" else float(
        mean_absolute_error(y_true, pred))


def quiet_fit(pipe, x, y):
    import warnings as _w

    with _w.catch_warnings():
        _w.simplefilter("ignore")
        return pipe.fit(x, y)


def quiet_predict(pipe, x):
    import warnings as _w

    with _w.catch_warnings():
        _w.simplefilter("ignore")
        return pipe.predict(x)


def first_line(e):
    text = str(e).strip() or type(e).__name__
    return text.splitlines()[0]


def cannot_fit(ptype, code, params, rows):
    """Why an algorithm cannot learn from a training part of that many rows, or None."""
    if code == "knn":
        k = int(params.get(code, {}).get("n_neighbors", 5))
        if k > rows:
            return "too few rows (it looks for %d neighbours; the smallest training part has %d rows)" % (k, rows)
    return None


def score_note(protocol, sample_note=None):
    note = "%s on %s held-out rows; model chosen by %s" % (
        protocol["metric"].capitalize(), counted(protocol["test_rows"]), protocol["selection"])
    fitted = protocol.get("scored_fit_rows", protocol["training_rows"])
    if fitted < protocol["training_rows"]:
        note += "; the scored model was fitted on the other %s training rows" % counted(fitted)
    note += ", then refit on all %s rows" % counted(protocol["refit_rows"])
    if protocol["test_rows"] < SMALL_TEST_ROWS:
        note += ". Only %s rows were held out: the score is uncertain" % counted(protocol["test_rows"])
    if protocol.get("skipped"):
        note += ". " + ". ".join(protocol["skipped"])
    return note


def explain_model(tr, pipe, ptype, x_test, y_test):
    from sklearn.inspection import permutation_importance

    scoring = "accuracy" if ptype == "classification" else "neg_mean_absolute_error"
    n = min(len(x_test), 2000)
    imp = permutation_importance(pipe, x_test.iloc[:n], y_test.iloc[:n], scoring=scoring, n_repeats=3,
                                 random_state=42)
    pairs = sorted(zip(x_test.columns, imp.importances_mean), key=lambda p: -p[1])
    tr.log("Feature importances: " + ", ".join("%s %.4f" % (c, v) for c, v in pairs[:10]))


def group_scores(tr, pipe, ptype, df_test, x_test, y_test, sensitive):
    from sklearn.metrics import accuracy_score, mean_absolute_error

    pred = pipe.predict(x_test)
    for col in sensitive:
        parts = []
        groups = df_test[col].astype(object).where(df_test[col].notna(), "(missing)").astype(str)
        for g in groups.value_counts().index[:10]:
            m = (groups == g).values
            s = accuracy_score(y_test[m], pred[m]) if ptype == "classification" else mean_absolute_error(
                y_test[m], pred[m])
            parts.append("%s=%.4f" % (g, s))
        tr.log("Scores by %s: %s" % (col, ", ".join(parts)))
