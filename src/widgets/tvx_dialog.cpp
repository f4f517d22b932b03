/*
 * Gives dialogs static access to the process-wide services and recolours combo boxes for the dark
 * theme. The accessors forward to global getters; only the logger's reference is kept after the
 * first call.
 */
#include "widgets/tvx_dialog.h"

#include "foundation/app_conf.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/notifier.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

// Within the initialisers, the argument hides the member of the same name, so QDialog and the
// member both receive the argument.
TVXDialog::TVXDialog(QWidget* parent) : QDialog(parent), parent(parent), alert_box(this) {}

tavrixcore::Logger& TVXDialog::logger() {
  static tavrixcore::Logger& shared = tavrixcore::log_manager_glbl().get_logger();
  return shared;
}

AppState& TVXDialog::session_state() { return session_state_glbl(); }
tavrixcore::CoreConf& TVXDialog::core_conf() { return tavrixcore::core_conf_glbl(); }
AppConf& TVXDialog::app_prefs() { return app_prefs_glbl(); }
IconManager& TVXDialog::icons() { return icons_glbl(); }
Notifier& TVXDialog::notifier() { return notifier_glbl(); }

void TVXDialog::fix_dark_mode(QComboBox* combo_widget) {
  try {
    // The theme is checked first, so a null combo box matters only in the dark theme, where the
    // throw ends in the handler below.
    if (!session_state().is_dark_mode) return;
    if (!combo_widget) throw tavrixcore::InvalidInputError(QStringLiteral("No combo box"));
    combo_widget->setStyleSheet(QStringLiteral("color: white;"));
  } catch (...) {
    if (tavrixcore::CoreDef::DEBUG) logger().error(QStringLiteral("Could not change stylesheet for dark mode"), true);
  }
}
