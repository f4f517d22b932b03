# The prediction steps of exported worksheet code: a model service's answers, or the Cloud Worker's bridge.


def _record_value(v, kind):
    if _missing(v):
        return None
    if kind == "bool":
        return bool(v)
    if kind == "int":
        return int(v)
    if kind == "float":
        return float(v)
    return v if isinstance(v, str) else text_of(v)


def predict_api(df, url, model_id, token_variable, columns, model_columns, kinds, batch, new_column):
    """The rows posted batch by batch to the model service (POST <url>/predict, {"model_id", "records"}, the read
    token as a bearer); the predictions in new_column, replacing a column of that name."""
    import json
    import os
    import urllib.error
    import urllib.request

    token = os.environ.get(token_variable, "")
    if not token:
        raise StepError("Set the environment variable %s to the model's read token" % token_variable)
    cols = list(columns) if columns else list(df.columns)
    for c in cols:
        if c not in df.columns:
            raise StepError("Column '%s' does not exist" % c)
    names = list(model_columns) if model_columns else cols
    address = url + "predict" if url.endswith("/") else url + "/predict"
    values = {c: [_record_value(v, kinds.get(c, "text")) for v in df[c].astype(object)] for c in cols}
    out = []
    n = len(df)
    for start in range(0, n, batch):
        end = min(n, start + batch)
        records = [{names[k]: values[c][r] for k, c in enumerate(cols)} for r in range(start, end)]
        body = json.dumps({"model_id": model_id, "records": records}, separators=(",", ":")).encode("utf-8")
        req = urllib.request.Request(address, data=body, method="POST", headers={
            "Content-Type": "application/json", "Authorization": "Bearer " + token})
        try:
            with urllib.request.urlopen(req, timeout=120) as answer:
                reply = json.loads(answer.read().decode("utf-8"))
        except urllib.error.HTTPError as e:
            if e.code == 401:
                raise StepError("The model service refused the read token in %s" % token_variable)
            raise StepError("The model service failed rows %d to %d: HTTP %d" % (start + 1, end, e.code))
        except urllib.error.URLError as e:
            raise StepError("Could not reach the model service %s: %s" % (address, e.reason))
        preds = reply.get("predictions") if isinstance(reply, dict) else None
        if not isinstance(preds, list) or len(preds) != end - start:
            raise StepError("The model service answered %s predictions for %d rows"
                            % (len(preds) if isinstance(preds, list) else "no", end - start))
        out.extend(preds)
    res = df.copy()
    res[new_column] = pd.Series(out, index=df.index, dtype=object)
    return res


def _bridge(name):
    """The worker's bridge module, from the folder of this file (the notebook's folder when run as one)."""
    import importlib.util

    if name in sys.modules:
        return sys.modules[name]
    here = os.path.dirname(os.path.abspath(__file__)) if "__file__" in globals() else os.getcwd()
    path = os.path.join(here, name + ".py")
    if not os.path.isfile(path):
        raise StepError("The prediction step needs %s beside this file" % path)
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    sys.modules[name] = module
    return module


def _bridge_frame(df):
    """The frame as the worker's bridge reads it: numpy types where no value is missing, Int64 and boolean where
    some are, text as objects with None, and a range index."""
    out = df.reset_index(drop=True)
    for c in out.columns:
        s = out[c]
        dt = str(s.dtype)
        if dt in ("Int64", "UInt8", "boolean") and not s.isna().any():
            out[c] = s.astype({"Int64": "int64", "UInt8": "uint8", "boolean": "bool"}[dt])
        elif dt == "Float64":
            out[c] = s.astype("float64")
        elif dt == "string":
            out[c] = s.astype(object).where(s.notna(), None)
    return out


def model_predict(df, module, args):
    """The worker's prediction step: its bridge's model_predict with the step's arguments."""
    bridge = _bridge(module)
    try:
        return bridge.model_predict(args, _bridge_frame(df))[1]
    except bridge.UserError as e:
        raise StepError(str(e))
