#pragma once

#include <QList>
#include <memory>
#include <optional>

#include "dialogs/launch_dialog_common.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "ui_form_k8s_launch.h"
#include "widgets/tvx_dialog.h"

namespace tavrixcore {
class CloudRegion;
}

// Collects how a new Cloud Worker starts as a container on a Kubernetes service region: image template
// (with its extension and startup script), size, name and automatic shutdown. It starts nothing; the caller
// runs it modally and reads the accessors after it was accepted. A caller may add a subtitle and the
// extension it needs; the first template carrying that extension is then chosen.
class K8sLaunchDialog : public TVXDialog {
  Q_OBJECT

 public:
  inline static const QString USE_LARGER_CAPACITY = QStringLiteral("Larger capacity");
  inline static const QString ALTERNATIVES_URL = QStringLiteral("https://tavrix.ai/docs/cloud-workers/alternatives");

  K8sLaunchDialog(QWidget* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                  std::optional<QList<tavrixcore::InstanceTemplate>> instance_templates,
                  std::optional<QList<tavrixcore::CloudInstanceTypeDef>> instance_types, const QString& subtitle = {},
                  bool highlight_subtitle = true, const QString& extension_requested = {});

  std::optional<tavrixcore::InstanceTemplate> selected_instance_template() const;
  // None for "Larger capacity" or an empty list.
  std::optional<tavrixcore::CloudInstanceTypeDef> selected_instance_type() const;
  // The editor's text, untrimmed; none when empty.
  std::optional<QString> startup_script() const;
  // As typed, untrimmed.
  QString entered_name() const;
  bool advanced_options_on() const { return _common.advanced_options_on(); }
  bool has_extension() const { return extension && !extension->isEmpty(); }

  Ui_K8sLaunchDialog ui;
  std::shared_ptr<tavrixcore::CloudRegion> region;
  QString subtitle;
  bool highlight_subtitle = true;
  QString extension_requested;
  // Extension of the current template.
  std::optional<QString> extension;

 private:
  friend class TestLaunchDialogs;

  void _set_defaults();
  void _create_event_handlers();
  void _on_ok();
  void _load_instance_templates();
  static QString _get_instance_template_user_friendly_text(const tavrixcore::InstanceTemplate& instance_template);
  void _load_instance_types();
  void _on_instance_type_changed();
  void _select_gpu_instance_template();
  static QString _get_instance_type_text(const tavrixcore::CloudInstanceTypeDef& instance_type);
  // The text after the first "-" of the image name (the last "/" segment, before its tag); none without "-".
  static std::optional<QString> _get_extension_name(const tavrixcore::InstanceTemplate& instance_template);
  static QString _get_extension_friendly_name(const QString& extension);
  void _update_extensions(const tavrixcore::InstanceTemplate& selected_instance_template);
  void _on_instance_template_changed();
  void _handle_extras();
  // OK needs a size and a template the version check lets through.
  void _update_ok_button();

  void _on_advanced_button() { _common.on_advanced_button(); }
  void _update_widget_visibility() { _common.update_widget_visibility(); }
  void _compare_selected_version_with_app_version_and_warn_user() {
    _template_acceptable =
        _common.compare_selected_version_with_app_version_and_warn_user(selected_instance_template());
  }
  void _hide_instance_type_warning_message() { _common.hide_instance_type_warning_message(); }
  void _set_auto_node_name();
  void _adjust_auto_shutdown() { _common.adjust_auto_shutdown(); }
  void _persist_auto_shutdown_minutes() { _common.persist_auto_shutdown_minutes(); }

  std::optional<QList<tavrixcore::InstanceTemplate>> _instance_templates;
  std::optional<QList<tavrixcore::CloudInstanceTypeDef>> _instance_types;
  bool _template_acceptable = true;
  LaunchDialogCommon _common;
};
