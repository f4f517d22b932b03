#include "tavrixcore/containers/container_helper.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/safe_write.h"
#include "tavrixcore/util/version_util.h"

namespace tavrixcore {

namespace {

struct RunOutput {
  bool started = false;
  bool finished = false;
  int exit_code = -1;
  QString out;
  QString err;
};

RunOutput run(const QString& program, const QStringList& args, int timeout_ms) {
  RunOutput r;
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  p.start();
  r.started = p.waitForStarted(timeout_ms);
  if (!r.started) return r;
  p.closeWriteChannel();
  r.finished = p.waitForFinished(timeout_ms);
  if (!r.finished) {
    p.kill();
    p.waitForFinished(1000);
    return r;
  }
  r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

OperationError engine_error(const QString& msg, const QString& details = {},
                            OPResultErrorCode code = OPResultErrorCode::INTERNAL) {
  return OperationError(OPResult::fail(msg, details, code));
}

// Lists only the version this build's workers run: no newer version is claimed that does not exist.
QJsonObject default_catalogue() {
  return QJsonObject{
      {QStringLiteral("pulled_versions"), QJsonArray{}},
      {QStringLiteral("catalogue"),
       QJsonArray{QJsonObject{{QStringLiteral("version"), CoreDef::APP_VERSION_FOR_WORKERS},
                              {QStringLiteral("min_app_version"), CoreDef::APP_VERSION_FOR_WORKERS}}}},
  };
}

QJsonObject read_catalogue() {
  const QString path = ContainerHelper::catalogue_path();
  QFile f(path);
  if (!f.exists()) {
    QDir().mkpath(QFileInfo(path).path());
    SafeWrite::write_file(path, QJsonDocument(default_catalogue()).toJson());
  }
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Could not read the container image catalogue %1").arg(path), f.errorString());
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject())
    throw Error(QStringLiteral("The container image catalogue %1 is not valid JSON").arg(path), err.errorString());
  return doc.object();
}

}  // namespace

ContainerHelper::ContainerHelper()
    : ContainerHelper(core_conf_glbl().container__engine.get().value_or(QStringLiteral("docker"))) {}

ContainerHelper::ContainerHelper(QString engine) : engine_(std::move(engine).trimmed().toLower()) {
  if (engine_ != QLatin1String("docker") && engine_ != QLatin1String("podman")) engine_ = QStringLiteral("docker");
}

QString ContainerHelper::engine_path() const { return QStandardPaths::findExecutable(engine_); }

QString ContainerHelper::catalogue_path() {
  return QDir(CoreDef::CONFIG_HOME()).filePath(QStringLiteral("sim/container_images.json"));
}

bool ContainerHelper::container_is_running() const {
  const QString exe = engine_path();
  if (exe.isEmpty())
    throw engine_error(QStringLiteral("No container engine is installed (%1 was not found)").arg(engine_), {},
                       OPResultErrorCode::NOT_CONFIGURED);
  const RunOutput r = run(exe, {QStringLiteral("info")}, ENGINE_TIMEOUT_MS);
  return r.started && r.finished && r.exit_code == 0;
}

QStringList ContainerHelper::simulated_image_versions() {
  QStringList out;
  const QJsonObject catalogue = read_catalogue();
  for (const auto& v : catalogue.value(QStringLiteral("pulled_versions")).toArray())
    if (!v.toString().isEmpty() && !out.contains(v.toString())) out << v.toString();
  try {
    const QString latest =
        ContainerHelper(QStringLiteral("docker")).get_image_tags(CoreDef::APP_VERSION_FOR_WORKERS).first;
    if (!latest.isEmpty() && !out.contains(latest)) out << latest;
  } catch (const Error&) {
    // No catalogue version suits this build: the pulled versions stand alone.
  }
  return out;
}

QStringList ContainerHelper::list_tvx_container_image_versions() const { return simulated_image_versions(); }

QString ContainerHelper::simulated_workers_note() const {
  QString why = QStringLiteral("no container engine is installed");
  if (!engine_path().isEmpty())
    why = container_is_running() ? QStringLiteral("this version does not start real containers")
                                 : QStringLiteral("no container engine is running");
  return QStringLiteral("Workers here are simulated: ") + why + QLatin1Char('.');
}

std::pair<QString, std::optional<QString>> ContainerHelper::get_image_tags(const QString& app_version) const {
  const auto app = parse_version(app_version);
  if (!app) throw InvalidInputError(QStringLiteral("Not a version number: %1").arg(app_version));
  std::optional<QVersionNumber> best, newer;
  QString best_text, newer_text;
  for (const auto& e : read_catalogue().value(QStringLiteral("catalogue")).toArray()) {
    const QJsonObject o = e.toObject();
    const QString text = o.value(QStringLiteral("version")).toString();
    const auto v = parse_version(text);
    const auto min_app = parse_version(o.value(QStringLiteral("min_app_version")).toString());
    if (!v) continue;
    if (!min_app || *min_app <= *app) {
      if (!best || *v > *best) best = v, best_text = text;
    } else if (!newer || *v > *newer) {
      newer = v, newer_text = text;
    }
  }
  if (best_text.isEmpty())
    throw Error(QStringLiteral("No worker image version suits application version %1").arg(app_version));
  if (newer && *newer > *best) return {best_text, newer_text};
  return {best_text, std::nullopt};
}

std::pair<QString, QString> ContainerHelper::parse_pull_command(const QString& command) {
  // Registry host (with an optional port) and path components, then the tag.
  static const QRegularExpression pull(
      QStringLiteral(R"(^\s*(?<engine>docker|podman)\s+pull\s+)"
                     R"((?<image>(?:[a-z0-9]+(?:[._-][a-z0-9]+)*(?::[0-9]{1,5})?/)*[a-z0-9]+(?:[._-][a-z0-9]+)*))"
                     R"(:(?<tag>[A-Za-z0-9_.-]{1,128})\s*$)"));
  const auto m = pull.match(command);
  if (!m.hasMatch()) throw InvalidInputError(QStringLiteral("Not a container image pull command: %1").arg(command));
  return {m.captured(QStringLiteral("engine")),
          m.captured(QStringLiteral("image")) + QLatin1Char(':') + m.captured(QStringLiteral("tag"))};
}

void ContainerHelper::pull_image(const QString& command) const {
  const auto [engine, image] = parse_pull_command(command);
  const QStringList pull_args = {engine, QStringLiteral("pull"), image};
  const QList<QPair<QString, QStringList>> terminals = {
      {QStringLiteral("x-terminal-emulator"), QStringList{QStringLiteral("-e")} + pull_args},
      {QStringLiteral("gnome-terminal"), QStringList{QStringLiteral("--")} + pull_args},
      {QStringLiteral("konsole"), QStringList{QStringLiteral("-e")} + pull_args},
      {QStringLiteral("xterm"), QStringList{QStringLiteral("-e")} + pull_args},
  };
  for (const auto& [program, args] : terminals) {
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) continue;
    if (QProcess::startDetached(exe, args)) return;
  }
  throw Error(QStringLiteral("No terminal program was found to run: %1").arg(pull_args.join(QLatin1Char(' '))));
}

}  // namespace tavrixcore
