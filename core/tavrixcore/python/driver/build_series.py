"""The build stages of a time series: the forecasters chosen on a validation tail of the training periods,
the chosen one scored on the held-out last periods, then refit on all periods."""

from .forecast import ts_fit, ts_forecast, ts_freq_key, ts_frequency, ts_series, undated_note
from .model_setup import MODEL_ALGO_NAMES, SEASONS, BuildFailed
from .training import SMALL_TEST_ROWS, BuildRun, counted


class SeriesSplit:
    """The periods of the series: [0, fit_end) fit the search's forecasters, [fit_end, cut) validate them
    (val periods), [cut, end) are held out for the score."""

    def __init__(self, n):
        self.cut = max(2, int(round(n * 0.8)))
        self.fit_end = max(2, self.cut - max(1, int(round(self.cut * 0.2))))
        self.val = self.cut - self.fit_end


def inputs(tr, job):
    """The dated values of the target (job.t, job.y) and their frequency. Raises BuildFailed without a time
    column, with fewer than five dated rows or dates of no regular step."""
    df, time_col = job.df, job.time_col
    if not time_col or time_col not in df.columns:
        raise BuildFailed("The time column '%s' does not exist" % (time_col or ""))
    job.t, job.y = ts_series(df, time_col, job.target, None)
    job.undated = undated_note({"time_col": time_col}, df)
    if job.undated:
        tr.log(job.undated)
    if len(job.y) < 5:
        raise BuildFailed("Too few dated rows to build a time series model: %d" % len(job.y))
    job.freq, job.freq_note = ts_frequency(job.cfg.get("time_frequency"), job.t)
    tr.log("Frequency: %s" % job.freq_note)
    job.season = SEASONS.get(ts_freq_key(job.freq), 1)


def runs(job):
    return [BuildRun(job.codes, job.params)]


def split(job, run):
    return SeriesSplit(len(job.y))


def choose(tr, job, run, parts):
    """The code of the forecaster with the least mean absolute error on the validation periods, each fit on
    the periods before them."""
    import numpy as np

    t, y = job.t, job.y
    results = []
    for i, code in enumerate(run.codes):
        m = ts_fit(code, y.iloc[:parts.fit_end], job.season, t.iloc[:parts.fit_end], job.freq)
        fc = ts_forecast(m, parts.val, t.iloc[parts.fit_end:parts.cut])
        mae = float(np.mean(np.abs(np.array(fc) - y.iloc[parts.fit_end:parts.cut].values)))
        results.append((code, mae))
        tr.log("%s (%s): mean absolute error %.4f on the %d validation periods (model search)" % (
            MODEL_ALGO_NAMES[(job.ptype, code)], code, mae, parts.val))
        tr.percent(10 + 75.0 * (i + 1) / len(run.codes))
    code, _ = min(results, key=lambda r: r[1])
    return code


def score(tr, job, run, parts, code):
    """The chosen forecaster, fit on the periods before the held-out ones, scored on them; the score and its
    note go to the build state and the job (job.note). Returns the code."""
    import numpy as np

    t, y, cut = job.t, job.y, parts.cut
    held = len(y) - cut
    m = ts_fit(code, y.iloc[:cut], job.season, t.iloc[:cut], job.freq)
    fc = ts_forecast(m, held, t.iloc[cut:])
    test_score = float(np.mean(np.abs(np.array(fc) - y.iloc[cut:].values))) if held else 0.0
    tr.state["score"] = test_score
    tr.state["final_model"] = code
    if m.get("terms"):
        tr.log("Calendar terms: %s" % ", ".join(term for term, _ in m["terms"]))
    tr.log("Best model: %s (%s): mean absolute error %.4f on the last %d periods held out" % (
        MODEL_ALGO_NAMES[(job.ptype, code)], code, test_score, held))
    freq_note = job.freq_note
    job.note = (
        "Mean absolute error of a %s-period forecast on the last %s periods held out (%s to %s); the "
        "forecaster chosen among %d on the %s periods before them, each fit on the %s periods before "
        "those; refit on all %s periods. %s" % (
            counted(held), counted(held), t.iloc[cut].date().isoformat() if held else "",
            t.iloc[-1].date().isoformat(), len(job.codes), counted(parts.val), counted(parts.fit_end),
            counted(len(y)), freq_note[0].upper() + freq_note[1:]))
    if held < SMALL_TEST_ROWS:
        job.note += ". Only %s periods were held out: the score is uncertain" % counted(held)
    return code


def refit(tr, job, run, parts, code):
    """The chosen forecaster refit on every period becomes the model, with what a forecast continues from."""
    job.model.update(algo=code, ts=ts_fit(code, job.y, job.season, job.t, job.freq), freq=job.freq,
                     time_col=job.time_col, last_time=job.t.iloc[-1].isoformat())


def final_note(job):
    return ". ".join(n for n in (job.note, getattr(job, "undated", None)) if n)
