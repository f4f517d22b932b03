/*
 * Drives the shared parts of a launch form through the widget pointers in _w, so it works on live
 * widgets and keeps no copy of what they show. The arrow of the advanced button is the sole record
 * of whether the panel is open. When a template is chosen, check_versions reaches a verdict
 * without touching the form, and the calling method turns that verdict into the OK button's state
 * and a warning. The shutdown minutes travel between the user configuration and the form, with -1
 * stored for off.
 */
#include "dialogs/launch_dialog_common.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "foundation/app_def.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/user_node_conf/user_node_conf.h"
#include "tavrixcore/util/version_util.h"
#include "widgets/font_helper.h"

using tavrixcore::InstanceTemplate;

namespace {

const QString UNABLE_TO_COMPARE = QStringLiteral("Unable to parse and compare versions.");

}  // namespace

// The number is computed but not reserved: with a counter of 4 the name ends in 5, and it stays 5
// on each call until the counter itself changes.
QString WorkerNodeNamer::get_auto_node_name() {
  return AppDef::CLOUD_INSTANCE_DEFAULT_NAME_PREFIX +
         QString::number(tavrixcore::core_conf_glbl().cloud__latest_node_number.get() + 1);
}

bool LaunchDialogCommon::advanced_options_on() const { return _w.advanced_button->arrowType() == Qt::DownArrow; }

// The arrow must flip before the update, because update_widget_visibility reads the open state
// back from it.
void LaunchDialogCommon::on_advanced_button() {
  _w.advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
  update_widget_visibility();
}

void LaunchDialogCommon::set_up_form() {
  _w.dialog->setWindowIcon(icons_glbl().cloud_icon);
  FontHelper::change_font_size(_w.advanced_button, {.increment_size = 1});
  update_widget_visibility();
}

void LaunchDialogCommon::update_widget_visibility() {
  _w.advanced_options_widget->setVisible(advanced_options_on());
  // Resized after the visibility change, so that the new size accounts for the panel just shown or
  // hidden.
  _w.dialog->adjustSize();
}

// The minimum is judged before the recommendation, so a blocking verdict wins over mere advice.
// With app 1.4.0, a minimum of 1.5.0 gives APP_TOO_OLD; a minimum of 1.3.0 with a recommended
// 1.5.0 gives UPGRADE_RECOMMENDED.
LaunchDialogCommon::VersionCheck LaunchDialogCommon::check_versions(const InstanceTemplate& t,
                                                                    const QString& app_version) {
  const auto app = tavrixcore::parse_version(app_version);
  if (!t.min_app_version.isEmpty()) {
    const auto min = tavrixcore::parse_version(t.min_app_version);
    // Both results are dereferenced in the comparison below, so both must be present. An
    // unreadable app version therefore also blocks a template that sets a minimum.
    if (!min || !app) {
      tavrixcore::log_manager_glbl().get_logger().error(UNABLE_TO_COMPARE + QStringLiteral(" Minimum App version: ") +
                                                        t.min_app_version);
      return {VersionVerdict::UNREADABLE_MINIMUM,
              QStringLiteral("The minimum App version of this Cloud Worker version cannot be read: ") +
                  t.min_app_version + QStringLiteral("\nPlease choose another Cloud Worker version")};
    }
    // Strictly greater: an app exactly at the minimum passes.
    if (QVersionNumber::compare(*min, *app) > 0)
      return {VersionVerdict::APP_TOO_OLD,
              QStringLiteral("A new Cloud Worker version is available but not compatible with your app\nCurrent App "
                             "version : ") +
                  app_version + QStringLiteral("\nMin required App version : ") + t.min_app_version +
                  QStringLiteral(" \nPlease upgrade your app, or choose an older Cloud Worker version")};
  }
  if (t.rec_app_version.isEmpty()) return {};
  const auto rec = tavrixcore::parse_version(t.rec_app_version);
  if (!rec || !app) {
    tavrixcore::log_manager_glbl().get_logger().error(UNABLE_TO_COMPARE + QStringLiteral(" Recommended App version: ") +
                                                      t.rec_app_version);
    return {};
  }
  if (QVersionNumber::compare(*rec, *app) > 0)
    return {VersionVerdict::UPGRADE_RECOMMENDED,
            QStringLiteral("A new Tavrix AI Cloud Worker version is available\nYour App version : ") + app_version +
                QStringLiteral(" \nRecommended App version : ") + t.rec_app_version +
                QStringLiteral(" \nPlease consider upgrading your app to the latest version")};
  return {};
}

bool LaunchDialogCommon::compare_selected_version_with_app_version_and_warn_user(
    const std::optional<InstanceTemplate>& t) {
  QPushButton* ok = _w.button_box->button(QDialogButtonBox::Ok);
  // Undoes the effect of a previously chosen template; without this, OK would stay disabled after
  // switching from a blocked template to a fitting one or to none.
  ok->setEnabled(true);
  hide_version_warning_message();
  if (!t) return true;
  const VersionCheck check = check_versions(*t, AppDef::APP_VERSION);
  if (check.verdict == VersionVerdict::FITS) return true;
  // A recommendation still shows its message below, but leaves OK enabled and returns true.
  const bool acceptable = check.verdict == VersionVerdict::UPGRADE_RECOMMENDED;
  if (!acceptable) ok->setEnabled(false);
  show_version_warning_message(check.message);
  return acceptable;
}

void LaunchDialogCommon::show_version_warning_message(const QString& message) {
  // on_advanced_button is a toggle, so it is called only for a closed panel; an open one would be
  // closed by it.
  if (!advanced_options_on()) on_advanced_button();
  // Plain text keeps the line breaks of the message and shows version strings from the template
  // literally, even if they look like markup.
  _w.instance_template_warning_label->setTextFormat(Qt::PlainText);
  _w.instance_template_warning_label->setText(message);
  _w.instance_template_warning_label->setVisible(true);
}

void LaunchDialogCommon::hide_version_warning_message() { _w.instance_template_warning_label->setVisible(false); }

void LaunchDialogCommon::hide_instance_type_warning_message() { _w.instance_type_warning_label->setVisible(false); }

void LaunchDialogCommon::adjust_auto_shutdown() {
  const int minutes = tavrixcore::user_node_conf_glbl().user_settings__auto_shut_down_minutes.get();
  // Zero and negative values both mean off. In that case the text field keeps whatever it held.
  if (minutes > 0) {
    _w.auto_shutdown_check->setChecked(true);
    _w.auto_shutdown_line_edit->setText(QString::number(minutes));
  } else {
    _w.auto_shutdown_check->setChecked(false);
  }
}

int LaunchDialogCommon::auto_shutdown_minutes(const QString& text, bool checked) {
  if (!checked || text.isEmpty()) return -1;
  // toInt alone would also take a sign or surrounding spaces, so "+5" and " 5 " are turned away
  // here.
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return -1;
  bool ok = false;
  const int value = text.toInt(&ok);
  // Digits too large for an int give -1 as well, for example "99999999999", while "030" gives 30.
  return ok ? value : -1;
}

// Clearing the check box stores -1 over the earlier minutes, so they are not remembered for the
// next time.
void LaunchDialogCommon::persist_auto_shutdown_minutes() {
  tavrixcore::user_node_conf_glbl().user_settings__auto_shut_down_minutes.set(
      auto_shutdown_minutes(_w.auto_shutdown_line_edit->text(), _w.auto_shutdown_check->isChecked()));
}
