"""The driver's side of the wire: reply records, the packages it needs and the tagged values of requests."""

import json
import math
import sys

RS = "\x1eTVX1 "
OUTPUT_CAP = 1 << 20

_real_stdout = sys.stdout


def reply(obj):
    _real_stdout.write(RS + json.dumps(obj, ensure_ascii=True) + "\n")
    _real_stdout.flush()


# ---- packages


class NotConfigured(Exception):
    pass


def need(module, package, feature):
    try:
        return __import__(module)
    except ImportError:
        raise NotConfigured("%s need %s: install %s" % (feature, module, package))


def version_of(module):
    try:
        return getattr(__import__(module), "__version__", "")
    except Exception:
        return None


def probe():
    return {
        "python": "%d.%d.%d" % sys.version_info[:3],
        "pandas": version_of("pandas"),
        "numpy": version_of("numpy"),
        "scipy": version_of("scipy"),
        "sklearn": version_of("sklearn"),
    }


# ---- tagged values


def tag(v):
    import numpy as np

    if v is None:
        return None
    if isinstance(v, (bool, np.bool_)):
        return {"bool": bool(v)}
    if isinstance(v, (int, np.integer)):
        return {"int": str(int(v))}
    if isinstance(v, (float, np.floating)):
        f = float(v)
        if math.isnan(f):
            return None
        return {"float": repr(f)}
    if isinstance(v, str):
        return {"str": v}
    if isinstance(v, (list, tuple)):
        return {"list": [tag(x) for x in v]}
    try:
        import pandas as pd

        if v is pd.NaT or v is pd.NA:
            return None
        if isinstance(v, pd.Timestamp):
            return {"datetime": v.isoformat()}
    except ImportError:
        pass
    return {"str": str(v)}


def untag(t):
    if t is None:
        return None
    if "bool" in t:
        return bool(t["bool"])
    if "int" in t:
        return int(t["int"])
    if "float" in t:
        return float(t["float"])
    if "str" in t:
        return t["str"]
    if "list" in t:
        return [untag(x) for x in t["list"]]
    if "datetime" in t:
        import pandas as pd

        return pd.Timestamp(t["datetime"])
    raise ValueError("Unknown value tag %r" % (t,))
