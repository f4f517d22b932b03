#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>
#include <QVersionNumber>
#include <optional>

#include "tavrixcore/cloud_def/instance_template.h"

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QToolButton;

// Automatic worker names: the prefix and the core configuration's counter plus one. The launches raise the
// counter; the dialogs only read it.
class WorkerNodeNamer {
 public:
  static QString get_auto_node_name();
};

// What the two launch dialogs share, over the widgets of the same names in both forms: the advanced-options
// panel, the version warnings of the chosen image template, the size warning, the automatic shutdown minutes.
// Each dialog owns one and forwards its same-named operations to it.
class LaunchDialogCommon {
 public:
  struct Widgets {
    QDialog* dialog = nullptr;
    QToolButton* advanced_button = nullptr;
    QWidget* advanced_options_widget = nullptr;
    QLabel* instance_template_warning_label = nullptr;
    QLabel* instance_type_warning_label = nullptr;
    QCheckBox* auto_shutdown_check = nullptr;
    QLineEdit* auto_shutdown_line_edit = nullptr;
    QDialogButtonBox* button_box = nullptr;
  };

  enum class VersionVerdict { FITS, UPGRADE_RECOMMENDED, APP_TOO_OLD, UNREADABLE_MINIMUM };
  struct VersionCheck {
    VersionVerdict verdict = VersionVerdict::FITS;
    QString message;  // the warning to show; empty for FITS
  };

  explicit LaunchDialogCommon(const Widgets& widgets) : _w(widgets) {}
  // Over a set-up form of either launch dialog.
  template <class Form>
  static LaunchDialogCommon over_form(QDialog* dialog, Form& ui) {
    return LaunchDialogCommon({.dialog = dialog,
                               .advanced_button = ui.advanced_button,
                               .advanced_options_widget = ui.advanced_options_widget,
                               .instance_template_warning_label = ui.instance_template_warning_label,
                               .instance_type_warning_label = ui.instance_type_warning_label,
                               .auto_shutdown_check = ui.auto_shutdown_check,
                               .auto_shutdown_line_edit = ui.auto_shutdown_line_edit,
                               .button_box = ui.button_box});
  }

  // The panel is open while the toggle shows the down arrow.
  bool advanced_options_on() const;
  void on_advanced_button();
  void update_widget_visibility();
  // Once over a new form: the dialog's icon, the toggle's font, the advanced panel shown or hidden.
  void set_up_form();

  // Enables OK, then checks the template (if any) against the application's version: a template needing a
  // newer application, or whose minimum cannot be read, disables OK with a warning; a newer recommended version
  // only warns. Answers whether the template lets the dialog be accepted.
  bool compare_selected_version_with_app_version_and_warn_user(const std::optional<tavrixcore::InstanceTemplate>& t);
  void show_version_warning_message(const QString& message);
  void hide_version_warning_message();
  void hide_instance_type_warning_message();

  void adjust_auto_shutdown();
  void persist_auto_shutdown_minutes();

  // An empty minimum means no limit; an unreadable recommended version is logged and not warned about.
  static VersionCheck check_versions(const tavrixcore::InstanceTemplate& t, const QString& app_version);
  // Minutes to store: the digits-only text when checked, else -1 (off).
  static int auto_shutdown_minutes(const QString& text, bool checked);

 private:
  Widgets _w;
};

// The record the current entry of a launch dialog's list stands for; none for an empty list.
template <class T>
std::optional<T> current_record(const QComboBox* combo) {
  const QVariant data = combo->currentData();
  if (!data.canConvert<T>()) return std::nullopt;
  return data.value<T>();
}
