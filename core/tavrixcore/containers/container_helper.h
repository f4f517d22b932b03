#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tavrixcore {

// Local container engine (docker or podman, from the configuration). Everything except
// pull_image() runs the engine or reads files: background jobs only.
class ContainerHelper {
 public:
  ContainerHelper();
  explicit ContainerHelper(QString engine);  // "docker" or "podman"

  const QString& engine() const { return engine_; }
  // Full path of the engine's executable; "" when it is not installed.
  QString engine_path() const;

  // "<engine> info" within 10 s: false when its daemon does not answer. Throws OperationError
  // (NOT_CONFIGURED) when no engine is installed.
  bool container_is_running() const;
  // The worker versions a launch can start. Launches start simulated workers only (no container is ever run),
  // so these are the simulated versions whatever images the engine holds. Throws Error when the catalogue
  // cannot be read.
  QStringList list_tvx_container_image_versions() const;
  // "Workers here are simulated: <why>", the why from the engine's state (runs the engine: background only).
  QString simulated_workers_note() const;
  // The catalogue's pulled versions, then its newest version for this build's workers when not among them.
  // Throws Error when the catalogue cannot be read.
  static QStringList simulated_image_versions();
  // (newest version suitable for app_version, a newer version that needs a newer application or none),
  // from the local catalogue file. Throws Error when the catalogue cannot be read.
  std::pair<QString, std::optional<QString>> get_image_tags(const QString& app_version) const;
  // Checks "<docker|podman> pull <image>:<tag>" and runs it in a terminal window (argument list,
  // no shell). Throws InvalidInputError for any other command, Error when no terminal exists.
  void pull_image(const QString& command) const;

  // CONFIG_HOME/sim/container_images.json, written with the default catalogue when absent.
  static QString catalogue_path();
  // (engine, image reference) of a valid pull command; throws InvalidInputError otherwise.
  static std::pair<QString, QString> parse_pull_command(const QString& command);

  static constexpr int ENGINE_TIMEOUT_MS = 10000;

 private:
  QString engine_;
};

}  // namespace tavrixcore
