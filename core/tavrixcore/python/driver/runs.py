"""One-shot runs: the operations by name, a run folder's request answered in result.json, spare processes."""

import json
import os
import sys
import warnings

from .code_ops import op_interpolate, op_run_code, op_run_snippet, op_udf_column
from .model_build import op_model_build, op_model_check
from .prediction import op_model_meta, op_model_predict
from .tvxf import forget_read, read_tvxf
from .user_code import UserError, error_record, parse_python
from .wire import NotConfigured, need


QUICK_EXIT_OPS = ("model_build", "model_check")

# Written to the application's end of the standard output once result.json is written and closed: the application
# goes on from there while the interpreter tears itself down (its own files flushed, its exit handlers run).
DONE_MARK = b"\x1eTVX1 done\n"

FEATURES = {
    "run_code": "Python code steps",
    "run_snippet": "Python code steps",
    "udf_column": "User-defined functions",
    "interpolate": "Interpolation",
    "model_build": "Model building",
    "model_check": "Model building",
    "model_predict": "Model prediction",
}

OPS = {
    "run_code": op_run_code,
    "run_snippet": op_run_snippet,
    "udf_column": op_udf_column,
    "interpolate": op_interpolate,
    "model_build": op_model_build,
    "model_check": op_model_check,
    "model_predict": op_model_predict,
    "model_meta": op_model_meta,
}


_watching = False


def watch_parent():
    """Ends this process group when the process that started it is gone (a killed worker ends its builds)."""
    import signal
    import threading
    import time

    global _watching
    if _watching:
        return
    _watching = True
    parent = os.getppid()

    def loop():
        while True:
            time.sleep(0.5)
            if os.getppid() != parent:
                try:
                    os.killpg(0, signal.SIGKILL)
                finally:
                    os._exit(1)

    threading.Thread(target=loop, daemon=True).start()


def run_folder(folder, tell_done=False):
    """Answers the folder's request; with tell_done, DONE_MARK follows the whole output of the run."""
    watch_parent()
    with open(os.path.join(folder, "request.json"), encoding="utf-8") as f:
        req = json.load(f)
    result = {"status": "ok", "frames": [], "warnings": []}
    try:
        op = req["op"]
        if op == "parse_python":
            result.update(parse_python(req["args"]["code"]))
        else:
            fn = OPS.get(op)
            if fn is None:
                raise UserError({"type": "ValueError", "message": "Unknown operation '%s'" % op, "line": None, "traceback": ""})
            need("pandas", "python3-pandas", FEATURES.get(op, "Python code"))
            inputs = []
            i = 0
            while os.path.exists(os.path.join(folder, "in_%d.tvxf" % i)):
                inputs.append(read_tvxf(os.path.join(folder, "in_%d.tvxf" % i)))
                i += 1
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("default")
                result.update(fn(req.get("args", {}), inputs, folder, result["frames"]))
            result["warnings"] = [str(w.message) for w in caught]
    except NotConfigured as e:
        result = {"status": "error", "frames": [], "error": {"type": "NOT_CONFIGURED", "message": str(e), "traceback": "", "line": None}}
    except UserError as e:
        result = {"status": "error", "frames": [], "error": e.record}
    except BaseException as e:  # noqa: B902 - the driver's own failures are reported, never lost
        result = {"status": "error", "frames": [], "error": error_record(e)}
    forget_read()
    for stream in {sys.stdout, sys.stderr, sys.__stdout__, sys.__stderr__}:
        try:
            stream.flush()
        except Exception:  # noqa: B902 - a stream the code replaced or closed
            pass
    # Whole or not there: the application takes the result once the file exists.
    part = os.path.join(folder, "result.json.part")
    with open(part, "w", encoding="utf-8") as f:
        json.dump(result, f)
    os.replace(part, os.path.join(folder, "result.json"))
    if req.get("op") in QUICK_EXIT_OPS:
        # No user code ran: the interpreter's own tear-down of scikit-learn and pandas (about half a second) is
        # skipped, the result being written and flushed.
        os._exit(0)
    if tell_done:
        try:
            os.write(1, DONE_MARK)
        except OSError:
            pass  # the application waits for the end of the process instead


def import_for(kind):
    """Imports the packages the runs of the kind use; a missing one is reported by the run that needs it."""
    modules = ["numpy", "pandas"]
    if kind == "model":
        modules += ["sklearn.compose", "sklearn.ensemble", "sklearn.feature_selection", "sklearn.impute",
                    "sklearn.linear_model", "sklearn.metrics", "sklearn.model_selection", "sklearn.naive_bayes",
                    "sklearn.neighbors", "sklearn.pipeline", "sklearn.preprocessing", "sklearn.tree", "pickle",
                    "hashlib"]
    for m in modules:
        try:
            __import__(m)
        except Exception:  # noqa: B902 - a missing package is reported by the run that needs it
            pass


def zygote(kind):
    """Imports the packages once, then runs each folder named on a line of standard input in a fork of itself, in
    a process group of its own, one at a time: "ready" tells that the packages are imported, "started <pid>"
    answers when a run started, "ended <pid> <status>" once it ended. An empty read (the application closed the
    pipe) ends it."""
    import signal

    global _watching
    watch_parent()
    import_for(kind)
    sys.stdout.write("ready\n")
    sys.stdout.flush()
    for line in sys.stdin:
        folder = line.rstrip("\n")
        if not folder:
            break
        pid = os.fork()
        if pid == 0:
            try:
                os.setpgid(0, 0)
                null = os.open(os.devnull, os.O_RDONLY)
                os.dup2(null, 0)
                for fd, name in ((1, "console.out"), (2, "console.err")):
                    out = os.open(os.path.join(folder, name), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                    os.dup2(out, fd)
                # The run watches this process, its parent, as a one-shot run watches the application.
                _watching = False
                run_folder(folder)
            finally:
                os._exit(0)
        try:
            os.setpgid(pid, pid)
        except OSError:
            pass  # the fork set it already, or has ended
        sys.stdout.write("started %d\n" % pid)
        sys.stdout.flush()
        _, status = os.waitpid(pid, 0)
        try:
            os.killpg(pid, signal.SIGKILL)  # what the run left running in its group
        except OSError:
            pass
        sys.stdout.write("ended %d %d\n" % (pid, status))
        sys.stdout.flush()


def spare(kind):
    """Waits, packages imported, for the folder of one run; an empty read (the application closed the pipe) ends it."""
    watch_parent()
    import_for(kind)
    folder = sys.stdin.readline().rstrip("\n")
    if not folder:
        return
    # The code reads no more than a one-shot run's code could.
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
    os.close(null)
    run_folder(folder, tell_done=True)
