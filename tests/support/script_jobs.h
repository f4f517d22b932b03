#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace tavrix_test {

// Runs each job's script ({"script", "input", "output"}) as its command line does (argv: script, input, output),
// each in a namespace of its own, in one /usr/bin/python3 started in `dir`. Gives {output: {"rows": [[cell]]} or
// {"error": text}}, cells as the file holds them ("" for an empty one); an exit's error is its code or message.
// `problem` says why nothing ran.
inline QJsonObject run_script_jobs(const QString& dir, const QJsonArray& jobs, QString* problem) {
  static const char* const runner = R"PY(import csv, json, runpy, sys, traceback
jobs_path, ran_path = sys.argv[1:3]
out = {}
for job in json.load(open(jobs_path, encoding="utf-8")):
    sys.argv = [job["script"], job["input"], job["output"]]
    try:
        runpy.run_path(job["script"], run_name="__main__")
        with open(job["output"], newline="", encoding="utf-8") as f:
            out[job["output"]] = {"rows": list(csv.reader(f))}
    except SystemExit as e:
        out[job["output"]] = {"error": str(e.code)}
    except BaseException:
        out[job["output"]] = {"error": traceback.format_exc(limit=4)}
with open(ran_path, "w", encoding="utf-8") as f:
    json.dump(out, f)
)PY";
  const QDir d(dir);
  const auto put = [&](const QString& name, const QByteArray& bytes) {
    QFile f(d.filePath(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
  };
  if (!put(QStringLiteral("jobs.json"), QJsonDocument(jobs).toJson()) ||
      !put(QStringLiteral("runner.py"), QByteArray(runner))) {
    *problem = QStringLiteral("cannot write the jobs into ") + dir;
    return {};
  }
  QProcess py;
  py.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  py.start(QStringLiteral("/usr/bin/python3"),
           {d.filePath(QStringLiteral("runner.py")), d.filePath(QStringLiteral("jobs.json")),
            d.filePath(QStringLiteral("ran.json"))});
  if (!py.waitForFinished(600000) || py.exitCode() != 0) {
    *problem = QStringLiteral("the job runner failed (exit %1)").arg(py.exitCode());
    return {};
  }
  QFile ran(d.filePath(QStringLiteral("ran.json")));
  if (!ran.open(QIODevice::ReadOnly)) {
    *problem = QStringLiteral("the job runner wrote no ran.json");
    return {};
  }
  return QJsonDocument::fromJson(ran.readAll()).object();
}

}  // namespace tavrix_test
