"""The build stages of classification and regression: the model search on a training part (cross-validation,
or one validation split for many rows), the chosen pipeline scored on a held-out test part that played no part
in the choice, then refit on all rows. A build runs the search, the spreadsheet model (logistic or linear), or
both."""

from .model_outputs import linear_excel_spec, raw_excel_rows
from .model_setup import MODEL_ALGO_NAMES, BuildFailed, prepare_features
from .training import (CV_MAX_ROWS, BuildRun, cannot_fit, counted, explain_model, first_line, group_scores,
                       new_pipeline, quiet_fit, quiet_predict, score_note, score_of, selection_left_out, split_xy,
                       write_protocol)


class SupervisedSplit:
    """The rows of one run: the training and held-out test parts; on the training part either the folds of a
    cross-validation (folds) or one validation split (fit and val); selection says which."""

    def __init__(self, x_train, x_test, y_train, y_test):
        self.x_train, self.x_test, self.y_train, self.y_test = x_train, x_test, y_train, y_test
        self.folds = None  # [(fit rows, validation rows), ...] of the training part
        self.fit = self.val = None  # (x, y) of the validation split
        self.selection = ""
        self.fitted_rows = len(x_train)  # the rows the scored pipeline is fit on
        self.smallest = len(x_train)  # the rows of the smallest part an algorithm learns from in the search


def metric_of(ptype):
    return "accuracy" if ptype == "classification" else "mean absolute error"


def inputs(tr, job):
    """The features and the target: numbers for a regression, integers for whole-number classes. Raises
    BuildFailed for a text target of a regression or a sensitive column that does not exist."""
    import pandas as pd

    df, target = job.df, job.target
    job.features = prepare_features(df, job.spec)
    y = df[target]
    if job.ptype == "regression":
        y = pd.to_numeric(y, errors="coerce")
        if y.isna().any():
            raise BuildFailed("The target column '%s' is not numeric" % target)
    elif pd.api.types.is_float_dtype(y) and (y.dropna() % 1 == 0).all():
        y = y.astype("int64")
    job.y = y
    full = job.cfg.get("build_full_fledged", True)
    job.want_excel = bool(job.cfg.get("build_for_excel"))
    job.run_codes = job.codes if full or not job.want_excel else []
    missing = [c for c in job.sensitive if c not in df.columns]
    if missing:
        raise BuildFailed("sensitive_features: column '%s' does not exist" % missing[0])


def runs(job):
    """The model search over the chosen algorithms, then the spreadsheet model, as the configuration asks."""
    out = []
    if job.run_codes:
        out.append(BuildRun(job.run_codes, job.params))
    if job.want_excel:
        out.append(BuildRun(["lr"], {"lr": {}}, excel=True))
    return out


def split(job, run):
    """The held-out test part, and the folds or validation split the search uses on the training part."""
    ptype = job.ptype
    x_train, x_test, y_train, y_test = split_xy(job.features, job.y, ptype == "classification")
    parts = SupervisedSplit(x_train, x_test, y_train, y_test)
    if len(x_train) <= CV_MAX_ROWS:
        from sklearn.model_selection import KFold, StratifiedKFold

        folds = max(2, min(5, len(x_train) // 2))
        if ptype == "classification":
            least = int(y_train.value_counts().min())
            folds = max(2, min(folds, least)) if least >= 2 else folds
            splitter = StratifiedKFold(folds, shuffle=True, random_state=42) if least >= folds else KFold(
                folds, shuffle=True, random_state=42)
        else:
            splitter = KFold(folds, shuffle=True, random_state=42)
        parts.folds = list(splitter.split(x_train, y_train))
        parts.selection = "%d-fold cross-validation on %s training rows" % (folds, counted(len(x_train)))
        parts.smallest = min(len(fit_at) for fit_at, _ in parts.folds)
    else:
        x_fit, x_val, y_fit, y_val = split_xy(x_train, y_train, ptype == "classification", 0.2, 7)
        parts.fit, parts.val = (x_fit, y_fit), (x_val, y_val)
        parts.selection = "a validation split of %s of %s training rows" % (counted(len(x_val)), counted(len(x_train)))
        parts.fitted_rows = parts.smallest = len(x_fit)
    return parts


def choose(tr, job, run, parts):
    """The search: each algorithm's mean score over the folds, or its score on the validation split, best
    first, as [(code, score, pipeline fit on the validation split's fit part or None)]. An algorithm that
    cannot learn these rows is logged and left out (run.skipped)."""
    import time

    ptype, params, features = job.ptype, run.params, job.features
    pct = job.cfg.get("feature_selection_percent")
    x_train, y_train = parts.x_train, parts.y_train
    ranked = []
    for i, code in enumerate(run.codes):
        t0 = time.time()
        why = cannot_fit(ptype, code, params, parts.smallest)
        if why is None:
            try:
                if parts.folds is not None:
                    scores = []
                    for fit_at, val_at in parts.folds:
                        pipe = quiet_fit(new_pipeline(ptype, code, params, features, pct), x_train.iloc[fit_at],
                                         y_train.iloc[fit_at])
                        scores.append(score_of(ptype, y_train.iloc[val_at],
                                               quiet_predict(pipe, x_train.iloc[val_at])))
                    sel = sum(scores) / len(scores)
                    held = None
                else:
                    held = quiet_fit(new_pipeline(ptype, code, params, features, pct), *parts.fit)
                    sel = score_of(ptype, parts.val[1], quiet_predict(held, parts.val[0]))
            except Exception as e:  # an estimator that cannot learn these rows is left out of the choice
                why = first_line(e)
        tr.timing["fit"] = tr.timing.get("fit", 0) + time.time() - t0
        if why is not None:
            run.skipped.append("%s skipped: %s" % (MODEL_ALGO_NAMES[(ptype, code)], why))
            tr.log(run.skipped[-1])
        else:
            tr.log("%s (%s): %s %.4f (model search)" % (MODEL_ALGO_NAMES[(ptype, code)], code, metric_of(ptype),
                                                        sel))
            ranked.append((code, sel, held))
        tr.percent(10 + 65.0 * (i + 1) / len(run.codes))
    ranked.sort(key=lambda r: -r[1] if ptype == "classification" else r[1])
    return ranked


def score(tr, job, run, parts, ranked):
    """Yields (code, test score, pipeline that never saw the test part), best ranked first, for the refit stage
    to take the first it can refit; a candidate that fails here is logged and skipped."""
    ptype = job.ptype
    pct = job.cfg.get("feature_selection_percent")
    for code, _, held in ranked:
        try:
            # With cross-validation the scored pipeline is fit on the whole training part.
            if held is None:
                held = quiet_fit(new_pipeline(ptype, code, run.params, job.features, pct), parts.x_train,
                                 parts.y_train)
            test_score = score_of(ptype, parts.y_test, quiet_predict(held, parts.x_test))
        except Exception as e:
            skip(tr, job, run, code, e)
            continue
        yield code, test_score, held


def skip(tr, job, run, code, e):
    run.skipped.append("%s skipped: %s" % (MODEL_ALGO_NAMES[(job.ptype, code)], first_line(e)))
    tr.log(run.skipped[-1])


def refit(tr, job, run, parts, scored):
    """The first scored candidate refit on all rows becomes the run's model, recorded in the build state, the
    model definition (or the spreadsheet model's) and the log. Raises BuildFailed when no algorithm could."""
    import time

    ptype, features = job.ptype, job.features
    pct = job.cfg.get("feature_selection_percent")
    t0 = time.time()
    chosen = None
    for code, test_score, held in scored:
        try:
            saved = quiet_fit(new_pipeline(ptype, code, run.params, features, pct), features, job.y)
        except Exception as e:
            skip(tr, job, run, code, e)
            continue
        chosen = (code, test_score, saved, held)
        break
    if chosen is None:
        raise BuildFailed("None of the algorithms could learn from these %s rows: %s" % (
            counted(len(features)), "; ".join(run.skipped)))
    tr.timing["fit"] = tr.timing.get("fit", 0) + time.time() - t0
    tr.percent(85)
    dropped = selection_left_out(chosen[2])
    if dropped:
        job.left_out.append("Left out of the inputs by the feature selection (top %s %% by importance): %s" % (
            "%g" % float(pct), ", ".join(dropped)))
        tr.log(job.left_out[-1])
    x_train, x_test = parts.x_train, parts.x_test
    protocol = {"selection": parts.selection, "metric": metric_of(ptype), "test_rows": int(len(x_test)),
                "training_rows": int(len(x_train)), "scored_fit_rows": int(parts.fitted_rows),
                "refit_rows": int(len(features)), "test_labels": [str(v) for v in x_test.index.tolist()],
                "training_labels": [str(v) for v in x_train.index.tolist()], "skipped": run.skipped}
    (record_excel if run.excel else record_search)(tr, job, parts, chosen, protocol)


def record_search(tr, job, parts, chosen, protocol):
    code, test_score, saved, held = chosen
    ptype = job.ptype
    tr.state["score"] = test_score
    tr.state["final_model"] = code
    job.model.update(algo=code, pipeline=saved)
    tr.log("Best model: %s (%s): %s %.4f on %d held-out rows" % (
        MODEL_ALGO_NAMES[(ptype, code)], code, protocol["metric"], test_score, protocol["test_rows"]))
    job.notes.append(score_note(protocol))
    write_protocol(tr, protocol)
    if job.cfg.get("explain"):
        explain_model(tr, held, ptype, parts.x_test, parts.y_test)
    if job.sensitive:
        group_scores(tr, held, ptype, job.df.loc[parts.x_test.index], parts.x_test, parts.y_test, job.sensitive)


def record_excel(tr, job, parts, chosen, protocol):
    """The spreadsheet model: its score, its definition with the first rows to export and, when no search
    ran, the model itself."""
    _, test_score, pipe, held = chosen
    ptype, features, spec, df = job.ptype, job.features, job.spec, job.df
    tr.state["excel_score"] = test_score
    job.notes.append("Excel model: " + score_note(protocol))
    if not job.run_codes:
        write_protocol(tr, protocol)
    if job.sensitive and not job.run_codes:
        group_scores(tr, held, ptype, df.loc[parts.x_test.index], parts.x_test, parts.y_test, job.sensitive)
        job.notes.append("Fairness check run on the Excel model's held-out rows (scores by %s in the "
                         "build log)" % ", ".join(job.sensitive))
    rows = int(job.cfg.get("excel_rows_to_export") or 100)
    sample = df.iloc[:rows]
    xr = features.loc[sample.index]
    excel = linear_excel_spec(pipe, ptype, features, spec, xr, raw_excel_rows(sample, spec), pipe.predict(xr))
    excel["headers"] = job.inputs_cols
    excel["target"] = job.target
    job.excel = excel
    if not job.run_codes:
        tr.state["final_model"] = "lr"
        job.model.update(algo="lr", pipeline=pipe)
    tr.log("Spreadsheet model (lr): %s %.4f" % (metric_of(ptype), test_score))


def final_note(job):
    """The build's score note: the search's and the spreadsheet model's, the fairness check, what was left out."""
    notes = list(job.notes)
    if job.sensitive and job.run_codes:
        notes.append("Fairness check: scores by %s in the build log" % ", ".join(job.sensitive))
    return ". ".join(notes + job.left_out)
