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
  // Tags of the local images of the worker image repository. Without an installed engine, the
  // simulated list of pulled versions. Throws OperationError when the engine fails.
  QStringList list_tvx_container_image_versions() const;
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
