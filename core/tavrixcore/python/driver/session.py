"""The persistent session that answers the application's requests line by line, and the modes of the driver."""

import contextlib
import io
import json
import sys
import warnings

from .runs import run_folder, spare, zygote
from .user_code import USER_FILE, UserError, call_user, error_record, exec_user, fresh_namespace, parse_python
from .wire import OUTPUT_CAP, NotConfigured, need, probe, reply, tag, untag


class Session:
    def __init__(self):
        self.ns = None

    def namespace(self):
        if self.ns is None:
            need("pandas", "python3-pandas", "Python code")
            self.ns = fresh_namespace()
        return self.ns

    def handle(self, req):
        op = req.get("op")
        if op == "ping":
            return {"ok": True}
        if op == "parse":
            return parse_python(req["code"])
        out, err = io.StringIO(), io.StringIO()
        try:
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                if op == "warm":
                    self.namespace()
                    res = {"ok": True}
                elif op == "exec":
                    exec_user(req["code"], self.namespace())
                    res = {"ok": True}
                elif op == "eval":
                    ns = self.namespace()
                    try:
                        code = compile(req["expression"], USER_FILE, "eval")
                        value = eval(code, ns)
                    except BaseException as e:  # noqa: B902
                        raise UserError(error_record(e))
                    res = {"ok": True, "text": str(value)}
                elif op == "udf_eval":
                    ns = self.namespace()
                    for src in req.get("sources", []):
                        exec_user(src, ns)
                    fn = ns.get(req["function"])
                    if not callable(fn):
                        raise UserError({"type": "NameError", "message": "name '%s' is not defined" % req["function"], "line": None, "traceback": ""})
                    args = [untag(a) for a in req.get("args", [])]
                    with warnings.catch_warnings():
                        if req.get("warnings_as_errors", True):
                            warnings.simplefilter("error")
                        res = {"ok": True, "value": tag(call_user(fn, *args))}
                else:
                    res = {"ok": False, "error": {"type": "ValueError", "message": "Unknown request '%s'" % op}}
        except NotConfigured as e:
            res = {"ok": False, "error": {"type": "NOT_CONFIGURED", "message": str(e), "traceback": "", "line": None}}
        except UserError as e:
            res = {"ok": False, "error": e.record}
        res["stdout"] = out.getvalue()[:OUTPUT_CAP]
        res["stderr"] = err.getvalue()[:OUTPUT_CAP]
        return res

    def loop(self):
        reply({"ready": True})
        for line in sys.stdin:
            if not line.startswith("TVX1 "):
                continue
            try:
                req = json.loads(line[5:])
            except ValueError:
                continue
            try:
                res = self.handle(req)
            except BaseException as e:  # noqa: B902 - the loop answers every request
                res = {"ok": False, "error": error_record(e)}
            res["id"] = req.get("id")
            reply(res)


def main(argv):
    mode = argv[1] if len(argv) > 1 else ""
    if mode == "probe":
        reply(probe())
        return 0
    if mode == "run" and len(argv) > 2:
        run_folder(argv[2], tell_done=True)
        return 0
    if mode == "spare" and len(argv) > 2:
        spare(argv[2])
        return 0
    if mode == "zygote" and len(argv) > 2:
        zygote(argv[2])
        return 0
    if mode == "session":
        Session().loop()
        return 0
    sys.stderr.write("usage: tavrix_bridge.py probe | run <folder> | spare <kind> | zygote <kind> | session\n")
    return 2
