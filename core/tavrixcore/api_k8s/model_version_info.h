#pragma once

#include <QString>

namespace tavrixcore {

// Which version of a registered model: "@latest", "@production", "@staging" or "v<version>".
struct ModelVersionInfo {
  QString version_tag;

  static ModelVersionInfo create_latest() { return {QStringLiteral("@latest")}; }
  static ModelVersionInfo create_production() { return {QStringLiteral("@production")}; }
  static ModelVersionInfo create_staging() { return {QStringLiteral("@staging")}; }
  static ModelVersionInfo create_version(int version) { return {QStringLiteral("v%1").arg(version)}; }

  bool operator==(const ModelVersionInfo&) const = default;
};

}  // namespace tavrixcore
