#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPointer>

#include "foundation/msg_box.h"
#include "widgets/font_helper.h"
#include "widgets/widget_animator.h"

class AppState;
class AppConf;
class IconManager;
class Notifier;
namespace tavrixcore {
class CoreConf;
class Logger;
}  // namespace tavrixcore

// Base of the application's dialogs: the process-wide services, a message box of its own, a widget highlighter and the
// dark-theme fix for combo boxes built in code.
class TVXDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TVXDialog(QWidget* parent);

  // Shared by every dialog.
  static tavrixcore::Logger& logger();
  static AppState& session_state();
  static tavrixcore::CoreConf& core_conf();
  static AppConf& app_prefs();
  static IconManager& icons();
  static Notifier& notifier();

  // White text in the dark theme (replacing the combo box's sheet); nothing in the light one. Never throws.
  void fix_dark_mode(QComboBox* combo_widget);
  static void change_font_size(QWidget* widget, const FontHelper::FontChange& change = {}) {
    FontHelper::change_font_size(widget, change);
  }
  void highlight_widget(QWidget* widget, int highlight_for_msec = 3000) {
    widget_animator.highlight_widget(widget, highlight_for_msec);
  }

  // The widget the dialog was opened from, as given (may be null). Hides QObject::parent() on purpose; the Qt parent is
  // reachable as parentWidget().
  QPointer<QWidget> parent;
  MsgBox alert_box;
  WidgetAnimator widget_animator;
};
