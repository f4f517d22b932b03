#include "settings/settings_general_widget.h"

#include "foundation/app_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"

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

void SettingsGeneralWidget::save() {
  const bool threading = ui.verbose_logging_threading_check_box->isChecked();
  core_conf.verbose_logging__threading.set(threading);
  const bool networking = ui.verbose_logging_networking_check_box->isChecked();
  core_conf.verbose_logging__networking.set(networking);
  bool is_number = false;
  int kilobytes = ui.verbose_logging_log_websocket_traffic_kb_edit->text().trimmed().toInt(&is_number);
  if (!is_number) {
    logger.error(QStringLiteral("Cold not get verbose_logging_log_websocket_traffic_kb: not a whole number"));
    kilobytes = 0;
  }
  core_conf.verbose_logging__log_websocket_traffic_kb.set(kilobytes);
  core_conf.debug_mode.set(threading || networking || kilobytes > 0 || ui.debug_mode_check_box->isChecked());
  app_prefs.set_confirmation_settings__warn_for_unsaved_while_closing(ui.warn_for_unsaved_checkbox->isChecked());
}
