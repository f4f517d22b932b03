#pragma once

#include <QString>
#include <QVariantMap>

namespace tavrixcore {

// Extra launch settings sent to a new Cloud Worker.
class AdditionalParams {
 public:
  static AdditionalParams create_default();
  void set_startup_script(const QString& script) { startup_script_ = script; }
  const QString& startup_script() const { return startup_script_; }
  // "startup_script", "auto_shut_down_minutes" (from the user's worker settings), "app_version".
  QVariantMap to_dict() const;

 private:
  QString startup_script_;
};

}  // namespace tavrixcore
