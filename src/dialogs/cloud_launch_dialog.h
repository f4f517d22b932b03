#pragma once

#include <QList>
#include <memory>
#include <optional>

#include "dialogs/launch_dialog_common.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "ui_form_cloud_launch.h"
#include "widgets/tvx_dialog.h"

namespace tavrixcore {
class CloudRegion;
}

// Collects what a new AWS Cloud Worker is launched with: family and type of the region, worker version
// (image template), name, EBS disk size and automatic shutdown. It starts nothing; the caller runs it modally
// and reads the accessors after it was accepted.
class CloudLaunchDialog : public TVXDialog {
  Q_OBJECT

 public:
  CloudLaunchDialog(QWidget* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                    std::optional<QList<tavrixcore::InstanceTemplate>> instance_templates);

  std::optional<tavrixcore::CloudInstanceTypeDef> selected_cloud_instance_type_def() const;
  std::optional<tavrixcore::InstanceTemplate> selected_instance_template() const;
  // None when the box is empty or holds no integer.
  std::optional<int> entered_disk_size() const;
  // As typed, untrimmed.
  QString entered_name() const;
  bool advanced_options_on() const { return _common.advanced_options_on(); }

  Ui_CloudLaunchDialog ui;
  std::shared_ptr<tavrixcore::CloudRegion> region;

 private:
  friend class TestLaunchDialogs;

  void _create_constraints();
  void _set_defaults();
  void _load_instance_families();
  void _create_event_handlers();
  void _on_instance_family_changed();
  void _load_instance_types(const QList<tavrixcore::CloudInstanceTypeDef>& instance_types);
  void _on_instance_type_changed();
  void _on_ok();
  // Short: the item label ("2x | m5.large"); long: the HTML list of the type's features, texts escaped.
  static QString _get_instance_type_text(const tavrixcore::CloudInstanceTypeDef& instance_type, bool long_text = false);

  // Templates fitting the current type's GPU flag, newest first; none without templates.
  std::optional<QList<tavrixcore::InstanceTemplate>> _get_prepared_instance_templates() const;
  void _populate_instance_template_combobox();
  void _on_instance_template_changed();

  void _on_advanced_button() { _common.on_advanced_button(); }
  void _update_widget_visibility() { _common.update_widget_visibility(); }
  void _compare_selected_version_with_app_version_and_warn_user() {
    _common.compare_selected_version_with_app_version_and_warn_user(selected_instance_template());
  }
  void _hide_instance_type_warning_message() { _common.hide_instance_type_warning_message(); }
  void _set_auto_node_name();
  void _adjust_auto_shutdown() { _common.adjust_auto_shutdown(); }
  void _persist_auto_shutdown_minutes() { _common.persist_auto_shutdown_minutes(); }

  std::optional<QList<tavrixcore::InstanceTemplate>> _instance_templates;
  LaunchDialogCommon _common;
};
