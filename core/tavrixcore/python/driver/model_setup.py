"""What a model build is made of: problem types, algorithms and their parameters, input columns as features."""

from .wire import NotConfigured


MODEL_ALGOS = {
    "classification": ["lr", "rf", "dt", "knn", "nb"],
    "regression": ["lr", "ridge", "rf", "dt", "knn"],
    "time_series": ["naive", "snaive", "trend", "reg"],
    "anomaly": ["iforest", "lof"],
    "clustering": ["kmeans", "agglo"],
}
MODEL_ALGO_NAMES = {
    ("classification", "lr"): "Logistic Regression", ("classification", "rf"): "Random Forest Classifier",
    ("classification", "dt"): "Decision Tree Classifier", ("classification", "knn"): "K Neighbors Classifier",
    ("classification", "nb"): "Gaussian Naive Bayes", ("regression", "lr"): "Linear Regression",
    ("regression", "ridge"): "Ridge Regression", ("regression", "rf"): "Random Forest Regressor",
    ("regression", "dt"): "Decision Tree Regressor", ("regression", "knn"): "K Neighbors Regressor",
    ("time_series", "naive"): "Naive Forecaster", ("time_series", "snaive"): "Seasonal Naive Forecaster",
    ("time_series", "trend"): "Linear Trend Forecaster",
    ("time_series", "reg"): "Regression Forecaster (trend, calendar, lags)", ("anomaly", "iforest"): "Isolation Forest",
    ("anomaly", "lof"): "Local Outlier Factor", ("clustering", "kmeans"): "K-Means Clustering",
    ("clustering", "agglo"): "Agglomerative Clustering",
}
# The share of rows an anomaly detector flags unless the setup parameters give another "contamination".
ANOMALY_SHARE = 0.01
SEASONS = {"H": 24, "D": 7, "B": 5, "W": 52, "M": 12, "MS": 12, "Q": 4, "QS": 4, "Y": 1, "YS": 1}
TOP_CATEGORIES = 50
MODEL_FORMAT = 1


class BuildFailed(Exception):
    pass


def need_sklearn():
    try:
        import sklearn  # noqa: F401
    except ImportError:
        raise NotConfigured("Model building needs scikit-learn: install python3-sklearn")


def problem_type_of(text):
    t = (text or "").strip().lower()
    aliases = {"timeseries": "time_series", "time series": "time_series", "anomaly_detection": "anomaly"}
    t = aliases.get(t, t)
    if t not in MODEL_ALGOS:
        raise BuildFailed("Unknown problem type '%s'" % text)
    return t


def chosen_algos(ptype, limit):
    allowed = MODEL_ALGOS[ptype]
    if not limit or not str(limit).strip():
        return list(allowed)
    out = []
    for code in str(limit).split(","):
        code = code.strip().split(" -")[0].strip().lower()
        if not code:
            continue
        if code not in allowed:
            raise BuildFailed("limit_to_models: '%s' is not a %s algorithm (%s)" % (code, ptype, ", ".join(allowed)))
        if code not in out:
            out.append(code)
    if not out:
        raise BuildFailed("limit_to_models names no algorithm")
    return out


def new_estimator(ptype, code, seed=42, n_clusters=4):
    from sklearn import ensemble, linear_model, naive_bayes, neighbors, tree, cluster

    if ptype == "classification":
        return {"lr": lambda: linear_model.LogisticRegression(max_iter=1000),
                "rf": lambda: ensemble.RandomForestClassifier(n_estimators=100, random_state=seed, n_jobs=-1),
                "dt": lambda: tree.DecisionTreeClassifier(random_state=seed),
                "knn": lambda: neighbors.KNeighborsClassifier(),
                "nb": lambda: naive_bayes.GaussianNB()}[code]()
    if ptype == "regression":
        return {"lr": lambda: linear_model.LinearRegression(),
                "ridge": lambda: linear_model.Ridge(),
                "rf": lambda: ensemble.RandomForestRegressor(n_estimators=100, random_state=seed, n_jobs=-1),
                "dt": lambda: tree.DecisionTreeRegressor(random_state=seed),
                "knn": lambda: neighbors.KNeighborsRegressor()}[code]()
    if ptype == "anomaly":
        return {"iforest": lambda: ensemble.IsolationForest(random_state=seed, contamination=ANOMALY_SHARE),
                "lof": lambda: neighbors.LocalOutlierFactor(novelty=True, contamination=ANOMALY_SHARE)}[code]()
    if ptype == "clustering":
        return {"kmeans": lambda: cluster.KMeans(n_clusters=n_clusters, n_init=10, random_state=seed),
                "agglo": lambda: cluster.AgglomerativeClustering(n_clusters=n_clusters)}[code]()
    return None


def param_value(v):
    # Parameters are data: JSON values, lists for tuples and sets, text for complex numbers and bytes.
    if isinstance(v, dict):
        raise BuildFailed("A parameter value cannot be a mapping")
    if isinstance(v, list):
        return [param_value(x) for x in v]
    return v


def split_params(params, ptype, codes):
    """Flat keys apply to every estimator; a key that is an algorithm code holds that algorithm's own keys."""
    shared, own = {}, {}
    for k, v in (params or {}).items():
        if isinstance(v, dict) and k in MODEL_ALGOS[ptype]:
            own[k] = {kk: param_value(vv) for kk, vv in v.items()}
        else:
            shared[k] = param_value(v)
    return shared, own


def estimator_params(cfg, ptype, codes, n_clusters):
    """The keyword arguments of every chosen estimator, each key checked against the estimator's parameters."""
    out = {}
    for field in ("setup_params", "tune_params"):
        shared, own = split_params(cfg.get(field), ptype, codes)
        for code in codes:
            est = new_estimator(ptype, code, n_clusters=n_clusters)
            known = set(est.get_params().keys()) if est is not None else set()
            kw = dict(shared)
            kw.update(own.get(code, {}))
            for k in kw:
                if not isinstance(k, str) or k not in known:
                    raise BuildFailed("%s: '%s' is not a parameter of %s (%s)" % (
                        field, k, MODEL_ALGO_NAMES[(ptype, code)], code))
            out.setdefault(code, {}).update(kw)
    return out


def holds_decimals(s):
    """An exact decimal column: decimal.Decimal values (and missing ones) in an object column."""
    import pandas as pd

    return s.dtype == object and pd.api.types.infer_dtype(s, skipna=True) == "decimal"


def column_kind(s):
    import pandas as pd

    if pd.api.types.is_bool_dtype(s):
        return "bool"
    if pd.api.types.is_datetime64_any_dtype(s):
        return "date"
    # An exact decimal is a number: the model takes it as the nearest doubles (prepare_features).
    if pd.api.types.is_numeric_dtype(s) or holds_decimals(s):
        return "num"
    return "text"


def signature_type(s):
    import pandas as pd

    if pd.api.types.is_bool_dtype(s):
        return "boolean"
    if pd.api.types.is_datetime64_any_dtype(s):
        return "datetime"
    if pd.api.types.is_integer_dtype(s):
        return "long"
    if pd.api.types.is_float_dtype(s) or holds_decimals(s):
        return "double"
    return "string"


def prepare_features(df, spec):
    """The input columns as model features: booleans 0/1, dates as year, month, day, weekday and hour."""
    import pandas as pd
    import numpy as np

    out = {}
    for name, kind in spec:
        s = df[name]
        if kind == "bool":
            out[name] = s.astype("float64") if not hasattr(s, "array") else pd.Series(
                np.where(s.isna(), np.nan, s.astype(object) == True), index=s.index).astype("float64")  # noqa: E712
        elif kind == "date":
            d = pd.to_datetime(s, errors="coerce")
            if getattr(d.dt, "tz", None) is not None:
                d = d.dt.tz_convert(None)
            for part in ("year", "month", "day", "weekday", "hour"):
                out["%s__%s" % (name, part)] = getattr(d.dt, part).astype("float64")
        elif kind == "num":
            out[name] = pd.to_numeric(s, errors="coerce").astype("float64")
        else:
            out[name] = s.astype(object).where(s.notna(), None).map(lambda v: None if v is None else str(v))
    return pd.DataFrame(out, index=df.index)


def feature_transformer(features):
    from sklearn.compose import ColumnTransformer
    from sklearn.impute import SimpleImputer
    from sklearn.pipeline import Pipeline
    from sklearn.preprocessing import OneHotEncoder, StandardScaler

    nums = [c for c in features.columns if features[c].dtype != object]
    texts = [c for c in features.columns if features[c].dtype == object]
    parts = []
    if nums:
        parts.append(("num", Pipeline([("impute", SimpleImputer(strategy="median")), ("scale", StandardScaler())]), nums))
    if texts:
        parts.append(("text", Pipeline([
            ("impute", SimpleImputer(strategy="constant", fill_value="missing", missing_values=None)),
            # The first category dropped: linear models stay identifiable (no huge cancelling coefficients).
            ("onehot", OneHotEncoder(handle_unknown="infrequent_if_exist", max_categories=TOP_CATEGORIES + 1,
                                     sparse_output=False, drop="first"))]), texts))
    return ColumnTransformer(parts, remainder="drop", sparse_threshold=0)
