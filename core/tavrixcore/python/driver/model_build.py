"""The model build op: the inputs, then each of the family's runs split, chosen, scored and refit, then the
model's files written. The stages of a family are the functions of its module (build_supervised, build_series,
build_unsupervised)."""

import json
import os

from . import build_series, build_supervised, build_unsupervised, forecast, model_setup, prediction
from .model_outputs import notebook_rows, sha256_of, write_notebook
from .model_setup import (MODEL_FORMAT, BuildFailed, chosen_algos, column_kind, estimator_params, need_sklearn,
                          problem_type_of, signature_type)
from .training import MIN_MODEL_ROWS, BuildJob, Trainer, agreement_with, counted, derived_from_objective

FAMILIES = {
    "classification": build_supervised,
    "regression": build_supervised,
    "time_series": build_series,
    "anomaly": build_unsupervised,
    "clustering": build_unsupervised,
}


def op_model_build(args, inputs, folder, frames):
    """Builds the configured model on the rows into args["out_dir"]; the result is the build's state, failed
    with its reason when the configuration or the rows allow no model."""
    import time

    need_sklearn()
    cfg = args["config"]
    tr = Trainer(cfg, args["out_dir"])
    # From the worker's hand-over to here: the rows written and read, and what the process still had to import.
    if args.get("sent_at"):
        tr.timing["startup"] = max(0.0, time.time() - float(args["sent_at"]))
    try:
        job = read_inputs(tr, args, inputs[0])
        family = FAMILIES[job.ptype]
        family.inputs(tr, job)
        for run in family.runs(job):
            parts = family.split(job, run)
            ranked = family.choose(tr, job, run, parts)
            scored = family.score(tr, job, run, parts, ranked)
            family.refit(tr, job, run, parts, scored)
        write_model(tr, job, family.final_note(job))
        return {"kind": "none", "value_text": json.dumps(tr.state)}
    except BuildFailed as e:
        tr.state["state"] = "failed"
        tr.state["errors"] = str(e)
        tr.log("Failed: %s" % e)
        return {"kind": "none", "value_text": json.dumps(tr.state)}


def read_inputs(tr, args, df):
    """The inputs stage common to every family: the checked configuration, the rows (sampled, without a missing
    target), the input columns (without prediction columns and copies of the objective) and the model's
    signature. Raises BuildFailed for a configuration or rows that allow no model."""
    import time

    cfg = args["config"]
    ptype = problem_type_of(cfg.get("problem_type"))
    codes = chosen_algos(ptype, cfg.get("limit_to_models"))
    n_clusters = int(cfg.get("num_clusters") or 4)
    job = BuildJob(cfg, args, ptype, codes, n_clusters, estimator_params(cfg, ptype, codes, n_clusters))
    t0 = time.time()
    size = cfg.get("re_sample_size")
    all_rows = len(df)
    if size and len(df) > int(size):
        df = df.sample(n=int(size), random_state=42).sort_index()
        tr.state["sample_note"] = "Trained on a random sample of %s of the worksheet's %s rows" % (
            counted(len(df)), counted(all_rows))
        tr.log(tr.state["sample_note"])
    tr.log("Preparing data: %d rows, %d columns" % (len(df), len(df.columns)))
    if cfg.get("use_gpu"):
        tr.log("No GPU available; building on CPU")
    target = cfg.get("target") or None
    time_col = cfg.get("time_feature") or None
    if ptype in ("classification", "regression", "time_series"):
        if not target or target not in df.columns:
            raise BuildFailed("The target column '%s' does not exist" % (target or ""))
        before = len(df)
        df = df[df[target].notna()]
        if len(df) < before:
            tr.log("Dropped %d rows without a target value" % (before - len(df)))
    if len(df) < MIN_MODEL_ROWS:
        raise BuildFailed("Too few rows to build a model: %d (at least %d rows with a value in the objective "
                          "column are needed)" % (len(df), MIN_MODEL_ROWS))
    sensitive = [c.strip() for c in (cfg.get("sensitive_features") or "").split(",") if c.strip()]
    inputs_cols, left_out = input_columns(df, ptype, target, time_col, args.get("prediction_columns"))
    for line in left_out:
        tr.log(line)
    if ptype == "time_series":
        inputs_cols = [time_col] if time_col else []
    spec = [(c, column_kind(df[c])) for c in inputs_cols]
    tr.state["input_columns"] = list(inputs_cols)
    tr.state["model_signature_json"] = json.dumps({"inputs": json.dumps(
        [{"name": c, "type": signature_type(df[c])} for c in inputs_cols])})
    tr.percent(10)
    tr.timing["prepare"] = time.time() - t0
    job.df, job.target, job.time_col, job.sensitive = df, target, time_col, sensitive
    job.inputs_cols, job.spec, job.left_out = inputs_cols, spec, left_out
    job.model = {"format": MODEL_FORMAT, "problem_type": ptype, "spec": spec, "target": target}
    # The formats the source's dates were read with: a posted date is read the same way.
    if args.get("time_formats"):
        job.model["time_formats"] = dict(args["time_formats"])
    return job


def input_columns(df, ptype, target, time_col, prediction_columns):
    """The columns a model may learn from, and a note for each column left out or suspect."""
    excluded = {target, time_col} if ptype == "time_series" else {target}
    inputs_cols = [c for c in df.columns if c not in excluded and not str(c).startswith("__tvx")]
    left_out = []
    if ptype != "time_series":
        # Columns a prediction step added came from a model that saw the rows held out here.
        predicted = [c for c in prediction_columns or [] if c in inputs_cols]
        if predicted:
            inputs_cols = [c for c in inputs_cols if c not in predicted]
            left_out.append("Left out of the inputs (columns added by prediction steps): %s" % ", ".join(
                predicted))
    if target and ptype in ("classification", "regression"):
        derived = [c for c in inputs_cols if derived_from_objective(df, c, target)]
        if derived:
            inputs_cols = [c for c in inputs_cols if c not in derived]
            left_out.append("Left out of the inputs (predictions or copies of %s): %s" % (
                target, ", ".join(derived)))
        for c in inputs_cols:
            share = agreement_with(df, c, target)
            if share >= 0.95:
                left_out.append("'%s' agrees with the objective in %.1f %% of the rows: check that it is not "
                                "derived from %s" % (c, share * 100, target))
    return inputs_cols, left_out


def driver_source(ptype):
    """The worker's feature preparation and prediction, as source for the notebook."""
    import inspect

    parts = [inspect.getsource(model_setup.prepare_features)]
    if ptype == "time_series":
        text = inspect.getsource(forecast).replace("from .model_setup import BuildFailed\n", "")
        parts.insert(0, "class BuildFailed(Exception):\n    pass\n\n\n" + text)
    if ptype == "time_series":
        parts.append(inspect.getsource(prediction.series_predict))
    parts += [inspect.getsource(prediction.predict_frame), inspect.getsource(prediction.anomaly_scores)]
    return "\n\n".join(p.strip() + "\n" for p in parts)


def write_model(tr, job, score_note):
    """The write stage: model.pkl (written whole, then renamed), its notebook, the spreadsheet model's
    definition, and the build state's final score note and the pickle's SHA-256."""
    import pickle
    import time

    cfg = job.cfg
    tr.state["score_note"] = score_note
    t2 = time.time()
    pkl = os.path.join(tr.out_dir, "model.pkl")
    with open(pkl + ".tmp", "wb") as f:
        pickle.dump(job.model, f, protocol=4)
    os.replace(pkl + ".tmp", pkl)
    series = job.ptype == "time_series"
    write_notebook(os.path.join(tr.out_dir, "model.ipynb"), cfg, job.model, tr.state,
                   notebook_rows(job.df, job.inputs_cols, last=series), driver_source(job.ptype))
    if job.excel is not None:
        with open(os.path.join(tr.out_dir, "excel_spec.json"), "w", encoding="utf-8") as f:
            json.dump(job.excel, f)
    elif cfg.get("build_for_excel"):
        tr.state["excel_errors"] = "Spreadsheet models are available for linear and logistic models only"
    if tr.state.get("sample_note"):
        tr.state["score_note"] = ". ".join(n for n in (tr.state.get("score_note"), tr.state["sample_note"]) if n)
    tr.state["model_pkl_sha256"] = sha256_of(pkl)
    tr.timing["outputs"] = time.time() - t2
    tr.percent(95)
    tr.log("Model written")


def op_model_check(args, inputs, folder, frames):
    """The start checks that need scikit-learn: algorithm codes and parameter keys."""
    need_sklearn()
    cfg = args["config"]
    try:
        ptype = problem_type_of(cfg.get("problem_type"))
        codes = chosen_algos(ptype, cfg.get("limit_to_models"))
        estimator_params(cfg, ptype, codes, int(cfg.get("num_clusters") or 4))
    except BuildFailed as e:
        return {"kind": "none", "value_text": json.dumps({"ok": False, "error": str(e)})}
    return {"kind": "none", "value_text": json.dumps({"ok": True})}
