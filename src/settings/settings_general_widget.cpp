#include "settings/settings_general_widget.h"

#include "foundation/app_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

SettingsGeneralWidget::SettingsGeneralWidget(QWidget* parent) : SettingsWidget(parent) {
  ui.setupUi(this);
  refresh_ui();
}

void SettingsGeneralWidget::refresh_ui() {
  ui.debug_mode_check_box->setChecked(core_conf.debug_mode);
  ui.verbose_logging_threading_check_box->setChecked(core_conf.verbose_logging__threading);
  ui.verbose_logging_networking_check_box->setChecked(core_conf.verbose_logging__networking);
  ui.verbose_logging_log_websocket_traffic_kb_edit->setText(
      QString::number(core_conf.verbose_logging__log_websocket_traffic_kb.get()));
  ui.warn_for_unsaved_checkbox->setChecked(app_prefs.confirmation_settings__warn_for_unsaved_while_closing());
}

int SettingsGeneralWidget::check() const {
  const QString text = ui.verbose_logging_log_websocket_traffic_kb_edit->text().trimmed();
  if (text.isEmpty()) return 0;
  bool is_number = false;
  const int kilobytes = text.toInt(&is_number);
  if (!is_number || kilobytes < 0) throw tavrixcore::InvalidInputError(NOT_KILOBYTES.arg(text));
  return kilobytes;
}

void SettingsGeneralWidget::save() {
  const int kilobytes = check();
  const bool threading = ui.verbose_logging_threading_check_box->isChecked();
  core_conf.verbose_logging__threading.set(threading);
  const bool networking = ui.verbose_logging_networking_check_box->isChecked();
  core_conf.verbose_logging__networking.set(networking);
  core_conf.verbose_logging__log_websocket_traffic_kb.set(kilobytes);
  core_conf.debug_mode.set(threading || networking || kilobytes > 0 || ui.debug_mode_check_box->isChecked());
  app_prefs.set_confirmation_settings__warn_for_unsaved_while_closing(ui.warn_for_unsaved_checkbox->isChecked());
}
