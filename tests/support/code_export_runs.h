#pragma once

// Files of the shapes the delimited reader leaves lines out of, and running exported code with /usr/bin/python3.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <functional>

namespace tavrix_test {

inline QByteArray many_rows(const QByteArray& head, int n, const std::function<QByteArray(int)>& row) {
  QByteArray b = head;
  for (int i = 0; i < n; ++i) b += row(i) + '\n';
  return b;
}

// 300 rows below `titles` comment lines, and among them a comment line on the file's line `first` and every `every`
// lines on (none where `first` is 0).
inline QByteArray commented(int titles, int first, int every = 51) {
  QByteArray b;
  for (int k = 0; k < titles; ++k) b += "# title comment " + QByteArray::number(k + 1) + '\n';
  b += "id,name,n\n";
  qint64 line = titles + 1;
  for (int i = 0; i < 300; ++i) {
    if (first > 0 && (line + 1 - first) % every == 0 && line + 1 >= first) {
      b += "# checkpoint\n";
      ++line;
    }
    b += QByteArray::number(i + 1) + ",name " + QByteArray::number(i) + "," + QByteArray::number(i % 7) + '\n';
    ++line;
  }
  return b;
}

// 100 rows, the 25th (or the rows `at`) with a quote left open when `stray`.
inline QByteArray stray_quote(bool stray, const QList<int>& at = {24}) {
  return many_rows("id,name,amount\n", 100, [stray, at](int i) {
    return stray && at.contains(i)
               ? QByteArray::number((i + 1) * 1000) + ",\"broken, field," + QByteArray::number((i + 1) * 10000)
               : QByteArray::number(i + 1) + ",name " + QByteArray::number(i) + "," + QByteArray::number(i * 10);
  });
}

// A dump of 20 rows of tabs without a header (MySQL's INTO OUTFILE), the note of each row in `at` over two lines by
// a backslash before the line end.
inline QByteArray escaped_line_ends(const QList<int>& at) {
  return many_rows("", 20, [at](int i) {
    const QByteArray n = QByteArray::number(i);
    return QByteArray::number(i + 1) + '\t' + (at.contains(i) ? "first\\\nsecond " : "note ") + n + "\tName" + n;
  });
}

// A report: two title lines and a blank one above the header, `rows` regions, and with `footer` their total below a
// blank line (`Total,60,601.5` under three).
inline QByteArray report(int rows, bool footer, const QByteArray& quarter = "Q1") {
  QByteArray b = "Sales report " + quarter + " 2024\nGenerated 2024-04-01\n\nregion,units,revenue\n";
  int units = 0, revenue = 0;
  for (int i = 0; i < rows; ++i) {
    units += (i + 1) * 10;
    revenue += (i + 1) * 100;
    b += "region " + QByteArray::number(i + 1) + "," + QByteArray::number((i + 1) * 10) + "," +
         QByteArray::number((i + 1) * 100) + ".5\n";
  }
  const int halves = revenue * 2 + rows;  // each row's .5
  if (footer)
    b += "\nTotal," + QByteArray::number(units) + "," + QByteArray::number(halves / 2) + (halves % 2 ? ".5" : ".0") +
         '\n';
  return b;
}

// 120 orders below `titles` comment lines, with a checkpoint comment every 30 lines from line `first` (none where
// 0), a quote left open in the rows `stray` and with `footer` a total below a blank line.
inline QByteArray orders(int titles, int first, const QList<int>& stray, bool footer) {
  QByteArray b;
  for (int k = 0; k < titles; ++k) b += "# orders export, part " + QByteArray::number(k + 1) + '\n';
  b += "id,name,amount\n";
  qint64 line = titles + 1, total = 0;
  for (int i = 0; i < 120; ++i) {
    if (first > 0 && line + 1 >= first && (line + 1 - first) % 30 == 0) {
      b += "# checkpoint\n";
      ++line;
    }
    total += (i + 1) * 10;
    b += stray.contains(i)
             ? QByteArray::number(i + 1) + ",\"broken, field," + QByteArray::number((i + 1) * 10)
             : QByteArray::number(i + 1) + ",name " + QByteArray::number(i) + "," + QByteArray::number((i + 1) * 10);
    b += '\n';
    ++line;
  }
  if (footer) b += "\nTotal,," + QByteArray::number(total) + "\n";
  return b;
}

// A paged export: the header repeated every 40 rows.
inline QByteArray paged(int every) {
  return many_rows("id,name,n\n", 120, [every](int i) {
    return (i > 0 && i % every == 0 ? QByteArray("id,name,n\n") : QByteArray()) + QByteArray::number(i + 1) + ",n" +
           QByteArray::number(i) + "," + QByteArray::number(i % 5);
  });
}

inline void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs Python with the given arguments in `cwd`; the error output when it fails.
inline QString python(const QStringList& args, const QString& cwd) {
  QProcess py;
  py.setWorkingDirectory(cwd);
  py.start("/usr/bin/python3", args);
  if (!py.waitForFinished(120000)) return QStringLiteral("python3 did not finish");
  return py.exitCode() == 0 ? QString() : QString::fromUtf8(py.readAllStandardError().right(3000));
}

// One /usr/bin/python3 that runs script after script as a user runs each (pandas and Dask are imported once): a
// library with its path alone on its command line, or a notebook's code cells in order in one namespace, in `cwd`.
// Modules loaded from the script's folder are forgotten after it.
class ScriptRunner {
 public:
  static ScriptRunner& instance() {
    static auto* runner = new ScriptRunner;  // left to the end of the process, whose exit ends the python3
    return *runner;
  }

  // The error output when the script fails.
  QString run(const QString& path, const QString& cwd, bool notebook) {
    if (py_.state() != QProcess::Running) {
      py_.setStandardErrorFile(QProcess::nullDevice());
      py_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(SERVE)});
      if (!py_.waitForStarted(30000)) return QStringLiteral("python3 did not start");
    }
    const QJsonObject job{{"path", path}, {"cwd", cwd}, {"notebook", notebook}};
    py_.write(QJsonDocument(job).toJson(QJsonDocument::Compact) + '\n');
    while (!py_.canReadLine())
      if (!py_.waitForReadyRead(120000)) {
        py_.kill();
        py_.waitForFinished(5000);
        return QStringLiteral("python3 did not finish ") + path;
      }
    return QJsonDocument::fromJson(py_.readLine()).object().value(QStringLiteral("error")).toString();
  }

 private:
  static constexpr const char* SERVE = R"PY(import contextlib, io, json, os, runpy, sys, traceback
reply = os.fdopen(os.dup(1), "w", encoding="utf-8")
os.dup2(2, 1)
while True:
    line = sys.stdin.readline()
    if not line:
        break
    job = json.loads(line)
    os.chdir(job["cwd"])
    folder = os.path.dirname(os.path.abspath(job["path"]))
    kept_path, kept_argv, kept_modules = list(sys.path), sys.argv, set(sys.modules)
    out, err = io.StringIO(), ""
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            if job["notebook"]:
                with open(job["path"], encoding="utf-8") as f:
                    nb = json.load(f)
                scope = {"__name__": "__main__"}
                for cell in nb["cells"]:
                    if cell["cell_type"] == "code":
                        exec(compile("".join(cell["source"]), "cell", "exec"), scope)
            else:
                sys.argv = [job["path"]]
                sys.path.insert(0, folder)
                runpy.run_path(job["path"], run_name="__main__")
    except SystemExit as e:
        if e.code not in (None, 0):
            err = out.getvalue()[-2000:] + str(e.code)
    except BaseException:
        err = out.getvalue()[-2000:] + traceback.format_exc()[-3000:]
    sys.path[:], sys.argv = kept_path, kept_argv
    for name in set(sys.modules) - kept_modules:
        where = getattr(sys.modules[name], "__file__", None) or ""
        if where.startswith(folder):
            del sys.modules[name]
    reply.write(json.dumps({"error": err}) + "\n")
    reply.flush()
)PY";
  QProcess py_;
};

// The first line where two texts differ, for the message.
inline QString first_difference(const QByteArray& got, const QByteArray& want) {
  const QList<QByteArray> a = got.split('\n'), b = want.split('\n');
  for (qsizetype k = 0; k < std::max(a.size(), b.size()); ++k)
    if (a.value(k) != b.value(k))
      return QStringLiteral("line %1: %2 where Export Data has %3")
          .arg(k + 1)
          .arg(QString::fromUtf8(a.value(k)), QString::fromUtf8(b.value(k)));
  return QString();
}

}  // namespace tavrix_test
