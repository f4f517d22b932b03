/*
 * Sends Python source to the shared session as small JSON requests tagged by an "op" field, and
 * turns a reply that is not ok into a thrown error, so the methods above it handle success alone.
 */
#include "tavrixcore/dataprep/script_namespace.h"

#include <QJsonObject>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/python/python_session.h"

namespace tavrixcore {

namespace {

// A reply without an "ok" field also counts as failed, because a missing JSON value converts to
// false.
QJsonObject ask(const QJsonObject& req) {
  const QJsonObject r = PythonSession::instance().request(req, core_conf_glbl().python__udf_timeout_sec.get());
  if (!r.value(QStringLiteral("ok")).toBool()) PythonBridge::throw_error(r.value(QStringLiteral("error")).toObject());
  return r;
}

}  // namespace

void ScriptNamespace::exec(const QString& code) {
  ask(QJsonObject{{QStringLiteral("op"), QStringLiteral("exec")}, {QStringLiteral("code"), code}});
}

QString ScriptNamespace::eval_text(const QString& expression) {
  return ask(QJsonObject{{QStringLiteral("op"), QStringLiteral("eval")}, {QStringLiteral("expression"), expression}})
      .value(QStringLiteral("text"))
      .toString();
}

bool ScriptNamespace::available() {
  const PythonProbe p = PythonBridge::probe();
  return p.ok && !p.pandas.isEmpty();
}

// Built on the first call; C++ makes that initialisation thread-safe.
ScriptNamespace& script_namespace_glbl() {
  static ScriptNamespace ns;
  return ns;
}

}  // namespace tavrixcore
