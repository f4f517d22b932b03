"""The operations that run the user's code on a frame: code and snippet steps, user-defined functions, interpolation."""

import math
import os
import warnings

from .tvxf import write_tvxf
from .user_code import UserError, call_user, error_record, exec_user, fresh_namespace, last_function, result_of
from .wire import need, untag


def op_run_code(args, inputs, folder, frames):
    need("pandas", "python3-pandas", "Python code steps")
    ns = fresh_namespace()
    exec_user(args["code"], ns)
    entry = args.get("entry") or ""
    fn = ns.get(entry)
    if not callable(fn):
        raise UserError({"type": "NameError", "message": "The code defines no function '%s'" % entry, "line": None, "traceback": ""})
    return result_of(call_user(fn, inputs[0]), frames, folder)


def op_run_snippet(args, inputs, folder, frames):
    need("pandas", "python3-pandas", "Python code steps")
    code = args["code"]
    ns = fresh_namespace()
    exec_user(code, ns)
    name = last_function(code)
    if name is None:
        raise UserError({"type": "NameError", "message": "The snippet defines no function", "line": None, "traceback": ""})
    params = {p[0]: untag(p[1]) for p in args.get("params", [])}
    return result_of(call_user(ns[name], df=inputs[0], **params), frames, folder)


def udf_values(ns, function, df, warnings_as_errors):
    fn = ns.get(function)
    if not callable(fn):
        raise UserError({"type": "NameError", "message": "name '%s' is not defined" % function, "line": None, "traceback": ""})
    import pandas as pd

    cols = []
    for j in range(df.shape[1]):
        s = df.iloc[:, j].astype(object)
        cols.append([None if (v is None or v is pd.NaT or v is pd.NA or (isinstance(v, float) and math.isnan(v))) else v for v in s.tolist()])
    labels = df.index.tolist()
    out = []
    with warnings.catch_warnings():
        if warnings_as_errors:
            warnings.simplefilter("error")
        for i in range(len(df)):
            try:
                out.append(fn(*[c[i] for c in cols]))
            except BaseException as e:  # noqa: B902
                rec = error_record(e)
                rec["message"] = "%s at row label %s" % (rec["message"], labels[i])
                raise UserError(rec)
    return out


def infer_column(values, index):
    """A column of Python values typed by what it holds; integers and booleans stay so next to None."""
    import numpy as np
    import pandas as pd

    present = [v for v in values if v is not None and not (isinstance(v, float) and math.isnan(v))]
    kinds = {type(v) for v in present}
    if present and all(issubclass(k, (bool, np.bool_)) for k in kinds):
        return pd.Series(pd.array(values, dtype="boolean"), index=index)
    if present and all(issubclass(k, (int, np.integer)) and not issubclass(k, (bool, np.bool_)) for k in kinds):
        return pd.Series(pd.array(values, dtype="Int64"), index=index)
    return pd.Series(values, dtype=object, index=index).infer_objects()


def op_udf_column(args, inputs, folder, frames):
    pd = need("pandas", "python3-pandas", "User-defined functions")
    ns = fresh_namespace()
    for src in args.get("sources", []):
        exec_user(src, ns)
    values = udf_values(ns, args["function"], inputs[0], args.get("warnings_as_errors", False))
    result = pd.DataFrame({"result": infer_column(values, inputs[0].index)})
    write_tvxf(result, os.path.join(folder, "out_0.tvxf"))
    frames.append("out_0.tvxf")
    return {"kind": "frame"}


def _decimals_filled(s, filled):
    """The Decimal values of s, its missing ones taken from the floats `filled` at the scale of its values."""
    import decimal

    import numpy as np

    present = [v for v in s.tolist() if isinstance(v, decimal.Decimal) and v.is_finite()]
    scale = max((-v.as_tuple().exponent for v in present), default=0)
    unit = decimal.Decimal(1).scaleb(-max(scale, 0))
    out = s.to_numpy(dtype=object, copy=True)
    for i in np.flatnonzero(s.isna().to_numpy() & filled.notna().to_numpy() & np.isfinite(filled.to_numpy())).tolist():
        out[i] = decimal.Decimal(repr(float(filled.iat[i]))).quantize(unit, rounding=decimal.ROUND_HALF_EVEN)
    return out


def op_interpolate(args, inputs, folder, frames):
    need("pandas", "python3-pandas", "Interpolation")
    method = args.get("method", "polynomial")
    if method in ("polynomial", "spline"):
        need("scipy", "python3-scipy", "Polynomial interpolation")
    df = inputs[0].copy()
    cols = args.get("columns") or []
    for c in cols:
        s = df[c]
        filled = s.astype("float64").interpolate(method=method, order=args.get("order", 2))
        if s.dtype == object:
            # An exact decimal column stays one: its values keep their digits, the filled ones are rounded to its
            # scale.
            df[c] = _decimals_filled(s, filled)
        else:
            df[c] = filled
    write_tvxf(df, os.path.join(folder, "out_0.tvxf"))
    frames.append("out_0.tvxf")
    return {"kind": "frame"}
