#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/util/cancel_token.h"

namespace tavrixcore {

class PythonError;

// What a one-shot run gave back.
struct BridgeResult {
  QJsonObject result;  // the driver's result.json
  std::vector<std::shared_ptr<const DataFrame>> frames;
  QString console_output;  // what the code printed: standard output, then standard error
  QStringList warnings;
};

// One top-level name of a Python text (parse_python).
struct PythonName {
  QString kind;  // "def" or "assign"
  QString name;
  int line = 0;
  int col = 0;
  bool literal = false;  // assignments: the right side is a literal constant
  QVariant value;        // its value (invalid for None and for non-literals)
  QString unstorable;    // a constant with no stored form: "bytes", "complex" or "ellipsis"; else empty
};

struct PythonParseResult {
  bool ok = false;
  QList<PythonName> names;            // in text order
  QString error_type, error_message;  // a syntax error: Python's class and message
  int error_line = 0, error_col = 0;
};

struct PythonProbe {
  bool ok = false;  // the interpreter answered
  QString error;
  QString python, pandas, numpy, scipy, sklearn;  // versions; empty when missing
};

// The Python side of the core: user code runs in `python__interpreter` processes started from an argument list
// (-I -X utf8, PYTHONNOUSERSITE=1), each in a fresh private working folder that is removed afterwards and in a
// process group of its own, killed on time-out, on cancellation and at application exit.
class PythonBridge {
 public:
  // The driver's entry script in CONFIG_HOME/python/ and its modules in a folder beside it named for their
  // contents, each written from the library's copy when missing or different.
  static QString script_path();
  // Versions of Python and its data packages (cached per interpreter setting).
  static PythonProbe probe();
  // Runs one operation of the driver on the input frames. Throws PythonError for failing user code,
  // OperationError with NOT_CONFIGURED for a missing interpreter or package, PythonError "TimeoutError" after
  // timeout_sec (0 = none; -1 = python__step_timeout_sec), CancelledError when cancelled or interrupted.
  static BridgeResult run(const QString& op, const QJsonObject& args,
                          const std::vector<std::shared_ptr<const DataFrame>>& inputs, int timeout_sec = -1);
  // run() hands its work to a process started ahead with the packages imported, when one waits; each serves one
  // run. stop_spares() ends those waiting (application quit; the next run starts its own again).
  static void stop_spares();
  // Starts the process for a later run of the operation now, unless one waits (never throws).
  static void prepare(const QString& op);
  static QList<qint64> spare_pids();  // the waiting ones
  // False while the process of model runs started by prepare() imports its packages; true once it has, or when
  // none runs (none started, or it could not start).
  static bool model_process_settled();
  // Reads the text with Python's parser; nothing runs (persistent session).
  static PythonParseResult parse_python(const QString& code);

  // Tagged JSON values shared with the driver: null, {"int": "5"}, {"float": "1.5"}, {"str": ...},
  // {"bool": true}, {"datetime": "..."}, {"list": [...]}.
  static QJsonValue tag(const QVariant& value);
  static QVariant untag(const QJsonValue& value);
  // A failure of the user's code as Python reports it, the class first: "KeyError: 'no_such_column' (line 3)".
  static QString error_report(const PythonError& e);
  // The address-space limit of the Python processes from the [python] memory_limit setting (0: none). A
  // setting that cannot be read takes the default, three quarters of the machine's memory.
  static qint64 memory_limit_bytes();
  // The setting in force: the one a Cloud Worker daemon was started with (SimEnv::PYTHON_MEMORY_LIMIT_ENV), else
  // the [python] memory_limit of this process's core.conf.
  static QString memory_limit_setting();
  static qint64 memory_limit_bytes(const QString& setting);
  // "12.5 GB" (or "512 MB") for a limit in bytes.
  static QString memory_size_text(qint64 bytes);
  // The exception a failed reply's "error" record stands for.
  [[noreturn]] static void throw_error(const QJsonObject& error);
};

// While alive, Python runs on this thread also stop when the token is cancelled (a closed worksheet).
class PythonCancelScope {
 public:
  explicit PythonCancelScope(CancelTokenPtr token);
  ~PythonCancelScope();
  PythonCancelScope(const PythonCancelScope&) = delete;
  PythonCancelScope& operator=(const PythonCancelScope&) = delete;
  static bool cancelled();  // the scope's token, or this thread's interruption

 private:
  CancelTokenPtr previous_;
};

}  // namespace tavrixcore
